// Leave quotas: one row per user, year and leave type. Days are kept to one
// decimal; a quota's total never drops below what approvals used or reserved.
import { ApiError } from '../../http/envelope.ts';
import type { Rules } from '../../http/validate.ts';
import { allRecords, type Doc, type StoredRecord } from '../../records.ts';
import type { DB } from '../../db.ts';
import type { AuthUser } from '../../users.ts';

export const QUOTAS = 'leave-quotas';
export const QUOTA_TYPES = ['annual', 'sick', 'personal', 'maternity', 'other'] as const;
export const ADMIN_ONLY = '仅管理员可维护请假配额';
export const BELOW_USED = '总额度不能小于已用与预占天数之和';

export const days = (v: unknown): number => {
  const n = typeof v === 'number' && Number.isFinite(v) ? v : 0;
  return Math.round(n * 10) / 10;
};

export const saveRules: Rules = {
  user_id: { type: 'string', required: true, max: 64 },
  year: { type: 'integer', required: true, min: 1, max: 9999 },
  type: { type: 'string', required: true, oneof: QUOTA_TYPES },
  total_days: { type: 'number', required: true, min: 0, max: 9999.9 },
};
export const batchRules: Rules = { ...saveRules, user_id: { type: 'any' }, user_ids: { type: 'array', required: true, min: 1, max: 500 } };
export const generateRules: Rules = {
  user_id: { type: 'string', required: true, max: 64 },
  year: { type: 'integer', required: true, min: 1, max: 9999 },
  days: { type: 'number', required: true, min: 0.1, max: 9999.9 },
};

export function requireAdmin(user: AuthUser): void {
  if (!user.isAdmin) throw new ApiError(403, ADMIN_ONLY);
}

/** The calendar year in Asia/Shanghai. */
export const shanghaiYear = (at = Date.now()) => new Date(at + 8 * 3600 * 1000).getUTCFullYear();

export function findQuota(db: DB, userId: string, year: number, type: string): StoredRecord | undefined {
  return allRecords(db, QUOTAS).find((q) => q.data.user_id === userId && q.data.year === year && q.data.type === type);
}

export function presentQuota(rec: StoredRecord): Doc {
  const total = days(rec.data.total_days);
  const used = days(rec.data.used_days);
  const reserved = days(rec.data.reserved_days);
  return { ...rec.data, quota_id: rec.id, id: rec.id, total_days: total, used_days: used, reserved_days: reserved, remaining_days: days(total - used - reserved), updated_at: rec.updated_at };
}

export function checkTotal(existing: Doc | undefined, total: number): void {
  if (existing && days(total) < days(days(existing.used_days) + days(existing.reserved_days))) throw new ApiError(400, BELOW_USED);
}
