// The record the order form hands to its caller (read by the order store's
// write body, the online-collection launcher and the shell).
import { businessDate } from '../../core/utils/dates'
import { markOnlinePayment } from '../../payments/orderOnlinePaymentLauncher'
import { BALANCE_MIXED, COLLECTION_STATUSES, MIXED, OFFLINE_METHODS, collectionAmounts, onlineBinding, type MethodChoice } from './collection'
import { preservePrices, type SignatureSide } from './edit'
import { m, num0, text } from './money'
import { touristSettlementCost, type PriceOption } from './priceOptions'
import { ORDER_TYPES, type FeePackageEntry, type OrderFormState } from './state'
import type { TouristEntry } from './tourists'

type Doc = Record<string, unknown>

export interface HandOnContext {
  editing: Doc | null
  customerName: string
  chosenCustomer: { id_card?: string } | null
  product: Doc | null
  selected: readonly TouristEntry[]
  priceOptions: readonly PriceOption[]
  packages: readonly FeePackageEntry[]
  total: number
  methodChoices: readonly MethodChoice[]
  activityId?: string
  activityName?: string
  departureName?: string
  /** "desktop-order:" + a UUID made once per opening: sent when there are no payment entries, so a resubmission replays. */
  orderKey: string
  now?: Date
}

/** "MV-" + two-digit year, month and day of the agency's date + "-" + the last three digits of the milliseconds. */
export function provisionalNumber(now = new Date()): string {
  return `MV-${businessDate(now).slice(2).replaceAll('-', '')}-${String(now.getTime() % 1000).padStart(3, '0')}`
}

function methodLabel(form: OrderFormState, entries: number, choices: readonly MethodChoice[], editing: Doc | null): string {
  if (entries >= 2) return BALANCE_MIXED.label
  const method = form.payment_method
  if (method === BALANCE_MIXED.value || method === MIXED.value) return BALANCE_MIXED.label
  if (method === 'customer_balance' || method === 'balance') return '客户余额'
  if (method) return choices.find((c) => c.value === method)?.label ?? OFFLINE_METHODS.find((c) => c.value === method)?.label ?? method
  return text(editing?.payment_method) || '-'
}

export function handedOnRecord(form: OrderFormState, c: HandOnContext, signature?: SignatureSide): Doc {
  const editing = c.editing
  const offline = form.order_type === 'offline_adjustment'
  const number = editing ? text(editing.order_no) || text(editing.title) : provisionalNumber(c.now)
  const amounts = collectionAmounts(form, c.total, !!editing)
  const productName = offline ? form.product_name : text(c.product?.title) || form.product_name
  const typeLabel = ORDER_TYPES.find((t) => t.value === form.order_type)?.label ?? ''
  const tourists = c.selected.map((t) => ({
    name: t.name,
    gender: t.gender,
    relation: t.relation,
    tourist_type: t.tourist_type,
    tourist_price_option_id: t.tourist_price_option_id,
    tourist_price_label: t.tourist_price_label,
    tourist_price: t.tourist_price,
    tourist_cost_price: touristSettlementCost(t, c.priceOptions),
    id_card: t.id_card,
    passport: t.passport,
    phone: t.phone,
    remark: t.remark,
  }))
  const packages = c.packages
    .filter((p) => p.quantity > 0)
    .map((p) => ({ name: p.name, content: p.content, price: p.price, quantity: p.quantity, amount: m(p.price * p.quantity) }))
  const key = form.balance_payment_idempotency_key
  const payments = amounts.offlineEntries.map((e) => {
    const entry: Doc = {
      amount: e.amount,
      payment_method: e.payment_method,
      payment_date: form.order_date,
      idempotency_key: `${key}:${e.payment_method === 'customer_balance' ? 'balance' : 'other'}`,
    }
    return entry
  })
  if (payments.length === 1 && payments[0]!.payment_method !== 'customer_balance') {
    const ticket = form.collection_status === 'full' ? form.group_fee_ticket_no : form.deposit_ticket_no
    if (ticket) payments[0]!.receipt_no = ticket
  }
  const vehicleFee = form.need_vehicle ? num0(form.vehicle_fee) : 0
  const record: Doc = {
    id: editing ? text(editing.id) : number,
    title: number,
    customer: c.customerName,
    customer_name: c.customerName,
    customer_id: form.customer_id,
    customer_mode: form.customer_mode === 'new' ? '新客户' : '已有客户',
    contact_phone: form.contact_phone,
    store_id: form.store_id,
    store_name: form.store_name,
    store_name_snapshot: form.store_name,
    customer_id_card: form.customer_id_card || text(c.chosenCustomer?.id_card),
    order_type: typeLabel,
    order_type_code: form.order_type,
    activity_id: c.activityId || text(editing?.activity_id),
    activity_name: c.activityName || text(editing?.activity_name) || '-',
    product_id: form.product_id,
    departure_id: form.departure_id,
    departure_date: form.departure_date,
    destination: form.destination,
    order_date: form.order_date,
    remark: form.remark,
    product_name: productName,
    routeName: productName,
    product_price_options: Array.isArray(c.product?.price_options) ? c.product.price_options : [],
    quantity: c.selected.length || 1,
    total_amount: c.total,
    amount: c.total,
    settlement_amount: offline ? num0(form.custom_settlement_amount) : m(tourists.reduce((s, t) => s + t.tourist_cost_price, 0)),
    coupon_code: form.coupon_code,
    coupon_discount: form.coupon_discount,
    status: editing ? text(editing.order_status) || text(editing.status) : form.collection_status === 'deposit' ? '待收款' : '待确认',
    order_status: editing ? text(editing.order_status) || text(editing.status) : form.collection_status === 'deposit' ? '待收款' : '待确认',
    handler_id: form.handler_id,
    handler_name: form.handler_id,
    owner: form.handler_id,
    collection_status: COLLECTION_STATUSES.find((s) => s.value === form.collection_status)?.label ?? '未收款',
    payment_method: methodLabel(form, amounts.entries.length, c.methodChoices, editing),
    deposit_amount: form.deposit_amount,
    paid_amount: amounts.atCreation,
    payments,
    remaining_amount: amounts.remaining,
    need_vehicle: form.need_vehicle ? 'true' : 'false',
    vehicle_fee: vehicleFee,
    deposit_ticket_no: form.deposit_ticket_no,
    group_fee_ticket_no: form.group_fee_ticket_no,
    tourists,
    order_packages: packages,
    price_option_name: [...new Set(c.selected.map((t) => t.tourist_price_label).filter(Boolean))].join('、'),
    subtitle: [c.customerName, productName].filter(Boolean).join(' · '),
    tab: form.order_type || 'confirmed',
    tone: 'warn',
    tags: [],
    departure_name: c.departureName ?? '',
  }
  if (!editing) record.idempotency_key = payments.length ? key : c.orderKey
  if (!editing && amounts.online) {
    const channel = c.methodChoices.find((ch) => ch.value === (form.payment_method === BALANCE_MIXED.value ? form.mixed_payment_method : form.payment_method))
    return markOnlinePayment(record, amounts.onlineAmount, { initialPaidAmount: amounts.atCreation, bindingID: onlineBinding(form), channelName: channel?.label ?? '' })
  }
  if (editing && signature) return preservePrices(record, editing, signature)
  return record
}
