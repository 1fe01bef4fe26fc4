// A server order as the list row `orderRecord`, its payment and refund rows,
// and the request body `orderWriteBody` built back from a record.
import { isUuid } from '../core/utils/ids'
import type { ModuleRow, Tone } from '../engine/modulePages'
import { collectionStatusLabel, datePart, money2, num, orderPaymentMethodCode, orderStatusCode, orderStatusFilterCode, orderStatusLabel, orderTypeLabel, orderTypeTab, orderTypeWriteCode, paymentEntryMethod, text, type OrderTab } from './codes'

type Doc = Record<string, unknown>

export interface OrderPackage {
  name: string
  content: string
  price: number
  quantity: number
  amount: number
}

export interface OrderRecord extends ModuleRow {
  id: string
  order_id: string
  order_no: string
  customer: string
  customer_name: string
  store_name: string
  store_name_snapshot: string
  order_type: string
  order_type_code: string
  product_name: string
  destination: string
  total_amount: number
  amount: number
  settlement_amount: number
  order_packages: OrderPackage[]
  need_vehicle: 'true' | 'false'
  paid_amount: number
  remaining_amount: number
  order_date: string
  departure_date: string
  order_status: string
  status_code: string
  status_filter_code: string
  collection_status: string
  payment_status: string
  handler_name: string
  handler_id: string
  tab: OrderTab
}

export interface OrderPaymentRow {
  payment_id: string
  order_id: string
  amount: number
  payment_method: string
  ticket_no: string
  created_at: string
  review_status: string
}

export interface OrderRefundRow {
  refund_id: string
  order_id: string
  amount: number
  reason: string
  ticket_no: string
  created_at: string
  status: string
}

function isDoc(value: unknown): value is Doc {
  return value !== null && typeof value === 'object' && !Array.isArray(value)
}

/** `true`, `是` or `1` in any case. */
export function readsTrue(value: unknown): boolean {
  return ['true', '是', '1'].includes(String(value ?? '').trim().toLowerCase())
}

function packagesOf(order: Doc): OrderPackage[] {
  const items = Array.isArray(order.items) ? order.items : []
  const source =
    items.length > 0
      ? items.filter((i): i is Doc => isDoc(i) && (i.type === 'package' || i.type === 'fee_package'))
      : (Array.isArray(order.order_packages) ? order.order_packages : []).filter(isDoc)
  return source.map((p) => ({
    name: text(p.name),
    content: text(p.content ?? p.remark),
    price: num(p.price ?? p.unit_price),
    quantity: num(p.quantity),
    amount: num(p.amount),
  }))
}

function toneOf(status: string): Tone {
  if (status === 'cancelled' || status === 'refunded') return 'danger'
  if (status === 'completed') return 'success'
  return 'warn'
}

export function orderRecord(order: Doc): OrderRecord {
  const id = text(order.order_id)
  const no = text(order.order_no)
  const customer = text(order.customer_name)
  const product = text(order.product_name)
  const typeCode = text(order.order_type)
  const statusCode = text(order.status)
  const total = num(order.total_amount)
  const paid = num(order.paid_amount)
  const store = text(order.store_name_snapshot)
  const status = orderStatusLabel(statusCode)
  return {
    ...order,
    id,
    order_id: id,
    title: no,
    order_no: no,
    subtitle: [customer, product].filter(Boolean).join(' · '),
    customer,
    customer_name: customer,
    store_name: store,
    store_name_snapshot: store,
    order_type: orderTypeLabel(typeCode),
    order_type_code: typeCode,
    product_name: product,
    destination: text(order.destination),
    total_amount: total,
    amount: total,
    settlement_amount: num(order.settlement_amount ?? order.cost_amount),
    order_packages: packagesOf(order),
    need_vehicle: readsTrue(order.need_vehicle) ? 'true' : 'false',
    paid_amount: paid,
    remaining_amount: Math.max(0, money2(total - paid)),
    order_date: datePart(order.order_date),
    departure_date: datePart(order.departure_date),
    status,
    order_status: status,
    status_code: statusCode,
    status_filter_code: orderStatusFilterCode(statusCode),
    collection_status: collectionStatusLabel(order.payment_status),
    payment_status: text(order.payment_status),
    handler_name: text(order.handler_name) || '未分配',
    handler_id: text(order.handler_id),
    tab: orderTypeTab(typeCode),
    tone: toneOf(statusCode),
    tags: [],
  }
}

