// Calendar dates of the workbench: the agency's (Asia/Shanghai) calendar, whatever the computer's zone.
import { addCalendarDays as addDays, calendarWeekday, formatCalendarDate, shanghaiCalendarDate, type CalendarDate } from '../../core/utils/dates'
import type { WorkbenchPeriod } from './config'

export { addDays }

/** The Monday of the date's week; a Sunday belongs to the week that began six days before. */
export function mondayOf(date: CalendarDate): CalendarDate {
  return addDays(date, -((calendarWeekday(date) + 6) % 7))
}

export function firstOfMonth(date: CalendarDate): CalendarDate {
  return { ...date, day: 1 }
}

export interface DateRange {
  start_date: string
  end_date: string
}

export function periodRange(period: WorkbenchPeriod, now: Date = new Date()): DateRange {
  const today = shanghaiCalendarDate(now)
  const start = period === 'today' ? today : period === 'week' ? mondayOf(today) : firstOfMonth(today)
  return { start_date: formatCalendarDate(start), end_date: formatCalendarDate(today) }
}

/** The admin range when both ends are set, else the period's range. */
export function requestRange(
  period: WorkbenchPeriod,
  adminRange: readonly [string, string] | null,
  isAdmin: boolean,
  now: Date = new Date(),
): DateRange {
  if (isAdmin && adminRange && adminRange[0] && adminRange[1]) return { start_date: adminRange[0], end_date: adminRange[1] }
  return periodRange(period, now)
}

export function defaultAdminRange(now: Date = new Date()): [string, string] {
  const today = shanghaiCalendarDate(now)
  return [formatCalendarDate(firstOfMonth(today)), formatCalendarDate(today)]
}

/** The next seven days from today, for the departures drill-down. */
export function nextWeekRange(now: Date = new Date()): DateRange {
  const today = shanghaiCalendarDate(now)
  return { start_date: formatCalendarDate(today), end_date: formatCalendarDate(addDays(today, 7)) }
}
