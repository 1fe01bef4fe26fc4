// What the order form registers as collected: the registered amount, the
// payment entries (balance and balance plus another method), what is
// registered at creation, the online part, and the balance split.
import { bindingIdFromOption, isOnlinePaymentMethod } from '../../payments/rules'
import { mp, num0 } from './money'

export type CollectionStatus = 'unpaid' | 'deposit' | 'full'

export const COLLECTION_STATUSES: readonly { value: CollectionStatus; label: string }[] = [
  { value: 'unpaid', label: '未收款' },
  { value: 'deposit', label: '已登记定金' },
  { value: 'full', label: '已登记全款' },
]

export const OFFLINE_METHODS: readonly { value: string; label: string }[] = [
  { value: 'cash', label: '现金' },
  { value: 'wechat', label: '微信' },
  { value: 'alipay', label: '支付宝' },
  { value: 'credit_card', label: '刷卡' },
  { value: 'bank_transfer', label: '转账' },
  { value: 'customer_balance', label: '客户余额' },
]
export const BALANCE_MIXED = { value: 'balance_mixed', label: '余额 + 其他方式' }
export const MIXED = { value: 'mixed', label: '混合支付' }

export interface MethodChoice {
  value: string
  label: string
  disabled?: boolean
}

export interface CollectionForm {
  collection_status: CollectionStatus
  payment_method: string
  balance_payment_amount: number
  mixed_payment_method: string
  mixed_other_payment_amount: number
  balance_payment_idempotency_key: string
  deposit_amount: number
}

export interface PaymentEntry {
  amount: number
  payment_method: string
}

export const isBalanceMethod = (method: string) => method === 'customer_balance' || method === 'balance' || method === BALANCE_MIXED.value

/** Create: the offline methods, the online channels (with payment.order.create), then balance plus another method. Edit: the offline methods (and 混合支付 for a mixed order). */
export function methodChoices(options: { editing: boolean; editedMethodMixed?: boolean; onlineChoices?: readonly MethodChoice[]; canCollectOnline: boolean; balanceUsable: boolean }): MethodChoice[] {
  const offline = OFFLINE_METHODS.map((m) => ({ ...m, disabled: m.value === 'customer_balance' && !options.balanceUsable }))
  if (options.editing) return options.editedMethodMixed ? [...offline, { ...MIXED }] : offline
  const online = options.canCollectOnline ? (options.onlineChoices ?? []).map((c) => ({ value: c.value, label: c.label })) : []
  return [...offline, ...online, { ...BALANCE_MIXED, disabled: !options.balanceUsable }]
}

/** R: full T; deposit min(max(0, deposit), T); unpaid 0. */
export function registeredAmount(form: CollectionForm, total: number): number {
  if (form.collection_status === 'full') return total
  if (form.collection_status === 'deposit') return Math.min(Math.max(0, num0(form.deposit_amount)), total)
  return 0
}

export function onlineRequested(form: CollectionForm): boolean {
  return isOnlinePaymentMethod(form.payment_method) || (form.payment_method === BALANCE_MIXED.value && isOnlinePaymentMethod(form.mixed_payment_method))
}

export function paymentEntries(form: CollectionForm, total: number, editing: boolean): PaymentEntry[] {
  const method = form.payment_method
  if (editing || isOnlinePaymentMethod(method) || !isBalanceMethod(method)) return []
  const r = registeredAmount(form, total)
  if (form.collection_status === 'unpaid' || mp(r) === 0) return []
  if (method === BALANCE_MIXED.value) {
    const out: PaymentEntry[] = []
    const balance = mp(form.balance_payment_amount)
    if (balance > 0) out.push({ amount: balance, payment_method: 'customer_balance' })
    const other = mp(form.mixed_other_payment_amount)
    if (other > 0 && form.mixed_payment_method) out.push({ amount: other, payment_method: form.mixed_payment_method })
    return out
  }
  return [{ amount: mp(r), payment_method: 'customer_balance' }]
}

export interface CollectionAmounts {
  registered: number
  entries: PaymentEntry[]
  offlineEntries: PaymentEntry[]
  online: boolean
  /** P: registered at creation. */
  atCreation: number
  remaining: number
  onlineAmount: number
}

export function collectionAmounts(form: CollectionForm, total: number, editing: boolean): CollectionAmounts {
  const registered = registeredAmount(form, total)
  const entries = paymentEntries(form, total, editing)
  const offlineEntries = entries.filter((e) => !isOnlinePaymentMethod(e.payment_method))
  const online = onlineRequested(form)
  const atCreation = offlineEntries.length ? mp(offlineEntries.reduce((s, e) => s + e.amount, 0)) : online ? 0 : mp(registered)
  const onlineAmount =
    form.payment_method === BALANCE_MIXED.value && isOnlinePaymentMethod(form.mixed_payment_method)
      ? mp(form.mixed_other_payment_amount)
      : isOnlinePaymentMethod(form.payment_method)
        ? mp(registered)
        : 0
  return { registered, entries, offlineEntries, online, atCreation, remaining: Math.max(0, total - atCreation), onlineAmount }
}

export function onlineBinding(form: CollectionForm): string {
  return bindingIdFromOption(form.payment_method === BALANCE_MIXED.value ? form.mixed_payment_method : form.payment_method)
}

// ---- the split of balance plus another method ----

export interface Split {
  balance: number
  other: number
}

/** L = m(R' − 0.01), lowered to the available balance when it is known. */
export function splitLimit(registered: number, available: number | null): number {
  let limit = mp(mp(registered) - 0.01)
  if (available !== null) limit = Math.min(limit, mp(available))
  return limit
}

export function recomputeSplit(registered: number, current: Split, available: number | null): Split {
  const r = mp(registered)
  if (r < 0.02) return { balance: 0, other: 0 }
  const limit = splitLimit(registered, available)
  const balance = current.balance > 0 ? Math.min(current.balance, limit) : limit
  return { balance, other: mp(r - balance) }
}

export function typeBalancePart(registered: number, value: unknown, current: Split, available: number | null): Split {
  const r = mp(registered)
  if (r < 0.02) return recomputeSplit(registered, current, available)
  const balance = Math.min(Math.max(0, mp(value)), splitLimit(registered, available))
  return { balance, other: mp(r - balance) }
}

export function typeOtherPart(registered: number, value: unknown, current: Split, available: number | null): Split {
  const r = mp(registered)
  if (r < 0.02) return recomputeSplit(registered, current, available)
  const v = Math.min(mp(r - 0.01), Math.max(0, mp(value)))
  const balance = Math.min(mp(r - v), splitLimit(registered, available))
  return { balance, other: mp(r - balance) }
}

/** "desktop-order-balance:" + a UUID (else ms in base 36, "-", ten base-36 characters). */
export function newBalancePaymentKey(now = Date.now()): string {
  const uuid = typeof crypto !== 'undefined' && typeof crypto.randomUUID === 'function' ? crypto.randomUUID() : ''
  if (uuid) return `desktop-order-balance:${uuid}`
  let tail = ''
  while (tail.length < 10) tail += Math.random().toString(36).slice(2)
  return `desktop-order-balance:${now.toString(36)}-${tail.slice(0, 10)}`
}

/** "desktop-order:" + a UUID, made once per opening of the order form. */
export function newOrderKey(): string {
  const uuid = typeof crypto !== 'undefined' && typeof crypto.randomUUID === 'function' ? crypto.randomUUID() : `${Date.now().toString(36)}-${Math.random().toString(36).slice(2, 12)}`
  return `desktop-order:${uuid}`
}
