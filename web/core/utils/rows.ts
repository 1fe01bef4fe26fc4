// The rows of a service's list answer, for every family.

type Row = Record<string, unknown>

export const isPlainObject = (value: unknown): value is Row =>
  value !== null && typeof value === 'object' && !Array.isArray(value) && Object.getPrototypeOf(value) === Object.prototype

/** The rows of a list answer: only plain objects count. */
export function plainRows(list: unknown): Row[] {
  return Array.isArray(list) ? list.filter(isPlainObject) : []
}
