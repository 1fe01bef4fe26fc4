// Geometry of the dashboard's trend chart (630 × 205) and its target ring.
import { formatYuanAxis } from '../../core/utils/money'
import { formatPercent, num } from './format'

export const CHART_WIDTH = 630
export const CHART_HEIGHT = 205
const BASE_Y = 170
const PLOT_HEIGHT = 132
const FIRST_X = 58
const PLOT_WIDTH = 542
const MAX_POINTS = 14
const AXIS_LABEL_X = 50
const PERIOD_Y = 193
/** Font size of the chart's labels in drawing units (the component's .grid text, .point-value, .period-label). */
export const LABEL_SIZE = 10
const LABEL_GAP = 2

export type LabelAnchor = 'start' | 'middle' | 'end'

export interface LabelBox {
  left: number
  right: number
  top: number
  bottom: number
}

export interface TrendPoint {
  x: number
  yTotal: number
  yPaid: number
  /** Where the total's compact value sits, never above 18. */
  labelY: number
  /** The first point's value starts at the point, clear of the axis labels. */
  labelAnchor: LabelAnchor
  /** False where the value would collide with an axis label or an earlier value (the tooltip still has it). */
  labelShown: boolean
  /** False where the period would collide with an earlier one. */
  periodShown: boolean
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

/** Width of a label in drawing units, estimated from its characters (wide for Chinese). */
export function labelWidth(text: string, size = LABEL_SIZE): number {
  let width = 0
  for (const ch of text) width += /[\u2e80-\u9fff\uff00-\uffef]/.test(ch) ? size : /[.,:'\s]/.test(ch) ? size * 0.32 : size * 0.62
  return width
}

/** The box of a label drawn with its baseline at y. */
export function labelBox(text: string, x: number, y: number, anchor: LabelAnchor, size = LABEL_SIZE): LabelBox {
  const width = labelWidth(text, size)
  const left = anchor === 'start' ? x : anchor === 'end' ? x - width : x - width / 2
  return { left, right: left + width, top: y - size * 0.9, bottom: y + size * 0.25 }
}

const apart = (a: LabelBox, b: LabelBox) =>
  a.right + LABEL_GAP <= b.left || b.right + LABEL_GAP <= a.left || a.bottom + LABEL_GAP <= b.top || b.bottom + LABEL_GAP <= a.top

/** The boxes of every drawn label: axis labels, shown values and shown periods. */
export function drawnLabelBoxes(chart: TrendChart): LabelBox[] {
  return [
    ...chart.grid.map((g) => labelBox(g.label, AXIS_LABEL_X, g.y + 4, 'end')),
    ...chart.points.filter((p) => p.labelShown).map((p) => labelBox(p.totalText, p.x, p.labelY, p.labelAnchor)),
    ...chart.points.filter((p) => p.periodShown).map((p) => labelBox(p.periodLabel, p.x, PERIOD_Y, 'middle')),
  ]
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
      labelAnchor: i === 0 ? 'start' : 'middle',
      labelShown: true,
      periodShown: true,
      period,
      periodLabel: periodLabel(period),
      total,
      paid,
      totalText: formatYuanAxis(total),
      totalTooltip: `${period} 成交金额 ${formatYuanAxis(total)}，已确认收入 ${formatYuanAxis(paid)}`,
      paidTooltip: `${period} 已确认收入 ${formatYuanAxis(paid)}`,
    }
  })
  const grid = [max, (max * 2) / 3, max / 3, 0].map((value) => ({ y: y(value), label: formatYuanAxis(value) }))
  // labels yield rather than collide: the axis labels first, then each value and period from the left
  const placed = grid.map((g) => labelBox(g.label, AXIS_LABEL_X, g.y + 4, 'end'))
  for (const point of points) {
    const value = labelBox(point.totalText, point.x, point.labelY, point.labelAnchor)
    point.labelShown = placed.every((box) => apart(box, value))
    if (point.labelShown) placed.push(value)
  }
  for (const point of points) {
    const period = labelBox(point.periodLabel, point.x, PERIOD_Y, 'middle')
    point.periodShown = placed.every((box) => apart(box, period))
    if (point.periodShown) placed.push(period)
  }
  const totals = points.map((p) => ({ x: p.x, y: p.yTotal }))
  const totalLine = linePath(totals)
  const last = points[n - 1]
  const totalArea =
    n >= 2 && last ? `M${round(points[0]!.x)} ${BASE_Y} ${totalLine.replace(/^M/, 'L')} L${round(last.x)} ${BASE_Y} Z` : ''
  return {
    max,
    grid,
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
