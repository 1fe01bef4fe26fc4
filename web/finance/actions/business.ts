// The seven business actions of the finance centre: their form filled from the row, option
// labels, the checks in order and the body each sends. Keys are made once per dialog and
// resent on every retry, so an answer lost on the way never books a payment twice.
import { businessDate } from '../../core/utils/dates'
import { formatYuan } from '../../core/utils/money'
import { text, type FinanceRow } from '../rows'

export const BUSINESS_MODES = ['receivable-payment', 'payable-create', 'payable-payment', 'refund-confirm', 'invoice-create', 'invoice-issue', 'invoice-void'] as const
export type BusinessMode = (typeof BUSINESS_MODES)[number]
export const isBusinessMode = (v: unknown): v is BusinessMode => typeof v === 'string' && (BUSINESS_MODES as readonly string[]).includes(v)

export const MODE_TEXTS: Readonly<Record<BusinessMode, { title: string; submit: string }>> = {
  'receivable-payment': { title: '登记回款', submit: '提交回款' },
  'payable-create': { title: '新增应付单', submit: '创建应付单' },
  'payable-payment': { title: '确认应付付款', submit: '提交付款' },
  'refund-confirm': { title: '确认退款', submit: '确认退款' },
  'invoice-create': { title: '新建开票申请', submit: '提交申请' },
  'invoice-issue': { title: '开具发票', submit: '确认开具' },
  'invoice-void': { title: '作废发票', submit: '确认作废' },
}

export const isPaymentMode = (mode: BusinessMode) => mode === 'receivable-payment' || mode === 'payable-payment' || mode === 'refund-confirm'

export interface ActionForm {
  amount: number
  paymentMethod: string
  paymentDate: string
  paymentAccountID: string
  payeeAgentID: string
  payeeAccountID: string
  payerName: string
  receiptNo: string
  remark: string
  sourceType: string
  costCategory: string
  departureID: string
  counterpartyName: string
  dueDate: string
  invoiceType: string
  invoiceTitle: string
  taxNo: string
  orderNo: string
  invoiceNo: string
  issueDate: string
  reason: string
}

/** The form as the row fills it; dates from the payload's default, else today in Shanghai. */
export function formFromRow(row: FinanceRow | null, defaultDate = ''): ActionForm {
  const r = row ?? ({} as Partial<FinanceRow>)
  const date = defaultDate || businessDate()
  const amount = typeof r.amount === 'number' && Number.isFinite(r.amount) ? r.amount : 0
  return {
    amount,
    paymentMethod: 'bank_transfer',
    paymentDate: date,
    paymentAccountID: '',
    payeeAgentID: '',
    payeeAccountID: '',
    payerName: text(r.customerName),
    receiptNo: text(r.ticketNo),
    remark: text(r.remark),
    sourceType: 'manual',
    costCategory: 'other',
    departureID: text(r.departureID),
    counterpartyName: text(r.counterpartyName),
    dueDate: date,
    invoiceType: 'ordinary',
    invoiceTitle: text(r.customerName),
    taxNo: text(r.ticketNo),
    orderNo: text(r.orderNo),
    invoiceNo: text(r.ticketNo),
    issueDate: date,
    reason: '',
  }
}

type Option = { label: string; value: string }
export const PAYMENT_METHODS: readonly Option[] = [
  { label: '现金', value: 'cash' },
  { label: '银行转账', value: 'bank_transfer' },
  { label: '微信', value: 'wechat' },
  { label: '支付宝', value: 'alipay' },
]
export const ORIGINAL_ROUTE: Option = { label: '原路退回（退回付款账号）', value: 'original_route' }
export const methodsFor = (mode: BusinessMode): readonly Option[] => (mode === 'refund-confirm' ? [ORIGINAL_ROUTE, ...PAYMENT_METHODS] : PAYMENT_METHODS)
export const SOURCE_TYPES: readonly Option[] = [
  { label: '手工新增', value: 'manual' },
  { label: '团期地接', value: 'ground_arrangement' },
  { label: '车辆安排', value: 'vehicle_assignment' },
  { label: '报销单', value: 'tour_cost_claim' },
]
export const COST_CATEGORIES: readonly Option[] = [
  { label: '团费结算', value: 'tour_fee' },
  { label: '导游费用', value: 'guide' },
  { label: '车辆费用', value: 'vehicle' },
  { label: '其他额外支出', value: 'other' },
]
export const INVOICE_TYPES: readonly Option[] = [
  { label: '普通发票', value: 'ordinary' },
  { label: '增值税专用发票', value: 'vat' },
]

