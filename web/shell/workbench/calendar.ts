// Month grid of the schedule calendar (weeks from Monday, the agency's calendar).
import { businessDate, formatCalendarDate } from '../../core/utils/dates'
import { addDays, mondayOf } from './dates'
import type { ScheduleEntry } from './model'

export function parseLocalDate(text: string): Date | null {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text)
  if (!m) return null
  const date = new Date(Number(m[1]), Number(m[2]) - 1, Number(m[3]))
  return formatCalendarDate({ year: date.getFullYear(), month: date.getMonth() + 1, day: date.getDate() }) === text ? date : null
}

/** The first entry's date, else the agency's today. */
export function anchorDate(schedules: readonly ScheduleEntry[], now: Date = new Date()): string {
  for (const entry of schedules) if (parseLocalDate(entry.date)) return entry.date
  return businessDate(now)
}

export interface CalendarDay {
  date: string
  day: number
  inMonth: boolean
}

/** Six weeks covering the month of `year`/`month` (1-12). */
export function monthGrid(year: number, month: number): CalendarDay[] {
  const start = mondayOf({ year, month, day: 1 })
  return Array.from({ length: 42 }, (_, i) => {
    const date = addDays(start, i)
    return { date: formatCalendarDate(date), day: date.day, inMonth: date.month === month }
  })
}

export function monthCaption(year: number, month: number): string {
  return `${year} 年 ${month} 月`
}

const WEEKDAYS = ['周日', '周一', '周二', '周三', '周四', '周五', '周六']

export function chineseDate(text: string): string {
  const date = parseLocalDate(text)
  if (!date) return text
  return `${date.getMonth() + 1}月${date.getDate()}日 ${WEEKDAYS[date.getDay()]}`
}

export function entriesOn(schedules: readonly ScheduleEntry[], date: string): ScheduleEntry[] {
  return schedules.filter((entry) => entry.date === date)
}

export function sortedByTime(entries: readonly ScheduleEntry[]): ScheduleEntry[] {
  return [...entries].sort((a, b) => a.time.localeCompare(b.time))
}
