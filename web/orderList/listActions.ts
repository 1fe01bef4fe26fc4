// The order list's actions: which are shown (each needs its permission, and a
// row action also an order the service will take it for), how row actions are
// laid out, the payment form's window size and its values taken from the order.
import type { PermissionSubject } from '../core/permissions'
import { permits, type Codes } from '../shell/useAccess'
import { orderPaymentMethodCode } from '../orders/codes'
import { orderActionPermission } from '../engine/actionPermission'
import type { ActionDialogModel, ActionValues } from '../engine/actionField'
import type { ListAction } from '../engine/modulePages'

type Doc = Record<string, unknown>

const num = (v: unknown) => {
  const x = typeof v === 'number' ? v : Number(v)
  return Number.isFinite(x) ? x : 0
}
const text = (v: unknown) => (typeof v === 'string' ? v.trim() : typeof v === 'number' ? String(v) : '')

export const ORDER_TOOLBAR_ACTIONS: readonly ListAction[] = [
  { key: 'export_orders', label: '导出订单', kind: 'detail' },
  { key: 'create_order', label: '新增订单', kind: 'edit' },
  { key: 'batch_order', label: '批量下单', kind: 'list' },
]
export const ORDER_BATCH_ACTIONS: readonly ListAction[] = [
  { key: 'export_selected_orders', label: '导出选中', kind: 'detail', scope: 'batch', requiresSelection: true },
]
export const ORDER_ROW_ACTIONS: readonly ListAction[] = [
  { key: 'detail', label: '详情', kind: 'detail' },
  { key: 'finalize_order_settlement', label: '最终结算', kind: 'detail' },
  { key: 'edit_order', label: '编辑', kind: 'edit' },
  { key: 'payment_order', label: '新增收款', kind: 'finance' },
  { key: 'refund_order', label: '新增退款', kind: 'review' },
  { key: 'delete_order', label: '删除', kind: 'review', danger: true },
]

/**
 * Every code an action needs: its own, and for a refund also the refund view, since the
 * refund form reads the order's refund eligibility before anything can be submitted.
 */
export function orderActionCodes(action: Pick<ListAction, 'key' | 'label' | 'kind'>): Codes {
  const code = orderActionPermission(action)
  return code === 'order.refund.create' ? [code, 'order.refund.view'] : code
}

/** The actions the user may use; the others are not shown anywhere. */
export function permittedActions(actions: readonly ListAction[], user: PermissionSubject | null | undefined, roleCodes?: readonly string[]): ListAction[] {
  return actions.filter((action) => permits(user, orderActionCodes(action), roleCodes))
}

// the states in which the service takes no payment, and no refund
const NO_PAYMENT_STATES = ['cancelled', 'revoked', 'refunded']
const NO_REFUND_STATES = ['cancelled', 'revoked']

const statusOf = (order: Doc) => text(order.status_code) || text(order.status)
const listed = (v: unknown) => Array.isArray(v) && v.length > 0

/** What the service still takes as payment: total − confirmed − waiting for finance − refunded. */
export function orderOpenForPayment(order: Doc): number {
  const total = num(order.total_amount ?? order.amount)
  const taken = num(order.confirmed_payment_amount ?? order.paid_amount) + num(order.pending_payment_amount) + num(order.refunded_amount)
  return Math.max(0, Math.round((total - taken) * 100) / 100)
}

/**
 * Whether the service takes a refund request: something confirmed is left to refund, or nothing
 * was ever collected (a refund of nothing, which closes at once). With money waiting for finance
 * or all of it refunded or being refunded there is nothing it would take.
 */
export function orderRefundable(order: Doc): boolean {
  const confirmed = num(order.confirmed_payment_amount ?? order.paid_amount)
  const available = Math.round((confirmed - num(order.refunded_amount) - num(order.processing_refund_amount)) * 100) / 100
  const collected = confirmed > 0 || num(order.pending_payment_amount) > 0 || num(order.processing_refund_amount) > 0
  return available > 0 || !collected
}

/** Whether the order carries a payment or refund of any state (the service then keeps it). */
export function orderHasMoneyRecords(order: Doc): boolean {
  if (listed(order.payments) || listed(order.refunds)) return true
  const sums = [order.paid_amount, order.confirmed_payment_amount, order.pending_payment_amount, order.received_amount, order.refunded_amount, order.processing_refund_amount]
  return sums.some((v) => num(v) > 0)
}

