// The departure plan page's rules: query, figures, new ids, route line,
// export rows and name, the calendar's first month.
import { describe, expect, test, vi } from 'vitest'
import { departureRecord, newDepartureRecord } from '../../departures/mappers'
import { calendarDay, deleteRefusal, emptyPlanFilters, expectedProfit, nextDepartureId, planCards, planCsvName, planCsvRows, planQuery, routeLine } from '../../departures/plan/planRules'
import type { DepartureRecord } from '../../departures/types'

const dep = (change: Partial<DepartureRecord>): DepartureRecord => ({ ...newDepartureRecord('d', '2026-07-10'), ...change })

describe('plan rules', () => {
  // 删除团期 is offered only where the service deletes: no open order, nobody on the roster
  test.each<[string, Record<string, unknown>, unknown[], string]>([
    ['a departure without orders or roster', { departure_id: 'd', order_count: 0 }, [], ''],
    ['open orders as the list counts them', { departure_id: 'd', order_count: 2 }, [], '该团期已有订单，不能删除'],
    ['orders counted, tourists too', { departure_id: 'd', order_count: 1 }, [{ order_tourist_id: 't', name: '王一' }], '该团期已有订单，不能删除'],
    ['registered tourists on the full record', { departure_id: 'd', order_count: 0 }, [{ roster_id: 'r', name: '李二' }], '该团期已登记游客，不能删除'],
    ['a record without the count', { departure_id: 'd' }, [], ''],
  ])('delete: %s', (_n, source, tourists, refusal) => expect(deleteRefusal(departureRecord(source, { tourists }))).toBe(refusal))

  test.each([
    ['all', {}, { page: 1, per_page: 5 }],
    ['full', { keyword: '  云南 ', status: 'recruiting' }, { page: 1, per_page: 5, keyword: '云南', desktop_status: 'recruiting', desktop_tab: 'full' }],
    ['all', { departureDate: '2026-07-10', departureStartDate: '2026-07-01', departureEndDate: '2026-07-31' }, { page: 1, per_page: 5, date_from: '2026-07-10', date_to: '2026-07-10' }],
    ['all', { departureStartDate: '2026-07-01', departureEndDate: '2026-07-07' }, { page: 1, per_page: 5, date_from: '2026-07-01', date_to: '2026-07-07' }],
  ] as const)('tab %s with %j', (tab, change, query) => expect(planQuery(tab, { ...emptyPlanFilters(), ...change }, 1, 5)).toEqual(query))

  test('figures count over the page; short of seats below 5 free; profit from settled or confirmed seats', () => {
    const short = Array.from({ length: 5 }, (_, i) => dep({ id: `a${i}`, maxCapacity: 20, confirmedCount: 16 }))
    expect(planCards(short, '2026-07-10').map((c) => c.value)).toEqual(['5', '5', '5', '￥0.00'])
    expect(planCards([dep({ maxCapacity: 20, confirmedCount: 15 })], '2026-07-11').map((c) => c.value)).toEqual(['1', '0', '0', '￥0.00'])
    const costly = dep({ confirmedCount: 10, adultPrice: 3000, financeItems: [{ id: 'g', category: '地接成本', counterparty: 'x', amount: 8000, status: '', remark: '' }] })
    expect(expectedProfit(costly)).toBe(22000)
    expect(expectedProfit({ ...costly, settledProfit: 0 })).toBe(0)
    expect(planCards([costly, { ...costly, status: 'in_progress' }], '2026-01-01')[3]).toMatchObject({ value: '￥44,000.00', footValue: '动态计算' })
  })

  test.each([
    [['DEP-007', 'x12'], 'DEP-013'],
    [['abc', 'def'], 'DEP-001'],
    [[], 'DEP-001'],
    [['DEP-999'], 'DEP-1000'],
  ])('ids %j give %s', (ids, next) => expect(nextDepartureId(ids)).toBe(next))

  test.each([
    [{ departureDate: '2026-07-10', returnDate: '2026-07-12', departureCity: '北京' }, '2026-07-10 至 2026-07-12 · 北京 · 3 天'],
    [{ departureDate: '2026-07-10', returnDate: '', departureCity: '' }, '2026-07-10 至 -'],
    [{ departureDate: '', returnDate: '', departureCity: '' }, '-'],
  ])('route line of %j', (change, line) => expect(routeLine(dep(change))).toBe(line))

  test('export: fifteen columns, labels, plain price; the business date names the file', () => {
    const rows = planCsvRows([dep({ id: 'd1', tourCode: 'QH1', productName: '云南', returnDate: '2026-07-12', adultPrice: 3980.5, status: 'full', accountingStatus: 'accounted', leaderName: '王', operatorName: '王' })])
    expect(rows[0]).toHaveLength(15)
    expect(rows[1]).toEqual(['d1', 'QH1', '云南', '2026-07-10', '2026-07-12', '3 天', '', 3980.5, 20, 0, 0, '已满员', '已报账', '王', '王'])
    expect(planCsvName()).toMatch(/^团期计划_\d{8}\.csv$/)
    expect(planCsvName('2027-01-01')).toBe('团期计划_20270101.csv')
  })

  test('the calendar opens on and marks the business date, not the first of its month', () => {
    const start = calendarDay('2027-03-15')
    expect([start.getFullYear(), start.getMonth(), start.getDate()]).toEqual([2027, 2, 15])
    vi.useFakeTimers({ toFake: ['Date'] })
    vi.setSystemTime(new Date('2026-12-16T17:30:00Z')) // 12-17 01:30 in Shanghai
    try {
      const today = calendarDay()
      expect([today.getFullYear(), today.getMonth(), today.getDate()]).toEqual([2026, 11, 17])
    } finally {
      vi.useRealTimers()
    }
  })
})
