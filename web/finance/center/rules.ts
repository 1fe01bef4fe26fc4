// The finance centre's rules, apart from its view: the six pages, their columns and cards, the
// queries each page and tab sends, the row actions by status and right, the batch receipt
// confirmation and the page's own CSV. Pure, with their tables of cases.
import { errorText } from '../../core/utils/errorText'
import { csvCell, type CsvValue } from '../../core/utils/csv'
import { formatYuan, formatYuanCard } from '../../core/utils/money'
import type { ApiQuery } from '../../core/api/types'
import type { Can } from '../../shell/useAccess'
import { text, type FinanceRow } from '../rows'

export type FinancePageKey =
  | 'finance-records'
  | 'finance-payment-plans'
  | 'finance-payables'
  | 'finance-reconciliation'
  | 'finance-invoices'
  | 'finance-salaries'
export type ReconciliationTab = 'receipts' | 'refunds' | 'payables'
export type CardTone = 'success' | 'danger' | 'warn' | 'info'

interface PageDefinition {
  title: string
  description: string
  primaryAction: '' | '新增收支' | '新增应付' | '新建开票'
  tabs: readonly { label: string; value: string }[]
}

const tabs = (...pairs: [string, string][]) => pairs.map(([label, value]) => ({ label, value }))

export const FINANCE_PAGES: Readonly<Record<FinancePageKey, PageDefinition>> = {
  'finance-records': {
    title: '收支明细',
    description: '统一核对收入、支出、订单结算成本与优惠券成本，保持账本和经营账口径一致。',
    primaryAction: '新增收支',
    tabs: tabs(['全部', 'all'], ['待确认', 'pending'], ['已确认', 'confirmed'], ['已驳回', 'rejected']),
  },
  'finance-payment-plans': {
    title: '回款计划',
    description: '按定金、尾款和到期节点跟进订单回款，已确认到账后再计入正式收入。',
    primaryAction: '',
    tabs: tabs(['全部', 'all'], ['待回款', 'pending'], ['逾期', 'overdue'], ['已回款', 'confirmed']),
  },
  'finance-payables': {
    title: '应付管理',
    description: '集中管理地接、车辆、酒店等应付项目，并与团期成本及付款状态联动。',
    primaryAction: '新增应付',
    tabs: tabs(['全部', 'all'], ['待付款', 'pending'], ['待复核', 'review'], ['已付款', 'paid']),
  },
  'finance-reconciliation': {
    title: '对账中心',
    description: '在此完成收款、退款和应付的最终财务确认，系统再同步业务状态与利润口径。',
    primaryAction: '',
    tabs: tabs(
      ['待处理与异常', 'action_required'],
      ['待财务处理', 'pending_finance'],
      ['金额差异', 'mismatch'],
      ['已驳回', 'rejected'],
      ['已作废', 'voided'],
      ['已匹配', 'matched'],
      ['全部', 'all'],
    ),
  },
  'finance-invoices': {
    title: '发票管理',
    description: '管理开票申请、抬头税号、开票状态和发送记录，避免业务回款后遗漏开票。',
    primaryAction: '新建开票',
    tabs: tabs(['全部', 'all'], ['待开票', 'pending'], ['资料异常', 'exception'], ['已开票', 'issued']),
  },
  'finance-salaries': { title: '薪资管理', description: '按员工和月份维护薪资明细、实发工资与发放状态。', primaryAction: '', tabs: [] },
}

export const isFinancePageKey = (key: unknown): key is FinancePageKey =>
  typeof key === 'string' && Object.prototype.hasOwnProperty.call(FINANCE_PAGES, key)

export const initialTab = (page: FinancePageKey) => (page === 'finance-reconciliation' ? 'pending_finance' : 'all')

export interface Column {
  key: string
  label: string
  width: number
  money?: boolean
}

const col = (key: string, label: string, width: number, money = false): Column => ({ key, label, width, ...(money ? { money } : {}) })

