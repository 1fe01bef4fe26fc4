// Rules of the capacity dialog and the departure ledger: preselection and
// seats, reserved-order paging and times, the ledger's figures and labels.
import { businessDateTime } from '../core/utils/dates'
import { isCapacitySelectable } from './mappers'
import type { CapacityOrder, DepartureFinance, DepartureRecord } from './types'

/** The orders the capacity dialog selects when it opens: every fully paid pending one. */
export function preselectedOrderIds(orders: readonly CapacityOrder[]): string[] {
  return orders.filter(isCapacitySelectable).map((o) => o.id)
}

/** Seats the chosen orders take: the sum of their seats, not the number of orders. */
export function confirmedSeats(orders: readonly CapacityOrder[], ids: readonly string[]): number {
  const chosen = new Set(ids)
  return orders.filter((o) => chosen.has(o.id)).reduce((sum, o) => sum + (Number(o.touristCount) || 0), 0)
}

/** The last page of `total` rows at `size` a page (at least 1). */
export function lastPage(total: number, size: number): number {
  return Math.max(1, Math.ceil((Number(total) || 0) / Math.max(1, Number(size) || 1)))
}

/** "预留截止": Asia/Shanghai `YYYY-MM-DD HH:mm:ss`; an unreadable text with its T as a blank, cut to 19; empty "-". */
export function reservationUntilText(value: string): string {
  const raw = (value ?? '').trim()
  return businessDateTime(raw, { other: raw.replace('T', ' ').slice(0, 19) })
}

/** Tag type of a reserved order's status label. */
export function reservedStatusTone(label: string): 'danger' | 'success' | 'info' | 'warning' {
  if (label === '已取消' || label === '已退款') return 'danger'
  if (label === '已完成' || label === '已付全款') return 'success'
  if (label === '退款中') return 'info'
  return 'warning'
}

function labelOf(table: Record<string, string>, value: string, lower = true): string {
  const raw = (value ?? '').trim()
  if (!raw) return '-'
  return table[lower ? raw.toLowerCase() : raw] ?? raw
}

const SUMMARY_STATUS: Record<string, string> = {
  in_progress: '进行中', departed: '进行中', completed: '已完成', cancelled: '已取消', recruiting: '招募中', open: '招募中', confirmed: '招募中',
}
const ACCOUNTING: Record<string, string> = { unaccounted: '未报账', pending: '未报账', accounted: '已报账', settled: '已审结' }
const ORDER_STATUS: Record<string, string> = {
  finance_pending: '待确认收入', finance_confirmed: '已确认收入', pending: '预留', confirmed: '预留', processing: '预留', deposit_paid: '已付定金',
  group_fee_paid: '已付全款', paid: '已付全款', shipped: '已付全款', completed: '已完成', cancelled: '退单', revoked: '退单', refunding: '退单', refunded: '退单',
}
const COST_TYPE: Record<string, string> = {
  order_settlement: '订单结算价', vehicle: '车辆', departure_vehicle: '车辆', ground: '地接', ground_agent: '地接', ground_arrangement: '地接',
  hotel: '酒店', ticket: '门票', flight: '机票', train: '火车票', insurance: '保险', meal: '餐饮', coupon: '优惠券', reimbursement: '报销支出',
  approval_expense: '报销支出', manual_expense: '手工支出', manual: '其他额外支出', tour_fee: '团费结算', guide: '导游费用', other: '其他',
}

export const ledgerStatusLabel = (value: string) => labelOf(SUMMARY_STATUS, value)
export const ledgerAccountingLabel = (value: string) => labelOf(ACCOUNTING, value, false)
export const ledgerOrderStatusLabel = (value: string) => labelOf(ORDER_STATUS, value)
export const costTypeLabel = (value: string) => labelOf(COST_TYPE, value)

/** The accounting state the ledger goes by: the summary's, else the departure's. */
export function ledgerAccountingState(finance: DepartureFinance | undefined, departure: Pick<DepartureRecord, 'accountingStatus' | 'settled'> | null): string {
  return (finance?.summary.accountingStatus || (departure?.settled ? 'settled' : departure?.accountingStatus) || '').trim()
}

/** Whether "确认报账" is offered: neither accounted nor settled. */
export function mayAccount(state: string): boolean {
  return state !== 'accounted' && state !== 'settled'
}

/** Why the service would refuse to mark the departure accounted, or '' (报账 is offered only then). */
export function accountRefusal(departure: Pick<DepartureRecord, 'accountingStatus' | 'settled' | 'status'>, finance?: DepartureFinance): string {
  const state = ledgerAccountingState(finance, departure)
  if (state === 'settled') return '该团期已审结'
  if (state === 'accounted') return '该团期已完成报账'
  if (departure.status === 'cancelled') return '已取消的团期不能报账'
  return ''
}

export function accountingTone(state: string): 'success' | 'primary' | 'warning' {
  return state === 'settled' ? 'success' : state === 'accounted' ? 'primary' : 'warning'
}

/** The ledger's derived figures. */
export function ledgerFigures(finance: DepartureFinance) {
  const s = finance.summary
  return {
    unpaid: Math.max(0, s.totalOrderAmount - s.totalPaidAmount),
    pendingExpense: Math.max(0, s.estimatedCost - s.actualCost),
    estimatedProfit: s.totalOrderAmount - s.estimatedCost,
    balance: s.totalPaidAmount - s.actualCost,
    settled: s.accountingStatus === 'settled',
    empty: finance.incomeRows.length === 0 && finance.costRows.length === 0 && !s.totalOrderAmount && !s.totalPaidAmount && !s.estimatedCost && !s.actualCost,
  }
}

/** The heading line: the summary's parts joined by " · ", "-" when none; without a ledger the date range. */
export function ledgerHeadingLine(finance: DepartureFinance | undefined, departure: Pick<DepartureRecord, 'departureDate' | 'returnDate'> | null): string {
  if (!finance) return `${departure?.departureDate || '-'} 至 ${departure?.returnDate || '-'}`
  const s = finance.summary
  const parts: string[] = []
  if (s.departureDate) parts.push(`出发：${s.departureDate}`)
  if (s.returnDate) parts.push(`返程：${s.returnDate}`)
  if (s.status) parts.push(`状态：${ledgerStatusLabel(s.status)}`)
  if (s.accountingStatus) parts.push(`核算状态：${ledgerAccountingLabel(s.accountingStatus)}`)
  if (s.bookedSeats || s.totalSeats) parts.push(`报名：${s.bookedSeats}/${s.totalSeats}`)
  if (s.accountingStatus === 'settled') {
    if (s.settledAt) parts.push(`审结时间：${businessDateTime(s.settledAt)}`)
    if (s.settledBy) parts.push(`审结人：${s.settledBy}`)
  }
  return parts.length ? parts.join(' · ') : '-'
}
