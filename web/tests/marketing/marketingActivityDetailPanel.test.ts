import { describe, expect, test } from 'vitest'
import { inTimeZone } from '../helpers/timeZone'
import type { ApiPage, ApiQuery } from '../../core/api/types'
import { PAGE_LOOP_LIMIT } from '../../core/api/pages'
import { csvText } from '../../core/utils/csv'
import {
  checkinGroups, dayInRange, dayOf, exportRows, fetchAll, invitationOrder, invitationQuery, invitationRecord, periodOf, planText, staffChoices, timeText,
} from '../../marketing/marketingActivityDetailPanel'

describe('panel texts', () => {
  test.each<[unknown, string]>([['2026-05-01T00:00:00+08:00', '2026-05-01'], ['2026-02-30', ''], ['5/1', ''], [null, '']])('day of %j is %j', (v, d) => {
    expect(dayOf(v)).toBe(d)
  })
  test.each<[unknown, string]>([[' Afternoon ', 'afternoon'], ['morning', 'morning'], ['evening', ''], [undefined, '']])('period %j', (v, p) => {
    expect(periodOf(v)).toBe(p)
  })
  test.each<[unknown, unknown, string]>([
    ['2026-05-01', 'morning', '2026-05-01 上午'],
    ['2026-05-01', '', '2026-05-01 未设置时段'],
    ['', 'afternoon', '下午'],
    ['', '', '未填写'],
  ])('plan %j %j reads %j', (day, period, shown) => {
    expect(planText(day, period)).toBe(shown)
  })
  test('time text is the agency\'s clock, unreadable texts are cut, empty is a dash', () => {
    expect(inTimeZone('America/New_York', () => timeText('2026-05-01T01:05:00Z'))).toBe('2026-05-01 09:05')
    expect(timeText('2026-05-01Tabcdefghijklmn')).toBe('2026-05-01 abcde')
    expect(timeText('')).toBe('—')
  })
  test.each<[string, string | undefined, string | undefined, boolean]>([
    ['2026-05-01', '2026-05-01', '2026-05-03', true],
    ['2026-04-30', '2026-05-01', '2026-05-03', false],
    ['2026-05-04', '2026-05-01', '2026-05-03', false],
    ['2026-05-04', '2026-05-01', undefined, true],
    ['2026-13-01', undefined, undefined, false],
  ])('day %s in %s..%s: %s', (day, from, to, ok) => {
    expect(dayInRange(day, from, to)).toBe(ok)
  })
})

describe('invitations', () => {
  const rows = ['checked_in', 'pending', 'checked_in', 'x'].map((s, i) => invitationRecord({ id: `i${i}`, checkin_status: s, staff_id: `s${i % 2}`, staff_name: i % 2 ? '李四' : '张三' }))

  test('pending rows come first, each group in the server order', () => {
    expect(invitationOrder(rows).map((r) => r.invitation_id)).toEqual(['i1', 'i3', 'i0', 'i2'])
  })
  test('staff: employees, then invitation staff not present, by name', () => {
    const choices = staffChoices([{ user_id: 's1', name: '李四' }, { user_id: 'e9', name: '王五' }], [...rows, invitationRecord({ staff_id: 's7', staff_name: '阿福' })])
    expect(choices).toEqual([
      { value: 's7', label: '阿福' }, { value: 's1', label: '李四' }, { value: 'e9', label: '王五' }, { value: 's0', label: '张三' },
    ])
  })
  test('the query leaves out what is empty', () => {
    expect(invitationQuery({ keyword: ' 王 ', checkinStatus: 'all', attendanceDate: '2026-05-01', attendancePeriod: 'afternoon', staffID: '' })).toEqual({
      search: '王', attendance_date: '2026-05-01', attendance_period: 'afternoon',
    })
    expect(invitationQuery({ keyword: '', checkinStatus: 'pending', attendanceDate: 'x', attendancePeriod: 'all', staffID: 'u1' })).toEqual({ status: 'pending', staff_id: 'u1' })
  })
})

describe('fetch all', () => {
  const reader = (totalRows: number, reportedTotal: number | undefined) => {
    const pages: number[] = []
    const read = async (query: ApiQuery): Promise<ApiPage<number>> => {
      const page = Number(query.page)
      pages.push(page)
      expect([query.per_page, query.page_size]).toEqual([500, 500])
      const data = Array.from({ length: Math.max(0, Math.min(500, totalRows - (page - 1) * 500)) }, (_, i) => (page - 1) * 500 + i)
      return { data, total: reportedTotal as number, current_page: page, per_page: 500 }
    }
    return { read, pages }
  }
  test.each<[string, number, number | undefined, number[]]>([
    ['1,200 rows in three pages', 1200, 1200, [1, 2, 3]],
    ['exactly 500 without a total reads an empty second page', 500, undefined, [1, 2]],
    ['exactly 500 with its total stops at once', 500, 500, [1]],
    ['no rows', 0, 0, [1]],
  ])('%s', async (_name, rows, total, pages) => {
    const r = reader(rows, total)
    expect(await fetchAll(r.read, { status: 'checked_in' })).toHaveLength(rows)
    expect(r.pages).toEqual(pages)
  })
  test('a total of 0 beside full pages is no total: read while they come full, up to the loop limit', async () => {
    let reads = 0
    const rows = await fetchAll(async () => (reads++, { data: new Array(500).fill(0), total: 0, current_page: 1, per_page: 500 }))
    expect([reads, rows.length]).toEqual([PAGE_LOOP_LIMIT, PAGE_LOOP_LIMIT * 500])
  })
})

describe('check-in groups and exports', () => {
  const row = (name: string, day: string, period: string) => invitationRecord({ id: name, customer_name: name, attendance_date: day, attendance_period: period, checkin_status: 'checked_in' })
  test('numbered days, morning before afternoon, dayless groups last', () => {
    const groups = checkinGroups([row('c', '2026-05-02', 'morning'), row('x', '', ''), row('b', '2026-05-01', 'afternoon'), row('a', '2026-05-01', 'morning'), row('d', '2026-05-01', 'morning')])
    expect(groups.map((g) => g.heading)).toEqual([
      '第1天 2026-05-01 上午 · 已签到 2 人',
      '第1天 2026-05-01 下午 · 已签到 1 人',
      '第2天 2026-05-02 上午 · 已签到 1 人',
      '未设置参加日期 未设置时段 · 已签到 1 人',
    ])
    expect(groups[0]!.rows.map((r) => r.customer_name)).toEqual(['a', 'd'])
  })
  test('export rows: defaults for empty cells, and a formula-looking name is guarded', () => {
    const text = csvText(exportRows([invitationRecord({ customer_name: '=HYPERLINK("x")', attendance_date: '2026-05-01', attendance_period: 'morning' }), invitationRecord({})]))
    expect(text.split('\r\n')).toEqual([
      '序号,邀请人,被邀约客户,联系电话,邀约时间,计划参加时间,签到时间,签到状态,备注',
      `1,—,"'=HYPERLINK(""x"")",—,—,2026-05-01 上午,—,未签到,—`,
      '2,—,未命名客户,—,—,未填写,—,未签到,—',
    ])
  })
})