// what a row is acted on by (its identifier and name, amount and status) leads, so it is in view
// beside the 操作 column at the main window's smallest size
export const FINANCE_COLUMNS: Readonly<Record<Exclude<FinancePageKey, 'finance-salaries'>, readonly Column[]>> = {
  'finance-records': [
    col('date', '日期', 112), col('title', '项目 / 摘要', 250), col('amount', '金额', 126, true), col('status', '状态', 106),
    col('type', '类型', 92), col('category', '分类', 112), col('departureName', '团期', 190), col('ticketNo', '票号', 150),
  ],
  'finance-payment-plans': [
    col('title', '回款节点', 232), col('customerName', '客户', 132), col('amount', '计划金额', 126, true), col('status', '状态', 106),
    col('dueDate', '计划日期', 122), col('projectName', '线路', 190), col('owner', '负责人', 112),
  ],
  'finance-payables': [
    col('title', '应付项目', 230), col('amount', '应付金额', 126, true), col('status', '状态', 104), col('counterpartyName', '供应商', 180),
    col('category', '费用类型', 118), col('departureName', '关联团期', 188), col('submitterName', '提交人', 116),
  ],
  'finance-reconciliation': [
    col('orderNo', '关联单据', 148), col('customerName', '客户 / 对手方', 154), col('reconciliationStatus', '对账结果', 120),
    col('diffAmount', '差异金额', 120, true), col('businessAmount', '业务金额', 126, true), col('businessStatus', '业务状态', 118),
    col('financeAmount', '财务金额', 126, true), col('financeStatus', '财务状态', 118), col('employeeName', '负责员工', 118),
    col('projectName', '线路 / 来源', 180), col('date', '业务日期', 118), col('paymentMethod', '支付方式', 112), col('remark', '说明', 220),
  ],
  'finance-invoices': [
    col('title', '开票申请', 230), col('customerName', '购买方', 196), col('amount', '开票金额', 126, true), col('status', '状态', 106),
    col('invoiceType', '发票类型', 112), col('ticketNo', '税号 / 发票号', 168), col('owner', '经办人', 108),
  ],
}

export const ACTION_COLUMN_WIDTH: Readonly<Record<string, number>> = {
  'finance-records': 168,
  'finance-payment-plans': 152,
  'finance-payables': 152,
  'finance-reconciliation': 270,
  'finance-invoices': 152,
}

const RECONCILIATION_DATE_LABELS: Readonly<Record<ReconciliationTab, string>> = { receipts: '收款日期', refunds: '退款日期', payables: '付款日期' }

/** The page's columns; on the reconciliation page the date column is named by the tab. */
export function pageColumns(page: Exclude<FinancePageKey, 'finance-salaries'>, tab: ReconciliationTab = 'receipts'): Column[] {
  return FINANCE_COLUMNS[page].map((c) =>
    page === 'finance-reconciliation' && c.key === 'date' ? { ...c, label: RECONCILIATION_DATE_LABELS[tab] } : { ...c },
  )
}

export const STATUS_LABELS: Readonly<Record<string, string>> = {
  pending: '待确认',
  confirmed: '已确认',
  rejected: '已驳回',
  voided: '已作废',
  overdue: '已逾期',
  review: '待复核',
  paid: '已付款',
  matched: '已匹配',
  mismatch: '金额差异',
  exception: '资料异常',
  issued: '已开票',
  pending_finance: '待财务处理',
}
export const statusLabel = (status: unknown) => STATUS_LABELS[text(status)] ?? text(status)

const RECONCILIATION_LABELS: Readonly<Record<string, string>> = {
  pending_finance: '待财务处理',
  matched: '已匹配',
  mismatch: '金额差异',
  rejected: '已驳回',
  voided: '已作废',
}
export const reconciliationLabel = (status: unknown) => RECONCILIATION_LABELS[text(status)] ?? '-'
export function reconciliationTone(status: unknown): CardTone {
  const s = text(status)
  return s === 'matched' ? 'success' : s === 'mismatch' || s === 'rejected' ? 'danger' : s === 'pending_finance' ? 'warn' : 'info'
}

const finite = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) ? value : Number(value) || 0)


/** The text of a cell as the table shows it (and the page CSV writes it). */
export function cellText(column: Column, row: FinanceRow): string {
  const value = row[column.key]
  if (column.money) return formatYuan(value)
  if (column.key === 'type') return value === 'income' ? '收入' : value === 'expense' ? '支出' : '-'
  if (column.key === 'status') return statusLabel(value) || '-'
  if (column.key === 'reconciliationStatus') return reconciliationLabel(value)
  if (column.key === 'invoiceType') return INVOICE_TYPE_LABELS[text(value)] ?? (text(value) || '-')
  return text(value) || '-'
}

const INVOICE_TYPE_LABELS: Readonly<Record<string, string>> = { ordinary: '普通发票', vat: '增值税专用发票' }

