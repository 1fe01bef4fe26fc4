// The batch request: the common part, one entry per row to send (its key
// fixed by the row, so a retried row replays its order), and the answer
// merged back per client_row_no.
import { couponCode, couponDiscount } from '../form/coupons'
import { m } from '../form/money'

type Doc = Record<string, unknown>

export type TouristType = 'adult' | 'child' | 'baby'

export interface BatchTourist {
  tourist_key: string
  name: string
  phone: string
  id_card: string
  type: TouristType
  tourist_price_option_id: string
  tourist_price_label: string
  tourist_price: number
  tourist_cost_price: number
}

export interface BatchRow {
  row_key: string
  customer_mode: 'existing' | 'new'
  customer_id: string
  customer_name: string
  contact_phone: string
  identity_no: string
  needs_customer_confirmation: boolean
  remark: string
  custom_settlement_amount: number
  deposit_amount: number
  deposit_ticket_no: string
  group_fee_ticket_no: string
  coupon_code: string
  selected_fee_package_ids: string[]
  tourists: BatchTourist[]
}

export interface BatchCommon {
  order_type: 'confirmed' | 'reserved' | 'offline_adjustment'
  product_id: string
  departure_id: string
  product_name: string
  destination: string
  departure_date: string
  order_date: string
  collection_status: 'unpaid' | 'deposit' | 'full'
  payment_method: string
  handler_id: string
}

export interface BatchPriceOption {
  value: string
  label: string
  price: number
  settlement: number
  source: 'departure' | 'product' | 'manual'
  touristType: TouristType | ''
  backendPriceOptionID: string
}

export interface BatchPackage {
  id: string
  name: string
  price: number
}

export interface BatchContext {
  route: Doc | null
  departure: { departureDate?: string; returnDate?: string; productName?: string } | null
  options: readonly BatchPriceOption[]
  packages: readonly BatchPackage[]
  /** The coupons loaded for a customer. */
  coupons: (customerId: string) => readonly Doc[]
}

export const TEXT_PACKAGES_CHANGED = '所选自选包已变更，请重新选择'

const hex = () => Math.floor(Math.random() * 0xffffffff).toString(16)
export const newRowKey = (now = Date.now()) => `row-${now}-${hex()}`
export const newTouristKey = (now = Date.now()) => `tourist-${now}-${hex()}`
export const rowIdempotencyKey = (row: Pick<BatchRow, 'row_key'>) => `desktop-batch-order:${row.row_key}`

const s = (v: unknown) => (typeof v === 'string' ? v.trim() : typeof v === 'number' && Number.isFinite(v) ? String(v) : '')

/** Tourist prices and the chosen packages (a package once per row, not per tourist). */
export function rowSubtotal(row: BatchRow, packages: readonly BatchPackage[]): number {
  const tourists = row.tourists.reduce((sum, x) => sum + m(x.tourist_price), 0)
  const chosen = packages.filter((p) => row.selected_fee_package_ids.includes(p.id)).reduce((sum, p) => sum + p.price, 0)
  return m(tourists + chosen)
}

export function rowCoupon(row: BatchRow, context: BatchContext): Doc | null {
  if (!row.coupon_code || !row.customer_id) return null
  return context.coupons(row.customer_id).find((c) => couponCode(c) === row.coupon_code) ?? null
}

function productName(common: BatchCommon, context: BatchContext): string {
  if (common.order_type === 'offline_adjustment') return common.product_name.trim()
  return s(context.departure?.productName) || s(context.route?.title) || s(context.route?.product_name)
}

