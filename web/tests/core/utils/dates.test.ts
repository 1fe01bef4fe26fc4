import { describe, expect, test } from 'vitest'
import { addCalendarDays, businessClock, businessDateOf, businessDateTime, calendarWeekday } from '../../../core/utils/dates'
import { inTimeZone } from '../../helpers/timeZone'

const ZONES = ['America/New_York', 'UTC', 'Pacific/Kiritimati']

describe('one formatter set on the agency\'s clock', () => {
  // value, date-time, date, clock
  test.each([
    // 01:30 on 17 December in Shanghai, still the 16th in UTC and New York
    ['2026-12-16T17:30:00Z', '2026-12-17 01:30:00', '2026-12-17', '01:30'],
    ['2026-12-16T17:30:00.200Z', '2026-12-17 01:30:00', '2026-12-17', '01:30'],
    ['2026-12-17T01:30:00+08:00', '2026-12-17 01:30:00', '2026-12-17', '01:30'],
    ['2026-12-16 12:30:00-0500', '2026-12-17 01:30:00', '2026-12-17', '01:30'],
    ['2026-12-16T17:30Z', '2026-12-17 01:30:00', '2026-12-17', '01:30'],
    // a wall time without an offset is already the agency's
    ['2026-12-16T23:30:00', '2026-12-16 23:30:00', '2026-12-16', '23:30'],
    ['2026-12-16 23:30', '2026-12-16 23:30:00', '2026-12-16', '23:30'],
    ['2026-12-16T23:30:00.123', '2026-12-16 23:30:00', '2026-12-16', '23:30'],
    // a date alone stays a date and has no clock
    ['2026-12-16', '2026-12-16', '2026-12-16', '2026-12-16'],
    // a bare clock is kept by the clock and stays a text elsewhere
    ['8:05', '8:05', '8:05', '8:05'],
    // junk is never read in the computer's zone
    ['下周一', '下周一', '下周一', '下周一'],
    ['1', '1', '1', '1'],
    ['Tue 16 Dec 2026', 'Tue 16 Dec 2026', 'Tue 16 Dec 2026', 'Tue 16 Dec 2026'],
    ['2026-13-45T99:00:00Z', '2026-13-45T99:00:00Z', '2026-13-45T99:00:00Z', '2026-13-45T99:00:00Z'],
  ])('%s', (value, dateTime, date, clock) => {
    for (const zone of ZONES) {
      expect(inTimeZone(zone, () => [businessDateTime(value), businessDateOf(value), businessClock(value)])).toEqual([dateTime, date, clock])
    }
  })

  test('an instant given as a Date reads the same in every zone', () => {
    for (const zone of ZONES) {
      const at = new Date('2026-12-16T17:30:00Z')
      expect(inTimeZone(zone, () => [businessDateTime(at), businessDateOf(at), businessClock(at)])).toEqual(['2026-12-17 01:30:00', '2026-12-17', '01:30'])
    }
  })

  test('empty is a dash, or what the caller asks for; so is a text that is no date when asked', () => {
    for (const empty of ['', '  ', undefined, null, 20261216, new Date(Number.NaN)]) {
      expect([businessDateTime(empty), businessDateOf(empty), businessClock(empty)]).toEqual(['-', '-', '-'])
      expect([businessDateTime(empty, { empty: '' }), businessDateOf(empty, { empty: '—' })]).toEqual(['', '—'])
    }
    expect([businessDateTime('下周一', { other: '-' }), businessDateOf('junk', { other: '-' }), businessClock('2026-12-16', { other: '' })]).toEqual(['-', '-', ''])
    expect(businessDateTime('2026-12-16T17:30:00Z', { other: '-' })).toBe('2026-12-17 01:30:00')
  })
})

describe('calendar arithmetic needs no zone', () => {
  test.each([
    [{ year: 2026, month: 12, day: 28 }, 7, { year: 2027, month: 1, day: 4 }, 1],
    [{ year: 2026, month: 3, day: 1 }, -1, { year: 2026, month: 2, day: 28 }, 6],
    [{ year: 2028, month: 2, day: 28 }, 1, { year: 2028, month: 2, day: 29 }, 2],
  ])('%j %+d', (date, days, moved, weekday) => {
    for (const zone of ZONES) {
      expect(inTimeZone(zone, () => [addCalendarDays(date, days), calendarWeekday(moved)])).toEqual([moved, weekday])
    }
  })
})
