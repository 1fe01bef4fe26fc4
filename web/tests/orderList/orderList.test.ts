// The order list's rules: the list query with and without the workbench's
// drill-down, the page loader's counters and its return to page 1, the store
// options, the cards before and after the first answer, cells and export names.
import { describe, expect, test } from 'vitest'
import type { ApiPage, ApiQuery } from '../../core/api/types'
import type { ModuleRow } from '../../engine/modulePages'
import {
  buildOrderListQuery,
  cellText,
  emptyOrderFilters,
  exportOrderIds,
  orderExportFileName,
  orderStatCards,
  orderStoreOptions,
  orderTypeTone,
} from '../../orderList/listConfig'
import { createOrderPageLoader } from '../../orderList/pageLoader'

describe('list query', () => {
  const base = emptyOrderFilters()
  test.each([
    ['nothing chosen', {}, 'all', {}, { page: 1, per_page: 10 }],
    ['every filter', {
      keyword: ' 王 ', status_filter_code: 'deposit_paid', store_id: 's1', product_id: 'p1', product_name: '云南', departure_id: 'd1', handler_name: 'e1',
      departure_date: ['2026-06-01', '2026-06-30'], order_date: ['2026-05-01', '2026-05-31'],
    }, 'reserved', {}, {
      keyword: '王', status_group: 'deposit_paid', store_id: 's1', product_id: 'p1', departure_id: 'd1', handler_id: 'e1', order_type: 'reserved',
      date_from: '2026-05-01', date_to: '2026-05-31', departure_from: '2026-06-01', departure_to: '2026-06-30', page: 1, per_page: 10,
    }],
    ['a free-text route filters by name', { product_name: '云南' }, 'all', {}, { product_name: '云南', page: 1, per_page: 10 }],
    ['a range with one end is not sent', { order_date: ['2026-05-01', ''] }, 'all', {}, { page: 1, per_page: 10 }],
    ['drill-down: status replaces the status group, the route store the filter store', { status_filter_code: 'refunding', store_id: 's1' }, 'all',
      { workbench_context: 'orders', status: 'completed', store_id: 's9', start_date: '2026-05-01', end_date: '', pending_refund: 'true', tab: 'x' },
      { store_id: 's9', status: 'completed', start_date: '2026-05-01', pending_refund: 'true', page: 1, per_page: 10 }],
    ['another context is ignored', {}, 'all', { workbench_context: 'refunds', status: 'pending' }, { page: 1, per_page: 10 }],
  ])('%s', (_name, values, tab, route, expected) => {
    expect(buildOrderListQuery({ ...base, ...values }, tab, 1, 10, route)).toEqual(expected)
  })
})

describe('page loader', () => {
  function deferred<T>() {
    let resolve!: (v: T) => void
    let reject!: (e: unknown) => void
    const promise = new Promise<T>((a, b) => ((resolve = a), (reject = b)))
    return { promise, resolve, reject }
  }
  const page = (rows: number, total: number): ApiPage<ModuleRow> => ({
    data: Array.from({ length: rows }, (_, i) => ({ id: `r${i}`, title: '', subtitle: '', status: '', tone: 'info', tab: '', tags: [] })),
    total,
    current_page: 1,
    per_page: 10,
  })

  test('two quick loads: only the second answer counts', async () => {
    const answers = [deferred<ApiPage<ModuleRow>>(), deferred<ApiPage<ModuleRow>>()]
    let n = 0
    const loader = createOrderPageLoader(() => answers[n++]!.promise, (p, s) => ({ page: p, per_page: s }))
    const first = loader.load()
    const second = loader.load()
    answers[1]!.resolve(page(2, 2))
    await second
    answers[0]!.resolve(page(9, 9))
    await first
    expect([loader.state.rows.length, loader.state.total, loader.state.loading]).toEqual([2, 2, false])
  })

  test('an empty page past the first comes back to page 1 with one more request', async () => {
    const asked: ApiQuery[] = []
    const loader = createOrderPageLoader(async (q) => (asked.push(q), q.page === 3 ? page(0, 25) : page(10, 25)), (p, s) => ({ page: p, per_page: s }))
    await loader.goTo(3)
    expect(asked.map((q) => q.page)).toEqual([3, 1])
    expect([loader.state.page, loader.state.rows.length, loader.state.total]).toEqual([1, 10, 25])
  })

  test('a failure empties the page with its message; an invalidated load changes nothing', async () => {
    const loader = createOrderPageLoader(async () => {
      throw new Error('网络异常')
    }, (p) => ({ page: p }))
    await loader.load()
    expect([loader.state.rows, loader.state.total, loader.state.error]).toEqual([[], 0, '网络异常'])
    const silent = createOrderPageLoader(async () => Promise.reject(new Error('')), (p) => ({ page: p }))
    await silent.load()
    expect(silent.state.error).toBe('加载订单列表失败')
    const late = deferred<ApiPage<ModuleRow>>()
    const left = createOrderPageLoader(() => late.promise, (p) => ({ page: p }))
    const pending = left.load()
    left.invalidate()
    late.resolve(page(3, 3))
    await pending
    expect([left.state.rows.length, left.state.loading]).toEqual([0, false])
  })
})

