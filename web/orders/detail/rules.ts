// What the order detail shows: label tables, lists and objects that may arrive as JSON
// text, masked numbers, account lines, the sections and tabs, and the receipt's values.
// Numbers are masked here, before anything is rendered; nothing here logs.
import { businessDateOf, businessDateTime } from '../../core/utils/dates'
import { normalizeReceiptPrintSettings, receiptShowFlag, type ReceiptParameter, type ReceiptPrintSettings, type ReceiptValues } from '../../enterprise/receiptPrint'
import { orderStatusLabel, orderTypeLabel } from '../codes'
import { formatYuan } from '../../core/utils/money'

export type Doc = Record<string, unknown>

const isPlain = (value: unknown): value is Doc => value !== null && typeof value === 'object' && !Array.isArray(value)

export function text(value: unknown): string {
  if (typeof value === 'string') return value.trim()
  if (typeof value === 'number' && Number.isFinite(value)) return String(value)
  return ''
}

function parsed(value: unknown): unknown {
  if (typeof value !== 'string') return value
  try {
    return JSON.parse(value)
  } catch {
    return null
  }
}

/** An array, or JSON text of one; only plain objects count. */
export function detailList(value: unknown): Doc[] {
  const list = parsed(value)
  return Array.isArray(list) ? list.filter(isPlain) : []
}

/** An object, or JSON text of one; null otherwise. */
export function detailObject(value: unknown): Doc | null {
  const object = parsed(value)
  return isPlain(object) ? object : null
}

const first = (doc: Doc, keys: readonly string[]) => {
  for (const key of keys) {
    const t = text(doc[key])
    if (t) return t
  }
  return ''
}
const orDash = (value: string) => value || '-'

// ---- labels (looked up in lower case; unknown values as they are, empty "-") ----

type Labels = Readonly<Record<string, string>>

function labelFrom(table: Labels, value: unknown): string {
  const t = text(value)
  if (!t) return '-'
  return table[t.toLowerCase()] ?? t
}

// codes the order list does not name; the ones it names take its label, so the detail says what the list says
const ORDER_STATUS: Labels = {
  reserved: '已预留', reservation: '已预留', partial_paid: '部分收款', partially_paid: '部分收款', full_paid: '已付全款',
  canceled: '已取消', closed: '已关闭',
}
const COLLECTION: Labels = {
  unpaid: '未收款', deposit: '已登记定金', deposit_paid: '已登记定金', partial: '部分收款', partial_paid: '部分收款',
  partially_paid: '部分收款', paid: '已收全款', full: '已收全款', full_paid: '已收全款',
}
const PAYMENT_METHOD: Labels = {
  cash: '现金', wechat: '微信支付', wechat_pay: '微信支付', alipay: '支付宝', credit_card: '刷卡', bank_transfer: '银行转账',
  bank: '银行转账', online_qr: '线上支付', other: '其他', customer_balance: '客户余额', balance: '客户余额', mixed: '混合支付',
  balance_mixed: '余额 + 其他方式',
}
const PAYMENT_REVIEW: Labels = { pending: '待财务确认', pending_review: '待财务确认', confirmed: '已确认', rejected: '已驳回', voided: '已作废' }
const FINANCE_SYNC: Labels = { pending: '待同步', synced: '已同步', success: '已同步', failed: '同步失败' }
const REFUND_METHOD: Labels = {
  original: '原路退回', original_route: '原路退回', wechat: '微信退款', alipay: '支付宝退款', bank_transfer: '银行退款',
  cash: '现金退款', other: '其他方式', customer_balance: '退到余额', balance: '退到余额',
}
const REFUND_STATUS: Labels = { pending: '待审批', approved: '待退款', completed: '已完成', rejected: '已驳回', voided: '已作废' }
const GENDER: Labels = { male: '男', female: '女' }
const RELATION: Labels = {
  self: '本人', spouse: '配偶', father: '父亲', mother: '母亲', child: '子女', son: '儿子', daughter: '女儿', friend: '朋友',
  colleague: '同事', other: '其他',
}
const TOURIST_TYPE: Labels = { adult: '成人', child: '儿童', baby: '婴儿' }

export function orderStatusText(v: unknown): string {
  const code = text(v).toLowerCase()
  const listed = code ? orderStatusLabel(code) : ''
  return listed && listed !== code ? listed : labelFrom(ORDER_STATUS, v)
}
export const collectionText = (order: Doc) => labelFrom(COLLECTION, text(order.payment_status) || order.collection_status)
export const paymentMethodText = (v: unknown) => labelFrom(PAYMENT_METHOD, v)
export const paymentReviewText = (v: unknown) => labelFrom(PAYMENT_REVIEW, v)
export const financeSyncText = (v: unknown) => labelFrom(FINANCE_SYNC, v)
export const refundMethodText = (v: unknown) => labelFrom(REFUND_METHOD, v)
export const refundStatusText = (v: unknown) => labelFrom(REFUND_STATUS, v)
export const genderText = (v: unknown) => labelFrom(GENDER, v)
export const relationText = (v: unknown) => labelFrom(RELATION, v)
export const touristTypeText = (v: unknown) => labelFrom(TOURIST_TYPE, v)

