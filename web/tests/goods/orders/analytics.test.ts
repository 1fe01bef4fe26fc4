// The analytics tab's rules: the month so far, each view's query, labels and the detail filter.
import { describe, expect, test } from 'vitest'
import { analyticsQuery, costText, deadCount, detailFilter, groupLabel, marginText, monthSoFar, type AnalyticsState } from '../../../goods/orders/analytics'

const state = (change: Partial<AnalyticsState> = {}): AnalyticsState => ({
  view: 'sales', page: 1, perPage: 20, storeId: '', range: ['2026-12-01', '2026-12-16'], group: 'store', stock: 'low', detail: {}, handlerId: '', ...change,
})

describe('analytics', () => {
  test("the month so far on the agency's calendar, whatever the computer's zone", () => {
    const cases: [string, [string, string]][] = [
      ['2026-01-09T15:30:00Z', ['2026-01-01', '2026-01-09']],
      // evening of the 31st in UTC and New York, already February in Shanghai
      ['2026-01-31T16:30:00Z', ['2026-02-01', '2026-02-01']],
      ['2026-12-31T23:59:00+08:00', ['2026-12-01', '2026-12-31']],
    ]
    for (const [instant, range] of cases) expect(monthSoFar(new Date(instant)), instant).toEqual(range)
  })
  test('queries per view', () => {
    const cases: [Partial<AnalyticsState>, unknown][] = [
      [{}, { page: 1, per_page: 20, group: 'store', start_date: '2026-12-01', end_date: '2026-12-16' }],
      [{ range: null }, '请选择开单日期范围'],
      [{ range: ['2026-12-01', ''] }, '请选择开单日期范围'],
      [{ view: 'stock', storeId: 's1' }, { page: 1, per_page: 20, store_id: 's1', low_stock: true }],
      [{ view: 'stock', stock: 'idle' }, { page: 1, per_page: 20, idle_only: true }],
      [{ view: 'stock', stock: 'all' }, { page: 1, per_page: 20 }],
      [{ view: 'reconcile', detail: { sku_id: 'k' } }, { page: 1, per_page: 20, sku_id: 'k' }],
      [{ view: 'reconcile', detail: { handler_id: 'e1' }, handlerId: 'e2' }, { page: 1, per_page: 20, handler_id: 'e2' }],
    ]
    for (const [change, query] of cases) expect(analyticsQuery(state(change)), JSON.stringify(change)).toEqual(query)
  })
  test('labels, detail filters and counts', () => {
    const name = (id: string) => (id === 's1' ? '朝阳总店' : '')
    expect(groupLabel('store', { group_id: 's1' }, name)).toBe('朝阳总店')
    expect(groupLabel('store', { group_id: '' }, name)).toBe('未指定门店')
    expect(groupLabel('employee', { group_id: 'e1', label: '' }, name)).toBe('员工姓名暂不可用')
    expect(groupLabel('employee', { group_id: '', label: '' }, name)).toBe('未指定员工')
    expect(detailFilter('goods', { group_id: 'k1' })).toEqual({ sku_id: 'k1' })
    expect(detailFilter('employee', { group_id: 'e1' })).toEqual({ handler_id: 'e1' })
    expect([costText(null), costText('1.00'), marginText({ margin: null, missing_cost_qty: 3 })]).toEqual(['成本缺失', null, '成本缺失 3 件'])
    expect(deadCount([{ status: 'dead' }, { status: 'processed' }, { status: 'dead' }])).toBe(2)
  })
})
