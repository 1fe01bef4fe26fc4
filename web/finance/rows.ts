import { businessDate, businessDateOf } from '../core/utils/dates'
import { isPlainObject, plainRows } from '../core/utils/rows'

export { isPlainObject, plainRows }
// Server records of finance as the finance centre's one row shape, and the reconciliation and
// receivable-plan rows built from them. Pure: every rule here has its table of cases.

type Source = Record<string, unknown>

// a receivable-plan node is the service's reckoning of an order's money, no ledger record of its own
export type FinanceRecordKind = 'financial-record' | 'payable-bill' | 'invoice' | 'receivable-node'
export type FinanceTone = 'success' | 'danger' | 'warn'

export interface FinanceRow {
  id: string
  recordKind: FinanceRecordKind
  date: string
  title: string
  subtitle: string
  amount: number
  status: string
  tone: FinanceTone
  [field: string]: unknown
}

export interface ReconciliationRow extends FinanceRow {
  businessAmount: number
  financeAmount: number
  diffAmount: number
  reconciliationStatus: string
  businessStatus: string
  financeStatus: string
}

export const PAYMENT_METHOD_LABELS: Readonly<Record<string, string>> = {
  cash: '现金',
  wechat: '微信支付',
  alipay: '支付宝',
  bank_transfer: '银行转账',
  credit_card: '刷卡',
  other: '其他',
}

const SOURCE_TITLES: Readonly<Record<string, string>> = {
  departure_ground: '地接应付',
  departure_vehicle: '车辆应付',
  departure_cost_claim: '成本申报',
  goods_purchase: '商品采购入库',
}

const COST_CATEGORIES: Readonly<Record<string, string>> = {
  tour_fee: '团费结算',
  departure_ground: '团费结算',
  guide: '导游费用',
  meal: '餐食费用',
  hotel: '住宿费用',
  vehicle: '车辆费用',
  departure_vehicle: '车辆费用',
  flight: '飞机票',
  high_speed_rail: '动车票',
  train: '火车票',
  ticket: '门票费用',
  insurance: '保险费用',
  ground_agent: '地接综合',
}

/** A trimmed text; numbers are written out, anything else is empty. */
export function text(value: unknown): string {
  if (typeof value === 'string') return value.trim()
  if (typeof value === 'number' && Number.isFinite(value)) return String(value)
  return ''
}

const first = (...values: unknown[]) => values.map(text).find(Boolean) ?? ''

/** A number, numeric texts included; anything not finite counts as 0. */
export function amount(value: unknown): number {
  const n = typeof value === 'number' ? value : typeof value === 'string' && value.trim() !== '' ? Number(value) : NaN
  return Number.isFinite(n) ? n : 0
}

/** The agency's `YYYY-MM-DD` of a date or time; other texts as they are. */
export const dateOf = (value: unknown): string => businessDateOf(text(value), { empty: '' })

const lower = (value: unknown) => text(value).toLowerCase()

export const sourceTypeTitle = (code: unknown) => SOURCE_TITLES[text(code)] ?? '手工录入'
export const costCategoryLabel = (category: unknown, sourceType: unknown) =>
  COST_CATEGORIES[text(category) || text(sourceType)] ?? '其他额外支出'

export function financialRecordRow(record: Source): FinanceRow {
  const type = lower(record.type) === 'expense' ? 'expense' : 'income'
  const projectName = first(record.project_name, record.product_name)
  const orderNo = text(record.order_no)
  const raw = lower(record.status)
  const status = raw === 'confirmed' || raw === 'rejected' || raw === 'voided' ? raw : 'pending'
  const operatorName = first(record.operator_name, record.creator_name)
  return {
    id: first(record.record_id, record.id),
    recordKind: 'financial-record',
    date: dateOf(first(record.record_date, record.created_at)),
    title: first(record.description, projectName, orderNo) || (type === 'expense' ? '支出登记' : '收入登记'),
    subtitle: [orderNo, text(record.customer_name), projectName].filter(Boolean).join(' · '),
    amount: amount(record.amount),
    status,
    tone: status === 'confirmed' ? 'success' : status === 'pending' ? 'warn' : 'danger',
    businessID: text(record.order_id),
    type,
    category: text(record.category_name),
    source: text(record.source_service),
    projectName,
    departureName: text(record.departure_name),
    departureDate: dateOf(record.departure_date),
    customerName: text(record.customer_name),
    counterpartyName: text(record.counterparty),
    storeName: text(record.store_name_snapshot),
    employeeName: text(record.employee_name),
    operatorName,
    owner: first(record.auditor_name) || operatorName,
    orderNo,
    ticketNo: text(record.ticket_no),
    paymentMethod: first(record.payment_method_label, record.payment_method),
    settlementAmount: amount(record.settlement_amount),
    optionalPackageSettlementAmount: amount(record.optional_package_settlement_amount),
    couponDiscount: amount(record.coupon_discount),
    remark: first(record.audit_remark, record.remark),
  }
}