/** The order type with the list's aliases; "-" when empty. */
export function orderTypeText(value: unknown): string {
  const t = text(value)
  return t ? orderTypeLabel(t.toLowerCase()) : '-'
}

// ---- masks ----

/** 15 or 18 characters (digits, the last may be X): the first 6, eight "*", the last 4. */
export function maskIdNumber(value: unknown): string {
  const t = text(value)
  if (/^(\d{14}[\dXx]|\d{17}[\dXx])$/.test(t)) return `${t.slice(0, 6)}********${t.slice(-4)}`
  return orDash(t)
}

/** 11 digits beginning with 1: the first 3, "****", the last 4. */
export function maskMobile(value: unknown): string {
  const t = text(value)
  if (/^1\d{10}$/.test(t)) return `${t.slice(0, 3)}****${t.slice(-4)}`
  return orDash(t)
}

/** An account number of 8 or more digits: its first 4, " **** **** ", its last 4. */
export function maskAccountNo(value: string): string {
  return /^\d{8,}$/.test(value) ? `${value.slice(0, 4)} **** **** ${value.slice(-4)}` : value
}

// ---- accounts ----

export const TEXT_NO_ACCOUNT = '未关联实际账户'

/** Alias, bank, holder and (masked) number joined with " · "; else the fallback id; else the no-account text. */
export function accountLine(account: unknown, fallbackId = ''): string {
  const a = detailObject(account)
  const parts = a
    ? [
        first(a, ['account_alias', 'alias', 'account_name']),
        first(a, ['bank_name', 'bank']),
        first(a, ['account_holder', 'holder_name', 'account_name']),
        maskAccountNo(first(a, ['masked_account_no', 'account_no', 'account_number', 'account_last4'])),
      ].filter(Boolean)
    : []
  if (parts.length) return parts.join(' · ')
  return fallbackId || TEXT_NO_ACCOUNT
}

export function paymentAccountText(payment: Doc): string {
  const snapshot = detailObject(payment.receiving_account_snapshot) ?? detailObject(payment.receiving_account)
  return accountLine(snapshot, text(payment.receiving_account_id))
}

export function refundAccountText(refund: Doc): string {
  return accountLine(refund.actual_payment_account_snapshot, text(refund.payment_account_id) || text(refund.requested_payment_account_id))
}

// ---- values ----

// the agency's calendar date, also of an instant the service sends for a date
export const detailDate = (value: unknown) => businessDateOf(text(value))
// in the agency's clock: the service's instants carry their offset
export const detailTime = (value: unknown) => businessDateTime(text(value))

const num = (value: unknown) => {
  const n = typeof value === 'number' ? value : typeof value === 'string' && value.trim() !== '' ? Number(value) : NaN
  return Number.isFinite(n) ? n : 0
}
const truthy = (value: unknown) => value === true || value === 1 || (typeof value === 'string' && /^(true|1|yes|是)$/i.test(value.trim()))

export interface LabelledValue {
  key: string
  label: string
  value: string
}

const field = (key: string, label: string, value: string): LabelledValue => ({ key, label, value: orDash(value) })

export function paymentsOf(order: Doc): Doc[] {
  return detailList(order.payments)
}

export function orderInfoFields(order: Doc): LabelledValue[] {
  return [
    field('order_no', '订单编号', text(order.order_no)),
    field('status', '订单状态', orderStatusText(order.status)),
    field('customer_name', '客户姓名', text(order.customer_name)),
    field('contact_person', '联系人', first(order, ['contact_person', 'customer_name'])),
    field('contact_phone', '联系电话', text(order.contact_phone)),
    field('store', '所属门店', text(order.store_name_snapshot)),
    field('product_name', '旅游线路', text(order.product_name)),
    field('destination', '目的地', text(order.destination)),
    field('departure_date', '出行日期', detailDate(order.departure_date)),
    field('return_date', '返程日期', detailDate(order.return_date)),
    field('created_at', '下单时间', detailTime(first(order, ['created_at', 'order_date']))),
    field('handler_name', '负责员工', text(order.handler_name)),
  ]
}

