// Goods money travels as decimal yuan text with at most two decimals; sums are made in
// integer cents so that no floating-point error reaches a total.
const MONEY = /^(\d+)(?:\.(\d{1,2}))?$/

/** Cents of a decimal text ("12.5" → 1250); null for a sign, a separator, three decimals or nothing. */
export function parseMoneyCents(value: unknown): number | null {
  if (typeof value !== 'string') return null
  const match = MONEY.exec(value.trim())
  if (!match) return null
  const whole = Number(match[1])
  if (!Number.isSafeInteger(whole)) return null
  const result = whole * 100 + Number((match[2] ?? '').padEnd(2, '0'))
  return Number.isSafeInteger(result) ? result : null
}

export interface PurchaseLine {
  unit_price?: unknown
  qty?: unknown
}

const positiveQty = (qty: unknown): qty is number => typeof qty === 'number' && Number.isSafeInteger(qty) && qty > 0

/** Adds only while the sum stays a safe integer; otherwise keeps the sum as it was. */
const safeAdd = (sum: number, part: number) => (Number.isSafeInteger(part) && Number.isSafeInteger(sum + part) ? sum + part : sum)

/** Sum of unit price × quantity in cents, skipping unreadable lines and overflowing additions. */
export function purchaseTotalCents(lines: readonly PurchaseLine[]): number {
  let sum = 0
  for (const line of lines) {
    const price = parseMoneyCents(line.unit_price)
    if (price === null || !positiveQty(line.qty)) continue
    sum = safeAdd(sum, price * line.qty)
  }
  return sum
}

/** Sum of the positive safe-integer quantities. */
export function totalQty(lines: readonly PurchaseLine[]): number {
  let sum = 0
  for (const line of lines) if (positiveQty(line.qty)) sum = safeAdd(sum, line.qty)
  return sum
}

export interface Option {
  value: string
  label: string
}

const firstText = (row: Record<string, unknown>, keys: readonly string[]): string => {
  for (const key of keys) {
    const value = row[key]
    const text = typeof value === 'string' ? value.trim() : typeof value === 'number' && Number.isFinite(value) ? String(value) : ''
    if (text) return text
  }
  return ''
}

/** Rows to {value, label}: the first non-empty id key and label key; rows without a value are dropped. */
export function toOptions(rows: unknown, idKeys: readonly string[], labelKeys: readonly string[], fallback: string): Option[] {
  if (!Array.isArray(rows)) return []
  const out: Option[] = []
  for (const row of rows) {
    if (typeof row !== 'object' || row === null) continue
    const value = firstText(row as Record<string, unknown>, idKeys)
    if (value) out.push({ value, label: firstText(row as Record<string, unknown>, labelKeys) || fallback })
  }
  return out
}
