// Approval requests: who may see and act on them, the leave days a request
// reserves of its applicant's quota, and the history written at each step.
import crypto from 'node:crypto';
import type { DB } from '../../db.ts';
import { ApiError } from '../../http/envelope.ts';
import { allRecords, getRecord, updateRecord, type Doc, type StoredRecord } from '../../records.ts';
import type { AuthUser } from '../../users.ts';
import { days, findQuota, QUOTAS } from '../leave-quotas/rules.ts';
import { heldBy, nextNumber } from '../../numbers.ts';
import { shanghaiDate } from '../../dates.ts';

export const REQUESTS = 'approval-requests';
export const STATUSES = ['pending', 'approved', 'rejected', 'cancelled'] as const;

/** The quota a leave name draws from. */
export const LEAVE_QUOTA_TYPE: Record<string, string> = { 年假: 'annual', 病假: 'sick', 事假: 'personal', 婚假: 'other', 其他: 'other' };

const text = (v: unknown) => (typeof v === 'string' ? v.trim() : '');

export const canDecide = (user: AuthUser) => user.isAdmin || user.permissions.includes('approval.decide');
/** Deciders and administrators see every request; others their own. */
export const visibleTo = (user: AuthUser, rec: StoredRecord) => canDecide(user) || rec.data.applicant_id === user.row.user_id;

export function isReimbursement(rec: Doc): boolean {
  const code = text(rec.type_code).toLowerCase();
  return code === 'reimbursement' || code === 'expense' || text(rec.type_name).includes('报销');
}

/** Whole days from start to end, both counted; 0 when either is missing or the end comes first. */
export function leaveDays(start: unknown, end: unknown): number {
  const s = Date.parse(`${text(start).slice(0, 10)}T00:00:00Z`);
  const e = Date.parse(`${text(end).slice(0, 10)}T00:00:00Z`);
  if (!Number.isFinite(s) || !Number.isFinite(e) || e < s) return 0;
  return Math.round((e - s) / 86400000) + 1;
}

export function historyEntry(actor: string, action: string, remark = ''): Doc {
  return { id: crypto.randomUUID(), actor, action, time: new Date().toISOString(), remark };
}

/** Reserves the leave's days of the applicant's quota of the start day's year; the reservation made. */
export function reserveLeave(db: DB, applicantId: string, content: Doc): Doc | null {
  const type = LEAVE_QUOTA_TYPE[text(content.leave_type)];
  if (!type) throw new ApiError(400, '请选择有效的请假类型');
  // counted from the dates: a smaller `leave_days` in the body must not reserve less than the leave takes
  const wanted = leaveDays(content.start_date, content.end_date);
  if (wanted <= 0) throw new ApiError(400, '请完整填写请假日期和工作交接人');
  const year = Number(text(content.start_date).slice(0, 4));
  const quota = findQuota(db, applicantId, year, type);
  const left = quota ? days(days(quota.data.total_days) - days(quota.data.used_days) - days(quota.data.reserved_days)) : 0;
  if (!quota || left < wanted) throw new ApiError(400, `请假额度不足：剩余 ${left} 天，本次需要 ${wanted} 天`);
  updateRecord(db, QUOTAS, quota.id, { ...quota.data, reserved_days: days(days(quota.data.reserved_days) + wanted) });
  return { quota_id: quota.id, days: wanted };
}

/** Ends a reservation: used on approval, else given back. */
export function settleLeave(db: DB, reservation: unknown, approved: boolean): void {
  const r = reservation && typeof reservation === 'object' ? (reservation as Doc) : null;
  const quota = r && typeof r.quota_id === 'string' ? getRecord(db, QUOTAS, r.quota_id) : undefined;
  if (!r || !quota) return;
  const n = days(Number(r.days));
  updateRecord(db, QUOTAS, quota.id, {
    ...quota.data,
    reserved_days: Math.max(0, days(days(quota.data.reserved_days) - n)),
    used_days: approved ? days(days(quota.data.used_days) + n) : days(quota.data.used_days),
  });
}

export function nextRequestNo(db: DB, at = Date.now()): string {
  return nextNumber(db, 'SP', { day: shanghaiDate(at).replace(/-/g, ''), taken: heldBy(allRecords(db, REQUESTS), 'request_no') });
}

export function presentRequest(rec: StoredRecord): Doc {
  const { reservation: _reservation, ...data } = rec.data;
  return { ...data, request_id: rec.id, id: rec.id, updated_at: rec.updated_at };
}
