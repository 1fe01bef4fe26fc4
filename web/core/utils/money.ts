// Money as every view shows it: "￥" (full-width), zh-CN thousands separators and exactly
// two decimals, the sign before the currency sign (￥2,480.00, -￥12.50). One place, so the
// same order's amount reads the same on every card, table and dialog.

const TWO_DECIMALS = new Intl.NumberFormat('zh-CN', { minimumFractionDigits: 2, maximumFractionDigits: 2 })
const WHOLE = new Intl.NumberFormat('zh-CN', { maximumFractionDigits: 0 })

/** What an amount that is no number shows unless the caller says otherwise. */
const ZERO_YUAN = '￥0.00'

/** A finite number from a number or numeric text; null for empty, blank or invalid input. */
export function moneyNumber(value: unknown): number | null {
  if (typeof value === 'number') return Number.isFinite(value) ? value : null
  if (typeof value === 'string' && value.trim() !== '') {
    const n = Number(value)
    return Number.isFinite(n) ? n : null
  }
  return null
}

function withSign(negative: boolean, digits: string): string {
  // what rounds to zero (-0, -0.001) carries no minus
  return negative && /[1-9]/.test(digits) ? `-￥${digits}` : `￥${digits}`
}

const signed = (n: number) => withSign(n < 0, TWO_DECIMALS.format(Math.abs(n)))

/** Yuan (a number or numeric text) as "￥1,234.50"; `empty` when it is no number. */
export function formatYuan(value: unknown, empty: string = ZERO_YUAN): string {
  const n = moneyNumber(value)
  return n === null ? empty : signed(n)
}

/** Integer cents (fen) as "￥1,234.50"; `empty` for anything but a safe integer. */
export function formatCents(cents: unknown, empty: string = ZERO_YUAN): string {
  if (typeof cents !== 'number' || !Number.isSafeInteger(cents)) return empty
  // split in integers: cents / 100 loses the last cent of the largest amounts
  const abs = Math.abs(cents)
  const fen = abs % 100
  return withSign(cents < 0, `${WHOLE.format((abs - fen) / 100)}.${String(fen).padStart(2, '0')}`)
}

const UP_TO_TWO = new Intl.NumberFormat('zh-CN', { maximumFractionDigits: 2 })
const UP_TO_ONE = new Intl.NumberFormat('zh-CN', { maximumFractionDigits: 1 })
const orZero = (value: unknown) => moneyNumber(value) ?? 0

/**
 * A card's amount: below 10,000 (either sign) the full amount; from there in ten thousands with
 * "万" and up to two decimals (￥12.35万), so a large figure fits its card.
 */
export function formatYuanCard(value: unknown): string {
  const n = orZero(value)
  if (Math.abs(n) < 10_000) return signed(n)
  return withSign(n < 0, `${UP_TO_TWO.format(Math.round((Math.abs(n) / 10_000) * 100) / 100)}万`)
}

/** A chart's axis and tooltips: whole yuan, from 10,000 (in magnitude) ten thousands with "万" and one decimal. */
export function formatYuanAxis(value: unknown): string {
  const n = orZero(value)
  const a = Math.abs(n)
  return withSign(n < 0, a >= 10_000 ? `${UP_TO_ONE.format(Math.round(a / 1000) / 10)}万` : WHOLE.format(Math.round(a)))
}
