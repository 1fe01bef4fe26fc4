// The order code sets with their Chinese labels: order types and their tabs,
// order statuses and their filter groups, collection states and payment
// methods.
import { businessDateOf } from '../core/utils/dates'

/** Trimmed text of a string or number; anything else the empty text. */
export function text(value: unknown): string {
  if (typeof value === 'string') return value.trim()
  if (typeof value === 'number' && Number.isFinite(value)) return String(value)
  return ''
}

/** The numeric value, 0 when it is not a finite number. */
export function num(value: unknown): number {
  const n = typeof value === 'number' ? value : typeof value === 'string' && value.trim() !== '' ? Number(value) : NaN
  return Number.isFinite(n) ? n : 0
}

/** Two decimals. */
export function money2(value: number): number {
  return Math.round((value + Number.EPSILON) * 100) / 100
}

/** The agency's date of a date or time; other texts unchanged. */
export const datePart = (value: unknown): string => businessDateOf(text(value), { empty: '' })

export type OrderTab = 'confirmed' | 'reserved' | 'offline_adjustment'

export const ORDER_TYPE_WRITE_LABELS: Readonly<Record<OrderTab, string>> = {
  confirmed: '确认订单',
  reserved: '预留订单',
  offline_adjustment: '线下补录订单',
}

const TYPE_READ: readonly [readonly string[], string | null, OrderTab][] = [
  [['confirmed', 'team', 'personal', 'individual', 'group_tour', 'group', 'team_individual', 'team_personal', 'team_person', 'self_drive', 'independent', 'retail', 'wholesale', 'package'], '确认订单', 'confirmed'],
  [['single', 'person'], null, 'confirmed'],
  [['reserved', 'reservation', 'reserve'], '预留订单', 'reserved'],
  [['offline_adjustment', 'offline', 'custom_tour', 'individual_service'], '线下补录订单', 'offline_adjustment'],
  [['single_service'], null, 'offline_adjustment'],
]

const LABEL_TABS: Readonly<Record<string, OrderTab>> = {
  确认订单: 'confirmed',
  团队订单: 'confirmed',
  个人订单: 'confirmed',
  预留订单: 'reserved',
  线下补录订单: 'offline_adjustment',
}

/** The label of an order type code read from the server; the code itself when unknown. */
export function orderTypeLabel(code: unknown): string {
  const c = text(code)
  if (!c) return '确认订单'
  for (const [codes, label] of TYPE_READ) if (codes.includes(c)) return label ?? c
  return c
}

/** The list tab of an order type code (letter case ignored), or of a label. */
export function orderTypeTab(code: unknown): OrderTab {
  const c = text(code)
  const lower = c.toLowerCase()
  for (const [codes, , tab] of TYPE_READ) if (codes.includes(lower)) return tab
  return LABEL_TABS[c] ?? 'confirmed'
}

/** The code an order type is written with. */
export function orderTypeWriteCode(value: unknown): string {
  const t = text(value)
  if (!t) return 'confirmed'
  if (t === '确认订单' || t === '团队订单' || t === '个人订单') return 'confirmed'
  if (t === '预留订单') return 'reserved'
  if (t === '线下补录订单') return 'offline_adjustment'
  return t
}

const STATUS_TABLE: readonly [readonly string[], string, string][] = [
  [['pending', 'confirmed', 'processing'], '预留', 'pending'],
  [['deposit_paid'], '已付定金', 'deposit_paid'],
  [['group_fee_paid', 'paid', 'shipped'], '已付全款', 'group_fee_paid'],
  [['completed'], '已完成', 'completed'],
  [['cancelled', 'revoked'], '已取消', 'cancelled'],
  [['refunding'], '退款中', 'refunding'],
  [['refunded'], '已退款', 'refunded'],
]

/** The list label of a status code; the code itself when unknown, "待确认" when empty. */
export function orderStatusLabel(code: unknown): string {
  const c = text(code)
  if (!c) return '待确认'
  return STATUS_TABLE.find(([codes]) => codes.includes(c))?.[1] ?? c
}

/** The filter group of a status code; the code itself when unknown (empty stays empty). */
export function orderStatusFilterCode(code: unknown): string {
  const c = text(code)
  return STATUS_TABLE.find(([codes]) => codes.includes(c))?.[2] ?? c
}

const STATUS_WRITE_EXTRA: Readonly<Record<string, string>> = {
  待确认: 'pending',
  待收款: 'confirmed',
  待出团: 'paid',
  出团中: 'in_progress',
  待财务确认: 'pending',
  待收尾款: 'confirmed',
  部分退款: 'refunding',
}

/** The status code to write: a list label gives its first code; codes pass unchanged; empty is `pending`. */
export function orderStatusCode(value: unknown): string {
  const t = text(value)
  if (!t) return 'pending'
  const row = STATUS_TABLE.find(([, label]) => label === t)
  if (row) return row[0][0]!
  return STATUS_WRITE_EXTRA[t] ?? t
}

export const ORDER_STATUS_FILTER_OPTIONS: readonly { label: string; value: string }[] = [
  { label: '全部订单状态', value: 'all' },
  { label: '预留', value: 'pending' },
  { label: '已付定金', value: 'deposit_paid' },
  { label: '已付全款', value: 'group_fee_paid' },
  { label: '退款中', value: 'refunding' },
  { label: '已退款', value: 'refunded' },
  { label: '已取消', value: 'cancelled' },
  { label: '已完成', value: 'completed' },
]

const COLLECTION_LABELS: Readonly<Record<string, string>> = {
  unpaid: '未收款',
  partial: '部分收款',
  paid: '已收全款',
  pending: '待财务确认',
}

/** The label of a collection state code; the code itself when unknown, "未收款" when empty. */
export function collectionStatusLabel(code: unknown): string {
  const c = text(code)
  if (!c) return '未收款'
  return COLLECTION_LABELS[c] ?? c
}

const METHOD_LABELS: Readonly<Record<string, string>> = {
  现金: 'cash',
  微信: 'wechat',
  支付宝: 'alipay',
  刷卡: 'credit_card',
  转账: 'bank_transfer',
  客户余额: 'customer_balance',
  退到余额: 'customer_balance',
  线上支付: 'online_qr',
  原路退回: 'original_route',
  '原路退回（退回付款账号）': 'original_route',
}

/** The payment method code of a label or code. */
export function orderPaymentMethodCode(value: unknown): string {
  const t = text(value)
  if (t.startsWith('online_qr:')) return 'online_qr'
  if (t === 'mixed' || t === '混合支付' || t === '余额 + 其他方式' || t === '余额+其他方式') return 'mixed'
  return METHOD_LABELS[t] ?? t
}

/** The method a payment entry is written with (`balance` counts as the customer's balance). */
export function paymentEntryMethod(value: unknown): string {
  const code = orderPaymentMethodCode(value)
  return code === 'balance' ? 'customer_balance' : code
}

