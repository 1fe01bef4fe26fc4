// What a balance panel in a secondary window is given by its host: a ledger
// loader and an adjuster that go through the main window (the panel itself
// never calls the server there), and the main window's answers to them.
import { requestOverBridge } from '../shell/bridge/requester'
import type { BalanceAdjustmentBody } from './api'
import { customerBalancesApi } from './api'
import { answerGuarded } from '../shell/bridge/guardedAnswer'
import type { CustomerPage } from './types'
import { TEXT_ADJUST_DENIED, TEXT_BALANCE_DENIED, TEXT_LEDGER_FAILED, TEXT_ADJUST_FAILED, customerAdjustTopic, customerIdOf, customerLedgerTopic } from './topics'

type Row = Record<string, unknown>

export type LedgerLoader = (customerId: string, page: number, perPage: number) => Promise<CustomerPage<Row>>
export type BalanceAdjuster = (body: BalanceAdjustmentBody) => Promise<{ available?: unknown }>

const isObject = (v: unknown): v is Row => !!v && typeof v === 'object' && !Array.isArray(v)

/** The ledger through the main window. */
export const ledgerThroughMain: LedgerLoader = async (customerId, page, perPage) => {
  const answer = await requestOverBridge(customerLedgerTopic, { customerID: customerId, page, perPage })
  if (answer.error !== undefined) throw new Error(typeof answer.error === 'string' && answer.error ? answer.error : TEXT_LEDGER_FAILED)
  if (!isObject(answer.ledger)) throw new Error(TEXT_LEDGER_FAILED)
  return answer.ledger as CustomerPage<Row>
}

/** An adjustment through the main window; its client_request_id travels unchanged. */
export const adjustThroughMain: BalanceAdjuster = async (body) => {
  const answer = await requestOverBridge(customerAdjustTopic, {
    customerID: body.customer_id,
    direction: body.direction,
    amount: body.amount,
    reason: body.reason,
    clientRequestID: body.client_request_id,
  })
  if (answer.error !== undefined) throw new Error(typeof answer.error === 'string' && answer.error ? answer.error : TEXT_ADJUST_FAILED)
  return { available: answer.available }
}

const PER_PAGE_LIMIT = 100

export function startLedgerResponder(): () => void {
  return answerGuarded(customerLedgerTopic, {
    permission: 'customer_balance.view',
    denied: TEXT_BALANCE_DENIED,
    recordId: customerIdOf((request) => request.customerID),
    work: async (request, customerId) => {
      const page = Math.max(1, Math.floor(Number(request.page) || 1))
      const perPage = Math.min(PER_PAGE_LIMIT, Math.max(1, Math.floor(Number(request.perPage) || 20)))
      return { ledger: await customerBalancesApi.listCustomerBalanceLedgers(customerId, { page, per_page: perPage }) }
    },
  })
}

export function startAdjustResponder(): () => void {
  return answerGuarded(customerAdjustTopic, {
    permission: 'customer_balance.adjust',
    denied: TEXT_ADJUST_DENIED,
    recordId: customerIdOf((request) => request.customerID),
    work: async (request, customerId) => {
      const answer = await customerBalancesApi.adjustCustomerBalance(customerId, {
        customer_id: customerId,
        direction: request.direction === 'decrease' ? 'decrease' : 'increase',
        amount: request.amount,
        reason: request.reason,
        client_request_id: request.clientRequestID,
      })
      return { available: isObject(answer) ? answer.available : undefined }
    },
  })
}
