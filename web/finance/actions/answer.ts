// The main window's side of `finance-action`: each of the 21 actions checks its payload, the
// code it needs (the server checks the same; a window must not do more than its page offers)
// and runs its operation.
import type { ApiQuery } from '../../core/api/types'
import { filesApi } from '../../core/api/files'
import { departuresApi } from '../../departures/api'
import { ordersApi } from '../../orders/api'
import { RECEIVING_ACCOUNT_PICKERS } from '../accounts'
import { financeApi } from '../api'
import type { Can, Codes } from '../../shell/useAccess'
import { recordCreateBody, type FinanceRecordForm } from '../center/createRecord'
import { PAY_PAYABLE } from '../center/rules'
import { groundAgentBankAccounts } from './lookups'
import type { FinanceAction } from './topic'
import { voucherFromBridge } from './voucher'

type Payload = Record<string, unknown>

/** The codes each action needs in the main window (all of them); `{ any }`: one of them is enough. */
export const ACTION_RIGHTS: Readonly<Record<FinanceAction, Codes | { any: readonly string[] }>> = {
  // picking an account belongs to whoever may register what it is picked for
  'list-receiving-accounts': { any: RECEIVING_ACCOUNT_PICKERS },
  'list-tour-departures': 'tour_departure.view',
  'list-ground-agents': 'ground_agent.view',
  'list-ground-agent-bank-accounts': 'ground_agent.view',
  'list-goods-suppliers': 'finance.payable.view',
  'list-goods-supplier-bank-accounts': 'finance.payable.view',
  'get-goods-purchase': 'finance.payable.view',
  'get-controlled-file-scan-status': 'finance.payment_voucher.upload',
  'upload-controlled-file': 'finance.payment_voucher.upload',
  'create-financial-record': 'finance.create',
  'get-financial-record': 'finance.view',
  'get-reconciliation-order': 'finance.audit',
  'update-reconciliation-order': 'finance.audit',
  'create-order-payment': 'finance.create',
  'create-payable-bill': 'finance.create',
  'create-payable-bill-payment': PAY_PAYABLE,
  'confirm-financial-refund': 'finance.audit',
  'create-invoice-application': 'invoice.create',
  'approve-invoice-application': 'invoice.update',
  'issue-invoice-application': 'invoice.update',
  'void-invoice-application': 'invoice.update',
}
export const TEXT_NO_RIGHT = '当前账号没有此财务操作权限'

const isObject = (v: unknown): v is Payload => !!v && typeof v === 'object' && !Array.isArray(v)

/** The scalar fields (texts, numbers, booleans, null) of `payload.query`. */
export function queryOf(payload: Payload): ApiQuery {
  const query = isObject(payload.query) ? payload.query : {}
  const out: Record<string, string | number | boolean | null> = {}
  for (const [key, value] of Object.entries(query)) {
    if (value === null || ['string', 'number', 'boolean'].includes(typeof value)) out[key] = value as string | number | boolean | null
  }
  return out as ApiQuery
}

/** A trimmed identifier; an empty one fails with "缺少" and its name. */
export function idOf(payload: Payload, field: string, name: string): string {
  const value = typeof payload[field] === 'string' ? (payload[field] as string).trim() : ''
  if (!value) throw new Error(`缺少${name}`)
  return value
}

const objectOf = (payload: Payload, field: string): Payload => (isObject(payload[field]) ? (payload[field] as Payload) : {})

export interface AnswerDeps {
  can: Can
  /** The store for a new ledger record (null: none to book on). */
  currentStore: () => Promise<{ id: string; name: string } | null>
  /** After a correction: the order read again and the ledger reloaded, failures ignored. */
  afterCorrection: (orderID: string) => Promise<void>
}

/** A ledger draft from a window as the body of a new record. */
function draftBody(draft: Payload, store: { id: string; name: string }): Record<string, unknown> {
  const key = typeof draft.idempotency_key === 'string' ? draft.idempotency_key.trim() : ''
  if (!key) throw new Error('缺少登记请求标识')
  const text = (v: unknown) => (typeof v === 'string' ? v : '')
  const form: FinanceRecordForm = {
    type: draft.type === 'expense' ? 'expense' : 'income',
    category: text(draft.category).trim(),
    amount: Number(draft.amount),
    recordDate: text(draft.date),
    productName: text(draft.projectName),
    departureName: '',
    ticketNo: text(draft.ticketNo),
    summary: text(draft.remark).trim(),
  }
  return recordCreateBody(form, store, key)
}