/** "共 {total} 条记录 ，当前显示 {range} 条". */
export function headingRange(page: number, size: number, total: number, rowCount: number): string {
  const range = rowCount === 0 || total <= 0 ? '0' : `${(page - 1) * size + 1}-${Math.min((page - 1) * size + size, total)}`
  return `共 ${total} 条记录 ，当前显示 ${range} 条`
}

export interface Card {
  label: string
  value: string
  helper: string
  tone: CardTone
}

const sum = (rows: readonly FinanceRow[]) => rows.reduce((s, r) => s + finite(r.amount), 0)
const withStatus = (rows: readonly FinanceRow[], ...statuses: string[]) => rows.filter((r) => statuses.includes(r.status))

export function pageCards(
  page: FinancePageKey,
  source: { statistics?: Record<string, unknown>; summary?: Record<string, unknown>; total?: number; rows: readonly FinanceRow[] },
): Card[] {
  const st = source.statistics ?? {}
  const rows = source.rows
  const card = (label: string, value: string, helper: string, tone: CardTone): Card => ({ label, value, helper, tone })
  switch (page) {
    case 'finance-records': {
      const profit = finite(st.gross_profit)
      return [
        card('已确认收入', formatYuanCard(st.income), '仅计已到账订单收入', 'success'),
        card('财务支出', formatYuanCard(st.expense), '地接、车辆等已确认支出', 'danger'),
        card('订单结算成本', formatYuanCard(st.settlement_cost), '按订单去重汇总', 'info'),
        card('优惠券成本', formatYuanCard(st.coupon_expense), '按订单去重单列', 'warn'),
        card('综合支出', formatYuanCard(st.combined_expense), '财务支出 + 结算 + 优惠券', 'danger'),
        card('毛利润', formatYuanCard(profit), '收入 - 订单结算成本 - 优惠券成本', profit >= 0 ? 'success' : 'danger'),
        card('待确认收款', formatYuanCard(st.pending_income), '需在对账中心最终确认', 'warn'),
      ]
    }
    case 'finance-reconciliation':
      return [
        card('筛选记录总数', String(source.total ?? 0), '按后端筛选条件统计', 'info'),
        card('待确认金额', formatYuanCard(finite(st.pending_income) + finite(st.pending_expense)), '当前收退款筛选的待确认金额', 'warn'),
        card('已确认金额', formatYuanCard(finite(st.income) + finite(st.expense)), '当前收退款筛选的已确认金额', 'success'),
        card('当前页记录', String(rows.length), '供应商应付金额见当前页明细', 'info'),
      ]
    case 'finance-payment-plans': {
      const summary = source.summary ?? {}
      const overdue = withStatus(rows, 'overdue')
      const planned = summary.selected_amount ?? summary.pending_amount
      return [
        card('计划回款', formatYuanCard(planned), '后端筛选计划总额', 'info'),
        card('已回款', formatYuanCard(summary.confirmed_amount), '后端筛选已确认到账', 'success'),
        card('本页逾期计划', String(overdue.length), `金额 ${formatYuanCard(sum(overdue))}`, 'danger'),
        card('本页待跟进', String(withStatus(rows, 'pending', 'review', 'overdue', 'exception').length), '催款提醒已进入待办', 'warn'),
      ]
    }
    case 'finance-payables':
      return [
        card('本页应付总额', formatYuanCard(sum(rows)), '本期应付项目', 'info'),
        card('本页待付款', formatYuanCard(sum(withStatus(rows, 'pending'))), '已确认待付款', 'warn'),
        card('本页待复核', String(withStatus(rows, 'review').length), '存在预算或资料差异', 'danger'),
        card('本页已付款', formatYuanCard(sum(withStatus(rows, 'paid'))), '付款回单已归档', 'success'),
      ]
    case 'finance-invoices': {
      const pending = withStatus(rows, 'pending')
      return [
        card('本页已开票', formatYuanCard(sum(withStatus(rows, 'issued'))), '已发送电子或纸质发票', 'success'),
        card('本页待开票', String(pending.length), `金额 ${formatYuanCard(sum(pending))}`, 'warn'),
        card('本页资料异常', String(withStatus(rows, 'exception').length), '税号或抬头待补齐', 'danger'),
        card('本页申请总额', formatYuanCard(sum(rows)), '当前列表汇总', 'info'),
      ]
    }
    default:
      return []
  }
}