export function batchRowBody(row: BatchRow, position: number, common: BatchCommon, context: BatchContext): Doc {
  const offline = common.order_type === 'offline_adjustment'
  const chosen = row.selected_fee_package_ids.map((id) => {
    const p = context.packages.find((x) => x.id === id)
    if (!p) throw new Error(TEXT_PACKAGES_CHANGED)
    return p
  })
  const gross = rowSubtotal(row, context.packages)
  const coupon = offline ? null : rowCoupon(row, context)
  const discount = coupon ? couponDiscount(coupon, gross) : 0
  const total = m(Math.max(0, gross - discount))
  const paid = common.collection_status === 'full' ? total : common.collection_status === 'deposit' ? m(row.deposit_amount) : 0
  const name = productName(common, context)
  const optionOf = (x: BatchTourist) => context.options.find((o) => o.value === x.tourist_price_option_id)
  const items = row.tourists.map((x, index) => {
    const option = optionOf(x)
    const line: Doc = {
      type: 'tour',
      name: `${name}（${x.tourist_price_label}）`,
      quantity: 1,
      unit_price: m(x.tourist_price),
      cost_price: m(x.tourist_cost_price),
      price_option_description: x.tourist_price_label,
      price_option_snapshot: { source: option?.source ?? 'manual', tourist_type: x.type, price: m(x.tourist_price), settlement_price: m(x.tourist_cost_price) },
      selected_fee_packages: index === 0 ? chosen.map((p) => ({ package_id: p.id, name: p.name, selected_count: 1 })) : [],
    }
    if (!offline) line.product_id = common.product_id
    if (option?.source === 'product' && option.backendPriceOptionID) line.price_option_id = option.backendPriceOptionID
    return line
  })
  const count = (type: TouristType) => row.tourists.filter((x) => x.type === type).length
  const body: Doc = {
    client_row_no: position,
    idempotency_key: rowIdempotencyKey(row),
    customer_name: row.customer_name.trim(),
    contact_person: row.customer_name.trim(),
    customer_id_card: row.identity_no.trim(),
    contact_phone: row.contact_phone.trim(),
    remark: row.remark,
    deposit_ticket_no: row.deposit_ticket_no,
    group_fee_ticket_no: row.group_fee_ticket_no,
    total_amount: total,
    coupon_code: offline ? '' : row.coupon_code,
    coupon_discount: offline ? 0 : discount,
    paid_amount: paid,
    deposit_amount: common.collection_status === 'deposit' ? m(row.deposit_amount) : 0,
    adult_count: count('adult'),
    child_count: count('child'),
    baby_count: count('baby'),
    items,
    tourists: row.tourists.map((x, index) => ({
      name: x.name.trim(),
      phone: x.phone.trim(),
      id_card: x.id_card.trim(),
      tourist_type: x.type,
      relation: index === 0 ? 'self' : 'other',
      tourist_price_option_id: x.tourist_price_option_id,
      tourist_price_label: x.tourist_price_label,
      tourist_price: m(x.tourist_price),
    })),
  }
  if (row.customer_mode === 'existing' && row.customer_id) body.customer_id = row.customer_id
  if (offline) body.cost_amount = m(row.custom_settlement_amount)
  return body
}

/** The whole request for the rows to send; `positions` are the rows' places in the whole list, from 1. */
export function batchBody(common: BatchCommon, rows: readonly { row: BatchRow; position: number }[], context: BatchContext): Doc {
  const offline = common.order_type === 'offline_adjustment'
  const c: Doc = {
    order_date: common.order_date,
    departure_date: offline ? common.departure_date : s(context.departure?.departureDate),
    handler_id: common.handler_id,
    product_name: productName(common, context),
    destination: offline ? common.destination : s(context.route?.destination),
    order_type: common.order_type,
    status: 'pending',
  }
  if (!offline) {
    c.return_date = s(context.departure?.returnDate)
    c.product_id = common.product_id
    c.departure_id = common.departure_id
  }
  if (common.collection_status !== 'unpaid') c.payment_method = common.payment_method
  return { common: c, rows: rows.map(({ row, position }) => batchRowBody(row, position, common, context)) }
}

export interface BatchResult {
  row_key: string
  client_row_no: number
  success: boolean
  order_id: string
  order_no: string
  error_message: string
}

export const TEXT_NO_REASON = '未返回具体原因，请检查该行客户、游客、线路、团期和价格信息'

/** The rows to send: those without a success, or for a retry only those whose last result failed. */
export function rowsToSend(rows: readonly BatchRow[], results: readonly BatchResult[], retryOnly: boolean): { row: BatchRow; position: number }[] {
  const last = new Map(results.map((r) => [r.row_key, r]))
  return rows
    .map((row, index) => ({ row, position: index + 1 }))
    .filter(({ row }) => {
      const result = last.get(row.row_key)
      return retryOnly ? !!result && !result.success : !result?.success
    })
}

/** Each sent row takes the answer row with its client_row_no; the results of rows not sent stay. */
export function mergeResults(previous: readonly BatchResult[], sent: readonly { row: BatchRow; position: number }[], answer: unknown): BatchResult[] {
  const answered = (Array.isArray((answer as Doc | null)?.rows) ? ((answer as Doc).rows as unknown[]) : []).filter(
    (r): r is Doc => !!r && typeof r === 'object' && !Array.isArray(r),
  )
  const sentKeys = new Set(sent.map((x) => x.row.row_key))
  const kept = previous.filter((r) => !sentKeys.has(r.row_key))
  const fresh = sent.map(({ row, position }) => {
    const a = answered.find((r) => Number(r.client_row_no) === position)
    return {
      row_key: row.row_key,
      client_row_no: position,
      success: a?.success === true,
      order_id: s(a?.order_id),
      order_no: s(a?.order_no),
      error_message: s(a?.error_message) || (a?.success === true ? '' : TEXT_NO_REASON),
    }
  })
  return [...kept, ...fresh].sort((a, b) => a.client_row_no - b.client_row_no)
}

/** The row's status line after an answer. */
export function resultStatus(result: BatchResult): { text: string; state: 'success' | 'pending' } {
  return result.success
    ? { text: `创建成功：${result.order_no || '已生成订单'}`, state: 'success' }
    : { text: `创建失败：${result.error_message}`, state: 'pending' }
}
