// Marketing events: status from the dates (in Shanghai days) unless one is stored, the
// presented records, and the invitation filters.
import type { DB } from '../../db.ts';
import { shanghaiDayOf } from '../../dates.ts';
import { allRecords, type Doc, type StoredRecord } from '../../records.ts';
import { shanghaiDate, str } from '../customers/rules.ts';

export const EVENTS = 'huixiao-events';
export const EVENT_PRODUCTS = 'huixiao-event-products';
export const INVITATIONS = 'huixiao-invitations';
export const PERIODS = ['morning', 'afternoon'] as const;

/** The day of a date-time as Shanghai reads it; a bare day stays as it is. */
export const shanghaiDay = shanghaiDayOf;

export function eventStatus(data: Doc, nowMs = Date.now()): 'upcoming' | 'ongoing' | 'ended' {
  const stored = str(data.status).trim().toLowerCase();
  if (stored === 'upcoming' || stored === 'ongoing' || stored === 'ended') return stored;
  const today = shanghaiDate(nowMs);
  const start = shanghaiDay(data.start_date);
  const end = shanghaiDay(data.end_date);
  if (start && today < start) return 'upcoming';
  if (end && today > end) return 'ended';
  return 'ongoing';
}

export function invitationsOf(db: DB, eventId: string): StoredRecord[] {
  return allRecords(db, INVITATIONS).filter((r) => r.data.event_id === eventId);
}

export function presentEvent(db: DB, rec: StoredRecord): Doc {
  const checkedIn = invitationsOf(db, rec.id).filter((r) => r.data.checkin_status === 'checked_in').length;
  return {
    id: rec.id,
    ...rec.data,
    event_id: rec.id,
    status: eventStatus(rec.data),
    participant_count: checkedIn,
    created_at: rec.data.created_at ?? rec.created_at,
    updated_at: rec.updated_at,
  };
}

export function presentInvitation(rec: StoredRecord): Doc {
  return { id: rec.id, ...rec.data, invitation_id: rec.id, created_at: rec.data.created_at ?? rec.created_at, updated_at: rec.updated_at };
}

/** The list filters of invitations: search (name or phone), check-in status, day, period, staff. */
export function invitationMatches(data: Doc, query: Record<string, unknown>): boolean {
  const q = (name: string) => str(query[name]).trim();
  const search = q('search');
  if (search && !str(data.customer_name).includes(search) && !str(data.customer_phone).includes(search)) return false;
  const status = q('status');
  if (status && status !== 'all' && (data.checkin_status === 'checked_in' ? 'checked_in' : 'pending') !== status) return false;
  const day = q('attendance_date').slice(0, 10);
  if (day && str(data.attendance_date).slice(0, 10) !== day) return false;
  const period = q('attendance_period');
  if (period && period !== 'all' && data.attendance_period !== period) return false;
  const staff = q('staff_id');
  if (staff && data.staff_id !== staff) return false;
  return true;
}
