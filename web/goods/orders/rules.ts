// Goods orders on the client: the forms and their fresh keys, the checks in their order, the
// bodies the window and the page send, what each status offers, the payment summary and the
// refund body (money in integer cents throughout).
import { emptyGoodsPricing, goodsPricingOrNull, type GoodsPricing } from '../goodsDialogBridge'
import { formatYuan } from '../../core/utils/money'
import { parseMoneyCents } from '../purchaseTotal'
import { isRaw } from '../records'

type Raw = Record<string, unknown>
const text = (v: unknown) => (typeof v === 'string' ? v : typeof v === 'number' && Number.isFinite(v) ? String(v) : '')
const int = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? Math.trunc(v) : Number.isFinite(Number(v)) && text(v).trim() !== '' ? Math.trunc(Number(v)) : 0)
const list = (v: unknown): Raw[] => (Array.isArray(v) ? v.filter(isRaw) : [])

/** A random UUID; where the platform has none, the prefix, the time in base 36 and ten random base-36 characters. */
export function goodsKey(prefix: 'goods-' | 'goods-order-', random: () => number = Math.random): string {
  const uuid = globalThis.crypto?.randomUUID?.bind(globalThis.crypto)
  if (uuid) return uuid()
  let tail = ''
  for (let i = 0; i < 10; i += 1) tail += Math.floor(random() * 36).toString(36)
  return `${prefix}${Date.now().toString(36)}-${tail}`
}

// ---- the order form ----

export interface OrderLine {
  sku_id: string
  qty: number
}

export interface GoodsOrderForm {
  pricing: GoodsPricing
  goods_order_id: string
  store_id: string
  customer_id: string
  customer_name: string
  customer_phone: string
  customer_id_card: string
  handler_id: string
  remark: string
  idempotency_key: string
  items: OrderLine[]
}

export const MAX_ORDER_LINES = 100
export const MAX_ORDER_QTY = 1_000_000
export const emptyOrderLine = (): OrderLine => ({ sku_id: '', qty: 1 })

export function emptyOrderForm(prefix: 'goods-' | 'goods-order-' = 'goods-'): GoodsOrderForm {
  return {
    pricing: emptyGoodsPricing(),
    goods_order_id: '',
    store_id: '',
    customer_id: '',
    customer_name: '',
    customer_phone: '',
    customer_id_card: '',
    handler_id: '',
    remark: '',
    idempotency_key: goodsKey(prefix),
    items: [emptyOrderLine()],
  }
}

/** The form filled from an existing order (the edit mode). */
export function orderEditForm(order: Raw): GoodsOrderForm {
  const form = emptyOrderForm()
  return {
    ...form,
    goods_order_id: text(order.goods_order_id ?? order.id),
    store_id: text(order.store_id),
    customer_id: text(order.customer_id),
    customer_name: text(order.customer_name_snapshot),
    handler_id: text(order.handler_id),
    remark: text(order.remark),
    items: list(order.items).map((i) => ({ sku_id: text(i.sku_id), qty: int(i.qty) })),
  }
}

const filled = (v: unknown) => typeof v === 'string' && v.trim() !== ''

/** Which discount fields are closed: order and line discounts exclude each other. */
export function discountLocks(pricing: GoodsPricing): { order: boolean; lines: boolean } {
  return { order: Object.values(pricing.line_discounts).some(filled), lines: filled(pricing.order_discount) }
}

/** Line discounts of SKUs no longer among the lines are dropped (the same object when nothing goes). */
export function pruneLineDiscounts(pricing: GoodsPricing, lines: readonly OrderLine[]): GoodsPricing {
  const chosen = new Set(lines.map((l) => l.sku_id).filter(Boolean))
  const kept = Object.entries(pricing.line_discounts).filter(([sku]) => chosen.has(sku))
  if (kept.length === Object.keys(pricing.line_discounts).length) return pricing
  return { ...pricing, line_discounts: Object.fromEntries(kept) }
}

const validQty = (q: unknown) => typeof q === 'number' && Number.isSafeInteger(q) && q >= 1 && q <= MAX_ORDER_QTY

/** The quote's input of the order form. */
export function orderQuoteInput(form: GoodsOrderForm): Raw {
  return {
    store_id: form.store_id,
    ...(form.customer_id ? { customer_id: form.customer_id } : {}),
    items: form.items.map((l) => ({ sku_id: l.sku_id, qty: l.qty })),
    pricing: goodsPricingOrNull(form.pricing),
  }
}

