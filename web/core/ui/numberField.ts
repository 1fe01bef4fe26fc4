// What the number field holds and the one check of a number a form was given.

const NUMBER_TEXT = /^[+-]?(\d+(\.\d*)?|\.\d+)$/

/** Typed text as the field's value: empty is null, a number its value, anything else NaN. */
export function numberFieldValue(text: string): number | null {
  const trimmed = text.trim()
  if (!trimmed) return null
  return NUMBER_TEXT.test(trimmed) ? Number(trimmed) : Number.NaN
}

/** Rounded half away from zero on the decimal digits (1.005 → 1.01). */
export function roundedNumber(value: number, decimals: number): number {
  if (!Number.isFinite(value)) return value
  const sign = value < 0 ? -1 : 1
  const shifted = Math.round(Number(`${Math.abs(value)}e${decimals}`))
  return sign * Number(`${shifted}e-${decimals}`)
}

function decimalPlaces(value: number): number {
  const [digits, exponent] = String(value).split('e')
  const fraction = digits!.split('.')[1]?.length ?? 0
  return Math.max(0, fraction - Number(exponent ?? 0))
}

export interface NumberRule {
  label: string
  min?: number
  max?: number
  /** Most decimal places; 0 for a whole number. */
  decimals?: number
  required?: boolean
  /** The form's own text for every refusal of this value. */
  message?: string
}

function rangeText(rule: NumberRule): string {
  const { label, min, max } = rule
  if (min !== undefined && max !== undefined) return `${label}必须在 ${min} 至 ${max} 之间`
  if (min !== undefined) return `${label}不能小于 ${min}`
  if (max !== undefined) return `${label}不能大于 ${max}`
  return `${label}必须是数字`
}

/**
 * Why a value cannot be saved as the rule's number, or null. Empty is null,
 * undefined or empty text; a value is never brought into range here.
 */
export function numberRefusal(value: unknown, rule: NumberRule): string | null {
  if (value === null || value === undefined || value === '') return rule.required ? (rule.message ?? `请输入${rule.label}`) : null
  if (typeof value !== 'number' || !Number.isFinite(value)) return rule.message ?? `${rule.label}必须是数字`
  if ((rule.min !== undefined && value < rule.min) || (rule.max !== undefined && value > rule.max)) return rule.message ?? rangeText(rule)
  if (rule.decimals !== undefined && decimalPlaces(value) > rule.decimals) {
    return rule.message ?? (rule.decimals === 0 ? `${rule.label}必须是整数` : `${rule.label}最多保留 ${rule.decimals} 位小数`)
  }
  return null
}
