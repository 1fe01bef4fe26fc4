// The analytics tab's rules: the month so far, the queries of its three views and their labels.
import type { ApiQuery } from '../../core/api/types'
import { formatCalendarDate, shanghaiCalendarDate } from '../../core/utils/dates'

export type AnalyticsView = 'sales' | 'stock' | 'reconcile'
export type SalesGroup = 'store' | 'goods' | 'employee'
export type StockFilter = 'low' | 'idle' | 'all'

export const ANALYTICS_NOTICE = '以开单日期选取订单，展示截至查询时的累计结果。商品维度实收按成交现金占比分摊；待财务确认不计入到账。'
export const MARGIN_NOTE = '毛利＝已交付成交现金－确认退款－原销售成本净额；退货按原成本冲回，破损暂存冻结库存。积分不折现，历史缺失成本不估算。'
export const TURNOVER_NOTE = '周转＝近30日售出数量÷期初期末平均在库。期初从不可变库存流水反推；冻结品仍计在库。'
export const TEXT_NO_RANGE = '请选择开单日期范围'

/** From the first day of the current month to today, on the agency's calendar (the service reads order days so). */
export function monthSoFar(now: Date | number = Date.now()): [string, string] {
  const today = shanghaiCalendarDate(now)
  return [formatCalendarDate({ ...today, day: 1 }), formatCalendarDate(today)]
}

export interface AnalyticsState {
  view: AnalyticsView
  page: number
  perPage: number
  storeId: string
  range: [string, string] | null
  group: SalesGroup
  stock: StockFilter
  detail: Record<string, string>
  handlerId: string
}

/** The view's query; a text when the view cannot ask yet. */
export function analyticsQuery(s: AnalyticsState): ApiQuery | string {
  const common: ApiQuery = { page: s.page, per_page: s.perPage, ...(s.storeId ? { store_id: s.storeId } : {}) }
  if (s.view === 'sales') {
    if (!s.range || !s.range[0] || !s.range[1]) return TEXT_NO_RANGE
    return { ...common, group: s.group, start_date: s.range[0], end_date: s.range[1] }
  }
  if (s.view === 'stock') return { ...common, ...(s.stock === 'low' ? { low_stock: true } : s.stock === 'idle' ? { idle_only: true } : {}) }
  const handler = s.handlerId || s.detail.handler_id || ''
  return { ...common, ...s.detail, ...(handler ? { handler_id: handler } : {}) }
}

/** 统计对象 of a sales row. */
export function groupLabel(group: SalesGroup, row: Record<string, unknown>, storeName: (id: string) => string): string {
  const id = typeof row.group_id === 'string' ? row.group_id : ''
  const label = typeof row.label === 'string' ? row.label : ''
  if (group === 'store') return (id && storeName(id)) || label || '未指定门店'
  if (group === 'goods') return label
  if (label) return label
  return id ? '员工姓名暂不可用' : '未指定员工'
}

/** What 查看对账 narrows the reconciliation to. */
export function detailFilter(group: SalesGroup, row: Record<string, unknown>): Record<string, string> {
  const id = typeof row.group_id === 'string' ? row.group_id : ''
  return { [group === 'store' ? 'store_id' : group === 'goods' ? 'sku_id' : 'handler_id']: id }
}

export const costText = (v: unknown) => (v === null || v === undefined ? '成本缺失' : null)
export const marginText = (row: Record<string, unknown>) => (row.margin === null || row.margin === undefined ? `成本缺失 ${Number(row.missing_cost_qty) || 0} 件` : null)
export const deadCount = (events: unknown) => (Array.isArray(events) ? events.filter((e) => e && (e as Record<string, unknown>).status === 'dead').length : 0)