/** A store, at least one line, every line with a SKU and a positive integer quantity. */
export function quoteInputValid(input: Raw): boolean {
  const items = Array.isArray(input.items) ? (input.items as Raw[]) : []
  return filled(input.store_id) && items.length > 0 && items.every((l) => filled(l.sku_id) && validQty(l.qty))
}

const repeated = (lines: readonly OrderLine[]) => new Set(lines.map((l) => l.sku_id)).size !== lines.length

/** The window's checks before creating, in their order; '' when none fails. */
export function windowOrderProblem(form: GoodsOrderForm): string {
  if (form.items.length === 0 || form.items.some((l) => !l.sku_id || !validQty(l.qty))) return '请完整选择商品并填写数量'
  if (repeated(form.items)) return '同一张单据不能重复选择同一 SKU，请合并数量后提交'
  if (!form.store_id) return '请选择门店'
  return ''
}

/** The page's checks before creating, in their order. */
export function pageOrderProblem(form: GoodsOrderForm): string {
  if (!form.store_id) return '请选择门店'
  if (form.items.length === 0 || form.items.some((l) => !l.sku_id || !validQty(l.qty))) return '请选择每一行商品并填写数量'
  if (repeated(form.items)) return '同一订单不能重复选择同一 SKU，请合并数量'
  return ''
}

/** The customer's fields: a chosen customer, else name, phone and ID card. */
export function customerProblem(form: GoodsOrderForm): string {
  if (form.customer_id) return ''
  if (!form.customer_name.trim()) return '请填写客户姓名'
  if (!form.customer_phone.trim()) return '请填写联系电话'
  if (!form.customer_id_card.trim()) return '请填写身份证号'
  return ''
}

/** The window's creation body: the whole form, empty texts included, and the hash. */
export function windowCreateBody(form: GoodsOrderForm, hash: string): Raw {
  return {
    pricing: goodsPricingOrNull(form.pricing),
    goods_order_id: form.goods_order_id,
    store_id: form.store_id,
    customer_id: form.customer_id,
    customer_name: form.customer_name,
    customer_phone: form.customer_phone,
    customer_id_card: form.customer_id_card,
    handler_id: form.handler_id,
    remark: form.remark,
    idempotency_key: form.idempotency_key,
    items: form.items.map((l) => ({ sku_id: l.sku_id, qty: Number(l.qty) })),
    expected_quote_hash: hash,
  }
}

/** The page's creation body: empty ids left out. */
export function pageCreateBody(form: GoodsOrderForm, hash: string): Raw {
  return {
    pricing: goodsPricingOrNull(form.pricing),
    expected_quote_hash: hash,
    store_id: form.store_id,
    idempotency_key: form.idempotency_key,
    ...(form.customer_id ? { customer_id: form.customer_id } : {}),
    customer_name: form.customer_name,
    customer_phone: form.customer_phone,
    customer_id_card: form.customer_id_card,
    ...(form.handler_id ? { handler_id: form.handler_id } : {}),
    remark: form.remark,
    items: form.items.map((l) => ({ sku_id: l.sku_id, qty: Number(l.qty) })),
  }
}

export function updateBody(form: GoodsOrderForm): Raw {
  return {
    ...(form.customer_id ? { customer_id: form.customer_id } : {}),
    customer_name: form.customer_name,
    ...(form.handler_id ? { handler_id: form.handler_id } : {}),
    remark: form.remark,
  }
}

// ---- statuses and what they offer ----

export const WAITING_STATUSES = ['pending_pay', 'partial_paid', 'pending'] as const
export const CANCELLABLE_STATUSES = ['reserving', ...WAITING_STATUSES] as const
export const REFUNDABLE_STATUSES = ['paid', 'fulfilling', 'completed', 'after_sale', 'fulfilled'] as const
const isIn = (set: readonly string[], status: unknown) => set.includes(text(status))

export const ORDER_FILTER_STATUSES: readonly { value: string; label: string }[] = [
  { value: 'reserving', label: '库存预留中' },
  { value: 'pending_pay', label: '待收款' },
  { value: 'partial_paid', label: '部分收款' },
  { value: 'paid', label: '已结清' },
  { value: 'fulfilling', label: '履约中' },
  { value: 'completed', label: '已完成' },
  { value: 'after_sale', label: '售后中' },
  { value: 'cancelled', label: '已取消' },
  { value: 'refunded', label: '已退款' },
]

