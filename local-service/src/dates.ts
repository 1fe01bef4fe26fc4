// The agency's business day is the Asia/Shanghai calendar day. Records keep
// their instants in UTC, so the day of one is never the first ten characters
// of its text (between 16:00 and 24:00 UTC that is the day before).
const SHANGHAI_OFFSET_MS = 8 * 3600 * 1000;

/** The calendar day in Asia/Shanghai of an instant (ms since the epoch). */
export function shanghaiDate(ms = Date.now()): string {
  return new Date(ms + SHANGHAI_OFFSET_MS).toISOString().slice(0, 10);
}

/** The Shanghai day of a date-time text; a bare day stays as it is; '' when unreadable. */
export function shanghaiDayOf(value: unknown): string {
  const s = typeof value === 'string' ? value.trim() : '';
  if (/^\d{4}-\d{2}-\d{2}$/.test(s)) return s;
  const ms = Date.parse(s);
  return Number.isFinite(ms) ? shanghaiDate(ms) : '';
}