export function payableBillRow(bill: Source): FinanceRow {
  const raw = lower(bill.status)
  const status = raw === 'paid' ? 'paid' : raw === 'pending_review' ? 'review' : 'pending'
  const outstanding = amount(bill.outstanding_amount)
  const confirmed = amount(bill.confirmed_amount)
  return {
    id: first(bill.bill_id, bill.id),
    recordKind: 'payable-bill',
    date: dateOf(bill.created_at),
    title: sourceTypeTitle(bill.source_type),
    subtitle: text(bill.remark),
    amount: outstanding || confirmed || amount(bill.planned_amount),
    status,
    tone: status === 'paid' ? 'success' : status === 'review' ? 'danger' : 'warn',
    sourceType: text(bill.source_type),
    sourceID: text(bill.source_id),
    counterpartyType: text(bill.counterparty_type),
    departureID: text(bill.departure_id),
    orderID: text(bill.order_id),
    category: costCategoryLabel(bill.cost_category, bill.source_type),
    counterpartyName: text(bill.counterparty_name),
    storeName: text(bill.store_name_snapshot),
    submitterName: text(bill.created_by),
    departureName: first(bill.departure_product_name, bill.product_name),
    departureDate: dateOf(bill.departure_date),
    customerName: text(bill.customer_name),
    dueDate: dateOf(bill.due_date),
    ticketNo: text(bill.payment_reference),
    paymentMethod: text(bill.payment_method),
    remark: text(bill.remark),
  }
}

export function invoiceRow(application: Source): FinanceRow {
  const raw = lower(application.status)
  const status = raw === 'issued' ? 'issued' : raw === 'rejected' || raw === 'voided' ? 'exception' : 'pending'
  return {
    id: first(application.application_id, application.id),
    recordKind: 'invoice',
    date: dateOf(first(application.issue_date, application.created_at)),
    title: first(application.application_no, application.title) || '开票申请',
    subtitle: text(application.remark),
    amount: amount(application.amount),
    status,
    tone: status === 'issued' ? 'success' : status === 'exception' ? 'danger' : 'warn',
    customerName: first(application.applicant_name, application.header_name),
    invoiceType: first(application.invoice_type, application.type),
    ticketNo: first(application.invoice_no, application.tax_no),
    owner: text(application.applicant_name),
    orderNo: text(application.order_no),
    remark: first(application.remark, application.approval_remark),
  }
}

const RECORD_RECONCILIATION: Readonly<Record<string, [string, string, string]>> = {
  confirmed: ['matched', '已确认', '已确认'],
  rejected: ['rejected', '已驳回', '已驳回'],
  voided: ['voided', '已作废', '已作废'],
  pending: ['pending_finance', '待财务确认', '待确认'],
}

export function reconciliationRow(row: FinanceRow): ReconciliationRow {
  const [reconciliationStatus, businessStatus, financeStatus] =
    row.recordKind === 'payable-bill'
      ? row.status === 'paid'
        ? ['matched', '已付款', '已确认']
        : ['pending_finance', '待付款', '待确认']
      : RECORD_RECONCILIATION[row.status] ?? RECORD_RECONCILIATION.pending!
  return { ...row, businessAmount: row.amount, financeAmount: row.amount, diffAmount: 0, reconciliationStatus, businessStatus, financeStatus }
}

/** A node of the receivable plan; overdue is judged on the UTC calendar. */
export function receivablePlanRow(node: Source, today = businessDate()): FinanceRow {
  const row = financialRecordRow(node)
  const status = row.status === 'confirmed' ? 'confirmed' : row.date !== '' && row.date < today ? 'overdue' : 'pending'
  return {
    ...row,
    recordKind: 'receivable-node',
    title: text(node.description) || `${row.orderNo || '订单'}回款计划`,
    dueDate: row.date,
    status,
    tone: status === 'confirmed' ? 'success' : 'warn',
  }
}

