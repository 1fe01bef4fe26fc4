import { afterEach, describe, expect, test, vi } from 'vitest'
import { effectScope, nextTick, ref } from 'vue'
import { businessDate, businessDateTime } from '../../../core/utils/dates'
import { useDebouncedText } from '../../../core/utils/debouncedText'
import { parseMainlandIdCard } from '../../../core/utils/idCard'
import { inTimeZone } from '../../helpers/timeZone'

// Builds an 18-character number with a correct check character, so each case
// states only what it is about.
function id18(region: string, birth: string, seq: string): string {
  const body = region + birth + seq
  const weights = [7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2]
  const sum = [...body].reduce((acc, d, i) => acc + Number(d) * weights[i]!, 0)
  return body + '10X98765432'[sum % 11]
}

describe('business date', () => {
  test.each([
    ['2026-03-10T23:30:00Z', '2026-03-11'],
    ['2026-03-10T15:59:59Z', '2026-03-10'],
    ['2026-03-10T16:00:00Z', '2026-03-11'],
    ['2024-12-31T20:00:00Z', '2025-01-01'],
  ])('%s', (instant, business) => {
    for (const zone of ['America/New_York', 'UTC', 'Pacific/Kiritimati']) expect(inTimeZone(zone, () => businessDate(new Date(instant)))).toBe(business)
  })
})

describe('businessDateTime shows the agency\'s clock in every zone', () => {
  test.each([
    // 02:05:09 on 1 March in Shanghai, given with its offset or in UTC
    ['2026-03-01T02:05:09+08:00', '2026-03-01 02:05:09'],
    ['2026-02-28T18:05:09.250Z', '2026-03-01 02:05:09'],
    ['2026-02-28 13:05:09-05:00', '2026-03-01 02:05:09'],
    // a wall time without a zone is already the agency's
    ['2026-03-01T02:05:09', '2026-03-01 02:05:09'],
    ['2026-03-01 02:05', '2026-03-01 02:05:00'],
    ['2026-03-01', '2026-03-01'],
  ])('%s', (value, shown) => {
    for (const zone of ['America/New_York', 'UTC', 'Pacific/Kiritimati']) expect(inTimeZone(zone, () => businessDateTime(value))).toBe(shown)
  })

  test('nothing is a dash, a text that is no date stays', () => {
    expect([businessDateTime(''), businessDateTime('  '), businessDateTime(undefined), businessDateTime(20260301), businessDateTime(' 下周一 ')]).toEqual(['-', '-', '-', '-', '下周一'])
  })
})

describe('parseMainlandIdCard', () => {
  const now = new Date('2026-06-15T02:00:00Z') // 2026-06-15 in Shanghai, still 06-14 in New York

  test('a well-known sample in lower case with blanks parses', () => {
    expect(parseMainlandIdCard(' 1101051949 1231002x ', now)).toEqual({ birthday: '1949-12-31', gender: 'female', age: 76 })
  })

  test.each([
    ['wrong check character', '110105194912310021', null],
    ['too short', '11010519491231002', null],
    ['letters inside', '11010519491231A02X', null],
    ['null', null, null],
    ['15 digits, 1900-02-29 does not exist', '110105000229123', null],
    ['15 digits, 1996-02-29', '110105960229123', { birthday: '1996-02-29', gender: 'male', age: 30 }],
    ['18 digits, month 13', id18('110105', '19901301', '123'), null],
    ['18 digits, even sequence digit', id18('110105', '19900101', '124'), { birthday: '1990-01-01', gender: 'female', age: 36 }],
    ['born today in Shanghai has the new age', id18('110105', '20000615', '123'), { birthday: '2000-06-15', gender: 'male', age: 26 }],
    ['born tomorrow', id18('110105', '20260616', '123'), null],
    ['age 130 exactly', id18('110105', '18960615', '123'), { birthday: '1896-06-15', gender: 'male', age: 130 }],
    ['age 131', id18('110105', '18950615', '123'), null],
  ])('%s', (_name, value, expected) => {
    expect(parseMainlandIdCard(value, now)).toEqual(expected)
  })
})

describe('useDebouncedText', () => {
  afterEach(() => {
    vi.useRealTimers()
  })

  test('typing within the delay gives one update; clearing is immediate; disposal cancels', async () => {
    vi.useFakeTimers()
    const source = ref('')
    const scope = effectScope()
    const seen: string[] = []
    const text = scope.run(() => useDebouncedText(source))!
    const record = () => seen.push(text.value)
    source.value = 'a'
    vi.advanceTimersByTime(100)
    source.value = 'ab'
    vi.advanceTimersByTime(100)
    source.value = 'abc'
    vi.advanceTimersByTime(249)
    record()
    vi.advanceTimersByTime(1)
    record()
    source.value = ''
    record()
    source.value = 'x'
    scope.stop()
    vi.advanceTimersByTime(500)
    record()
    await nextTick()
    expect(seen).toEqual(['', 'abc', '', ''])
  })
})