function reviewLabel(status: unknown): string {
  const s = text(status).toLowerCase()
  if (s === 'confirmed') return '已确认'
  if (s === 'rejected') return '已驳回'
  return '待财务确认'
}

export function orderPaymentRow(payment: Doc, orderId = ''): OrderPaymentRow {
  return {
    payment_id: text(payment.payment_id) || text(payment.id),
    order_id: text(payment.order_id) || orderId,
    amount: num(payment.amount),
    payment_method: text(payment.payment_method) || text(payment.method),
    ticket_no: text(payment.receipt_no) || text(payment.ticket_no),
    created_at: datePart(payment.payment_date) || datePart(payment.created_at),
    review_status: reviewLabel(payment.status),
  }
}

function refundLabel(status: unknown): string {
  const s = text(status).toLowerCase()
  if (s === 'rejected') return '已驳回'
  if (s === 'completed' || s === 'confirmed' || s === 'paid') return '已完成'
  return '待审批'
}

export function orderRefundRow(refund: Doc, orderId = ''): OrderRefundRow {
  return {
    refund_id: text(refund.refund_id) || text(refund.id),
    order_id: text(refund.order_id) || orderId,
    amount: num(refund.amount),
    reason: text(refund.reason),
    ticket_no: text(refund.ticket_no),
    created_at: datePart(refund.refund_date) || datePart(refund.created_at),
    status: refundLabel(refund.status),
  }
}

// ---- the write body ----

export type WriteMode = 'create' | 'update'

