// Test control: what approvals have used and reserved of a quota.
import type { DB } from '../../db.ts';
import { getRecord, updateRecord } from '../../records.ts';
import { days, QUOTAS } from './rules.ts';

export function setUsage(db: DB, body: Record<string, unknown>): Record<string, unknown> {
  const quota = typeof body.quota_id === 'string' ? getRecord(db, QUOTAS, body.quota_id) : undefined;
  if (!quota) return { ok: false };
  updateRecord(db, QUOTAS, quota.id, { ...quota.data, used_days: days(body.used_days), reserved_days: days(body.reserved_days) });
  return { ok: true };
}
