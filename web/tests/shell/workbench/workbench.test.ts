import { describe, expect, test, vi } from 'vitest'
import { csvBlob } from '../../../core/utils/csv'
import { businessDate } from '../../../core/utils/dates'
import { drawnLabelBoxes, labelBox, targetRing, trendChart } from '../../../shell/workbench/chart'
import { anchorDate, chineseDate, monthGrid } from '../../../shell/workbench/calendar'
import { nextWeekRange, periodRange, requestRange } from '../../../shell/workbench/dates'
import { EXPORT_PAGE_SIZE, exportRows, fetchAllFinancialRecords } from '../../../shell/workbench/exportRecords'
import { formatRate } from '../../../shell/workbench/format'
import {
  buildFigures,
  buildStoreOptions,
  cardNote,
  employeeReminders,
  financialRecordRow,
  matchesSearch,
  rankingRow,
  resolveStoreChoice,
  scheduleFromTodo,
  summaryReminders,
  todoDescription,
  workbenchDrillDown,
  type Todo,
} from '../../../shell/workbench/model'
import { inTimeZone } from '../../helpers/timeZone'

// an hour on the agency's clock (UTC+8)
const day = (y: number, m: number, d: number, h = 12) => new Date(Date.UTC(y, m - 1, d, h - 8))

describe('date ranges (the agency\'s calendar, weeks from Monday)', () => {
  test.each([
    ['a Sunday belongs to the week that began six days before', day(2026, 12, 20), '2026-12-14'],
    ['a Monday starts its own week', day(2026, 12, 14), '2026-12-14'],
    ['a Wednesday', day(2026, 12, 16), '2026-12-14'],
    ['across a month end', day(2026, 3, 1), '2026-02-23'],
    ['across a year end', day(2027, 1, 2), '2026-12-28'],
  ])('week: %s', (_name, now, monday) => {
    expect(periodRange('week', now)).toEqual({ start_date: monday, end_date: businessDate(now) })
  })

  test('today and month; late evening in Shanghai stays on its date, and early morning is already the next', () => {
    for (const zone of ['America/New_York', 'UTC', 'Pacific/Kiritimati']) {
      expect(inTimeZone(zone, () => periodRange('today', new Date('2026-12-16T17:30:00Z')))).toEqual({ start_date: '2026-12-17', end_date: '2026-12-17' })
      expect(inTimeZone(zone, () => anchorDate([], new Date('2026-12-16T17:30:00Z')))).toBe('2026-12-17')
    }
    const lateEvening = day(2026, 12, 31, 23)
    expect(periodRange('today', lateEvening)).toEqual({ start_date: '2026-12-31', end_date: '2026-12-31' })
    expect(periodRange('month', lateEvening)).toEqual({ start_date: '2026-12-01', end_date: '2026-12-31' })
  })

  test('the admin range wins only for admin and only with both ends', () => {
    const now = day(2026, 12, 16)
    expect(requestRange('month', ['2026-01-01', '2026-02-01'], true, now)).toEqual({ start_date: '2026-01-01', end_date: '2026-02-01' })
    expect(requestRange('month', ['2026-01-01', ''], true, now)).toEqual({ start_date: '2026-12-01', end_date: '2026-12-16' })
    expect(requestRange('today', ['2026-01-01', '2026-02-01'], false, now)).toEqual({ start_date: '2026-12-16', end_date: '2026-12-16' })
    expect(nextWeekRange(day(2026, 12, 28))).toEqual({ start_date: '2026-12-28', end_date: '2027-01-04' })
  })
})


describe('formats', () => {
  test.each([
    [0.8, '80%'],
    [80, '80%'],
    [0.12345, '12.3%'],
    [1, '100%'],
    [79.96, '80%'],
    [-0.5, '-50%'],
    [undefined, '0%'],
  ])('rate %j → %s', (value, expected) => expect(formatRate(value)).toBe(expected))

})