function randomUuid(): string {
  const c = globalThis.crypto
  if (c && typeof c.randomUUID === 'function') return c.randomUUID()
  const bytes = new Uint8Array(16)
  if (c && typeof c.getRandomValues === 'function') c.getRandomValues(bytes)
  else for (let i = 0; i < 16; i++) bytes[i] = Math.floor(Math.random() * 256)
  bytes[6] = (bytes[6]! & 0x0f) | 0x40
  bytes[8] = (bytes[8]! & 0x3f) | 0x80
  const hex = [...bytes].map((b) => b.toString(16).padStart(2, '0')).join('')
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`
}

/**
 * A new order's key: the record's own, else one made here. A random UUID,
 * not the clock: two orders created in the same millisecond must not share
 * a key, or the second would be answered with the first.
 */
export function newOrderIdempotencyKey(): string {
  return `desktop-order:${randomUuid()}`
}

export function newPaymentIdempotencyKey(): string {
  const c = globalThis.crypto
  if (c && typeof c.randomUUID === 'function') return `desktop-order-payment:${c.randomUUID()}`
  let tail = ''
  for (let i = 0; i < 10; i++) tail += Math.floor(Math.random() * 36).toString(36)
  return `desktop-order-payment:${Date.now().toString(36)}-${tail}`
}

function uuidOr(value: unknown): string | undefined {
  const t = text(value)
  return isUuid(t) ? t : undefined
}

interface PaymentEntry {
  amount: number
  payment_method: string
  receiving_account_id?: string
  payment_date?: string
  payer_name?: string
  receipt_no?: string
  remark?: string
  idempotency_key?: string
}

function paymentEntries(record: Doc): PaymentEntry[] {
  const list = Array.isArray(record.payments) ? record.payments.filter(isDoc) : []
  const out: PaymentEntry[] = []
  for (const p of list) {
    const method = paymentEntryMethod(p.payment_method ?? p.method)
    const amount = money2(num(p.amount))
    if (!method || amount <= 0) continue
    const entry: PaymentEntry = { amount, payment_method: method }
    const account = uuidOr(p.receiving_account_id)
    if (account && method !== 'customer_balance') entry.receiving_account_id = account
    for (const key of ['payment_date', 'payer_name', 'receipt_no', 'remark', 'idempotency_key'] as const) {
      const value = text(p[key])
      if (value) entry[key] = value
    }
    out.push(entry)
  }
  return out
}

function touristsOf(record: Doc): Doc[] {
  return (Array.isArray(record.tourists) ? record.tourists : []).filter(isDoc).map((t) => ({
    name: text(t.name),
    gender: text(t.gender),
    relation: text(t.relation),
    tourist_type: text(t.tourist_type),
    tourist_price_option_id: text(t.tourist_price_option_id),
    tourist_price_label: text(t.tourist_price_label),
    tourist_price: num(t.tourist_price),
    id_card: text(t.id_card),
    passport: text(t.passport),
    phone: text(t.phone),
    remark: text(t.remark),
  }))
}

function orderItems(record: Doc): Doc[] {
  const productId = uuidOr(record.product_id)
  const productName = text(record.product_name) || text(record.routeName) || '旅游线路'
  const optionIds = new Set(
    (Array.isArray(record.product_price_options) ? record.product_price_options : [])
      .filter(isDoc)
      .map((o) => text(o.price_option_id) || text(o.id))
      .filter(Boolean),
  )
  const tours = (Array.isArray(record.tourists) ? record.tourists : []).filter(isDoc).map((t) => {
    const label = text(t.tourist_price_label)
    const price = money2(num(t.tourist_price))
    const optionId = text(t.tourist_price_option_id)
    const line: Doc = {
      type: 'tour',
      name: label ? `${productName}（${label}）` : productName,
      quantity: 1,
      unit_price: price,
      amount: price,
      cost_price: money2(num(t.tourist_cost_price)),
      price_option_description: label,
    }
    if (productId) line.product_id = productId
    if (productId && optionId && optionIds.has(optionId)) line.price_option_id = optionId
    return line
  })
  const packages = (Array.isArray(record.order_packages) ? record.order_packages : []).filter(isDoc).map((p) => ({
    type: 'package',
    name: text(p.name),
    quantity: num(p.quantity),
    unit_price: num(p.price),
    amount: num(p.amount),
    remark: text(p.content),
  }))
  return [...tours, ...packages]
}

/** The body of a create (with its key and payments) or an update of an order record. */
export function orderWriteBody(record: Doc, mode: WriteMode): Doc {
  const create = mode === 'create'
  const body: Doc = {}
  const put = (key: string, value: unknown) => {
    if (value === undefined || value === null || value === '') return
    body[key] = value
  }
  if (create) put('idempotency_key', text(record.idempotency_key) || newOrderIdempotencyKey())
  for (const key of ['customer_id', 'intent_customer_id', 'store_id', 'activity_id', 'product_id', 'departure_id', 'handler_id']) {
    put(key, uuidOr(record[key]))
  }
  const customerName = text(record.customer_name) || text(record.customer)
  put('customer_name', customerName)
  put('customer_id_card', text(record.customer_id_card))
  body.auto_create_customer = create && !uuidOr(record.customer_id)
  put('contact_person', text(record.contact_person) || customerName)
  put('contact_phone', text(record.contact_phone))
  put('store_name_snapshot', text(record.store_name_snapshot) || text(record.store_name))
  put('product_name', text(record.product_name) || text(record.routeName))
  for (const key of ['destination', 'departure_date', 'return_date', 'order_date', 'remark', 'internal_remark', 'deposit_ticket_no', 'group_fee_ticket_no', 'coupon_code']) {
    put(key, text(record[key]))
  }
  body.total_amount = num(record.total_amount ?? record.amount)
  body.cost_amount = num(record.settlement_amount ?? record.cost_amount)
  for (const key of ['deposit_amount', 'vehicle_fee', 'coupon_discount']) body[key] = num(record[key])

  const entries = create ? paymentEntries(record) : []
  if (entries.length > 0) body.payments = entries
  body.paid_amount = entries.length > 0 ? money2(entries.reduce((s, p) => s + p.amount, 0)) : num(record.paid_amount)
  const method =
    entries.length === 1 ? entries[0]!.payment_method : entries.length === 0 ? orderPaymentMethodCode(record.payment_method) : ''
  const leaveOutMethod =
    entries.length >= 2 ||
    (entries.length === 0 && body.paid_amount === 0 && text(record.payment_method) === '-') ||
    (!create && method === 'mixed')
  if (!leaveOutMethod) put('payment_method', method)

  body.need_vehicle = readsTrue(record.need_vehicle)
  const people = touristsOf(record)
  body.adult_count = people.filter((t) => t.tourist_type === 'adult').length
  body.child_count = people.filter((t) => t.tourist_type === 'child').length
  body.baby_count = people.filter((t) => t.tourist_type === 'baby').length
  body.order_type = orderTypeWriteCode(text(record.order_type_code) || text(record.order_type))
  body.status = orderStatusCode(text(record.status_code) || text(record.order_status) || text(record.status))
  if (create || text(record.preserve_order_items) !== 'true') body.items = orderItems(record)
  if (create || text(record.preserve_order_tourists) !== 'true') body.tourists = people
  return body
}
