// The order list's configuration and its pure rules: filters, columns,
// statistics cards, the list query, cell texts, store options and the
// export file name.
import { businessDateTime } from '../core/utils/dates'
import { formatYuan } from '../core/utils/money'
import type { ApiQuery } from '../core/api/types'
import type { ModuleColumn, ModuleFilter, ModuleListConfig, ModuleRow, StatCard, Tone } from '../engine/modulePages'

export const ORDER_STATUS_FILTER_OPTIONS = [
  { label: '全部订单状态', value: 'all' },
  { label: '预留', value: 'pending' },
  { label: '已付定金', value: 'deposit_paid' },
  { label: '已付全款', value: 'group_fee_paid' },
  { label: '退款中', value: 'refunding' },
  { label: '已退款', value: 'refunded' },
  { label: '已取消', value: 'cancelled' },
  { label: '已完成', value: 'completed' },
]

const filters: ModuleFilter[] = [
  { key: 'keyword', label: '订单/客户', type: 'keyword', placeholder: '请输入订单编号或客户姓名' },
  { key: 'status_filter_code', label: '订单状态', type: 'select', options: ORDER_STATUS_FILTER_OPTIONS },
  { key: 'store_id', label: '所属门店', type: 'select', options: [{ label: '全部门店', value: 'all' }] },
  { key: 'product_name', label: '旅游线路', type: 'select', options: [] },
  { key: 'departure_id', label: '团期计划', type: 'select', options: [{ label: '全部团期', value: 'all' }] },
  { key: 'handler_name', label: '负责员工', type: 'select', options: [] },
  { key: 'departure_date', label: '团期出行时间', type: 'date-range' },
  { key: 'order_date', label: '下单时间', type: 'date-range' },
]

const columns: ModuleColumn[] = [
  { key: 'row_no', label: '序号', align: 'center' },
  { key: 'order_no', label: '订单编号' },
  { key: 'customer_name', label: '客户姓名' },
  { key: 'total_amount', label: '订单金额', align: 'right' },
  { key: 'order_status', label: '订单状态' },
  { key: 'product_name', label: '旅游线路' },
  { key: 'order_type', label: '订单类型' },
  { key: 'store_name', label: '所属门店' },
  { key: 'activity_name', label: '关联活动' },
  { key: 'destination', label: '目的地' },
  { key: 'order_date', label: '下单时间' },
  { key: 'handler_name', label: '负责员工' },
]

/** Fixed widths of the columns, in pixels. */
export const ORDER_COLUMN_WIDTHS: Readonly<Record<string, number>> = {
  row_no: 54,
  order_no: 160,
  customer_name: 110,
  product_name: 176,
  order_type: 104,
  total_amount: 100,
  order_status: 96,
  store_name: 120,
  activity_name: 150,
  destination: 108,
  order_date: 108,
  handler_name: 96,
}

/** Columns whose cells wrap; every other cell stays on one line and ends in an ellipsis. */
export const WRAPPING_COLUMNS: ReadonlySet<string> = new Set(['product_name'])

/** The list configuration of `orders`; its buttons and row actions come with the order actions. */
export const ORDER_LIST_CONFIG: ModuleListConfig = {
  listTitle: '订单列表',
  listDescription: '订单搜索、批量下单、游客资料和收退款处理',
  filters,
  columns,
  toolbarActions: [],
  batchActions: [],
  rowActions: [],
  selectable: true,
  pageSize: 10,
  tabConfigs: {},
}

export interface OrderFilterValues {
  keyword: string
  status_filter_code: string
  store_id: string
  product_id: string
  product_name: string
  departure_id: string
  handler_name: string
  departure_date: string[]
  order_date: string[]
}

export function emptyOrderFilters(): OrderFilterValues {
  return {
    keyword: '',
    status_filter_code: 'all',
    store_id: 'all',
    product_id: 'all',
    product_name: 'all',
    departure_id: 'all',
    handler_name: 'all',
    departure_date: [],
    order_date: [],
  }
}

/** A filter value counts when it is a non-empty text other than "all". */
function counts(value: unknown): value is string {
  return typeof value === 'string' && value.trim() !== '' && value !== 'all'
}

function range(value: unknown): [string, string] | null {
  if (!Array.isArray(value) || value.length !== 2) return null
  const [from, to] = value
  return counts(from) && counts(to) ? [from, to] : null
}

const DRILL_DOWN_FIELDS = ['start_date', 'end_date', 'store_id', 'status', 'pending_final_payment', 'pending_ticket', 'pending_refund'] as const

function routeText(value: unknown): string {
  const v = Array.isArray(value) ? value[0] : value
  return typeof v === 'string' ? v.trim() : typeof v === 'number' ? String(v) : ''
}

/** The list query of the filters, the tab, the page and the workbench's drill-down in the route. */
export function buildOrderListQuery(
  values: OrderFilterValues,
  tab: string,
  page: number,
  pageSize: number,
  routeQuery: Readonly<Record<string, unknown>> = {},
): ApiQuery {
  const query: ApiQuery = {}
  if (counts(values.keyword)) query.keyword = values.keyword.trim()
  if (counts(values.status_filter_code)) query.status_group = values.status_filter_code
  if (counts(values.store_id)) query.store_id = values.store_id
  if (counts(values.product_id)) query.product_id = values.product_id
  else if (counts(values.product_name)) query.product_name = values.product_name.trim()
  if (counts(values.departure_id)) query.departure_id = values.departure_id
  if (counts(values.handler_name)) query.handler_id = values.handler_name
  if (counts(tab)) query.order_type = tab
  const ordered = range(values.order_date)
  if (ordered) [query.date_from, query.date_to] = ordered
  const departing = range(values.departure_date)
  if (departing) [query.departure_from, query.departure_to] = departing
  if (routeText(routeQuery.workbench_context) === 'orders') {
    for (const field of DRILL_DOWN_FIELDS) {
      const value = routeText(routeQuery[field])
      if (value) query[field] = value
    }
    if (query.status) delete query.status_group
  }
  query.page = page
  query.per_page = pageSize
  return query
}