describe('trend chart and target ring', () => {
  const trend = (n: number) => Array.from({ length: n }, (_, i) => ({ period: `2025-${String(i + 1).padStart(2, '0')}`, total_amount: (i + 1) * 1000, paid_amount: (i + 1) * 500 }))

  test('one point sits at x = 58 without a line', () => {
    const chart = trendChart([{ period: '2026-12', total_amount: 12345, paid_amount: 0 }])
    expect(chart.points).toHaveLength(1)
    expect(chart.points[0]).toMatchObject({ x: 58, yTotal: 38, yPaid: 170, labelY: 28, periodLabel: '12', totalText: '￥1.2万' })
    expect(chart.points[0]!.totalTooltip).toBe('2026-12 成交金额 ￥1.2万，已确认收入 ￥0')
    expect(chart.totalLine).toBe('')
    expect(chart.totalArea).toBe('')
  })

  test('two points span 58 to 600; the grid sits at M, 2/3, 1/3 and 0', () => {
    const chart = trendChart([
      { period: '2026-11', total_amount: 3000, paid_amount: 1500 },
      { period: '2026-12', total_amount: 6000, paid_amount: 6000 },
    ])
    expect(chart.points.map((p) => p.x)).toEqual([58, 600])
    expect(chart.points.map((p) => p.yTotal)).toEqual([104, 38])
    expect(chart.grid.map((g) => [g.y, g.label])).toEqual([
      [38, '￥6,000'],
      [82, '￥4,000'],
      [126, '￥2,000'],
      [170, '￥0'],
    ])
    expect(chart.totalLine).toBe('M58 104 L600 38')
    expect(chart.totalArea).toBe('M58 170 L58 104 L600 38 L600 170 Z')
    // the label never goes above y = 18
    expect(chart.points[1]!.labelY).toBe(28)
  })

  test('twenty points keep the last fourteen, evenly spaced', () => {
    const chart = trendChart(trend(20))
    expect(chart.points).toHaveLength(14)
    expect(chart.points[0]!.period).toBe('2025-07')
    expect(chart.points[13]!.x).toBe(600)
    expect(chart.points[1]!.x).toBeCloseTo(58 + 542 / 13)
    expect(chart.max).toBe(20000)
  })

  test('the first value starts at its point, clear of the axis labels that end at x = 50', () => {
    // the first month just below the top: its value would sit beside the top axis label
    const chart = trendChart([
      { period: '2026-10', total_amount: 236000, paid_amount: 0 },
      { period: '2026-11', total_amount: 283000, paid_amount: 0 },
    ])
    expect(chart.points[0]).toMatchObject({ x: 58, labelAnchor: 'start', labelShown: true })
    expect(labelBox(chart.points[0]!.totalText, 58, chart.points[0]!.labelY, 'start').left).toBeGreaterThan(50)
  })

  test('labels yield rather than collide: a dense trend of equal months drops the values in between', () => {
    const chart = trendChart(Array.from({ length: 14 }, (_, i) => ({ period: `2026-${String(i + 1).padStart(2, '0')}`, total_amount: 277000, paid_amount: 1 })))
    const boxes = drawnLabelBoxes(chart)
    for (const [i, a] of boxes.entries()) {
      for (const b of boxes.slice(i + 1)) {
        const apart = a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top
        expect(apart, JSON.stringify([a, b])).toBe(true)
      }
    }
    const shown = chart.points.filter((p) => p.labelShown)
    expect(shown.length).toBeGreaterThan(1)
    expect(shown.length).toBeLessThan(14)
    // a yielded value stays in the point's tooltip
    expect(chart.points.every((p) => p.totalTooltip.includes('￥27.7万'))).toBe(true)
  })

  test('an empty trend has scale 1 and no points', () => {
    const chart = trendChart(undefined)
    expect(chart.max).toBe(1)
    expect(chart.points).toEqual([])
  })

  test.each([
    ['revenue above the target caps at 100% with distance 0', 700000, 600000, 100, '100%', 0],
    ['a share with one decimal', 123456, 600000, 20.576, '20.6%', 476544],
    ['no target', 5000, 0, 0, '0%', null],
  ])('ring: %s', (_name, revenue, target, share, text, distance) => {
    const ring = targetRing(revenue, target)
    expect(ring.share).toBeCloseTo(share)
    expect(ring.shareText).toBe(text)
    expect(ring.distance).toBe(distance)
  })
})

