import { ApiError, validationError, type FieldViolation } from './envelope.ts';

export interface FieldRule {
  /**
   * `date` a calendar day YYYY-MM-DD, `month` YYYY-MM, `datetime` an instant with its offset
   * (RFC 3339), all within the years the service takes; `money` a number of yuan with at most
   * two decimals.
   */
  type: 'string' | 'number' | 'integer' | 'boolean' | 'array' | 'object' | 'uuid' | 'date' | 'month' | 'datetime' | 'money' | 'any';
  required?: boolean;
  /** Length for texts and lists, value for numbers. */
  min?: number;
  max?: number;
  oneof?: readonly (string | number)[];
  /** Texts are trimmed before the checks (default true). */
  trim?: boolean;
  /** null is accepted and kept as null. */
  nullable?: boolean;
  /** datetime only: a wall time without offset (the business zone's, as the date pickers send it) or a bare day is taken too. */
  wallTime?: boolean;
}

export type Rules = Record<string, FieldRule>;

const UUID_RE = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;
export const isUuid = (v: unknown): v is string => typeof v === 'string' && UUID_RE.test(v);

/** The years a date or an instant may name. */
export const MIN_YEAR = 1900;
export const MAX_YEAR = 2100;

const DATE_RE = /^(\d{4})-(\d{2})-(\d{2})$/;
const MONTH_RE = /^(\d{4})-(\d{2})$/;
const TIME_RE = /^(\d{4}-\d{2}-\d{2})[T ](\d{2}):(\d{2})(?::(\d{2})(?:\.\d{1,9})?)?(Z|[+-](\d{2}):(\d{2}))?$/i;

const yearOk = (y: number) => y >= MIN_YEAR && y <= MAX_YEAR;

/** A real calendar day YYYY-MM-DD within the years taken (no 2026-02-30, no 0000-01-01). */
export function isCalendarDate(v: unknown): v is string {
  const m = typeof v === 'string' ? DATE_RE.exec(v) : null;
  if (!m) return false;
  const [y, mo, d] = [Number(m[1]), Number(m[2]), Number(m[3])];
  if (!yearOk(y) || mo < 1 || mo > 12 || d < 1) return false;
  return d <= new Date(Date.UTC(y, mo, 0)).getUTCDate();
}

/** A month YYYY-MM within the years taken. */
export function isCalendarMonth(v: unknown): v is string {
  const m = typeof v === 'string' ? MONTH_RE.exec(v) : null;
  return !!m && yearOk(Number(m[1])) && Number(m[2]) >= 1 && Number(m[2]) <= 12;
}

/**
 * A real instant: a calendar day, T, hours 00–23, minutes and seconds 00–59 and its offset
 * (Z or ±hh:mm). With `wallTime`, the offset may be left out (and a space may stand for T).
 */
export function isInstant(v: unknown, options: { wallTime?: boolean } = {}): v is string {
  const m = typeof v === 'string' ? TIME_RE.exec(v) : null;
  if (!m || !isCalendarDate(m[1])) return false;
  const offset = m[5];
  if (!offset && !options.wallTime) return false;
  if (!options.wallTime && !/T/i.test(v as string)) return false;
  if (Number(m[2]) > 23 || Number(m[3]) > 59 || (m[4] !== undefined && Number(m[4]) > 59)) return false;
  return !m[6] || (Number(m[6]) <= 14 && Number(m[7]) <= 59);
}

/** A finite number of yuan with at most two decimals (0.001 is no amount). */
export function isMoney(v: unknown): v is number {
  if (typeof v !== 'number' || !Number.isFinite(v)) return false;
  return Math.abs(Math.round(v * 100) - v * 100) < 1e-6 * Math.max(1, Math.abs(v));
}

/** Whether a text passes a date-like rule; '' is left to `required`. */
function dateLikeOk(rule: FieldRule, value: string): boolean {
  if (rule.type === 'date') return isCalendarDate(value);
  if (rule.type === 'month') return isCalendarMonth(value);
  return isInstant(value, { wallTime: rule.wallTime }) || (rule.wallTime === true && isCalendarDate(value));
}

const goTypes: Record<FieldRule['type'], string> = {
  string: 'string',
  uuid: 'string',
  date: 'string',
  month: 'string',
  datetime: 'string',
  money: 'float64',
  number: 'float64',
  integer: 'int',
  boolean: 'bool',
  array: '[]interface {}',
  object: 'map[string]interface {}',
  any: 'interface {}',
};

function jsonKind(v: unknown): string {
  if (Array.isArray(v)) return 'array';
  if (v === null) return 'null';
  if (typeof v === 'object') return 'object';
  return typeof v;
}