const joined = (parts: unknown[]) => parts.map(text).filter(Boolean).join(' · ')
const idOfRecord = (r: Record<string, unknown>, ...fields: string[]) => fields.map((f) => text(r[f])).find(Boolean) ?? ''

export const accountOption = (a: Record<string, unknown>): Option => ({
  value: idOfRecord(a, 'account_id', 'id'),
  label: joined([text(a.account_alias) || text(a.account_name), text(a.masked_account_no) || text(a.account_no)]) || idOfRecord(a, 'account_id', 'id'),
})
export const departureOption = (d: Record<string, unknown>): Option => ({
  value: idOfRecord(d, 'departure_id', 'id'),
  label:
    // several departures of one route tell apart by their day and code
    joined([
      text(d.departure_name) || text(d.product_name) || text(d.name),
      text(d.departure_date).slice(0, 10),
      text(d.tour_code) || text(d.departure_no) || text(d.group_no),
    ]) || idOfRecord(d, 'departure_id', 'id'),
})
export const payeeOption = (p: Record<string, unknown>): Option => ({
  value: idOfRecord(p, 'supplier_id', 'agent_id', 'id'),
  label: text(p.name) || text(p.supplier_name) || idOfRecord(p, 'supplier_id', 'agent_id', 'id'),
})
export const payeeAccountOption = (a: Record<string, unknown>): Option => ({
  value: idOfRecord(a, 'bank_account_id', 'account_id', 'id'),
  label: joined([a.bank_name, text(a.account_name) || text(a.account_holder), text(a.masked_account_no) || '']) || idOfRecord(a, 'bank_account_id', 'account_id', 'id'),
})

/** Goods suppliers for goods purchases, else ground agents. */
export const paysGoodsSupplier = (row: FinanceRow | null) => text(row?.sourceType) === 'goods_purchase' || text(row?.counterpartyType) === 'goods_supplier'
export const payeeWord = (row: FinanceRow | null) => (paysGoodsSupplier(row) ? '商品供应商' : '供应商')

const money = (n: number) => Math.round(n * 100) / 100
// above 0 once rounded to the cent it is sent as
const filledAmount = (n: unknown) => typeof n === 'number' && Number.isFinite(n) && money(n) > 0

/** The checks every payment shares, in order ('' when they pass). */
export function paymentProblem(mode: BusinessMode, row: FinanceRow | null, form: ActionForm): string {
  if (!row) return '未找到业务单据'
  if (!filledAmount(form.amount)) return '请输入大于 0 的金额'
  if (!form.paymentDate) return '请选择付款日期'
  if (!form.paymentMethod) return '请选择支付方式'
  if (form.paymentMethod === 'bank_transfer' && !form.paymentAccountID) return mode === 'receivable-payment' ? '请选择实际入账账户' : '请选择实际付款账户'
  return ''
}

/** What the voucher step needs for this form: its scene, or null when none is uploaded. */
export function voucherScene(mode: BusinessMode, form: ActionForm): string | null {
  if (mode === 'payable-payment') return 'finance_payable_payment'
  if (mode === 'refund-confirm' && form.paymentMethod !== 'original_route') return 'finance_refund_payment'
  return null
}

export const newDialogKey = (mode: BusinessMode) =>
  mode === 'receivable-payment' ? `desktop-order-payment:${crypto.randomUUID()}` : `desktop-finance-${mode}:${crypto.randomUUID()}`
export const payablePaymentKey = (billID: string, now = Date.now()) => `desktop-payable-payment:${billID}:${now}`

export function receivablePaymentBody(form: ActionForm, key: string) {
  const bank = form.paymentMethod === 'bank_transfer'
  return {
    amount: money(form.amount),
    payment_method: form.paymentMethod,
    ...(bank ? { receiving_account_id: form.paymentAccountID } : {}),
    payment_date: form.paymentDate,
    payer_name: form.payerName.trim(),
    receipt_no: form.receiptNo.trim(),
    remark: form.remark.trim(),
    attachments: [],
    idempotency_key: key,
  }
}

export function payableCreateProblem(form: ActionForm): string {
  if (!form.departureID) return '请选择关联团期'
  if (!form.counterpartyName.trim()) return '请填写对手方'
  if (!filledAmount(form.amount)) return '应付金额必须大于 0'
  return ''
}

/**
 * `dialogKey`: the opened dialog's key; a manual payable's source id is made from it, so a
 * retry of the dialog sends the same body and gets the first answer.
 */
