// Refund requests: what an order may refund by tourist, by fee-package item
// or as a whole, the caps of each line, the checks in their order and the
// submission the form hands to the order list page.
import { businessDate } from '../../core/utils/dates'
import { orderPaymentMethodCode } from '../codes'

type Doc = Record<string, unknown>

const n = (v: unknown) => {
  const x = typeof v === 'number' ? v : typeof v === 'string' && v.trim() ? Number(v) : NaN
  return Number.isFinite(x) ? x : 0
}
const t = (v: unknown) => (typeof v === 'string' ? v.trim() : typeof v === 'number' && Number.isFinite(v) ? String(v) : '')
const isDoc = (v: unknown): v is Doc => !!v && typeof v === 'object' && !Array.isArray(v)

/** Two decimals; a value that is not a number counts 0. */
export function money2(value: unknown): number {
  return Math.round((n(value) + Number.EPSILON) * 100) / 100
}

export interface RefundPackage {
  id: string
  name: string
  content: string
  quantity: number
  price: number
  amount: number
}

export interface RefundTourist {
  tourist_id: string
  tourist_name: string
  tourist_type: string
  available_amount: number
}

export interface RefundEligibility {
  available_refund_amount: number
  paid_amount: number
  processing_amount: number
  pending_review_amount: number
  tourists: RefundTourist[]
}

export interface RefundPayload {
  orderId: string
  orderNo: string
  eligibility: RefundEligibility
  packages: RefundPackage[]
}

function packageList(value: unknown): Doc[] {
  if (typeof value === 'string') {
    try {
      return packageList(JSON.parse(value))
    } catch {
      return []
    }
  }
  return Array.isArray(value) ? value.filter(isDoc) : []
}

/** The order's refundable fee-package items: its own list, else those of its lines. */
export function selectedFeePackages(order: Doc): RefundPackage[] {
  let raw = packageList(order.selected_fee_packages)
  if (raw.length === 0) raw = (Array.isArray(order.items) ? order.items.filter(isDoc) : []).flatMap((item) => packageList(item.selected_fee_packages))
  const used = new Map<string, number>()
  const out: RefundPackage[] = []
  raw.forEach((p, index) => {
    const name = t(p.name) || t(p.package_name) || t(p.title)
    const quantity = Math.max(1, n(p.selected_count ?? p.quantity ?? p.count ?? 1))
    const price = money2(p.price ?? p.unit_price)
    const amount = money2(p.total_amount ?? p.amount ?? price * quantity)
    if (!name || amount <= 0) return
    const base = t(p.package_id) || t(p.id) || `${name}-${index + 1}`
    const seen = used.get(base) ?? 0
    used.set(base, seen + 1)
    out.push({
      id: seen === 0 ? base : `${base}-${seen + 1}`,
      name,
      content: t(p.service_content) || t(p.content) || t(p.description) || t(p.remark),
      quantity,
      price,
      amount,
    })
  })
  return out
}

export function readEligibility(raw: Doc | null | undefined): RefundEligibility {
  return {
    available_refund_amount: money2(raw?.available_refund_amount),
    paid_amount: money2(raw?.paid_amount),
    processing_amount: money2(raw?.processing_amount),
    pending_review_amount: money2(raw?.pending_review_amount),
    tourists: (Array.isArray(raw?.tourists) ? raw.tourists.filter(isDoc) : []).map((x) => ({
      tourist_id: t(x.tourist_id),
      tourist_name: t(x.tourist_name),
      tourist_type: t(x.tourist_type),
      available_amount: money2(x.available_amount),
    })),
  }
}

/** min(max(0, own), max(0, A − the other selected lines of the same kind)). */
export function refundLineCap(own: number, available: number, others: number): number {
  return money2(Math.min(Math.max(0, own), Math.max(0, available - others)))
}

export function noCollection(e: RefundEligibility): boolean {
  return e.paid_amount <= 0 && e.processing_amount <= 0 && e.pending_review_amount <= 0 && e.available_refund_amount <= 0
}

export type RefundScope = 'tourist' | 'package' | 'order'

export interface RefundLines {
  /** Selected line ids with their amounts. */
  selected: Record<string, number>
}

/** The cap of one line given the other selected lines. */
export function capOf(id: string, own: number, lines: Record<string, number>, available: number): number {
  const others = Object.entries(lines).reduce((s, [k, v]) => (k === id || !Number.isFinite(v) ? s : s + Math.max(0, v)), 0)
  return refundLineCap(own, available, others)
}

export function refundableTourists(e: RefundEligibility, lines: Record<string, number>): RefundTourist[] {
  return e.tourists.filter((x) => x.tourist_id in lines || capOf(x.tourist_id, x.available_amount, {}, e.available_refund_amount) > 0)
}

export function refundablePackages(packages: readonly RefundPackage[], e: RefundEligibility, lines: Record<string, number>): RefundPackage[] {
  return packages.filter((p) => p.id in lines || capOf(p.id, p.amount, {}, e.available_refund_amount) > 0)
}