const COUNT = new Intl.NumberFormat('zh-CN')

function finite(value: unknown): number {
  return typeof value === 'number' && Number.isFinite(value) ? value : Number(value) || 0
}

export const countText = (value: unknown) => COUNT.format(finite(value))

/** The four cards from the store's statistics; "-" for every figure until the first answer. */
export function orderStatCards(statistics: Record<string, unknown> | null | undefined): StatCard[] {
  const s = statistics
  const figure = (make: (x: Record<string, unknown>) => string) => (s ? make(s) : '-')
  return [
    { label: '订单总数', value: figure((x) => countText(x.total_count)), footLabel: '订单总额', footValue: figure((x) => formatYuan(x.total_amount)), tone: 'success' },
    { label: '待确认订单', value: figure((x) => countText(x.pending_count)), footLabel: '已确认及处理中', footValue: figure((x) => `${countText(x.confirmed_count)} 单`), tone: 'warn' },
    { label: '已完成订单', value: figure((x) => countText(x.completed_count)), footLabel: '已取消', footValue: figure((x) => `${countText(x.cancelled_count)} 单`), tone: 'info' },
    {
      label: '待收金额',
      value: figure((x) => formatYuan(x.unpaid_amount)),
      footLabel: '已收金额',
      footValue: figure((x) => formatYuan(x.paid_amount)),
      tone: s && finite(s.unpaid_amount) > 0 ? 'danger' : 'success',
    },
  ]
}

const ALTERNATIVES: Readonly<Record<string, readonly string[]>> = {
  order_no: ['order_no', 'title', 'orderNo'],
  customer_name: ['customer_name', 'customer'],
  store_name: ['store_name', 'store', 'branch_name'],
  product_name: ['product_name', 'routeName', 'route'],
  total_amount: ['total_amount', 'amount'],
  order_status: ['order_status', 'status'],
}

function isEmpty(value: unknown): boolean {
  return value === undefined || value === null || (typeof value === 'string' && value.trim() === '') || (Array.isArray(value) && value.length === 0)
}

/** The value of a column: its own field, else the first non-empty alternative. */
export function cellValue(row: Readonly<Record<string, unknown>>, key: string): unknown {
  for (const field of ALTERNATIVES[key] ?? [key]) if (!isEmpty(row[field])) return row[field]
  return undefined
}

/** A cell's text: money, days and lists formatted, "-" when empty. */
export function cellText(row: Readonly<Record<string, unknown>>, key: string): string {
  const value = cellValue(row, key)
  if (isEmpty(value)) return '-'
  if (typeof value === 'number') {
    if (/amount|price|salary|payable/.test(key)) return formatYuan(value)
    if (key.includes('days')) return `${value}天`
    return String(value)
  }
  if (Array.isArray(value)) return value.map((v) => String(v)).join('、')
  return String(value)
}

/** The pill tone of a row's order type. */
export function orderTypeTone(row: Readonly<Record<string, unknown>>): Tone {
  const code = String(row.order_type_code || row.order_type || '')
  if (/reserved|reservation|reserve|预留/.test(code)) return 'warn'
  if (/offline_adjustment|offline|custom_tour|individual_service|线下补录/.test(code)) return 'success'
  return 'info'
}

export interface StoreOption {
  label: string
  value: string
}

/** Usable stores, the user's primary first, then by sort; 全部门店 first. */
export function orderStoreOptions(stores: unknown): StoreOption[] {
  const list = (Array.isArray(stores) ? stores : []).filter(
    (s): s is Record<string, unknown> => s !== null && typeof s === 'object' && String((s as Record<string, unknown>).status ?? '').toLowerCase() !== 'disabled',
  )
  const primary = (s: Record<string, unknown>) => (s.is_current_user_primary ?? s.is_primary) === true
  const sorted = list
    .map((s, i) => ({ s, i }))
    .sort((a, b) => Number(primary(b.s)) - Number(primary(a.s)) || finite(a.s.sort) - finite(b.s.sort) || a.i - b.i)
  const seen = new Set<string>()
  const options: StoreOption[] = [{ label: '全部门店', value: 'all' }]
  for (const { s } of sorted) {
    const value = routeText(s.store_id) || routeText(s.id)
    const label = routeText(s.store_name) || routeText(s.name) || routeText(s.title)
    if (!value || !label || seen.has(value)) continue
    seen.add(value)
    options.push({ label, value })
  }
  return options
}

/** The ids to export: `order_id`, else `id`, trimmed, each once. */
export function exportOrderIds(rows: readonly ModuleRow[]): string[] {
  const ids = rows.map((r) => String(r.order_id ?? r.id ?? '').trim()).filter(Boolean)
  return [...new Set(ids)]
}


/** `orders_YYYYMMDD_HHMMSS.xlsx` on the agency's clock. */
export function orderExportFileName(at = new Date()): string {
  const [date = '', time = ''] = businessDateTime(at).split(' ')
  return `orders_${date.replaceAll('-', '')}_${time.replaceAll(':', '')}.xlsx`
}
