// Business dates are Asia/Shanghai calendar dates, whatever the computer's zone.
export const BUSINESS_TIME_ZONE = 'Asia/Shanghai'

const shanghaiParts = new Intl.DateTimeFormat('en-CA', {
  timeZone: BUSINESS_TIME_ZONE,
  year: 'numeric',
  month: '2-digit',
  day: '2-digit',
})

export interface CalendarDate {
  year: number
  month: number
  day: number
}

export function shanghaiCalendarDate(instant: Date | number = Date.now()): CalendarDate {
  const parts = shanghaiParts.formatToParts(new Date(instant))
  const get = (type: string) => Number(parts.find((p) => p.type === type)?.value)
  return { year: get('year'), month: get('month'), day: get('day') }
}

const pad = (n: number, width = 2) => String(n).padStart(width, '0')

export function formatCalendarDate({ year, month, day }: CalendarDate): string {
  return `${pad(year, 4)}-${pad(month)}-${pad(day)}`
}

/** Today's (or the given instant's) date in Asia/Shanghai as YYYY-MM-DD. */
export function businessDate(instant: Date | number = Date.now()): string {
  return formatCalendarDate(shanghaiCalendarDate(instant))
}

const shanghaiTime = new Intl.DateTimeFormat('en-CA', {
  timeZone: BUSINESS_TIME_ZONE,
  year: 'numeric',
  month: '2-digit',
  day: '2-digit',
  hour: '2-digit',
  minute: '2-digit',
  second: '2-digit',
  hourCycle: 'h23',
})

/** An instant as `YYYY-MM-DD HH:mm:ss` in Asia/Shanghai (24-hour). */
export function shanghaiDateTime(instant: Date | number): string {
  const parts = Object.fromEntries(shanghaiTime.formatToParts(new Date(instant)).map((p) => [p.type, p.value]))
  return `${parts.year}-${parts.month}-${parts.day} ${parts.hour}:${parts.minute}:${parts.second}`
}

// a wall time with no zone: already the agency's clock, shown as it stands
const WALL_TIME = /^(\d{4}-\d{2}-\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2}))?(?:\.\d+)?)?$/

/**
 * A service time as `YYYY-MM-DD HH:mm:ss` in the agency's clock (Asia/Shanghai),
 * whatever the computer's zone: an instant with its offset is converted, a
 * wall time without one is shown as it stands (a date alone stays a date);
 * a text that is no date stays as it is, "-" when empty.
 */
export function businessDateTime(value: unknown): string {
  const raw = typeof value === 'string' ? value.trim() : ''
  if (!raw) return '-'
  const wall = WALL_TIME.exec(raw)
  if (wall) return wall[2] === undefined ? wall[1]! : `${wall[1]} ${wall[2]}:${wall[3]}:${wall[4] ?? '00'}`
  const at = Date.parse(raw)
  return Number.isNaN(at) ? raw : shanghaiDateTime(at)
}