/**
 * Every amount above its new cap lowered to it (after a change of the
 * selection); lines chosen earlier keep their amounts, later ones give way.
 */
export function lowerToCaps(lines: Record<string, number>, own: (id: string) => number, available: number): Record<string, number> {
  const out: Record<string, number> = {}
  for (const id of Object.keys(lines)) {
    const cap = capOf(id, own(id), out, available)
    out[id] = Math.min(money2(lines[id]), cap)
  }
  return out
}

export interface RefundStart {
  scope: RefundScope
  lines: Record<string, number>
  method: string
  date: string
  reason: string
}

/** At each new payload: nothing selected (one refundable tourist preselected), 微信, today's business date. */
export function refundStart(payload: RefundPayload, now = Date.now()): RefundStart {
  const e = payload.eligibility
  const tourists = refundableTourists(e, {})
  const packages = refundablePackages(payload.packages, e, {})
  const scope: RefundScope = tourists.length ? 'tourist' : packages.length ? 'package' : 'order'
  const lines: Record<string, number> = {}
  if (tourists.length === 1) lines[tourists[0]!.tourist_id] = capOf(tourists[0]!.tourist_id, tourists[0]!.available_amount, {}, e.available_refund_amount)
  // nothing collected, nothing paid back: such a refund is sent as 其他, so it starts as that
  return { scope, lines, method: noCollection(e) ? 'other' : 'wechat', date: businessDate(now), reason: '' }
}

export interface RefundSubmission {
  orderId: string
  refundScope: 'tourist' | 'order'
  amount?: number
  touristItems?: { touristID: string; amount: number }[]
  reason: string
  refundMethod: string
  refundDate: string
  orderDisposition: 'full_cancel' | 'financial_only'
  idempotencyKey: string
}

/** The checks on submit in their order; null when the form may be sent. */
export function refundCheck(payload: RefundPayload, state: RefundStart): string | null {
  const e = payload.eligibility
  const a = e.available_refund_amount
  if (!state.reason.trim()) return '请输入退款原因'
  if (e.pending_review_amount > 0 && a <= 0) return '存在待财务确认的收款，确认后才可退款'
  const own = (id: string) =>
    state.scope === 'tourist' ? e.tourists.find((x) => x.tourist_id === id)?.available_amount ?? 0 : payload.packages.find((p) => p.id === id)?.amount ?? 0
  const entries = Object.entries(state.lines)
  // a limit in a refusal is written as the amount field takes it: a plain number to type
  if (state.scope === 'tourist' || state.scope === 'package') {
    const tourist = state.scope === 'tourist'
    if (entries.length === 0) return tourist ? '请至少选择一名游客' : '请至少选择一个自选包项目'
    if (entries.some(([, v]) => !Number.isFinite(v))) return `请填写退款金额，最多 ${a.toFixed(2)}（已收款可退）`
    if (entries.some(([, v]) => v < 0)) return '退款金额不能小于 0'
    if (entries.some(([id, v]) => money2(v) > capOf(id, own(id), state.lines, a))) {
      return tourist ? '游客退款金额不能超过该游客可退金额，且合计不能超过已收款' : '自选包退款金额不能超过该项目可退金额，且合计不能超过已收款'
    }
  }
  if (!noCollection(e)) {
    const total = refundTotal(payload, state)
    if (total > a) return `退款金额不能超过已收款可退金额（${a.toFixed(2)}）`
    if (total <= 0) return `请填写退款金额，最多 ${a.toFixed(2)}（已收款可退）`
  }
  return null
}

export function refundTotal(payload: RefundPayload, state: RefundStart): number {
  if (state.scope === 'order') return payload.eligibility.available_refund_amount
  return money2(Object.values(state.lines).reduce((s, v) => s + Math.max(0, v), 0))
}

/** "desktop-order-refund:<order id>:" + a UUID, made once per opening of the form. */
export function newRefundKey(orderId: string): string {
  const uuid = typeof crypto !== 'undefined' && typeof crypto.randomUUID === 'function' ? crypto.randomUUID() : `${Date.now().toString(36)}-${Math.random().toString(36).slice(2, 12)}`
  return `desktop-order-refund:${orderId}:${uuid}`
}

export function refundSubmission(payload: RefundPayload, state: RefundStart, key: string): RefundSubmission {
  const base = { orderId: payload.orderId, refundMethod: state.method, refundDate: state.date, idempotencyKey: key }
  if (state.scope === 'tourist') {
    return {
      ...base,
      refundScope: 'tourist',
      touristItems: Object.entries(state.lines).map(([touristID, amount]) => ({ touristID, amount: money2(amount) })),
      reason: state.reason.trim(),
      orderDisposition: 'financial_only',
    }
  }
  if (state.scope === 'package') {
    const names = payload.packages.filter((p) => p.id in state.lines).map((p) => p.name)
    return {
      ...base,
      refundScope: 'order',
      amount: refundTotal(payload, state),
      reason: `自选包退款：${names.join('、')}；${state.reason.trim()}`,
      orderDisposition: 'financial_only',
    }
  }
  return { ...base, refundScope: 'order', amount: payload.eligibility.available_refund_amount, reason: state.reason.trim(), orderDisposition: 'full_cancel' }
}