describe('store options', () => {
  const stores = [
    { store_id: 's3', store_name: '通州门店', status: 'DISABLED', sort: 0 },
    { store_id: 's2', store_name: '海淀门店', status: 'active', sort: 2, is_current_user_primary: true },
    { id: 's1', name: '朝阳总店', status: 'active', sort: 1, is_primary: true },
    { store_id: '', store_name: '无编号', status: 'active', sort: 0 },
  ]

  test('disabled and incomplete stores drop; the user primary store leads and is the default', () => {
    const result = buildStoreOptions(stores, 'store')
    expect(result.options).toEqual([
      { label: '全部授权门店', value: 'all' },
      { label: '海淀门店', value: 's2' },
      { label: '朝阳总店', value: 's1' },
    ])
    expect(result.defaultStore).toBe('s2')
    expect(buildStoreOptions(stores, 'finance').options[0]!.label).toBe('全部门店')
  })

  test('without a user primary store, the primary store leads', () => {
    const result = buildStoreOptions(
      [
        { store_id: 'a', store_name: 'A', sort: 1 },
        { store_id: 'b', store_name: 'B', sort: 5, is_primary: true },
      ],
      'admin',
    )
    expect(result.options.map((o) => o.value)).toEqual(['all', 'b', 'a'])
    expect(result.defaultStore).toBe('b')
  })

  test.each([
    ['store type switches from all to the default', 'store', 'all', 's2'],
    ['store type: an unknown store becomes the default', 'store', 'gone', 's2'],
    ['others: an unknown store becomes all', 'finance', 'gone', 'all'],
    ['others keep all', 'admin', 'all', 'all'],
  ] as const)('%s', (_name, type, current, expected) => {
    expect(resolveStoreChoice(type, current, buildStoreOptions(stores, type))).toBe(expected)
  })

  test('a store user without stores keeps all', () => {
    expect(resolveStoreChoice('store', 'all', buildStoreOptions([], 'store'))).toBe('all')
  })
})