export function payableCreateBody(form: ActionForm, dialogKey: string) {
  const manual = form.sourceType === 'manual'
  return {
    source_type: form.sourceType,
    cost_category: form.costCategory,
    source_id: manual ? `desktop-manual-${dialogKey.split(':').pop()}` : '',
    departure_id: form.departureID,
    counterparty_type: manual ? 'manual' : '',
    counterparty_name: form.counterpartyName.trim(),
    planned_amount: money(form.amount),
    confirmed_amount: money(form.amount),
    status: 'confirmed',
    due_date: form.dueDate,
    remark: form.remark.trim(),
  }
}

/** The payee checks of a payable payment after the common ones ('' when they pass). */
export function payeeProblem(row: FinanceRow, form: ActionForm): string {
  if (!text(row.id)) return '缺少应付单标识'
  if (form.paymentMethod !== 'bank_transfer') return ''
  const word = payeeWord(row)
  if (!form.payeeAgentID) return `请选择${word}`
  if (!form.payeeAccountID) return `请选择${word}收款账户`
  return ''
}

export function payablePaymentBody(row: FinanceRow, form: ActionForm, vouchers: unknown[], key: string) {
  const bank = form.paymentMethod === 'bank_transfer'
  return {
    amount: money(form.amount),
    payment_method: form.paymentMethod,
    ...(bank
      ? {
          payment_account_id: form.paymentAccountID,
          payee_supplier_type: paysGoodsSupplier(row) ? 'goods_supplier' : 'ground_agent',
          payee_agent_id: form.payeeAgentID,
          payee_account_id: form.payeeAccountID,
        }
      : {}),
    payment_reference: form.receiptNo.trim(),
    paid_at: form.paymentDate,
    voucher_attachments: vouchers,
    remark: form.remark.trim(),
    idempotency_key: key,
  }
}

export function refundBody(form: ActionForm, vouchers: unknown[]) {
  const original = form.paymentMethod === 'original_route'
  const bank = form.paymentMethod === 'bank_transfer'
  return {
    payment_method: form.paymentMethod,
    ...(!original && bank ? { payment_account_id: form.paymentAccountID } : {}),
    payment_date: form.paymentDate,
    ...(original ? {} : { ticket_no: form.receiptNo.trim() }),
    payment_attachments: original ? [] : vouchers,
    audit_remark: form.remark.trim(),
  }
}

export function invoiceCreateProblem(form: ActionForm): string {
  if (!form.invoiceTitle.trim()) return '请填写购方名称'
  if (!filledAmount(form.amount)) return '开票金额必须大于 0'
  return ''
}

export function invoiceCreateBody(form: ActionForm, applicantName: string) {
  return {
    type: form.invoiceType,
    invoice_type: form.invoiceType,
    amount: money(form.amount),
    title: form.invoiceTitle.trim(),
    tax_no: form.taxNo.trim(),
    order_no: form.orderNo.trim(),
    applicant_name: applicantName,
    remark: form.remark.trim(),
    auto_approve: true,
  }
}

export function invoiceIssueProblem(row: FinanceRow | null, form: ActionForm): string {
  if (!text(row?.id)) return '缺少开票申请标识'
  if (!form.invoiceNo.trim()) return '请填写发票号码'
  if (!form.issueDate) return '请选择开票日期'
  return ''
}

export const invoiceIssueBody = (form: ActionForm) => ({
  invoice_no: form.invoiceNo.trim(),
  issue_date: `${form.issueDate}T00:00:00+08:00`,
  remark: form.remark.trim(),
})

export function invoiceVoidProblem(row: FinanceRow | null, form: ActionForm): string {
  if (!text(row?.id)) return '缺少开票申请标识'
  if (!form.reason.trim()) return '请填写作废原因'
  return ''
}

/** What the page is told after an action went through. */
export function actionUpdate(mode: BusinessMode, row: FinanceRow | null, form: ActionForm, now = Date.now()) {
  return {
    id: text(row?.id) || `finance-action-${now}`,
    date: businessDate(now),
    title: MODE_TEXTS[mode].title,
    subtitle: '桌面端已提交后端业务动作',
    amount: money(form.amount),
    status: 'pending',
    tone: 'warn',
  }
}

/** The summary line of a payment: "<order number, else id> · <customer, else counterparty, else ->". */
export const paymentSummary = (row: FinanceRow) => `${text(row.orderNo) || row.id} · ${text(row.customerName) || text(row.counterpartyName) || '-'}`
export const invoiceSummary = (row: FinanceRow) => `${text(row.customerName) || '-'} · ${formatYuan(row.amount)}`
