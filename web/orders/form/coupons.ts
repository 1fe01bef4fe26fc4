// Coupons on an order: eligibility by the minimum, the discount per kind with
// its caps, and the choices of the coupon box.
import { m, nonNegative, text } from './money'

type Doc = Record<string, unknown>

export interface CouponOption {
  value: string
  label: string
  discount: number
  disabled: boolean
}

const cents = (x: number) => Math.round((x + Number.EPSILON) * 100)

export function couponCode(coupon: Doc): string {
  return text(coupon.coupon_code) || text(coupon.code) || text(coupon.coupon_id) || text(coupon.id)
}

export function couponName(coupon: Doc): string {
  return text(coupon.coupon_name) || text(coupon.name) || text(coupon.title) || '优惠券'
}

/** Subtotal and minimum are numbers of 0 or more and the subtotal reaches the minimum (in fen). */
export function isCouponEligible(coupon: Doc, subtotal: number): boolean {
  const minimum = coupon.min_order_amount === undefined || coupon.min_order_amount === null || coupon.min_order_amount === '' ? 0 : nonNegative(coupon.min_order_amount)
  const total = nonNegative(subtotal)
  if (minimum === null || total === null) return false
  return cents(total) >= cents(minimum)
}

export function couponDiscount(coupon: Doc, subtotal: number): number {
  if (!(subtotal > 0) || !isCouponEligible(coupon, subtotal)) return 0
  const kind = (text(coupon.coupon_type) || text(coupon.type)).toLowerCase()
  const rawValue = [coupon.discount_value, coupon.discount_amount, coupon.amount].find((v) => v !== undefined && v !== null && v !== '')
  let value: number
  if (!kind && rawValue === undefined) {
    const match = /减\s*(\d+(?:\.\d+)?)/.exec(text(coupon.coupon_name) || text(coupon.name) || text(coupon.title))
    value = match ? Number(match[1]) : 0
  } else {
    value = nonNegative(rawValue) ?? 0
  }
  let discount: number
  if (kind === 'percentage') discount = value > 0 && value < 1 ? m(subtotal) * (1 - value) : 0
  else if (!kind || kind === 'fixed' || kind === 'direct') discount = value
  else discount = 0
  discount = Math.min(discount, m(subtotal))
  const max = coupon.max_discount_amount
  if (max !== undefined && max !== null && max !== '') discount = Math.min(discount, m(nonNegative(max) ?? 0))
  return m(Math.max(0, discount))
}

/** 无优惠券 first, then each coupon with a code; a chosen code no longer listed as a historical coupon. */
export function couponOptions(coupons: readonly Doc[], subtotal: number, chosen = '', chosenDiscount = 0): CouponOption[] {
  const options: CouponOption[] = [{ value: '', label: '无优惠券', discount: 0, disabled: false }]
  for (const c of coupons) {
    const code = couponCode(c)
    if (!code || options.some((o) => o.value === code)) continue
    const name = couponName(c)
    if (!isCouponEligible(c, subtotal)) {
      options.push({ value: code, label: `${name}（满${text(c.min_order_amount)}元可用）`, discount: 0, disabled: true })
      continue
    }
    const discount = couponDiscount(c, subtotal)
    options.push({ value: code, label: discount > 0 ? `${name}（减${discount}元）` : name, discount, disabled: false })
  }
  if (chosen && !options.some((o) => o.value === chosen)) options.push({ value: chosen, label: `历史优惠券 ${chosen}`, discount: m(chosenDiscount), disabled: false })
  return options
}