export interface OrderRights {
  update: boolean
  payment: boolean
  fulfill: boolean
  cancel: boolean
  refund: boolean
}

export type OrderRowAction = 'detail' | 'edit' | 'payment' | 'fulfill' | 'cancel' | 'refund'

/** The list's row operations for a status and the user's rights, in their order. */
export function rowActions(status: unknown, rights: OrderRights): OrderRowAction[] {
  const out: OrderRowAction[] = ['detail']
  if (rights.update && isIn(WAITING_STATUSES, status)) out.push('edit')
  if (rights.payment && isIn(WAITING_STATUSES, status)) out.push('payment')
  if (rights.fulfill && status === 'paid') out.push('fulfill')
  if (rights.cancel && isIn(CANCELLABLE_STATUSES, status)) out.push('cancel')
  if (rights.refund && isIn(REFUNDABLE_STATUSES, status)) out.push('refund')
  return out
}

export type BarAction = 'receipt' | 'refresh' | 'payment' | 'fulfill' | 'refund'

/** The order actions bar: 销售凭证, 刷新订单状态, 继续收款, 确认交付, 办理售后. */
export function barActions(status: unknown, can: { payment?: boolean; fulfill?: boolean; refund?: boolean; export?: boolean }): BarAction[] {
  const out: BarAction[] = []
  if (can.export) out.push('receipt')
  out.push('refresh')
  if (can.payment && isIn(WAITING_STATUSES, status)) out.push('payment')
  if (can.fulfill && status === 'paid') out.push('fulfill')
  if (can.refund && isIn(REFUNDABLE_STATUSES, status)) out.push('refund')
  return out
}

// ---- the payment summary ----

const positive = (v: unknown) => {
  const cents = parseMoneyCents(text(v))
  return cents !== null ? cents > 0 : Number(v) > 0
}

export function paymentSummaryRows(order: Raw): { label: string; value: string }[] {
  const yuan = (v: unknown) => formatYuan(v ?? 0)
  const n = (v: unknown) => String(int(v))
  return [
    { label: '应付现金/余额', value: yuan(order.cash_due ?? order.cash_amount) },
    { label: '已到账现金', value: yuan(order.paid_cash_amount) },
    { label: '已用客户余额', value: yuan(order.balance_amount) },
    { label: '现金待财务确认', value: yuan(order.pending_cash_amount) },
    { label: '剩余应收', value: yuan(order.remaining_cash) },
    { label: '可继续登记', value: yuan(order.collectable_cash) },
    { label: '应付积分', value: n(order.required_points) },
    { label: '已扣积分', value: n(order.points_amount) },
    { label: '剩余积分', value: n(order.remaining_points) },
    { label: '余额扣减处理中', value: yuan(order.pending_balance_amount) },
    { label: '积分扣减处理中', value: n(order.pending_points) },
    { label: '可继续登记积分', value: n(order.collectable_points ?? order.remaining_points) },
  ]
}

export interface SummaryNotice {
  type: 'warning' | 'info'
  text: string
}

export function paymentSummaryNotices(order: Raw): SummaryNotice[] {
  const out: SummaryNotice[] = []
  if (positive(order.pending_cash_amount)) out.push({ type: 'warning', text: '现金已登记，等待财务确认。确认前不计为到账，请勿重复收取这笔款项。' })
  if (positive(order.pending_balance_amount) || int(order.pending_points) > 0) out.push({ type: 'info', text: '余额或积分扣减正在处理中，请刷新订单查看结果，勿重复登记。' })
  if (order.status === 'cancelled' || order.status === 'refunded') out.push({ type: 'info', text: '订单已关闭，无需继续收款。已收款及退款情况请核对收款与售后记录。' })
  if (order.status === 'reserving') out.push({ type: 'info', text: '正在预留库存，请刷新订单确认结果后再收款。' })
  return out
}

// ---- payments ----

export type PaymentMethod = 'cash' | 'customer_balance' | 'points'

export interface GoodsPaymentForm {
  method: PaymentMethod
  amount: string
  points: number
  receiving_account_id: string
  remark: string
  idempotency_key: string
}

export const emptyPaymentForm = (prefix: 'goods-' | 'goods-order-' = 'goods-'): GoodsPaymentForm => ({
  method: 'cash',
  amount: '',
  points: 0,
  receiving_account_id: '',
  remark: '',
  idempotency_key: goodsKey(prefix),
})

export const TEXT_AMOUNT_INVALID = '本次金额需为大于 0 且最多两位小数的金额'