export interface CenterState {
  page: number
  size: number
  tab: string
  keyword: string
  startDate: string
  endDate: string
  /** Ledger filters (`all` for every one). */
  storeName?: string
  employeeName?: string
  operatorName?: string
  recordType?: string
  /** The reconciliation page's own tab and applied filters. */
  reconciliationTab?: ReconciliationTab
  customerName?: string
  orderNo?: string
}

export type CenterLoad =
  | { loader: 'records'; query: ApiQuery }
  | { loader: 'plan'; query: ApiQuery }
  | { loader: 'payables'; query: ApiQuery; clearStatistics: boolean }
  | { loader: 'invoices'; query: ApiQuery }

const allAsEmpty = (value: string | undefined) => (value && value !== 'all' ? value : '')

/** Which store load a page and tab make, and with which query. */
export function centerLoad(pageKey: Exclude<FinancePageKey, 'finance-salaries'>, s: CenterState): CenterLoad {
  if (pageKey === 'finance-records') {
    return {
      loader: 'records',
      query: {
        page: s.page,
        per_page: s.size,
        keyword: s.keyword.trim(),
        start_date: s.startDate,
        end_date: s.endDate,
        store_name: allAsEmpty(s.storeName),
        employee_name: allAsEmpty(s.employeeName),
        operator_name: allAsEmpty(s.operatorName),
        status: allAsEmpty(s.tab),
        type: s.recordType ?? '',
      },
    }
  }
  const common: ApiQuery = {
    page: s.page,
    per_page: s.size,
    display_dates: 'true',
    display_search: 'true',
    keyword: s.keyword.trim(),
    start_date: s.startDate,
    end_date: s.endDate,
    status: allAsEmpty(s.tab),
  }
  if (pageKey === 'finance-payment-plans') return { loader: 'plan', query: { ...common, status: '', plan_status: s.tab } }
  if (pageKey === 'finance-payables') return { loader: 'payables', query: common, clearStatistics: false }
  if (pageKey === 'finance-invoices') return { loader: 'invoices', query: common }
  const tab = s.reconciliationTab ?? 'receipts'
  if (tab === 'payables') {
    const status = s.tab === 'matched' ? 'paid' : s.tab === 'pending_finance' ? 'action_required' : allAsEmpty(s.tab)
    return { loader: 'payables', query: { ...common, status }, clearStatistics: true }
  }
  const RECORD_STATUS: Record<string, string> = { pending_finance: 'pending', matched: 'confirmed', rejected: 'rejected', voided: 'voided' }
  return {
    loader: 'records',
    query: {
      ...common,
      order_only: 'true',
      type: tab === 'receipts' ? 'income' : 'expense',
      customer_name: s.customerName?.trim() ?? '',
      order_no: s.orderNo?.trim() ?? '',
      employee_name: s.employeeName?.trim() ?? '',
      status: RECORD_STATUS[s.tab] ?? '',
      reconciliation_status: s.tab === 'action_required' || s.tab === 'mismatch' ? s.tab : '',
    },
  }
}

export type RowActionKind =
  | 'detail'
  | 'order-correction'
  | 'confirm-record'
  | 'receivable-payment'
  | 'payable-payment'
  | 'invoice-issue'
  | 'invoice-void'
  | 'confirm-receipt'
  | 'refund-confirm'
  | 'more'

export interface RowAction {
  kind: RowActionKind
  label: string
  danger?: boolean
  /** 更多: 驳回 (of a pending record only) and 作废 (of any not yet voided), each disabled where the service refuses it. */
  rejectDisabled?: boolean
  voidDisabled?: boolean
}

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i

/** The order a row belongs to, when it names one by UUID. */
export function rowOrderId(row: FinanceRow): string {
  const id = text(row.businessID) || text(row.orderID)
  return UUID.test(id) ? id : ''
}

/** A payment always carries its voucher: registering one needs the right to upload it too. */
export const PAY_PAYABLE = ['finance.payable.pay', 'finance.payment_voucher.upload'] as const

