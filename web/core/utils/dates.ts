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

/** A calendar date moved by whole days (month and year ends included); no zone involved. */
export function addCalendarDays({ year, month, day }: CalendarDate, days: number): CalendarDate {
  const at = new Date(Date.UTC(year, month - 1, day + days))
  return { year: at.getUTCFullYear(), month: at.getUTCMonth() + 1, day: at.getUTCDate() }
}

/** 0 for Sunday to 6 for Saturday. */
export const calendarWeekday = ({ year, month, day }: CalendarDate): number => new Date(Date.UTC(year, month - 1, day)).getUTCDay()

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
// an instant: a date and a time with its offset (nothing looser, so no junk is read in the computer's zone)
const INSTANT = /^(\d{4}-\d{2}-\d{2})[T ](\d{2}:\d{2})(?::(\d{2})(\.\d+)?)?\s*(Z|[+-]\d{2}:?\d{2})$/i

export interface BusinessTextOptions {
  /** Shown for an empty value; "-" unless given. */
  empty?: string
  /** Shown for a text that is no date; the text itself unless given. */
  other?: string
}

type Reading = { kind: 'empty' } | { kind: 'other'; raw: string } | { kind: 'time'; date: string; time?: string }

/** A service value read on the agency's clock: its date and, when it has one, its `HH:mm:ss`. */
function readBusinessTime(value: unknown): Reading {
  if (value instanceof Date) {
    if (Number.isNaN(value.getTime())) return { kind: 'empty' }
    const shown = shanghaiDateTime(value)
    return { kind: 'time', date: shown.slice(0, 10), time: shown.slice(11) }
  }
  const raw = typeof value === 'string' ? value.trim() : ''
  if (!raw) return { kind: 'empty' }
  const wall = WALL_TIME.exec(raw)
  if (wall) return { kind: 'time', date: wall[1]!, time: wall[2] === undefined ? undefined : `${wall[2]}:${wall[3]}:${wall[4] ?? '00'}` }
  const instant = INSTANT.exec(raw)
  if (instant) {
    const zone = instant[5]!.toUpperCase() === 'Z' ? 'Z' : instant[5]!.replace(/^([+-]\d{2}):?(\d{2})$/, '$1:$2')
    const at = Date.parse(`${instant[1]}T${instant[2]}:${instant[3] ?? '00'}${instant[4] ?? ''}${zone}`)
    if (!Number.isNaN(at)) return readBusinessTime(new Date(at))
  }
  return { kind: 'other', raw }
}

function shownOr(reading: Reading, options: BusinessTextOptions, shown: (date: string, time?: string) => string | undefined): string {
  if (reading.kind === 'empty') return options.empty ?? '-'
  const text = reading.kind === 'time' ? shown(reading.date, reading.time) : undefined
  if (text !== undefined) return text
  const raw = reading.kind === 'other' ? reading.raw : reading.time === undefined ? reading.date : `${reading.date} ${reading.time}`
  return options.other ?? raw
}

/**
 * A service time as `YYYY-MM-DD HH:mm:ss` in the agency's clock (Asia/Shanghai),
 * whatever the computer's zone: an instant (a `Date`, or a text with its offset)
 * is converted, a wall time without one is shown as it stands (a date alone
 * stays a date); a text that is no date stays as it is, "-" when empty.
 */
export function businessDateTime(value: unknown, options: BusinessTextOptions = {}): string {
  return shownOr(readBusinessTime(value), options, (date, time) => (time === undefined ? date : `${date} ${time}`))
}

/** The agency's calendar date (`YYYY-MM-DD`) of a service time or date; otherwise as `businessDateTime`. */
export function businessDateOf(value: unknown, options: BusinessTextOptions = {}): string {
  return shownOr(readBusinessTime(value), options, (date) => date)
}

/**
 * The agency's clock (`HH:mm`) of a service time; a bare `H:mm`/`HH:mm` stays;
 * a date alone or a text that is no time is shown as `options.other` (else as it is).
 */
export function businessClock(value: unknown, options: BusinessTextOptions = {}): string {
  const raw = typeof value === 'string' ? value.trim() : ''
  if (/^\d{1,2}:\d{2}$/.test(raw)) return raw
  return shownOr(readBusinessTime(value), options, (_date, time) => time?.slice(0, 5))
}
