// Rules of the departure plan page: its list query, the four figures of the
// current page, new ids, the CSV export and the calendar's month.
import type { CsvValue } from '../../core/utils/csv'
import { businessDate } from '../../core/utils/dates'
import { accountingStatusLabels, departureStatusLabels } from '../mappers'
import { formatYuan } from '../../core/utils/money'
import { tripLength } from '../rules'
import type { DepartureRecord, DepartureStatus } from '../types'

export type PlanTab = 'all' | 'recruiting' | 'full' | 'in_progress'
export const PLAN_TABS: readonly { value: PlanTab; label: string }[] = [
  { value: 'all', label: '全部' },
  { value: 'recruiting', label: '招募中' },
  { value: 'full', label: '已满员' },
  { value: 'in_progress', label: '出团中' },
]
export const PLAN_PAGE_SIZES = [5, 10, 20]

export interface PlanFilters {
  keyword: string
  departureDate: string
  departureStartDate: string
  departureEndDate: string
  status: 'all' | DepartureStatus
}

export function emptyPlanFilters(): PlanFilters {
  return { keyword: '', departureDate: '', departureStartDate: '', departureEndDate: '', status: 'all' }
}

/** The list query: empty values and `all` left out; the single date wins over the range. */
export function planQuery(tab: PlanTab, filters: PlanFilters, page: number, perPage: number): Record<string, string | number> {
  const query: Record<string, string | number> = { page, per_page: perPage }
  const keyword = filters.keyword.trim()
  if (keyword) query.keyword = keyword
  if (filters.status !== 'all') query.desktop_status = filters.status
  if (tab !== 'all') query.desktop_tab = tab
  const from = filters.departureDate || filters.departureStartDate
  const to = filters.departureDate || filters.departureEndDate
  if (from) query.date_from = from
  if (to) query.date_to = to
  return query
}

export interface PlanCard {
  label: string
  value: string
  footLabel: string
  footValue: string
  tone: 'success' | 'info' | 'warn' | 'vip'
}

/** A departure's expected gross profit: its settled profit when it has one, else confirmed × adult price − ground costs. */
export function expectedProfit(d: DepartureRecord): number {
  if (typeof d.settledProfit === 'number') return d.settledProfit
  return d.confirmedCount * d.adultPrice - d.financeItems.reduce((sum, item) => sum + (Number(item.amount) || 0), 0)
}

/** The four figures over the departures of the current page. */
export function planCards(departures: readonly DepartureRecord[], today = businessDate()): PlanCard[] {
  const open = departures.filter((d) => d.status === 'recruiting')
  const leaving = departures.filter((d) => d.departureDate === today).length
  const short = open.filter((d) => d.maxCapacity - d.confirmedCount - d.pendingCount < 5).length
  const profit = departures.reduce((sum, d) => sum + expectedProfit(d), 0)
  return [
    { label: '当前页开放团期', value: String(open.length), footLabel: '招募中', footValue: `${open.length} 个`, tone: 'success' },
    { label: '当前页今日出团', value: String(leaving), footLabel: '出发日期为今天', footValue: `${leaving} 个`, tone: 'info' },
    { label: '当前页余位不足', value: String(short), footLabel: '低于 5 位', footValue: '需关注', tone: 'warn' },
    { label: '当前页预计毛利', value: formatYuan(Math.round(profit * 100) / 100), footLabel: '当前团期', footValue: '动态计算', tone: 'vip' },
  ]
}

/**
 * Why the service would refuse to delete the departure, or '' (删除团期 is offered only then):
 * it keeps a departure with open orders or with tourists on its roster. A list row knows its
 * orders; the roster comes with the full record.
 */
export function deleteRefusal(departure: Pick<DepartureRecord, 'orderCount' | 'tourists'>): string {
  if ((departure.orderCount ?? 0) > 0) return '该团期已有订单，不能删除'
  // with no open order every tourist listed is a registered one
  if (departure.tourists.length > 0) return '该团期已登记游客，不能删除'
  return ''
}

/** DEP- and the largest trailing number among the page's ids plus one, three digits at least. */
export function nextDepartureId(ids: readonly string[]): string {
  let largest = 0
  for (const id of ids) {
    const m = /(\d+)$/.exec(id)
    if (m) largest = Math.max(largest, Number(m[1]))
  }
  return `DEP-${String(largest + 1).padStart(3, '0')}`
}

/** The route line: date range, city and trip length, empty parts left out. */
export function routeLine(d: DepartureRecord): string {
  const range = d.departureDate || d.returnDate ? `${d.departureDate || '-'} 至 ${d.returnDate || '-'}` : ''
  const length = tripLength(d.departureDate, d.returnDate)
  const parts = [range, d.departureCity, length === '-' ? '' : length].filter(Boolean)
  return parts.length ? parts.join(' · ') : '-'
}

export const PLAN_CSV_HEADER = ['团期 ID', '团号', '线路名称', '出发日期', '返程日期', '行程天数', '出发城市', '价格', '计划名额', '已确认', '待确认', '状态', '核算状态', '旅游管家', '计调负责人']

export function planCsvRows(departures: readonly DepartureRecord[]): CsvValue[][] {
  return [
    PLAN_CSV_HEADER,
    ...departures.map((d) => [
      d.id, d.tourCode, d.productName, d.departureDate, d.returnDate, tripLength(d.departureDate, d.returnDate), d.departureCity, d.adultPrice,
      d.maxCapacity, d.confirmedCount, d.pendingCount, departureStatusLabels[d.status] ?? '未知状态', accountingStatusLabels[d.accountingStatus] ?? '未知核算状态',
      d.leaderName, d.operatorName,
    ]),
  ]
}

/** `团期计划_<YYYYMMDD>.csv` of the business date. */
export function planCsvName(today = businessDate()): string {
  return `团期计划_${today.replace(/-/g, '')}.csv`
}

/** The day the calendar opens on and marks: the business date, as the calendar's local midnight of it. */
export function calendarDay(today = businessDate()): Date {
  const [y, m, d] = today.split('-').map(Number)
  return new Date(y!, (m ?? 1) - 1, d ?? 1)
}
