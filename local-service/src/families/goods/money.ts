// Goods money is decimal yuan text; sums are made in integer cents.
/** Decimal yuan text to integer cents (null when it is not one). */
const text = (v: unknown) => (typeof v === 'string' ? v : v == null ? '' : String(v));
export function cents(value: unknown): number | null {
  const m = /^(\d+)(?:\.(\d{1,2}))?$/.exec(text(value).trim());
  if (!m) return null;
  const whole = Number(m[1]);
  const result = whole * 100 + Number((m[2] ?? '').padEnd(2, '0'));
  return Number.isSafeInteger(whole) && Number.isSafeInteger(result) ? result : null;
}
export const yuanText = (c: number) => `${Math.trunc(c / 100)}.${String(c % 100).padStart(2, '0')}`;
