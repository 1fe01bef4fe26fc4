// Test control: the service's clock for attendance, and an open shift of yesterday.
import crypto from 'node:crypto';
import type { DB } from '../../db.ts';
import { deleteRecord, getRecord, insertRecord } from '../../records.ts';
import { userByName } from '../../users.ts';
import { CLOCK, nowMs, previousDay, RECORDS, shanghaiDay } from './rules.ts';

/** {at: ISO time} sets the clock, which then runs on; no `at` goes back to real time. */
export function setClock(db: DB, body: Record<string, unknown>): Record<string, unknown> {
  deleteRecord(db, CLOCK, 'clock');
  const at = typeof body.at === 'string' ? Date.parse(body.at) : NaN;
  if (!Number.isNaN(at)) insertRecord(db, CLOCK, 'clock', { at_ms: at, set_ms: Date.now() });
  return { ok: true, now: new Date(nowMs(db)).toISOString() };
}

/** {username, clock_in: ISO}: a record of yesterday clocked in and not out. */
export function openShift(db: DB, body: Record<string, unknown>): Record<string, unknown> {
  const user = typeof body.username === 'string' ? userByName(db, body.username) : undefined;
  if (!user) return { ok: false };
  const day = previousDay(shanghaiDay(nowMs(db)));
  const clockIn = typeof body.clock_in === 'string' && !Number.isNaN(Date.parse(body.clock_in)) ? new Date(body.clock_in).toISOString() : new Date(`${day}T20:00:00+08:00`).toISOString();
  const department = user.department_id ? String(getRecord(db, 'departments', user.department_id)?.data.name ?? '') : '';
  const id = crypto.randomUUID();
  insertRecord(db, RECORDS, id, {
    user_id: user.user_id, username: user.real_name, department_id: user.department_id ?? '', department_name: department,
    date: day, clock_in: clockIn, clock_out: '', status: 'normal', remark: '', location_exception: false, location_note: '',
  });
  return { ok: true, record_id: id };
}