/** The codes `action` needs with this payload: a refund paid back another way than its original route carries a voucher. */
function rightsFor(action: FinanceAction, payload: Payload): Codes | { any: readonly string[] } {
  if (action !== 'confirm-financial-refund') return ACTION_RIGHTS[action]
  const confirmation = objectOf(payload, 'confirmation')
  const attachments = Array.isArray(confirmation.payment_attachments) && confirmation.payment_attachments.length > 0
  return attachments || confirmation.payment_method !== 'original_route' ? ['finance.audit', 'finance.payment_voucher.upload'] : ACTION_RIGHTS[action]
}

export async function runFinanceAction(action: FinanceAction, payload: Payload, deps: AnswerDeps): Promise<unknown> {
  const needed = rightsFor(action, payload)
  const allowed = typeof needed === 'object' && 'any' in needed ? needed.any.some((code) => deps.can(code)) : deps.can(needed)
  if (!allowed) throw new Error(TEXT_NO_RIGHT)
  switch (action) {
    case 'list-receiving-accounts':
      return financeApi.listReceivingAccountOptions(queryOf(payload))
    case 'list-tour-departures':
      return departuresApi.listDepartures(queryOf(payload))
    case 'list-ground-agents':
      return departuresApi.listGroundAgents(queryOf(payload))
    case 'list-ground-agent-bank-accounts':
      return groundAgentBankAccounts(idOf(payload, 'agentID', '供应商标识'))
    case 'list-goods-suppliers':
      return financeApi.listPayeeGoodsSuppliers(queryOf(payload))
    case 'list-goods-supplier-bank-accounts':
      return financeApi.listPayeeGoodsSupplierAccounts(idOf(payload, 'supplierID', '商品供应商标识'))
    case 'get-goods-purchase':
      return financeApi.getPayableGoodsPurchase(idOf(payload, 'purchaseID', '商品采购单标识'))
    case 'get-controlled-file-scan-status':
      return filesApi.getControlledFileScanStatus(idOf(payload, 'fileID', '凭证文件标识'))
    case 'upload-controlled-file': {
      const file = voucherFromBridge(payload.file)
      return filesApi.uploadControlledFile(file, idOf(payload, 'scene', '上传场景'))
    }
    case 'create-financial-record': {
      const store = await deps.currentStore()
      if (!store) throw new Error('未获取到当前门店，无法登记收支')
      return financeApi.createFinancialRecord(draftBody(objectOf(payload, 'draft'), store))
    }
    case 'get-financial-record':
      return financeApi.getFinancialRecord(idOf(payload, 'recordID', '财务记录标识'))
    case 'get-reconciliation-order':
      return ordersApi.getOrder(idOf(payload, 'orderID', '订单标识'))
    case 'update-reconciliation-order': {
      const id = idOf(payload, 'orderID', '订单标识')
      const answer = await financeApi.correctOrderFromFinance(id, objectOf(payload, 'update'))
      await deps.afterCorrection(id)
      return answer
    }
    case 'create-order-payment':
      return ordersApi.createOrderPayment(idOf(payload, 'orderID', '订单标识'), objectOf(payload, 'payment'))
    case 'create-payable-bill':
      return financeApi.createPayableBill(objectOf(payload, 'payable'), keyOf(payload))
    case 'create-payable-bill-payment':
      return financeApi.createPayableBillPayment(idOf(payload, 'billID', '应付单标识'), objectOf(payload, 'payment'))
    case 'confirm-financial-refund':
      return financeApi.confirmFinancialRefund(idOf(payload, 'recordID', '退款记录标识'), objectOf(payload, 'confirmation'), keyOf(payload))
    case 'create-invoice-application':
      return financeApi.createInvoiceApplication(objectOf(payload, 'invoice'), keyOf(payload))
    case 'approve-invoice-application':
      return financeApi.approveInvoiceApplication(idOf(payload, 'applicationID', '开票申请标识'), objectOf(payload, 'approval'))
    case 'issue-invoice-application':
      return financeApi.issueInvoiceApplication(idOf(payload, 'applicationID', '开票申请标识'), objectOf(payload, 'issue'), keyOf(payload))
    case 'void-invoice-application':
      return financeApi.voidInvoiceApplication(idOf(payload, 'applicationID', '开票申请标识'), objectOf(payload, 'voidRequest') as { reason: string })
  }
}

/** The retry key a dialog made once (sent as X-Idempotency-Key). */
const keyOf = (payload: Payload) => (typeof payload.idempotencyKey === 'string' ? payload.idempotencyKey.trim() : '')

/** The key a window's repeats of one write share (its dialog's, or a new record's), '' for none. */
export function retryKeyOf(payload: Payload): string {
  const draft = objectOf(payload, 'draft')
  return keyOf(payload) || (typeof draft.idempotency_key === 'string' ? draft.idempotency_key.trim() : '')
}