/** The buttons of a row, by page, tab, status and the user's codes. */
export function rowActions(
  pageKey: Exclude<FinancePageKey, 'finance-salaries'>,
  row: FinanceRow,
  can: Can,
  tab: ReconciliationTab = 'receipts',
): RowAction[] {
  const out: RowAction[] = [{ kind: 'detail', label: '详情' }]
  // the service rejects only a pending record and voids any not yet voided: a voided record has nothing left in 更多
  const more = (): RowAction[] => (row.status === 'voided' ? [] : [{ kind: 'more', label: '更多', rejectDisabled: row.status !== 'pending', voidDisabled: false }])
  switch (pageKey) {
    case 'finance-records':
      if (row.status === 'pending' && can('finance.audit')) out.push({ kind: 'confirm-record', label: row.type === 'expense' ? '确认支出' : '确认收款' })
      if (can('finance.audit')) out.push(...more())
      break
    case 'finance-payment-plans':
      if (row.status !== 'confirmed' && can('finance.create')) out.push({ kind: 'receivable-payment', label: '登记回款' })
      break
    case 'finance-payables':
      if (row.status !== 'paid' && can(PAY_PAYABLE)) out.push({ kind: 'payable-payment', label: '确认付款' })
      break
    case 'finance-invoices':
      if (row.status !== 'issued' && row.status !== 'exception' && can('invoice.update')) out.push({ kind: 'invoice-issue', label: '完成开票' })
      if (row.status === 'issued' && can('invoice.update')) out.push({ kind: 'invoice-void', label: '作废', danger: true })
      break
    case 'finance-reconciliation': {
      if (rowOrderId(row) && can('finance.audit')) out.push({ kind: 'order-correction', label: '修正订单' })
      if (row.reconciliationStatus === 'pending_finance') {
        if (tab === 'receipts' && can('finance.audit')) out.push({ kind: 'confirm-receipt', label: '确认收款' })
        if (tab === 'refunds' && can('finance.audit')) out.push({ kind: 'refund-confirm', label: '确认退款' })
        if (tab === 'payables' && can(PAY_PAYABLE)) out.push({ kind: 'payable-payment', label: '确认付款' })
      }
      if (tab !== 'payables' && can('finance.audit')) out.push(...more())
      break
    }
  }
  return out
}

/** The rows a batch receipt confirmation keeps: only those waiting for finance. */
export const batchConfirmable = (rows: readonly FinanceRow[]) => rows.filter((r) => r.reconciliationStatus === 'pending_finance')

/**
 * Confirms the rows strictly one after the other; a failure is warned and the loop goes on.
 * Answers how many succeeded.
 */
export async function confirmInTurn(
  rows: readonly FinanceRow[],
  confirm: (row: FinanceRow) => Promise<unknown>,
  warn: (message: string) => void,
): Promise<number> {
  let succeeded = 0
  for (const row of rows) {
    try {
      await confirm(row)
      succeeded += 1
    } catch (caught) {
      const message = errorText(caught, '确认失败')
      warn(`${text(row.orderNo) || row.id}：${message}`)
    }
  }
  return succeeded
}

const quoted = (cell: string) => (/[",\r\n]/.test(cell) ? `"${cell.replace(/"/g, '""')}"` : cell)

/** The page's rows as displayed: BOM, the visible column labels, guarded cells, lines joined by LF. */
export function pageCsv(columns: readonly Column[], rows: readonly FinanceRow[]): string {
  // the empty-cell dash cannot run as a formula: it stays as the table shows it
  const line = (cells: readonly CsvValue[]) => cells.map((c) => quoted(c === '-' ? c : csvCell(c))).join(',')
  return '\ufeff' + [line(columns.map((c) => c.label)), ...rows.map((row) => line(columns.map((c) => cellText(c, row))))].join('\n')
}

export interface WorkbenchLink {
  tab?: string
  reconciliationTab?: ReconciliationTab
  startDate?: string
  endDate?: string
  storeName?: string
  recordType?: string
}

/** What a workbench link (route query `workbench_context`) sets on a page; null when it does not apply. */
export function workbenchLink(pageKey: FinancePageKey, query: Record<string, unknown>): WorkbenchLink | null {
  const q = (name: string) => (typeof query[name] === 'string' ? (query[name] as string).trim() : '')
  const context = q('workbench_context')
  const range = q('start_date') && q('end_date') ? { startDate: q('start_date'), endDate: q('end_date') } : {}
  if (pageKey === 'finance-records' && context === 'finance-records') {
    const type = q('record_type')
    return {
      ...range,
      ...(q('store_name') ? { storeName: q('store_name') } : {}),
      ...(q('status') ? { tab: q('status') } : {}),
      ...(type === 'income' || type === 'expense' ? { recordType: type } : {}),
    }
  }
  if (pageKey === 'finance-reconciliation' && context === 'refunds') return { reconciliationTab: 'refunds', tab: q('status') || 'action_required' }
  if (pageKey === 'finance-payment-plans' && context === 'receivables') return range
  return null
}
