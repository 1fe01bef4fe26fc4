// Approval types: the two system types every request flow relies on, and the
// enterprise's own. Codes are compared trimmed and lower-cased.
import { ApiError } from '../../http/envelope.ts';
import type { Rules } from '../../http/validate.ts';

export const TYPES = 'approval-types';
export const TYPE_SETTING = 'approval.type_setting';
export const SYSTEM_CODES = ['leave', 'reimbursement'] as const;
export const CODE_RULE = /^[a-z][a-z0-9_-]{1,49}$/;

export const typeRules: Rules = {
  name: { type: 'string', required: true, min: 1, max: 100 },
  code: { type: 'string', max: 200 },
  sort: { type: 'number', min: 0, max: 9999 },
  is_enabled: { type: 'boolean' },
};

export const toggleRules: Rules = { ...typeRules, name: { type: 'string', min: 1, max: 100 } };

/** The code as stored: trimmed, lower case; empty stays empty. */
export function typeCode(raw: unknown): string {
  const code = typeof raw === 'string' ? raw.trim().toLowerCase() : '';
  if (code && !CODE_RULE.test(code)) throw new ApiError(400, '类型编码请使用 2-50 位小写字母、数字、中划线或下划线');
  return code;
}