/** The payment's checks; the window's and the page's cash texts differ. */
export function paymentProblem(form: GoodsPaymentForm, inPage = false): string {
  if (form.method === 'cash' && (!form.amount.trim() || !form.receiving_account_id)) return inPage ? '现金/转账收款需选择账户并填写金额' : '现金收款需选择收款账户并填写金额'
  if (form.method === 'points') return Number.isSafeInteger(form.points) && form.points > 0 ? '' : '积分抵扣必须大于 0'
  if (form.method === 'customer_balance' && !form.amount.trim()) return '请填写余额抵扣金额'
  const cents = parseMoneyCents(form.amount)
  return cents !== null && cents > 0 ? '' : TEXT_AMOUNT_INVALID
}

/** Points send no amount; the other methods send 0 points. */
export function paymentBody(form: GoodsPaymentForm): Raw {
  const points = form.method === 'points'
  return {
    method: form.method,
    ...(points ? {} : { amount: form.amount.trim() }),
    points: points ? form.points : 0,
    receiving_account_id: form.method === 'cash' ? form.receiving_account_id : '',
    remark: form.remark,
    idempotency_key: form.idempotency_key,
  }
}

export const PAYMENT_QUESTION = { title: '确认登记商品订单收款', message: '确认后将提交带幂等键的收款命令，网络重试会复用同一命令。是否继续？' }
export const FULFIL_QUESTION = { title: '确认商品交付', message: '请核对商品已交付。确认后将消耗订单预留库存。', confirmText: '确认交付', cancelText: '取消' }
export const REFUND_QUESTION = { title: '确认提交商品售后', message: '退款和退货将按订单明细行提交，并进入后续财务与库存处理。是否继续？', danger: true }

// ---- refunds ----

const CLOSED = ['rejected', 'cancelled']

/** The line's quantity less what live refunds already took; never below 0. */
export function refundableQty(order: Raw, itemId: string, qty: number): number {
  let taken = 0
  for (const refund of list(order.refunds)) {
    if (CLOSED.includes(text(refund.status))) continue
    for (const line of list(refund.items)) {
      if (text(line.order_item_id) !== itemId || CLOSED.includes(text(line.status))) continue
      taken += int(line.refund_qty)
    }
  }
  return Math.max(0, qty - taken)
}

export interface RefundLineForm {
  order_item_id: string
  name: string
  maxQty: number
  refund_qty: number
  return_qty: number
  damaged_qty: number
  amount: string
}

export interface GoodsRefundForm {
  destination: 'original' | 'customer_balance'
  reason: string
  idempotency_key: string
  items: RefundLineForm[]
}

export function emptyRefundForm(order: Raw, prefix: 'goods-' | 'goods-order-' = 'goods-'): GoodsRefundForm {
  return {
    destination: 'original',
    reason: '',
    idempotency_key: goodsKey(prefix),
    items: list(order.items).map((i) => {
      const id = text(i.item_id)
      return { order_item_id: id, name: text(i.name_snapshot), maxQty: refundableQty(order, id, int(i.qty)), refund_qty: 0, return_qty: 0, damaged_qty: 0, amount: '' }
    }),
  }
}

const safe = (v: unknown): v is number => typeof v === 'number' && Number.isSafeInteger(v)
const yuanOf = (cents: number) => `${Math.floor(cents / 100)}.${String(cents % 100).padStart(2, '0')}`

/** The refund body; throws the first problem's text. */
export function buildGoodsRefundPayload(form: GoodsRefundForm): Raw {
  const key = form.idempotency_key.trim()
  if (!key) throw new Error('退款请求缺少幂等键，请关闭后重新发起售后')
  // a line left at 0 (or emptied) is not refunded; anything else typed is checked, never dropped
  const untouched = (q: unknown) => q === 0 || q === null || q === undefined || q === ''
  const kept = form.items.filter((l) => !untouched(l.refund_qty) || !untouched(l.return_qty))
  if (kept.length === 0) throw new Error('请至少填写一行退款或退货数量')
  let total = 0
  const items = kept.map((line) => {
    const damaged = (line.damaged_qty as unknown) === '' || line.damaged_qty == null ? 0 : line.damaged_qty
    if (!line.order_item_id || !safe(line.refund_qty) || !safe(line.return_qty) || line.refund_qty <= 0 || line.refund_qty > line.maxQty || line.return_qty < 0 || line.return_qty > line.refund_qty) {
      throw new Error('退款数量或退货数量不合法')
    }
    if (!safe(damaged) || damaged < 0 || damaged > line.return_qty) throw new Error('破损数量必须在退货数量以内')
    const cents = parseMoneyCents(line.amount)
    if (cents === null) throw new Error('请填写非负退款金额，最多保留两位小数；纯积分退货填 0')
    total += cents
    if (!Number.isSafeInteger(total)) throw new Error('退款金额超出有效范围')
    return { order_item_id: line.order_item_id, refund_qty: line.refund_qty, return_qty: line.return_qty, damaged_qty: damaged, amount: yuanOf(cents) }
  })
  return { amount: yuanOf(total), destination: form.destination, reason: form.reason.trim(), idempotency_key: key, items }
}

