import { ApiError, validationError, type FieldViolation } from './envelope.ts';

export interface FieldRule {
  type: 'string' | 'number' | 'integer' | 'boolean' | 'array' | 'object' | 'uuid' | 'any';
  required?: boolean;
  /** Length for texts and lists, value for numbers. */
  min?: number;
  max?: number;
  oneof?: readonly (string | number)[];
  /** Texts are trimmed before the checks (default true). */
  trim?: boolean;
  /** null is accepted and kept as null. */
  nullable?: boolean;
}

export type Rules = Record<string, FieldRule>;

const UUID_RE = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;
export const isUuid = (v: unknown): v is string => typeof v === 'string' && UUID_RE.test(v);

const goTypes: Record<FieldRule['type'], string> = {
  string: 'string',
  uuid: 'string',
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
      ((rule.type === 'string' || rule.type === 'uuid') && kind === 'string') ||
      (rule.type === 'number' && kind === 'number' && Number.isFinite(value)) ||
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
