// Editing an order: the adjustment that carries amounts no line of the form
// shows, the pricing signature that must stay equal (an edited order may not
// reprice), and the reading of stored codes.
import { m, num0, text } from './money'

type Doc = Record<string, unknown>

export const EDIT_PREFIX = { customer: 'EDIT-CUSTOMER-', product: 'EDIT-PRODUCT-', departure: 'EDIT-DEPARTURE-' } as const
export const REPRICE_REFUSAL = '原订单价格明细与游客缺少明确关联，修改线路、游客价格、费用包或优惠前需先核对明细并明确重新定价'

const needsVehicle = (v: unknown) => /是|true|1/i.test(text(v))

export function packagesOf(order: Doc): Doc[] {
  return (Array.isArray(order.order_packages) ? order.order_packages : []).filter((p): p is Doc => !!p && typeof p === 'object')
}

/** Stored total + coupon discount − tourists − packages − vehicle fee, to two decimals (0 when creating). */
export function editAdjustment(order: Doc | null | undefined): number {
  if (!order) return 0
  const total = num0(order.total_amount ?? order.amount)
  const tourists = (Array.isArray(order.tourists) ? order.tourists : []).reduce((s: number, t) => s + num0((t as Doc)?.tourist_price), 0)
  const packages = packagesOf(order).reduce((s, p) => s + num0(p.price) * num0(p.quantity), 0)
  const vehicle = needsVehicle(order.need_vehicle) ? num0(order.vehicle_fee) : 0
  return m(total + num0(order.coupon_discount) - tourists - packages - vehicle)
}

/** The aliases of the order types (and a label) for the form's three codes. */
export function normalizeOrderType(value: unknown): 'confirmed' | 'reserved' | 'offline_adjustment' {
  const v = text(value)
  const c = v.toLowerCase()
  if (['reserved', 'reservation', 'reserve'].includes(c) || v === '预留订单') return 'reserved'
  if (['offline_adjustment', 'offline', 'custom_tour', 'individual_service', 'custom', 'single_service'].includes(c) || v === '线下补录订单') return 'offline_adjustment'
  return 'confirmed'
}

export interface SignatureSide {
  product_id: string
  departure_id: string
  type_code: string
  tourists: readonly Doc[]
  packages: readonly Doc[]
  vehicle_fee: number
  coupon_code: string
  coupon_discount: number
  total: number
  settlement: number
}

/**
 * A price label without the amount it ends with: the amount is compared on its own, and
 * orders saved earlier wrote it as ¥2280.00 where the form now writes ￥2,280.00.
 */
const labelName = (label: unknown) => text(label).replace(/\s*[¥￥]-?[\d,]+(?:\.\d+)?$/, '')

/** A comparable text of what prices an order. Placeholders count as the stored order's ids. */
export function pricingSignature(side: SignatureSide): string {
  const offline = side.type_code === 'offline_adjustment'
  const unplace = (id: string, prefix: string, fallback: string) => (id.startsWith(prefix) ? fallback : id)
  const tourists = side.tourists
    .map((t) => [text(t.tourist_type), text(t.tourist_price_option_id), labelName(t.tourist_price_label), m(t.tourist_price).toFixed(2)])
    .sort((a, b) => JSON.stringify(a).localeCompare(JSON.stringify(b)))
  const packages = side.packages
    .filter((p) => num0(p.quantity) > 0)
    .map((p) => [text(p.name), m(p.price).toFixed(2), num0(p.quantity)])
    .sort((a, b) => JSON.stringify(a).localeCompare(JSON.stringify(b)))
  return JSON.stringify([
    offline ? '' : unplace(side.product_id, EDIT_PREFIX.product, side.product_id),
    offline ? '' : unplace(side.departure_id, EDIT_PREFIX.departure, side.departure_id),
    side.type_code,
    tourists,
    packages,
    m(side.vehicle_fee).toFixed(2),
    side.coupon_code,
    m(side.coupon_discount).toFixed(2),
    m(side.total).toFixed(2),
    offline ? m(side.settlement).toFixed(2) : '',
  ])
}

/** The stored order's side: its ids, its type code as the server gave it, its lines. */
export function storedSignatureSide(order: Doc): SignatureSide {
  const type = text(order.order_type_code) || text(order.order_type)
  return {
    product_id: text(order.product_id),
    departure_id: text(order.departure_id),
    type_code: type,
    tourists: (Array.isArray(order.tourists) ? order.tourists : []) as Doc[],
    packages: packagesOf(order),
    vehicle_fee: needsVehicle(order.need_vehicle) ? num0(order.vehicle_fee) : 0,
    coupon_code: text(order.coupon_code),
    coupon_discount: num0(order.coupon_discount),
    total: num0(order.total_amount ?? order.amount),
    settlement: num0(order.settlement_amount ?? order.cost_amount),
  }
}

const TOURIST_DETAIL = ['name', 'gender', 'id_card', 'phone', 'relation', 'remark', 'passport', 'tourist_type', 'tourist_price_option_id', 'tourist_price_label']

/** The tourists' details are unchanged, in order (prices to two decimals). */
export function sameTourists(before: readonly Doc[], after: readonly Doc[]): boolean {
  if (before.length !== after.length) return false
  return before.every((b, i) => {
    const a = after[i] ?? {}
    return TOURIST_DETAIL.every((k) => text(b[k]) === text(a[k])) && m(b.tourist_price) === m(a.tourist_price)
  })
}

/**
 * Price preservation: the edited record keeps the stored lines (preserve_order_items) when
 * nothing that prices it changed; otherwise it is refused.
 */
export function preservePrices(record: Doc, stored: Doc, formSide: SignatureSide): Doc {
  const storedSide = storedSignatureSide(stored)
  const resolved: SignatureSide = {
    ...formSide,
    product_id: formSide.product_id.startsWith(EDIT_PREFIX.product) ? storedSide.product_id : formSide.product_id,
    departure_id: formSide.departure_id.startsWith(EDIT_PREFIX.departure) ? storedSide.departure_id : formSide.departure_id,
  }
  if (pricingSignature(resolved) !== pricingSignature(storedSide)) throw new Error(REPRICE_REFUSAL)
  const items = Array.isArray(stored.items) ? stored.items : []
  return {
    ...record,
    settlement_amount: num0(stored.settlement_amount ?? stored.cost_amount),
    preserve_order_items: 'true',
    order_items_snapshot: JSON.stringify(items),
    preserve_order_tourists: sameTourists((Array.isArray(stored.tourists) ? stored.tourists : []) as Doc[], (Array.isArray(record.tourists) ? record.tourists : []) as Doc[]) ? 'true' : 'false',
  }
}
