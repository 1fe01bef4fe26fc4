// Money of the order forms: m(x) = round((x + 2⁻⁵²) × 100) / 100, never
// Math.round(x × 100) (1.005 must give 1.01).

const n = (value: unknown) => {
  const x = typeof value === 'number' ? value : typeof value === 'string' && value.trim() ? Number(value) : NaN
  return Number.isFinite(x) ? x : NaN
}

/** m(x) of any finite value (0 otherwise). */
export function m(value: unknown): number {
  const x = n(value)
  if (!Number.isFinite(x)) return 0
  return Math.round((x + Number.EPSILON) * 100) / 100
}

/** The collection section's m: 0 for a value that is not a number or not above 0. */
export function mp(value: unknown): number {
  const x = n(value)
  return Number.isFinite(x) && x > 0 ? m(x) : 0
}

/** A number of 0 or more, else null. */
export function nonNegative(value: unknown): number | null {
  const x = n(value)
  return Number.isFinite(x) && x >= 0 ? x : null
}

export function num0(value: unknown): number {
  const x = n(value)
  return Number.isFinite(x) ? x : 0
}

export const text = (value: unknown) => (typeof value === 'string' ? value.trim() : typeof value === 'number' && Number.isFinite(value) ? String(value) : '')