export const REFUND_METHODS = [
  { value: 'cash', label: '现金' },
  { value: 'wechat', label: '微信' },
  { value: 'alipay', label: '支付宝' },
  { value: 'other', label: '其他' },
]
export const REFUND_TO_BALANCE = { value: 'customer_balance', label: '退到余额' }

/** 退到余额 only for a user holding order.refund.to_balance. */
export function refundMethods(canRefundToBalance: boolean): { value: string; label: string }[] {
  return canRefundToBalance ? [...REFUND_METHODS, REFUND_TO_BALANCE] : [...REFUND_METHODS]
}

/** The form's payload from the order read, its eligibility and the list row it was opened from. */
export function refundPayload(order: Doc, eligibility: Doc, row: Doc, orderId: string): RefundPayload {
  return {
    orderId,
    orderNo: t(order.order_no) || t(row.order_no) || t(row.title),
    eligibility: readEligibility(eligibility),
    packages: selectedFeePackages(order),
  }
}

export const isRefundPayload = (v: unknown): v is RefundPayload =>
  isDoc(v) && typeof v.orderId === 'string' && isDoc(v.eligibility) && Array.isArray(v.packages)

/** What the order store is asked to refund: the form's submission, or a refund action's values. */
export interface RefundRequest {
  refundScope?: string
  touristItems?: { touristID: string; amount: unknown }[]
  amount?: unknown
  reason?: string
  refundMethod?: string
  refundDate?: string
  orderDisposition?: string
  /** The key the refund form made when it opened; resent on a retry. */
  idempotencyKey?: string
}

/** The body of a refund request against the order's eligibility as read just before; its refusals thrown. */
export function refundRequestBody(id: string, submission: RefundRequest, eligibility: Doc | null | undefined, stamp: number): Doc {
  const available = n(eligibility?.available_refund_amount)
  // as the amount field takes it, like the form's own refusals
  const x = available.toFixed(2)
  const tooMuch = `退款金额不能超过已收款可退金额 ${x} 元`
  const fillIn = `请填写退款金额，最多 ${x} 元（已收款可退）`
  const method = orderPaymentMethodCode(submission.refundMethod || 'other') || 'other'
  const refundDate = t(submission.refundDate) || businessDate()
  const reason = t(submission.reason) || '客户申请退款'
  if (submission.refundScope === 'tourist') {
    const listed = new Map(
      (Array.isArray(eligibility?.tourists) ? eligibility.tourists : []).filter(isDoc).map((x) => [t(x.tourist_id), n(x.available_amount)]),
    )
    const items = (submission.touristItems ?? [])
      .map((i) => ({ tourist_id: t(i.touristID), amount: n(i.amount) }))
      .sort((a, b) => (a.tourist_id < b.tourist_id ? -1 : a.tourist_id > b.tourist_id ? 1 : 0))
    if (items.length === 0 || items.some((i) => !i.tourist_id || i.amount < 0 || !listed.has(i.tourist_id))) {
      throw new Error('请至少选择一名游客并填写退款金额')
    }
    if (items.some((i) => i.amount > Math.min(listed.get(i.tourist_id)!, available))) {
      throw new Error('游客退款金额不能超过该游客可退金额，且合计不能超过已收款')
    }
    const sum = money2(items.reduce((s, i) => s + i.amount, 0))
    if (sum > available) throw new Error(tooMuch)
    if (available > 0 && sum <= 0) throw new Error(fillIn)
    return {
      refund_scope: 'tourist',
      tourist_items: items,
      reason,
      refund_method: method,
      refund_date: refundDate,
      idempotency_key: t(submission.idempotencyKey) || `desktop-tourist-refund:${id}:${stamp}`,
    }
  }
  const nothing = n(eligibility?.paid_amount) <= 0 && n(eligibility?.processing_amount) <= 0 && n(eligibility?.pending_review_amount) <= 0 && available <= 0
  const amount = nothing ? 0 : n(submission.amount)
  if (!nothing) {
    if (amount < 0) throw new Error('退款金额不能小于 0')
    if (amount > available) throw new Error(tooMuch)
    if (amount <= 0) throw new Error(fillIn)
  }
  return {
    amount: money2(amount),
    reason,
    refund_scope: 'order',
    order_disposition: submission.orderDisposition === 'full_cancel' ? 'full_cancel' : 'financial_only',
    refund_method: nothing ? 'other' : method,
    refund_date: refundDate,
    idempotency_key: t(submission.idempotencyKey) || `desktop-order-refund:${id}:${stamp}`,
  }
}