/** Whether the service takes the row action for this order in its current state. */
export function orderActionOffered(action: Pick<ListAction, 'key'>, order: Doc): boolean {
  switch (action.key) {
    case 'payment_order':
      return !NO_PAYMENT_STATES.includes(statusOf(order)) && orderOpenForPayment(order) > 0
    case 'refund_order':
      return !NO_REFUND_STATES.includes(statusOf(order)) && orderRefundable(order)
    case 'delete_order':
      return !orderHasMoneyRecords(order)
    default:
      return true
  }
}

/** The permitted row actions the order's state allows; the others are not shown for that row. */
export function offeredRowActions(actions: readonly ListAction[], order: Doc): ListAction[] {
  return actions.filter((action) => orderActionOffered(action, order))
}

/**
 * Width of the 操作 column: 132 px for up to three row actions, 184 px beyond. It does not follow the
 * labels, so the columns before it keep their room whatever the role.
 */
export function actionColumnWidth(actions: readonly ListAction[]): number {
  if (!actions.length) return 0
  return actions.length <= 3 ? 132 : 184
}

// a small button: 12 px a character, 11 px padding and a 1 px border each side; 6 px between buttons
const CELL_PADDING = 24
const GAP = 6
const buttonWidth = (label: string) => 24 + 12 * [...label].length

/** The leading actions that fit the 操作 column inline, with 更多 for the rest when any are left. */
export function splitRowActions(actions: readonly ListAction[]): { inline: ListAction[]; more: ListAction[] } {
  const room = actionColumnWidth(actions) - CELL_PADDING
  const width = (list: readonly ListAction[]) => list.reduce((w, a, i) => w + (i ? GAP : 0) + buttonWidth(a.label), 0)
  if (width(actions) <= room) return { inline: [...actions], more: [] }
  let count = actions.length - 1
  while (count > 0 && width(actions.slice(0, count)) + GAP + buttonWidth('更多') > room) count -= 1
  return { inline: actions.slice(0, count), more: actions.slice(count) }
}

/** The row action a click on a row opens: the first permitted detail, else a plain 详情. */
export function rowClickAction(actions: readonly ListAction[]): ListAction {
  return actions.find((a) => a.kind === 'detail' || a.label.includes('详情')) ?? { key: 'detail', label: '详情', kind: 'detail' }
}

/** An action form's window: the form's width + 80 (at least 680) × 720, minimum 640 × 520. */
export function actionWindowSize(form: Pick<ActionDialogModel, 'width'>): { width: number; height: number; minWidth: number; minHeight: number } {
  const px = Number.parseInt(String(form.width ?? ''), 10)
  return { width: Number.isFinite(px) && px > 0 ? Math.max(680, px + 80) : 680, height: 720, minWidth: 640, minHeight: 520 }
}


/** What is still to collect: the row's remaining amount, else total − collected − refunded. */
export function orderRemaining(order: Doc): number {
  if (order.remaining_amount !== undefined && order.remaining_amount !== null && order.remaining_amount !== '') return Math.max(0, num(order.remaining_amount))
  const total = num(order.total_amount ?? order.amount)
  const collected = num(order.confirmed_payment_amount ?? order.received_amount ?? order.paid_amount)
  return Math.max(0, Math.round((total - collected - num(order.refunded_amount)) * 100) / 100)
}

/**
 * The payment form's values from the order: 金额 the remaining amount (not
 * the total, which would over-collect a part-paid order), 支付方式 the option
 * whose code matches the order's stored method, 票号/流水号 and 备注.
 */
export function paymentFormValues(form: ActionDialogModel, order: Doc, values: ActionValues): ActionValues {
  const out: ActionValues = { ...values }
  for (const field of form.fields) {
    if (field.key === 'amount') out.amount = orderRemaining(order)
    else if (field.key === 'payment_method') {
      const code = orderPaymentMethodCode(order.payment_method)
      const option = (field.options ?? []).find((o) => orderPaymentMethodCode(o.value) === code || o.value === text(order.payment_method))
      if (option) out.payment_method = option.value
    } else if (field.key === 'ticket_no' && text(order.ticket_no)) out.ticket_no = text(order.ticket_no)
    else if (field.key === 'remark' && text(order.remark)) out.remark = text(order.remark)
  }
  return out
}
