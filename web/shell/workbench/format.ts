// Number formats of the workbench and the dashboard; money is written by core/utils/money.

/** A number from a server field: a missing or non-numeric value counts as 0. */
export function num(value: unknown): number {
  if (typeof value === 'number') return Number.isFinite(value) ? value : 0
  if (typeof value === 'string' && value.trim() !== '') {
    const parsed = Number(value)
    return Number.isFinite(parsed) ? parsed : 0
  }
  return 0
}

const count = new Intl.NumberFormat('zh-CN', { maximumFractionDigits: 0 })
const oneDecimal = new Intl.NumberFormat('zh-CN', { maximumFractionDigits: 1 })

export function formatCount(value: unknown): string {
  return count.format(Math.round(num(value)) || 0)
}

/** A rate: a magnitude of at most 1 is a fraction; at most one decimal, then "%". */
export function percentValue(value: unknown): number {
  const n = num(value)
  return Math.abs(n) <= 1 ? n * 100 : n
}

/** A value already in percent, at most one decimal. */
export function formatPercent(value: number): string {
  // round first so 12.345 gives 12.3 and not 12.300000000000001
  const rounded = Math.round(value * 10) / 10 || 0
  return `${oneDecimal.format(rounded)}%`
}

export function formatRate(value: unknown): string {
  return formatPercent(percentValue(value))
}