/** One refund record's lines as text. */
export function refundLineSummary(refund: Raw, order: Raw): string {
  const lines = list(refund.items)
  if (lines.length === 0) return refund.return_goods === true ? '整单退货（旧记录）' : '仅退款（旧记录）'
  const names = new Map(list(order.items).map((i) => [text(i.item_id), text(i.name_snapshot)]))
  return lines
    .map((l) => {
      const head = `${names.get(text(l.order_item_id)) || '商品明细'}：退款 ${int(l.refund_qty)}`
      const back = int(l.return_qty)
      return back > 0 ? `${head}，可再售 ${back - int(l.damaged_qty)}，破损待处理 ${int(l.damaged_qty)}` : head
    })
    .join('；')
}

export const refundDestinationLabel = (d: unknown) => (d === 'customer_balance' ? '客户余额' : '原路/现金')

// ---- the orders page ----

export interface OrderPageRights extends OrderRights {
  create: boolean
  refundToBalance: boolean
  price: boolean
  export: boolean
  replay: boolean
  analytics: boolean
  margin: boolean
  inventory: boolean
}

export function orderPageRights(has: (code: string) => boolean): OrderPageRights {
  return {
    create: has('goods_order.create'),
    update: has('goods_order.update'),
    payment: has('goods_order.payment'),
    fulfill: has('goods_order.fulfill'),
    cancel: has('goods_order.cancel'),
    refund: has('goods_order.refund'),
    refundToBalance: has('goods_order.refund.to_balance'),
    price: has('goods_order.price.override'),
    export: has('goods_order.export'),
    replay: has('goods_order.outbox.replay'),
    analytics: has('goods_order.analytics'),
    margin: has('goods_order.margin'),
    inventory: has('goods.inventory.view'),
  }
}

/** The goods window's payload from this page: the mode, the store options and the rights as flags. */
export function orderWindowPayload(mode: string, id: string, initial: Raw, stores: readonly { value: string; label: string }[], rights: OrderPageRights): Raw {
  return {
    mode,
    ...(id ? { id } : {}),
    initial,
    stores,
    orderViewAllowed: true,
    orderPaymentAllowed: rights.payment,
    orderFulfillAllowed: rights.fulfill,
    orderRefundAllowed: rights.refund,
    orderRefundToBalanceAllowed: rights.refundToBalance,
    orderPriceAllowed: rights.price,
    orderExportAllowed: rights.export,
    orderReplayAllowed: rights.replay,
  }
}

export const orderWindowSize = (mode: string) => ({ width: mode === 'order-detail' ? 980 : 860, height: 760, minWidth: 660, minHeight: 520 })

export const ORDER_DIALOG_TITLES: Readonly<Record<string, string>> = {
  'order-detail': '商品订单详情',
  'order-form': '新建商品订单',
  'order-edit': '编辑商品订单',
  'order-payment': '登记收款',
  'order-refund': '商品订单售后',
  'order-receipt': '商品销售凭证',
}

export interface OrderFilters {
  keyword: string
  status: string
  store_id: string
}

export function orderListQuery(filters: OrderFilters, page: number, perPage: number): Record<string, string | number> {
  const keyword = filters.keyword.trim()
  return {
    page,
    per_page: perPage,
    ...(keyword ? { keyword } : {}),
    ...(filters.status ? { status: filters.status } : {}),
    ...(filters.store_id ? { store_id: filters.store_id } : {}),
  }
}

export const FULFIL_ROW_QUESTION = { title: '确认履约', message: '履约将消耗已预留库存，是否继续？', danger: false }
export const CANCEL_ROW_QUESTION = { title: '取消商品订单', message: '取消后将释放库存预留，是否继续？', danger: true }
