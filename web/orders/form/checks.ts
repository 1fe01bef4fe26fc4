// The order form's checks on submit, in their order; the first failure is
// shown and nothing is sent.
import { isOnlinePaymentMethod } from '../../payments/rules'
import { BALANCE_MIXED, isBalanceMethod, onlineBinding, onlineRequested, registeredAmount, type PaymentEntry } from './collection'
import { mp } from './money'
import { numberRefusal } from '../../core/ui/numberField'
import type { OrderFormState } from './state'
import type { TouristEntry } from './tourists'

export interface CheckContext {
  editing: boolean
  /** The customer name of check 1 (the typed name, else the chosen customer's label). */
  customerName: string
  selected: readonly TouristEntry[]
  total: number
  settlement: number
  /** An existing customer (a real one, not a placeholder) is chosen. */
  existingCustomer: boolean
  balance: { loading: boolean; available: number | null; error: string }
  entries: readonly PaymentEntry[]
  canCollectOnline: boolean
  /** The edited order keeps its balance and coupon as they were (it registers no payment). */
  skipBalance: boolean
  /** No employee list could be read: the service makes the signed-in user the handler. */
  handlerDefaultsToSelf?: boolean
}

export function orderFormCheck(form: OrderFormState, c: CheckContext): string | null {
  const offline = form.order_type === 'offline_adjustment'
  if (!c.customerName.trim()) return '请填写客户姓名'
  if (!form.store_id) return '请选择所属门店'
  if (!form.contact_phone.trim()) return '请填写联系电话'
  if (form.customer_mode === 'new' && !form.customer_id_card.trim()) return '请填写新客户身份证号'
  if (!form.order_type) return '请选择订单类型'
  if (offline) {
    if (!form.product_name.trim()) return '请填写线路名称'
    if (!form.destination.trim()) return '请填写目的地'
    if (!form.departure_date) return '请选择团期日期'
    if (!(c.total > 0)) return '请填写订单金额'
    if (!(c.settlement > 0)) return '请填写录入结算价'
  } else {
    if (!form.product_id) return '请选择旅游线路'
    if (!form.departure_id) return '请选择团期计划'
  }
  if (c.selected.length === 0) return '请选择客户并至少录入 1 位游客'
  if (!c.editing) {
    const unpriced = c.selected.find((t) => !(Number(t.tourist_price) > 0))
    if (unpriced) return `请选择游客 ${unpriced.name.trim() || '未命名'} 的价格档位或输入价格`
  }
  if (!form.handler_id && !c.handlerDefaultsToSelf) return '请选择负责员工'
  if (form.collection_status !== 'unpaid' && !form.payment_method) return '请选择支付方式'
  if (form.collection_status === 'deposit' && !(Number(form.deposit_amount) > 0)) return '请输入定金金额'
  if (isBalanceMethod(form.payment_method) && !c.skipBalance) {
    const r = registeredAmount(form, c.total)
    if (!c.existingCustomer) return '余额支付仅支持已选择的正式客户'
    if (c.balance.loading) return '正在加载客户可用余额，请稍后提交'
    if (c.balance.available === null) return c.balance.error || '无法读取客户可用余额，请刷新后重试'
    const part = form.payment_method === BALANCE_MIXED.value ? mp(form.balance_payment_amount) : mp(r)
    if (part <= 0) return '请输入余额支付金额'
    if (part > c.balance.available + 0.009) return '余额支付金额不能超过客户可用余额'
    if (form.payment_method === BALANCE_MIXED.value) {
      if (!form.mixed_payment_method) return '请选择其它支付方式'
      if (isBalanceMethod(form.mixed_payment_method)) return '混合支付的其它方式不能选择客户余额'
      if (mp(form.mixed_other_payment_amount) <= 0) return '请输入其它方式支付金额'
      const sum = mp(c.entries.reduce((s, e) => s + e.amount, 0))
      if (sum !== mp(r)) return '混合支付金额合计必须等于本次登记收款'
      if (isOnlinePaymentMethod(form.mixed_payment_method) && !onlineBinding(form)) return '请选择已配置的线上支付渠道'
    }
  }
  if (onlineRequested(form) && !c.canCollectOnline) return '当前账号没有发起线上二维码收款的权限'
  // typed amounts are sent as typed: a negative one is refused here, not made 0
  const typed = (form.collection_status === 'deposit' ? numberRefusal(form.deposit_amount, { label: '定金金额', decimals: 2 }) : null)
    ?? (form.need_vehicle ? numberRefusal(form.vehicle_fee, { label: '派车费用', min: 0, decimals: 2 }) : null)
  if (typed) return typed
  return null
}
