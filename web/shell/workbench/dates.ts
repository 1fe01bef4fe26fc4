// Local calendar dates of the workbench (the computer's own zone, not the business zone).
import type { WorkbenchPeriod } from './config'

const pad = (n: number, width = 2) => String(n).padStart(width, '0')

export function localDate(date: Date): string {
  return `${pad(date.getFullYear(), 4)}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`
}

export function addDays(date: Date, days: number): Date {
  return new Date(date.getFullYear(), date.getMonth(), date.getDate() + days)
}

/** The Monday of the date's week; a Sunday belongs to the week that began six days before. */
export function mondayOf(date: Date): Date {
  return addDays(date, -((date.getDay() + 6) % 7))
}

export function firstOfMonth(date: Date): Date {
  return new Date(date.getFullYear(), date.getMonth(), 1)
}

export interface DateRange {
  start_date: string
  end_date: string
}

export function periodRange(period: WorkbenchPeriod, now: Date = new Date()): DateRange {
  const start = period === 'today' ? now : period === 'week' ? mondayOf(now) : firstOfMonth(now)
  return { start_date: localDate(start), end_date: localDate(now) }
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
  return [localDate(firstOfMonth(now)), localDate(now)]
}

/** The next seven days from today, for the departures drill-down. */
export function nextWeekRange(now: Date = new Date()): DateRange {
  return { start_date: localDate(now), end_date: localDate(addDays(now, 7)) }
}