export function feeFields(order: Doc): LabelledValue[] {
  const firstPayment = paymentsOf(order)[0]
  const method = text(order.payment_method) ? paymentMethodText(order.payment_method) : firstPayment ? paymentMethodText(firstPayment.payment_method ?? firstPayment.method) : '-'
  return [
    field('total_amount', '订单总额', formatYuan(order.total_amount)),
    field('paid_amount', '已登记收款', formatYuan(order.paid_amount)),
    field('completed_refund_amount', '已完成退款', formatYuan(order.completed_refund_amount)),
    field('collection', '收款状态', collectionText(order)),
    field('payment_method', '支付方式', method),
    field('order_type', '订单类型', orderTypeText(order.order_type)),
    field('need_vehicle', '是否派车', truthy(order.need_vehicle) ? '是' : '否'),
    field('vehicle_fee', '派车费用', formatYuan(order.vehicle_fee)),
  ]
}

export function couponFields(order: Doc): LabelledValue[] {
  const code = text(order.coupon_code)
  const used = (code !== '' && code !== '-') || num(order.coupon_discount) > 0
  return [
    field('used', '使用状态', used ? '已使用' : '无'),
    field('coupon_code', '优惠券代码', code),
    field('coupon_discount', '优惠金额', formatYuan(order.coupon_discount)),
    field('coupon_redemption_id', '优惠券核销记录', text(order.coupon_redemption_id)),
  ]
}

export function remarkFields(order: Doc): LabelledValue[] {
  return [field('remark', '客户备注', text(order.remark)), field('internal_remark', '内部备注', text(order.internal_remark))]
}

export interface Column {
  key: string
  label: string
}
export type TableRow = Record<string, string>

const rowOf = (entries: [string, string][]): TableRow => Object.fromEntries(entries.map(([k, v]) => [k, orDash(v)]))

export const TOURIST_COLUMNS: Column[] = [
  { key: 'name', label: '姓名' }, { key: 'gender', label: '性别' }, { key: 'relation', label: '关系' }, { key: 'type', label: '类型' },
  { key: 'price_label', label: '价格档位' }, { key: 'price', label: '入账价' }, { key: 'id_card', label: '身份证号' },
  { key: 'passport', label: '护照号' }, { key: 'phone', label: '手机号' }, { key: 'remark', label: '备注' },
]
export function touristRows(order: Doc): TableRow[] {
  return detailList(order.tourists).map((t) =>
    rowOf([
      ['name', text(t.name)],
      ['gender', genderText(t.gender)],
      ['relation', relationText(t.relation)],
      ['type', touristTypeText(t.tourist_type)],
      ['price_label', text(t.tourist_price_label)],
      ['price', text(t.tourist_price) ? formatYuan(t.tourist_price) : ''],
      ['id_card', maskIdNumber(t.id_card)],
      ['passport', first(t, ['passport', 'passport_no'])],
      ['phone', maskMobile(t.phone)],
      ['remark', text(t.remark)],
    ]),
  )
}

export const PAYMENT_COLUMNS: Column[] = [
  { key: 'date', label: '登记时间' }, { key: 'amount', label: '收款金额' }, { key: 'method', label: '支付方式' },
  { key: 'receipt', label: '票据/流水号' }, { key: 'account', label: '实际入账账户' }, { key: 'status', label: '审核状态' },
  { key: 'sync', label: '财务同步' }, { key: 'remark', label: '备注' },
]
export function paymentRows(order: Doc): TableRow[] {
  return paymentsOf(order).map((p) =>
    rowOf([
      ['date', detailTime(first(p, ['payment_date', 'created_at']))],
      ['amount', formatYuan(p.amount)],
      ['method', paymentMethodText(text(p.payment_method) || p.method)],
      ['receipt', first(p, ['receipt_no', 'ticket_no'])],
      ['account', paymentAccountText(p)],
      ['status', paymentReviewText(p.status)],
      ['sync', financeSyncText(p.finance_sync_status)],
      ['remark', first(p, ['remark', 'audit_remark'])],
    ]),
  )
}

export const PACKAGE_COLUMNS: Column[] = [
  { key: 'name', label: '名称' }, { key: 'content', label: '服务内容' }, { key: 'price', label: '单价' },
  { key: 'quantity', label: '数量' }, { key: 'amount', label: '小计' },
]
const FEE_PACKAGE_TYPES = ['fee_package', 'package', 'selected_fee_package']
/** The order's selected fee packages, else the fee-package lines of its items. */
export function packageRows(order: Doc): TableRow[] {
  const own = detailList(order.selected_fee_packages)
  const list = own.length
    ? own
    : detailList(order.items).flatMap((item) => {
        const nested = detailList(item.selected_fee_packages)
        if (nested.length) return nested
        return FEE_PACKAGE_TYPES.includes(text(item.type).toLowerCase()) ? [item] : []
      })
  return list.map((p) => {
    const unit = text(p.price) ? p.price : p.unit_price
    const amount = text(p.amount) ? p.amount : text(p.total_amount) ? p.total_amount : unit
    return rowOf([
      ['name', first(p, ['name', 'package_name', 'title'])],
      ['content', first(p, ['content', 'description', 'remark'])],
      ['price', formatYuan(unit)],
      ['quantity', text(p.quantity) || '1'],
      ['amount', formatYuan(amount)],
    ])
  })
}