describe('rows, todos and reminders', () => {
  test.each([
    [0.8, 'high'],
    [80, 'high'],
    [79.9, 'attention'],
    [undefined, 'attention'],
  ])('conversion rate %j → %s', (rate, status) => {
    expect(rankingRow({ employee_id: 'e1', conversion_rate: rate }).status).toBe(status)
  })

  test('ranking row texts', () => {
    expect(rankingRow({ employee_id: 'e1', order_count: 3, paid_amount: 12000, total_amount: 15000 })).toMatchObject({
      title: '未命名员工',
      subtitle: '3 单 · 已回款 ￥12,000.00',
      subject: '未设置部门',
      amount: 15000,
      store: 'all',
    })
  })

  test('financial record rows: fallbacks and status normalisation', () => {
    expect(financialRecordRow({ record_id: 'r1', type: 'expense', status: 'odd' })).toMatchObject({
      id: 'r1',
      title: '支出登记',
      subtitle: '财务流水',
      subject: '支出',
      amount: null,
      status: 'pending',
      store: 'all',
    })
    expect(
      financialRecordRow({ id: 'r2', order_no: 'TO1', counterparty: '地接社', product_name: '云南', status: 'voided', store_name_snapshot: '朝阳总店', amount: '88' }),
    ).toMatchObject({ title: '云南', subtitle: 'TO1 · 地接社 · 云南', subject: '收入', status: 'voided', store: '朝阳总店', amount: 88 })
  })

  const todo = (over: Partial<Todo>): Todo => ({ id: 't', title: 'T', description: '', completed: false, readonly: false, due_date: '', priority: 'low', ...over })

  test.each([
    [{ completed: true, priority: 'urgent', due_date: '2026-12-15T09:30:00+08:00' }, { time: '09:30', status: '已完成', tone: 'success' }],
    [{ readonly: true, priority: 'high', due_date: '2026-12-15' }, { time: '全天', status: '系统任务', tone: 'danger' }],
    [{ priority: 'medium', due_date: '2026-12-15' }, { date: '2026-12-15', status: '待处理', tone: 'warn' }],
    [{ priority: 'low', due_date: '2026-12-15' }, { tone: 'neutral' }],
  ])('schedule entry of %j', (over, expected) => {
    expect(scheduleFromTodo(todo(over))).toMatchObject(expected)
  })

  test('todo descriptions and todos without a due date', () => {
    expect(todoDescription(todo({ readonly: true }))).toBe('系统生成待办，不支持手动完成')
    expect(todoDescription(todo({}))).toBe('未填写待办说明')
    expect(scheduleFromTodo(todo({}))).toBeNull()
  })

  test('employee reminders prefer the tasks alerts: two follow-ups, one birthday, one VIP', () => {
    const alerts = {
      follow_ups: [{ customer_name: '甲', next_follow_date: '2026-12-20' }, { name: '乙' }, { name: '丙' }],
      birthdays: [{ name: '丁', birthday: '12-25' }, { name: '戊' }],
      vip_visits: [{ name: '己' }],
    }
    expect(employeeReminders({ customer_alerts: alerts }, { customer_alerts: { follow_ups: [{ name: 'X' }] } })).toEqual([
      { title: '甲待跟进', description: '下次跟进日期：2026-12-20', tone: 'warn' },
      { title: '乙待跟进', description: '请及时补充跟进记录', tone: 'warn' },
      { title: '丁生日提醒', description: '生日：12-25', tone: 'neutral' },
      { title: '己重点回访', description: '请安排重点回访', tone: 'danger' },
    ])
    expect(employeeReminders(null, { customer_alerts: { follow_ups: [{ name: 'X' }] } })[0]!.title).toBe('X待跟进')
    // a follow-up instant is due on the agency's date
    expect(employeeReminders(null, { customer_alerts: { follow_ups: [{ name: 'Y', next_follow_at: '2026-12-16T17:30:00Z' }] } })[0]!.description).toBe('下次跟进日期：2026-12-17')
  })

  test('summary reminders add the hot product only when there is one', () => {
    expect(summaryReminders({ operations: { pending_total: 4, overdue_receivables: 2 } }).map((r) => r.description)).toEqual([
      '当前共有 4 项待处理',
      '逾期回款 2 项',
    ])
    expect(summaryReminders({ hot_products: { items: [{ product_name: '云南', order_count: 9 }] } })[2]!.description).toBe('云南 · 9 单')
  })

  test('search looks into every value as text, case-insensitive', () => {
    expect(matchesSearch({ title: 'Hello', amount: 1200 }, ' hello ')).toBe(true)
    expect(matchesSearch({ title: 'Hello', amount: 1200 }, '120')).toBe(true)
    expect(matchesSearch({ title: 'Hello' }, 'x')).toBe(false)
    expect(matchesSearch({ title: 'Hello' }, '  ')).toBe(true)
  })
})

