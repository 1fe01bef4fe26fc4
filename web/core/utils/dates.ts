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

/** Today's date on the UTC calendar (export names and a few defaults), not the business date. */
export function todayISO(instant: Date | number = Date.now()): string {
  return new Date(instant).toISOString().slice(0, 10)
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

const two = (n: number) => String(n).padStart(2, '0')

/**
 * `YYYY-MM-DD HH:mm:ss` in the computer's own zone (the pages that show what a
 * user did on this machine); a text that is no date stays as it is, "-" when empty.
 */
export function localDateTime(value: unknown): string {
  const raw = typeof value === 'string' ? value.trim() : ''
  if (!raw) return '-'
  const at = new Date(raw)
  if (Number.isNaN(at.getTime())) return raw
  return `${at.getFullYear()}-${two(at.getMonth() + 1)}-${two(at.getDate())} ${two(at.getHours())}:${two(at.getMinutes())}:${two(at.getSeconds())}`
}
