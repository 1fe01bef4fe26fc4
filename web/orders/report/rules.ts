// The order operating report: its 27 columns, the filters and the query they give, the
// workbench's drill-down, the shown cell texts and the CSV of the current page.
import type { ApiQuery } from '../../core/api/types'
import { csvText } from '../../core/utils/csv'
import { formatYuan } from '../../core/utils/money'
import { businessDate } from '../../core/utils/dates'

export type ReportRow = Record<string, unknown>
export interface ReportColumn {
  key: string
  label: string
  money: boolean
  minWidth: number
  /** an identifier, a name or a status: one line, its column sized for it */
  keep: boolean
  align?: 'right'
  fixed?: 'left' | 'right'
}

const MONEY = new Set([
  'income', 'coupon_cost', 'expense', 'insurance', 'system_expense', 'insurance_expense', 'subsidy_expense', 'vehicle_expense',
  'operation_expense', 'other_expense', 'fee_expense', 'profit', 'commission',
])
const WIDE = new Set(['route', 'system_supplier'])
const IDENTIFIERS = new Set(['internal_ticket_no'])
const KEPT = new Set(['internal_ticket_no', 'sales', 'actual_receiver', 'operator', 'receipt_status', 'expense_status', 'settlement_status'])

export const REPORT_COLUMNS: readonly ReportColumn[] = ([
  ['date', '日期'], ['route', '线路'], ['people_count', '人数'], ['sales', '销售'], ['income', '收入'], ['coupon_cost', '优惠券'],
  ['internal_ticket_no', '内部票号'], ['actual_receiver', '实收人'], ['expense', '支出'], ['insurance', '保险'], ['system_date', '上系统日期'],
  ['system', '系统'], ['system_expense', '系统支出'], ['insurance_expense', '保险支出'], ['subsidy_expense', '补助支出'],
  ['vehicle_expense', '车费支出'], ['operation_expense', '操作支出'], ['other_expense', '其它'], ['fee_expense', '手续费'], ['profit', '利润'],
  ['enterprise', '公司'], ['commission', '提成'], ['system_supplier', '系统供应商'], ['operator', '操作'], ['receipt_status', '收款情况'],
  ['expense_status', '支出情况'], ['settlement_status', '结算状态'],
] as const).map(([key, label]) => ({
  key,
  label,
  money: MONEY.has(key),
  minWidth: WIDE.has(key) ? 184 : IDENTIFIERS.has(key) ? 150 : MONEY.has(key) ? 126 : 118,
  keep: KEPT.has(key),
  ...(key === 'people_count' ? { align: 'right' as const } : {}),
  ...(key === 'date' ? { fixed: 'left' as const } : key === 'settlement_status' ? { fixed: 'right' as const } : {}),
}))

export const RECEIPT_CHOICES = [{ value: 'all', label: '全部收款情况' }, { value: '财务已确认', label: '财务已确认' }, { value: '未最终核对', label: '未最终核对' }]
export const EXPENSE_CHOICES = [{ value: 'all', label: '全部支出情况' }, { value: '已最终结算', label: '已最终结算' }, { value: '历史兼容口径', label: '历史兼容口径' }]
export const SETTLEMENT_CHOICES = [{ value: 'all', label: '全部结算状态' }, { value: '已最终结算', label: '已最终结算' }, { value: '未最终结算', label: '未最终结算' }]
export const PAGE_SIZES = [10, 20, 50]

export interface ReportFilters {
  dateRange: [string, string] | null
  keyword: string
  sales: string
  operator: string
  supplier: string
  enterprise: string
  receiptStatus: string
  expenseStatus: string
  settlementStatus: string
  includeUnsettled: boolean
}

export const defaultReportFilters = (): ReportFilters => ({
  dateRange: null, keyword: '', sales: '', operator: '', supplier: '', enterprise: '',
  receiptStatus: 'all', expenseStatus: 'all', settlementStatus: 'all', includeUnsettled: true,
})

/** The report's query: texts trimmed, empty ones not sent; the three statuses always, `all` included. */
export function reportQuery(f: ReportFilters, page: number, perPage: number, storeId = ''): ApiQuery {
  const q: ApiQuery = {}
  if (f.dateRange) [q.start_date, q.end_date] = f.dateRange
  for (const [key, value] of [['keyword', f.keyword], ['sales', f.sales], ['operator', f.operator], ['supplier', f.supplier], ['enterprise', f.enterprise]] as const) {
    if (value.trim()) q[key] = value.trim()
  }
  q.receipt_status = f.receiptStatus
  q.expense_status = f.expenseStatus
  q.settlement_status = f.settlementStatus
  if (storeId) q.store_id = storeId
  q.include_unsettled = f.includeUnsettled
  q.page = page
  q.per_page = perPage
  return q
}

const first = (v: unknown) => (Array.isArray(v) ? v[0] : v)
const queryText = (v: unknown) => (typeof first(v) === 'string' ? (first(v) as string) : '')

/** The workbench's drill-down, or null when the route does not carry one. */
export function workbenchContext(query: Record<string, unknown>): { dateRange: [string, string] | null; storeId: string } | null {
  if (queryText(query.workbench_context) !== 'operating-report') return null
  const [start, end] = [queryText(query.start_date), queryText(query.end_date)]
  return { dateRange: start && end ? [start, end] : null, storeId: queryText(query.store_id) }
}

/** A cell as the table shows it: money with "￥", other empty values "-". */
export function reportCell(row: ReportRow, column: ReportColumn): string {
  const value = row[column.key]
  if (column.money) return formatYuan(value)
  if (value === null || value === undefined) return '-'
  const t = String(value).trim()
  return t === '' ? '-' : t
}

/** The CSV of the shown rows: the 27 labels, the shown values, LF, with a byte-order mark. */
export function reportCsv(rows: readonly ReportRow[]): string {
  return '\ufeff' + csvText([REPORT_COLUMNS.map((c) => c.label), ...rows.map((r) => REPORT_COLUMNS.map((c) => reportCell(r, c)))], '\n')
}

export const reportFileName = (now: Date | number = Date.now()) => `订单经营分类统计-${businessDate(now)}.csv`