describe('figure cards and drill-downs', () => {
  test('figures wait for their answers', () => {
    const none = { dashboard: null, tasks: null, finance: null, summary: null }
    expect(buildFigures('employee', 'today', { ...none, dashboard: {} })).toEqual({ caption: '正在同步个人运营数据', cards: [] })
    expect(buildFigures('finance', 'week', none).caption).toBe('正在同步财务汇总数据')
    expect(buildFigures('store', 'week', none).caption).toBe('正在同步本店经营数据')
  })

  test('employee today: values, feet, notes and the pending-orders drill-down', () => {
    const figures = buildFigures('employee', 'today', {
      dashboard: { today_revenue: 12345, monthly_target: 600000, target_completion_rate: 0.256 },
      tasks: { pending_confirm_orders: 2, pending_ticket_orders: 1, follow_up_customers: 0, overdue_receivable_nodes: 3, pending_refunds: 1, pending_final_payment_orders: 4 },
      finance: null,
      summary: null,
    })
    expect(figures.caption).toBe('个人数据已按当前门店权限同步')
    expect(figures.cards.map((c) => [c.label, c.value, c.unit, c.foot, cardNote(c)])).toEqual([
      ['今日业绩', '￥12,345.00', '', '本月目标 ￥600,000.00', '25.6%'],
      ['待确认订单', '2', '单', '待出票 1 单', '需处理'],
      ['待跟进客户', '0', '位', '逾期回款节点 3 个', '正常'],
      ['待退款事项', '1', '笔', '待尾款 4 单', '需处理'],
    ])
    expect(figures.cards[1]!.orderStatus).toBe('pending')
  })

  test('finance: combined expense falls back to confirmed expense; a loss is in the danger tone', () => {
    const figures = buildFigures('finance', 'week', {
      dashboard: null,
      tasks: null,
      summary: null,
      finance: { confirmed_income: 1000, confirmed_expense: 3000, gross_profit: -2000, loss_departure_count: 1, risk_departure_count: 2, pending_refunds: 3 },
    })
    expect(figures.caption).toBe('财务汇总已同步，流水按本周筛选')
    expect(figures.cards.map((c) => c.value)).toEqual(['￥1,000.00', '￥3,000.00', '-￥2,000.00', '6'])
    expect(figures.cards[2]!.tone).toBe('danger')
  })

  test('store: period prefix on caption and labels', () => {
    const figures = buildFigures('store', 'month', {
      dashboard: null,
      tasks: null,
      finance: null,
      summary: { sales_summary: { summary: { total_order_count: 5, total_paid_amount: 9000, total_amount: 12000 } }, operations: { overdue_receivables: 1 } },
    })
    expect(figures.caption).toBe('本月本店经营数据已按门店权限同步')
    expect(figures.cards.map((c) => c.label)).toEqual(['本月订单', '本月业绩', '待处理退款', '回款提醒'])
  })

  const context = { range: { start_date: '2026-12-14', end_date: '2026-12-16' }, store: { id: 's1', name: '朝阳总店' }, now: day(2026, 12, 16) }

  test.each([
    ['orders', 'pending', '/orders', { workbench_context: 'orders', start_date: '2026-12-14', end_date: '2026-12-16', store_id: 's1', store_name: '朝阳总店', status: 'pending' }],
    ['income', undefined, '/finance/records', { workbench_context: 'finance-records', record_type: 'income', status: 'confirmed', start_date: '2026-12-14', end_date: '2026-12-16', store_id: 's1', store_name: '朝阳总店' }],
    ['refunds', undefined, '/finance/reconciliation', { workbench_context: 'refunds', tab: 'refunds', status: 'action_required', store_id: 's1', store_name: '朝阳总店' }],
    ['departures', undefined, '/tour/departures', { workbench_context: 'departures', start_date: '2026-12-16', end_date: '2026-12-23' }],
    ['customerFollowUps', undefined, '/customers', { workbench_context: 'customer-follow-ups', store_id: 's1', store_name: '朝阳总店' }],
  ] as const)('drill-down %s', (target, status, path, query) => {
    expect(workbenchDrillDown(target, context, status)).toEqual({ path, query })
  })
})

