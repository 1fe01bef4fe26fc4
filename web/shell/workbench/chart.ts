// Geometry of the dashboard's trend chart (630 × 205) and its target ring.
import { compactMoney, formatPercent, num } from './format'

export const CHART_WIDTH = 630
export const CHART_HEIGHT = 205
const BASE_Y = 170
const PLOT_HEIGHT = 132
const FIRST_X = 58
const PLOT_WIDTH = 542
const MAX_POINTS = 14

export interface TrendPoint {
  x: number
  yTotal: number
  yPaid: number
  /** Where the total's compact value sits, never above 18. */
  labelY: number
  period: string
  periodLabel: string
  total: number
  paid: number
  totalText: string
  totalTooltip: string
  paidTooltip: string
}

export interface TrendChart {
  max: number
  grid: { y: number; label: string }[]
  points: TrendPoint[]
  totalLine: string
  totalArea: string
  paidLine: string
}

const round = (n: number) => Math.round(n * 100) / 100

function periodLabel(period: string): string {
  return period.includes('-') ? period.slice(5) : period
}

function linePath(points: readonly { x: number; y: number }[]): string {
  if (points.length < 2) return ''
  return points.map((p, i) => `${i === 0 ? 'M' : 'L'}${round(p.x)} ${round(p.y)}`).join(' ')
}

export function trendChart(trend: unknown): TrendChart {
  const entries = (Array.isArray(trend) ? trend : [])
    .slice(-MAX_POINTS)
    .map((entry) => (entry && typeof entry === 'object' ? (entry as Record<string, unknown>) : {}))
  const max = Math.max(1, ...entries.map((e) => Math.max(num(e.total_amount), num(e.paid_amount))))
  const y = (value: number) => BASE_Y - (value / max) * PLOT_HEIGHT
  const n = entries.length
  const points = entries.map((entry, i): TrendPoint => {
    const period = typeof entry.period === 'string' ? entry.period : String(entry.period ?? '')
    const total = num(entry.total_amount)
    const paid = num(entry.paid_amount)
    const yTotal = y(total)
    return {
      x: n === 1 ? FIRST_X : FIRST_X + (i * PLOT_WIDTH) / (n - 1),
      yTotal,
      yPaid: y(paid),
      labelY: Math.max(yTotal - 10, 18),
      period,
      periodLabel: periodLabel(period),
      total,
      paid,
      totalText: compactMoney(total),
      totalTooltip: `${period} 成交金额 ${compactMoney(total)}，已确认收入 ${compactMoney(paid)}`,
      paidTooltip: `${period} 已确认收入 ${compactMoney(paid)}`,
    }
  })
  const totals = points.map((p) => ({ x: p.x, y: p.yTotal }))
  const totalLine = linePath(totals)
  const last = points[n - 1]
  const totalArea =
    n >= 2 && last ? `M${round(points[0]!.x)} ${BASE_Y} ${totalLine.replace(/^M/, 'L')} L${round(last.x)} ${BASE_Y} Z` : ''
  return {
    max,
    grid: [max, (max * 2) / 3, max / 3, 0].map((value) => ({ y: y(value), label: compactMoney(value) })),
    points,
    totalLine,
    totalArea,
    paidLine: linePath(points.map((p) => ({ x: p.x, y: p.yPaid }))),
  }
}

export interface TargetRing {
  /** 0 to 100. */
  share: number
  shareText: string
  revenue: number
  target: number
  /** Null without a target. */
  distance: number | null
}

export function targetRing(revenue: unknown, target: unknown): TargetRing {
  const r = num(revenue)
  const t = num(target)
  const share = t > 0 ? Math.min(100, Math.max(0, (r / t) * 100)) : 0
  return {
    share,
    shareText: formatPercent(share),
    revenue: r,
    target: t,
    distance: t > 0 ? Math.max(0, t - r) : null,
  }
}