/** A JSON body must be an object; anything else reads as the decoder's complaint. */
export function requireObjectBody(struct: string, body: unknown): Record<string, unknown> {
  if (body === undefined || body === null || body === '') throw new ApiError(400, 'EOF');
  if (typeof body !== 'object' || Array.isArray(body)) {
    throw new ApiError(400, `json: cannot unmarshal ${jsonKind(body)} into Go value of type ${struct}`);
  }
  return body as Record<string, unknown>;
}

/**
 * Checks a body against its rules the way the service's binding does: type mismatches fail
 * as decoding errors, rule violations as validator lines. Returns only the known fields.
 * With `partial`, absent fields are not required (updates of some fields).
 */
export function validateBody(
  struct: string,
  rawBody: unknown,
  rules: Rules,
  options: { partial?: boolean } = {},
): Record<string, unknown> {
  const body = requireObjectBody(struct, rawBody);
  const out: Record<string, unknown> = {};
  const violations: FieldViolation[] = [];
  for (const [field, rule] of Object.entries(rules)) {
    let value = body[field];
    if (value === undefined) {
      if (rule.required && !options.partial) violations.push({ field, tag: 'required' });
      continue;
    }
    if (value === null) {
      if (rule.nullable) out[field] = null;
      else if (rule.required) violations.push({ field, tag: 'required' });
      continue;
    }
    const kind = jsonKind(value);
    const ok =
      rule.type === 'any' ||
      (['string', 'uuid', 'date', 'month', 'datetime'].includes(rule.type) && kind === 'string') ||
      ((rule.type === 'number' || rule.type === 'money') && kind === 'number' && Number.isFinite(value)) ||
      (rule.type === 'integer' && kind === 'number' && Number.isInteger(value)) ||
      (rule.type === 'boolean' && kind === 'boolean') ||
      (rule.type === 'array' && kind === 'array') ||
      (rule.type === 'object' && kind === 'object');
    if (!ok) {
      throw new ApiError(
        400,
        `json: cannot unmarshal ${kind} into Go struct field ${struct}.${field} of type ${goTypes[rule.type]}`,
      );
    }
    if (typeof value === 'string' && rule.trim !== false) value = value.trim();
    if (rule.required && (value === '' || (Array.isArray(value) && value.length === 0))) {
      violations.push({ field, tag: 'required' });
      continue;
    }
    if (rule.type === 'uuid' && value !== '' && !isUuid(value)) {
      violations.push({ field, tag: 'uuid' });
      continue;
    }
    if ((rule.type === 'date' || rule.type === 'month' || rule.type === 'datetime') && value !== '' && !dateLikeOk(rule, value as string)) {
      violations.push({ field, tag: 'datetime' });
      continue;
    }
    if (rule.type === 'money' && !isMoney(value)) {
      violations.push({ field, tag: 'money' });
      continue;
    }
    const size = typeof value === 'string' ? [...value].length : Array.isArray(value) ? value.length : value;
    if (typeof size === 'number') {
      if (rule.min !== undefined && size < rule.min) {
        violations.push({ field, tag: typeof value === 'number' ? 'gte' : 'min' });
        continue;
      }
      if (rule.max !== undefined && size > rule.max) {
        violations.push({ field, tag: typeof value === 'number' ? 'lte' : 'max' });
        continue;
      }
    }
    if (rule.oneof && !(value === '' && !rule.required) && !rule.oneof.includes(value as string | number)) {
      violations.push({ field, tag: 'oneof' });
      continue;
    }
    out[field] = value;
  }
  if (violations.length > 0) throw validationError(struct, violations);
  return out;
}

/** Checks an object held in a body field against its rules; a violation names it (content.start_date). */
export function validateNested(struct: string, field: string, value: unknown, rules: Rules): Record<string, unknown> {
  try {
    return validateBody(struct, value, rules);
  } catch (e) {
    if (e instanceof ApiError && Array.isArray(e.errors)) {
      throw validationError(struct, (e.errors as FieldViolation[]).map((v) => ({ field: `${field}.${v.field}`, tag: v.tag })));
    }
    throw e;
  }
}

/**
 * Checks each element of a list body field against its rules; a violation names the element
 * (items[2].qty). Whether the list is there at all is the body rules' concern.
 */
export function validateItems(struct: string, field: string, items: unknown, rules: Rules): Record<string, unknown>[] {
  if (!Array.isArray(items)) return [];
  return items.map((item, i) => {
    try {
      return validateBody(struct, item, rules);
    } catch (e) {
      if (e instanceof ApiError && Array.isArray(e.errors)) {
        throw validationError(struct, (e.errors as FieldViolation[]).map((v) => ({ field: `${field}[${i}].${v.field}`, tag: v.tag })));
      }
      throw e;
    }
  });
}
