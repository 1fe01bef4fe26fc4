// Customer balances: ledger lines as the panel shows them, the available
// amount of a balance answer, the adjustment's form and its request id.
import { businessDateTime } from '../core/utils/dates'
import type { ActionDialogModel } from '../engine/actionField'
import { textOf } from './rules'

export const LEDGER_TYPE_LABELS: Readonly<Record<string, string>> = Object.freeze({
  increase: '增加',
  decrease: '减少',
  refund: '退款转入',
  reverse: '冲正',
})

export interface BalanceLedgerEntry {
  id: string
  ledger_type: string
  type_label: string
  delta: string
  balance_after: string
  reason: string
  created_at: string
}

function isPlainObject(value: unknown): value is Record<string, unknown> {
  return !!value && typeof value === 'object' && !Array.isArray(value)
}

/** `YYYY-MM-DD HH:mm:ss` in the agency's clock, else "-". */
export function ledgerTime(value: unknown): string {
  return businessDateTime(textOf(value), { other: '-' })
}

export function balanceLedgerEntry(server: unknown, index = 0): BalanceLedgerEntry {
  const source = isPlainObject(server) ? server : {}
  const type = textOf(source.ledger_type)
  return {
    id: textOf(source.ledger_id) || textOf(source.id) || `ledger-${index}`,
    ledger_type: type,
    type_label: LEDGER_TYPE_LABELS[type] ?? type,
    delta: textOf(source.delta) || '0.00',
    balance_after: textOf(source.balance_after) || '0.00',
    reason: textOf(source.reason),
    created_at: ledgerTime(source.created_at),
  }
}

/** The available amount of a balance answer (`available`, `available_balance` or `balance`; also wrapped in `data`). */
export function availableOf(balance: unknown): string {
  let source = isPlainObject(balance) ? balance : {}
  if (isPlainObject(source.data) && !('available' in source || 'available_balance' in source || 'balance' in source)) source = source.data
  for (const key of ['available', 'available_balance', 'balance']) {
    const value = textOf(source[key])
    if (value) return value
  }
  return ''
}

export const ADJUST_ACTION_LABEL = '调整客户余额'
export const ADJUST_PAGE_KEY = 'premium-customers'
export const ADJUST_NOTE = '仅手工调账，不登记收款方式，也不生成待确认收入。'
export const ADJUST_WINDOW = { kind: 'action', title: '调整余额', width: 520, height: 520, minWidth: 440, minHeight: 400 } as const

export type AdjustDirection = 'increase' | 'decrease'

export const DIRECTION_OPTIONS = [
  { label: '增加', value: 'increase' },
  { label: '减少', value: 'decrease' },
]

/** One id per opened form, resent unchanged on a retry: customer id + "-" + the opening time in ms. */
export function newClientRequestId(customerId: string, now = Date.now()): string {
  return `${customerId}-${now}`
}

/** The adjustment as an action form (the window's payload). */
export function adjustmentDialog(customerId: string, lastDirection: AdjustDirection, clientRequestId: string): ActionDialogModel {
  return {
    pageKey: ADJUST_PAGE_KEY,
    actionLabel: ADJUST_ACTION_LABEL,
    actionKind: 'edit',
    title: '调整余额',
    subtitle: ADJUST_NOTE,
    width: '480px',
    primaryText: '保存',
    recordId: customerId,
    idempotencyKey: clientRequestId,
    fields: [
      { key: 'direction', label: '方向', type: 'select', options: DIRECTION_OPTIONS, value: lastDirection },
      { key: 'amount', label: '金额', type: 'text', placeholder: '请输入调整金额' },
      { key: 'reason', label: '原因', type: 'textarea', rows: 3, placeholder: '请输入调整原因' },
    ],
  }
}

export interface AdjustmentInput {
  direction?: unknown
  amount?: unknown
  reason?: unknown
}

/** The request body: texts as typed, `increase` when no direction was chosen. */
export function adjustmentBody(customerId: string, input: AdjustmentInput, clientRequestId: string) {
  const direction: AdjustDirection = input.direction === 'decrease' ? 'decrease' : 'increase'
  return {
    customer_id: customerId,
    direction,
    amount: typeof input.amount === 'string' ? input.amount : input.amount === undefined || input.amount === null ? '' : String(input.amount),
    reason: typeof input.reason === 'string' ? input.reason : '',
    client_request_id: clientRequestId,
  }
}