describe('order list pieces', () => {
  test('store options: disabled dropped, the primary first, then by sort, one per id', () => {
    expect(
      orderStoreOptions([
        { store_id: 'a', store_name: '通州', sort: 1, status: 'DISABLED' },
        { store_id: 'b', store_name: '海淀', sort: 2 },
        { id: 'c', name: '朝阳', sort: 5, is_primary: true },
        { store_id: 'd', title: '顺义', sort: 1 },
        { store_id: 'b', store_name: '海淀重复', sort: 0 },
        { store_id: 'e' },
      ]),
    ).toEqual([
      { label: '全部门店', value: 'all' },
      { label: '朝阳', value: 'c' },
      { label: '海淀重复', value: 'b' },
      { label: '顺义', value: 'd' },
    ])
    expect(orderStoreOptions(null)).toEqual([{ label: '全部门店', value: 'all' }])
  })

  test('cards show "-" until the first answer, then the figures', () => {
    expect(orderStatCards(null).map((c) => [c.value, c.footValue])).toEqual([['-', '-'], ['-', '-'], ['-', '-'], ['-', '-']])
    const cards = orderStatCards({ total_count: 1234, total_amount: 56789.5, pending_count: 3, confirmed_count: 7, completed_count: 2, cancelled_count: 1, unpaid_amount: 0, paid_amount: 12 })
    expect(cards.map((c) => [c.label, c.value, c.footValue, c.tone])).toEqual([
      ['订单总数', '1,234', '￥56,789.50', 'success'],
      ['待确认订单', '3', '7 单', 'warn'],
      ['已完成订单', '2', '1 单', 'info'],
      ['待收金额', '￥0.00', '￥12.00', 'success'],
    ])
    expect(orderStatCards({ unpaid_amount: 1 })[3]!.tone).toBe('danger')
  })

  test('cells: alternatives, money, days, lists, "-" for empty; order type tones', () => {
    const row = { title: 'TO9', customer: '张三', amount: 12345.6, route: '线路', duration_days: 5, tags: ['a', 'b'], destination: '' }
    expect(['order_no', 'customer_name', 'total_amount', 'product_name', 'duration_days', 'tags', 'destination'].map((k) => cellText(row, k))).toEqual([
      'TO9', '张三', '￥12,345.60', '线路', '5天', 'a、b', '-',
    ])
    expect([{ order_type_code: 'reservation' }, { order_type: '线下补录订单' }, { order_type_code: 'team' }].map(orderTypeTone)).toEqual(['warn', 'success', 'info'])
  })

  test('export ids and the file name', () => {
    const rows = [{ order_id: ' a ' }, { id: 'b' }, { order_id: 'a' }, { id: '' }] as unknown as ModuleRow[]
    expect(exportOrderIds(rows)).toEqual(['a', 'b'])
    expect(orderExportFileName(new Date('2026-01-01T19:04:05Z'))).toBe('orders_20260102_030405.xlsx') // 03:04:05 in Shanghai
  })
})