describe('schedule calendar', () => {
  test('anchor is the first entry date, else today; grid starts on Monday with six weeks', () => {
    expect(anchorDate([{ id: '1', date: '2026-11-03', time: '全天', title: '', description: '', status: '', tone: 'neutral' }])).toBe('2026-11-03')
    expect(anchorDate([], day(2026, 12, 16))).toBe('2026-12-16')
    const grid = monthGrid(2026, 12)
    expect(grid).toHaveLength(42)
    expect(grid[0]).toEqual({ date: '2026-11-30', day: 30, inMonth: false })
    expect(grid[1]).toEqual({ date: '2026-12-01', day: 1, inMonth: true })
    expect(chineseDate('2026-12-20')).toBe('12月20日 周日')
  })
})

describe('ledger export', () => {
  // no total: a service that leaves it out
  const page = (n: number, size: number, total: number | undefined, currentPage = n) => ({
    data: Array.from({ length: size }, (_, i) => ({ record_id: `r${(n - 1) * EXPORT_PAGE_SIZE + i}` })),
    total: total as number,
    current_page: currentPage,
    per_page: EXPORT_PAGE_SIZE,
  })

  test('1,250 records make three requests of 500 with our own page numbers', async () => {
    const list = vi.fn(async (q: Record<string, unknown>) => page(Number(q.page), Number(q.page) === 3 ? 250 : 500, 1250))
    const rows = await fetchAllFinancialRecords(list, { status: 'confirmed' })
    expect(rows.map((r) => r.record_id)).toEqual(Array.from({ length: 1250 }, (_, i) => `r${i}`))
    expect(list.mock.calls.map((c) => c[0]).sort((a, b) => Number(a.page) - Number(b.page))).toEqual([1, 2, 3].map((p) => ({ status: 'confirmed', page: p, per_page: 500 })))
  })

  test('a server that repeats current_page 1 forever stops at the page count', async () => {
    const list = vi.fn(async () => ({ ...page(1, 500, 1250), current_page: 1 }))
    await fetchAllFinancialRecords(list, {})
    expect(list).toHaveBeenCalledTimes(3)
  })

  test('without a total pages are read while they come full; a short or an empty page ends it', async () => {
    const full = vi.fn(async (q: Record<string, unknown>) => page(Number(q.page), Number(q.page) < 3 ? 500 : 20, undefined))
    expect(await fetchAllFinancialRecords(full, {})).toHaveLength(1020)
    expect(full).toHaveBeenCalledTimes(3)
    const empty = vi.fn(async () => page(1, 0, 300))
    expect(await fetchAllFinancialRecords(empty, {})).toEqual([])
    expect(empty).toHaveBeenCalledTimes(1)
  })

  test('CSV bytes: header, guarded texts, plain numbers, CR LF', async () => {
    const rows = exportRows([
      {
        record_id: 'r1',
        record_date: '2026-12-15',
        description: '=HYPERLINK("x")',
        type: 'expense',
        category_name: '地接费用',
        amount: '-120.5',
        order_no: 'TO1',
        counterparty: '地接社',
        payment_method: 'bank',
        ticket_no: '',
        status: 'rejected',
        remark: '备注',
        audit_remark: '金额与凭证不符',
      },
      { id: 'r2', created_at: '2026-12-14T03:00:00Z', product_name: '云南', amount: 900, payment_method_label: '微信', status: 'confirmed', remark: 'a,b' },
    ])
    const text = new TextDecoder('utf-8', { ignoreBOM: true }).decode(new Uint8Array(await csvBlob(rows).arrayBuffer()))
    expect(text).toBe(
      '\ufeff流水编号,业务日期,项目/摘要,收支类型,分类,金额,订单号,客户/对方,支付方式,票号,状态,备注\r\n' +
        'r1,2026-12-15,"\'=HYPERLINK(""x"")",支出,地接费用,-120.5,TO1,地接社,bank,,已驳回,金额与凭证不符\r\n' +
        'r2,2026-12-14,云南,收入,,900,,,微信,,已确认,"a,b"',
    )
  })
})
