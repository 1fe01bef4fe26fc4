// Base-cost money: decimal text with at most two decimals, normalised to two, summed as whole
// cents in arbitrary-size integers (no floating point), shown in the client's money format.
import { formatCents } from '../../core/utils/money'

const AMOUNT = /^(0|[1-9]\d*)(\.\d{1,2})?$/

const textOf = (v: unknown) => (typeof v === 'string' ? v.trim() : typeof v === 'number' && Number.isFinite(v) ? String(v) : '')

/** Whole cents, or null when the value is not an amount. */
export function amountCents(value: unknown): bigint | null {
  const text = textOf(value)
  if (!AMOUNT.test(text)) return null
  const [whole = '0', frac = ''] = text.split('.')
  return BigInt(whole) * 100n + BigInt(`${frac}00`.slice(0, 2))
}

export const isAmount = (value: unknown) => amountCents(value) !== null
export const isPositiveAmount = (value: unknown) => (amountCents(value) ?? 0n) > 0n

export function centsText(cents: bigint): string {
  const neg = cents < 0n
  const a = neg ? -cents : cents
  return `${neg ? '-' : ''}${a / 100n}.${(a % 100n).toString().padStart(2, '0')}`
}

/** 12 → "12.00", 0.5 → "0.50"; a non-amount stays as it was typed (trimmed). */
export function normaliseAmount(value: unknown): string {
  const c = amountCents(value)
  return c === null ? textOf(value) : centsText(c)
}

/** The sum of the amounts that are amounts. */
export const sumAmounts = (values: readonly unknown[]) => centsText(values.reduce<bigint>((s, v) => s + (amountCents(v) ?? 0n), 0n))

/** "￥1,234.50"; "-" for a non-amount. */
export function moneyText(value: unknown): string {
  const c = amountCents(value)
  return c === null ? '-' : formatCents(Number(c), '-')
}

/** The preview was made for these items: its total equals theirs, both normalised. */
export const previewMatches = (previewTotal: unknown, itemAmounts: readonly unknown[]) =>
  amountCents(previewTotal) !== null && normaliseAmount(previewTotal) === sumAmounts(itemAmounts)