export const REFUND_COLUMNS: Column[] = [
  { key: 'date', label: '申请/退款时间' }, { key: 'amount', label: '退款金额' }, { key: 'method', label: '退款方式' },
  { key: 'account', label: '实际付款账户' }, { key: 'status', label: '状态' }, { key: 'reason', label: '退款原因' },
]
export function refundRows(order: Doc): TableRow[] {
  return detailList(order.refunds).map((r) =>
    rowOf([
      ['date', detailTime(first(r, ['refund_date', 'created_at']))],
      ['amount', formatYuan(r.amount)],
      ['method', refundMethodText(r.refund_method)],
      ['account', refundAccountText(r)],
      ['status', refundStatusText(r.status)],
      ['reason', first(r, ['reason', 'approval_remark'])],
    ]),
  )
}

// ---- the receipt ----

export const TEXT_PRINT_LOADING = '订单详情加载中，请稍候'
export const TEXT_PRINT_NO_ORDER = '订单详情未加载，无法打印小票'
export const TEXT_PRINT_BROWSER = '小票仅支持通过 YiDa YD583 打印机直打'
export const TEXT_PRINT_SENT = '小票已发送至 YiDa YD583 打印机'
export const TEXT_PRINT_FAILED = 'YiDa YD583 小票打印失败'

export const FALLBACK_ENTERPRISE_NAME = '青禾智能管理系统'

/** One text per receipt parameter, from the order, the enterprise information and the print moment. */
export function receiptValues(order: Doc, enterprise: Doc, printedAt: string): Record<ReceiptParameter, string> {
  const tourists = detailList(order.tourists).length
  const total = num(order.total_amount)
  const paid = num(order.paid_amount)
  const outstanding = text(order.remaining_amount) ? num(order.remaining_amount) : Math.max(0, total - paid)
  return {
    enterprise_name: first(enterprise, ['name', 'enterprise_name', 'short_name']) || text(order.store_name_snapshot) || FALLBACK_ENTERPRISE_NAME,
    enterprise_phone: orDash(first(enterprise, ['contact_phone', 'phone'])),
    enterprise_address: orDash(text(enterprise.address)),
    order_no: orDash(text(order.order_no)),
    order_status: orderStatusText(order.status),
    customer_name: orDash(first(order, ['customer_name', 'contact_person'])),
    customer_phone: orDash(text(order.contact_phone)),
    product_name: orDash(first(order, ['product_name', 'route_name'])),
    departure_date: detailDate(order.departure_date),
    tourist_count: `${tourists || num(order.quantity)} 位`,
    sales_name: orDash(first(order, ['handler_name', 'sales_name', 'creator_name'])),
    collection_status: collectionText(order),
    total_amount: formatYuan(total),
    paid_amount: formatYuan(paid),
    outstanding_amount: formatYuan(outstanding),
    printed_at: orDash(printedAt),
  }
}

export interface PagePrintBlock {
  title: string
  enterpriseName: string
  lines: LabelledValue[]
  footer: string
}

const PAGE_ORDER: readonly ReceiptParameter[] = [
  'order_no', 'order_status', 'customer_name', 'customer_phone', 'product_name', 'departure_date', 'tourist_count', 'sales_name',
  'collection_status', 'total_amount', 'paid_amount', 'outstanding_amount', 'enterprise_phone', 'enterprise_address',
]

/** The page-print receipt: only what the show flags allow. */
export function pagePrintBlock(settingsValue: unknown, values: ReceiptValues): PagePrintBlock {
  const settings: ReceiptPrintSettings = normalizeReceiptPrintSettings(settingsValue)
  const shown = (p: ReceiptParameter) => settings[receiptShowFlag(p)] === true
  const labelOf = (p: ReceiptParameter) => settings.fields.find((f) => f.id === p)?.label ?? p
  const lines = PAGE_ORDER.filter(shown).map((p) => ({ key: p, label: labelOf(p), value: values[p] ?? '-' }))
  if (shown('printed_at')) lines.push({ key: 'printed_at', label: '打印时间', value: values.printed_at ?? '-' })
  return {
    title: settings.title,
    enterpriseName: shown('enterprise_name') ? values.enterprise_name ?? '' : '',
    lines,
    footer: settings.footer,
  }
}
