// Capacity preselection and seats, reserved-order times and paging, the
// ledger's figures, heading and labels; then both dialogs in the page.
import { flushPromises, mount } from '@vue/test-utils'
import { afterEach, beforeEach, describe, expect, test } from 'vitest'
import { useSessionStore } from '../../core/session/store'
import { WebModeDialog } from '../../core/ui/WebModeDialog'
import TourDepartureCapacityDialog from '../../departures/components/TourDepartureCapacityDialog.vue'
import TourDepartureFinanceDialog from '../../departures/components/TourDepartureFinanceDialog.vue'
import {
  accountRefusal,
  confirmedSeats,
  costTypeLabel,
  lastPage,
  ledgerAccountingLabel,
  ledgerFigures,
  ledgerHeadingLine,
  ledgerOrderStatusLabel,
  ledgerStatusLabel,
  mayAccount,
  preselectedOrderIds,
  reservationUntilText,
  reservedStatusTone,
} from '../../departures/ledger'
import { capacityOrder, departureFinance, newDepartureRecord } from '../../departures/mappers'
import type { DepartureFinance, DepartureRecord, ReservedOrderRow } from '../../departures/types'
import { FakeHost, uninstallHost } from '../helpers/fakeHost'
import { freshStores } from '../helpers/signIn'
import { waitUntil } from '../helpers/wait'

// the first mount in a worker loads the component library: room for a loaded machine
const COMPONENT_TEST_MS = 60000

const orders = [
  capacityOrder({ order_id: 'paid', capacity_seats: 3, is_fully_paid: true, capacity_status: 'pending' }),
  capacityOrder({ order_id: 'paid2', capacity_seats: 2, is_fully_paid: true, capacity_status: 'pending' }),
  capacityOrder({ order_id: 'deposit', capacity_seats: 4, is_fully_paid: false, capacity_status: 'pending', payment_status: 'partial' }),
  capacityOrder({ order_id: 'review', capacity_seats: 1, is_fully_paid: false, finance_payment_status: 'pending_review', capacity_status: 'pending' }),
  capacityOrder({ order_id: 'done', capacity_seats: 5, is_fully_paid: true, capacity_status: 'confirmed' }),
  capacityOrder({ order_id: 'no', capacity_seats: 2, is_fully_paid: true, capacity_status: 'rejected' }),
]

describe('capacity rules', () => {
  test('only fully paid pending orders are preselected; seats are summed, not counted', () => {
    expect(preselectedOrderIds(orders)).toEqual(['paid', 'paid2'])
    expect(confirmedSeats(orders, ['paid', 'paid2'])).toBe(5)
    expect(confirmedSeats(orders, ['paid'])).toBe(3)
    expect(confirmedSeats(orders, [])).toBe(0)
  })

  test.each([
    [23, 10, 3],
    [19, 10, 2],
    [20, 10, 2],
    [0, 10, 1],
    [5, 0, 5],
  ])('%i rows at %i a page end on page %i', (total, size, last) => expect(lastPage(total, size)).toBe(last))

  test.each([
    ['2026-07-10T16:30:05Z', '2026-07-11 00:30:05'],
    ['2026-07-10T08:00:00+08:00', '2026-07-10 08:00:00'],
    ['2026-12-31T23:59:59.900Z', '2027-01-01 07:59:59'],
    ['', '-'],
    ['明天T中午之前再确认一次时间吧', '明天 中午之前再确认一次时间吧'],
  ])('reserved until %s shows %s (whatever the zone)', (value, shown) => expect(reservationUntilText(value)).toBe(shown))

  test.each([
    ['已取消', 'danger'], ['已退款', 'danger'], ['已完成', 'success'], ['已付全款', 'success'], ['退款中', 'info'], ['预留', 'warning'], ['未知状态', 'warning'],
  ])('reserved status %s is %s', (label, tone) => expect(reservedStatusTone(label)).toBe(tone))
})

const finance = (summary: Record<string, unknown>, income: unknown[] = [], costs: unknown[] = []) => departureFinance('d1', summary, income, costs)

describe('ledger rules', () => {
  test('figures: unpaid and pending expense never below 0; profit and balance may be', () => {
    const f = ledgerFigures(finance({ total_order_amount: 11000, total_paid_amount: 11500, estimated_cost: 10000, actual_cost: 12000 }))
    expect(f).toMatchObject({ unpaid: 0, pendingExpense: 0, estimatedProfit: 1000, balance: -500, settled: false, empty: false })
    expect(ledgerFigures(finance({})).empty).toBe(true)
    expect(ledgerFigures(finance({}, [{ order_no: 'x' }])).empty).toBe(false)
    expect(ledgerFigures(finance({ accounting_status: 'settled' })).settled).toBe(true)
  })

  test('heading: the present parts, settlement only when settled', () => {
    expect(ledgerHeadingLine(finance({ departure_date: '2026-07-10', return_date: '2026-07-12', status: 'departed', accounting_status: 'pending', booked_seats: 3, total_seats: 20 }), null))
      .toBe('出发：2026-07-10 · 返程：2026-07-12 · 状态：进行中 · 核算状态：未报账 · 报名：3/20')
    expect(ledgerHeadingLine(finance({ accounting_status: 'settled', settled_at: '2026-08-01', settled_by: '李静' }), null)).toBe('核算状态：已审结 · 审结时间：2026-08-01 · 审结人：李静')
    expect(ledgerHeadingLine(finance({ accounting_status: 'accounted', settled_at: '2026-08-01' }), null)).toBe('核算状态：已报账')
    expect(ledgerHeadingLine(finance({}), null)).toBe('-')
    expect(ledgerHeadingLine(undefined, { departureDate: '2026-07-10', returnDate: '' })).toBe('2026-07-10 至 -')
  })

  test.each([
    [ledgerStatusLabel, ['departed', 'OPEN', 'confirmed', 'completed', 'paused', ''], ['进行中', '招募中', '招募中', '已完成', 'paused', '-']],
    [ledgerAccountingLabel, ['unaccounted', 'pending', 'accounted', 'settled', 'other', ''], ['未报账', '未报账', '已报账', '已审结', 'other', '-']],
    [ledgerOrderStatusLabel, ['finance_pending', 'PROCESSING', 'shipped', 'refunding', 'held', ''], ['待确认收入', '预留', '已付全款', '退单', 'held', '-']],
    [costTypeLabel, ['ground_arrangement', 'departure_vehicle', 'approval_expense', 'manual', 'OTHER', 'fuel'], ['地接', '车辆', '报销支出', '其他额外支出', '其他', 'fuel']],
  ])('labels of %o', (label, values, shown) => expect(values.map(label as (v: string) => string)).toEqual(shown))

  test.each([
    ['pending', true], ['unaccounted', true], ['', true], ['accounted', false], ['settled', false],
  ])('accounting %s may be accounted: %s', (state, may) => expect(mayAccount(state)).toBe(may))

  // 报账 is offered only where the service takes it; each refusal is the service's reason
  test.each<[string, Partial<DepartureRecord>, string | undefined, string]>([
    ['a pending completed departure', { status: 'completed' }, undefined, ''],
    ['a settled record', { status: 'completed', settled: true }, undefined, '该团期已审结'],
    ['an accounted record', { status: 'completed', accountingStatus: 'accounted' }, undefined, '该团期已完成报账'],
    ['a cancelled departure', { status: 'cancelled' }, undefined, '已取消的团期不能报账'],
    ['the ledger says settled', { status: 'completed' }, 'settled', '该团期已审结'],
    ['the ledger says pending for an accounted record', { status: 'completed', accountingStatus: 'accounted' }, 'pending', ''],
  ])('报账 on %s', (_name, over, summaryState, refusal) => {
    const departure = { ...newDepartureRecord('d1', '2026-07-01'), ...over }
    const finance = summaryState ? departureFinance('d1', { accounting_status: summaryState }, [], []) : undefined
    expect(accountRefusal(departure, finance)).toBe(refusal)
  })
})

const global = { components: { ElDialog: WebModeDialog } }
const text = () => document.body.textContent ?? ''
const shows = (what: string) => waitUntil(`"${what}" shown`, () => expect(text()).toContain(what))
const reservedTab = async () => {
  await waitUntil('the dialog tabs', () => expect(document.querySelectorAll('.departure-capacity__tabs .el-tabs__item')).toHaveLength(2))
  ;(document.querySelectorAll('.departure-capacity__tabs .el-tabs__item')[1] as HTMLElement).click()
}
const messages = () => [...document.querySelectorAll('.el-message')].map((m) => m.textContent?.trim())

beforeEach(() => freshStores())
afterEach(() => {
  document.body.innerHTML = ''
  uninstallHost()
})

describe('TourDepartureCapacityDialog', { timeout: COMPONENT_TEST_MS }, () => {
  const departure: DepartureRecord = { ...newDepartureRecord('d1'), productName: '云南六日游', maxCapacity: 20, confirmedCount: 5, pendingCount: 10, capacityOrders: orders }
  const reservedRow = (n: number): ReservedOrderRow => ({
    id: `r${n}`, orderNo: `RS${n}`, orderDate: '2026-07-01', customerName: `客户${n}`, contactPerson: '', contactPhone: '', handlerName: '', remark: '', touristCount: 1, amount: 100, reservationUntil: '', statusLabel: '预留',
  })

  test('preselects the fully paid pending orders and hands their ids and the remark to the host', async () => {
    const wrapper = mount(TourDepartureCapacityDialog, { props: { modelValue: true, departure, loadReservedOrders: async () => ({ items: [], total: 0 }) }, global, attachTo: document.body })
    await shows('本次选择 5')
    const boxes = [...document.querySelectorAll<HTMLInputElement>('.departure-capacity__pick input')]
    expect(boxes.map((b) => b.disabled)).toEqual([false, false, true, true, true, true])
    // a confirmed order has no reject
    expect(document.querySelectorAll('.departure-capacity__reject')).toHaveLength(4)
    boxes[1]!.click()
    await shows('本次选择 3')
    const remark = document.querySelector<HTMLTextAreaElement>('.departure-capacity__remark textarea')!
    remark.value = '  首批  '
    remark.dispatchEvent(new Event('input'))
    ;(document.querySelector('.departure-capacity__confirm') as HTMLButtonElement).click()
    await flushPromises()
    expect(wrapper.emitted('confirm')![0]!.slice(1)).toEqual([['paid'], '首批'])
    expect(wrapper.emitted('update:modelValue')!.at(-1)).toEqual([false])
  })

  test('reserved orders page on the server; a shrunk total moves to the last page; stale answers are dropped', async () => {
    let total = 23
    const calls: number[][] = []
    let hold: ((v: { items: ReservedOrderRow[]; total: number }) => void) | null = null
    const loadReservedOrders = (id: string, page: number, size: number) => {
      calls.push([page, size])
      if (id === 'slow') return new Promise<{ items: ReservedOrderRow[]; total: number }>((resolve) => (hold = resolve))
      const from = (page - 1) * size
      return Promise.resolve({ items: Array.from({ length: Math.max(0, Math.min(size, total - from)) }, (_, i) => reservedRow(from + i + 1)), total })
    }
    const wrapper = mount(TourDepartureCapacityDialog, { props: { modelValue: true, departure, loadReservedOrders }, global, attachTo: document.body })
    await reservedTab()
    await shows('当前团期共 23 条预留订单')
    expect(calls).toEqual([[1, 10]])
    await waitUntil('the pager', () => expect(document.querySelector('.departure-capacity__pager .el-pager li:last-child')).not.toBeNull())
    ;(document.querySelector('.departure-capacity__pager .el-pager li:last-child') as HTMLElement).click()
    await shows('RS21')
    expect(calls.at(-1)).toEqual([3, 10])
    total = 19
    ;(document.querySelector('.departure-capacity__refresh') as HTMLButtonElement).click()
    await shows('RS11')
    expect(calls.slice(-2)).toEqual([[3, 10], [2, 10]])

    // an answer for the departure shown before is dropped
    await wrapper.setProps({ departure: { ...departure, id: 'slow' } })
    await reservedTab()
    await waitUntil('the slow departure asked', () => expect(hold).not.toBeNull())
    await wrapper.setProps({ departure: { ...departure, id: 'd2' } })
    hold!({ items: [reservedRow(99)], total: 1 })
    // the answer is handled within promises: nothing else is awaited
    await flushPromises()
    expect(text()).not.toContain('RS99')
  })

  test('a failed load shows its message and an empty list', async () => {
    mount(TourDepartureCapacityDialog, { props: { modelValue: true, departure, loadReservedOrders: () => Promise.reject(new Error('服务暂不可用')) }, global, attachTo: document.body })
    await reservedTab()
    await shows('预留单列表加载失败')
    expect(text()).toContain('服务暂不可用')
  })
})

describe('TourDepartureFinanceDialog', { timeout: COMPONENT_TEST_MS }, () => {
  const holding = (codes: string[]) => {
    const session = useSessionStore()
    session.user = { ...session.user, is_root: false, role_code: 'operator', permission_codes: codes }
  }
  const UPDATE = ['tour_departure.view', 'tour_departure.update']

  // 确认报账 is offered only where the service takes it: with tour_departure.update, on a record it has no refusal for
  test.each<[string, string[], Partial<DepartureRecord>, string, boolean]>([
    ['a pending ledger with tour_departure.update', UPDATE, { status: 'completed' }, 'pending', true],
    ['a pending ledger without it', ['tour_departure.view'], { status: 'completed' }, 'pending', false],
    ['a cancelled departure', UPDATE, { status: 'cancelled' }, 'pending', false],
    ['an accounted ledger', UPDATE, { status: 'completed' }, 'accounted', false],
  ])('确认报账 on %s', async (_n, codes, over, state, offered) => {
    holding(codes)
    const departure = { ...newDepartureRecord('d1'), productName: '云南六日游', ...over, finance: finance({ product_name: '云南六日游', accounting_status: state }) }
    mount(TourDepartureFinanceDialog, { props: { modelValue: true, departure }, global, attachTo: document.body })
    await shows('收入概览')
    expect(document.querySelector('.departure-ledger__confirm') !== null).toBe(offered)
  })

  const settled = finance(
    { product_name: '云南六日游', accounting_status: 'settled', settled_at: '2026-08-01 10:00', settled_by: '李静', settled_gross_profit: 3200, total_order_amount: 9000, total_paid_amount: 8000, estimated_cost: 10000, actual_cost: 12000 },
    [{ order_id: 'o1', order_no: 'TO1', status: 'finance_confirmed', total_amount: 9000 }],
    [{ cost_type: 'ground_agent', counterparty: '昆明地接', payable_amount: 12000, confirmed_expense: 12000 }],
  )

  test('a settled ledger: settled profit and who settled it, no 确认报账; refresh replaces the ledger', async () => {
    holding(UPDATE)
    const next: DepartureFinance = finance({ product_name: '云南六日游', accounting_status: 'pending', total_order_amount: 100 })
    const departure = { ...newDepartureRecord('d1'), productName: '云南六日游', finance: settled }
    mount(TourDepartureFinanceDialog, { props: { modelValue: true, departure, operations: { refresh: async () => next } }, global, attachTo: document.body })
    await shows('审结利润')
    for (const shown of ['审结利润', '￥3,200.00', '审结时间：2026-08-01 10:00', '审结人：李静', '已确认收入', '地接', '-￥4,000.00']) expect(text()).toContain(shown)
    expect(document.querySelector('.departure-ledger__pending')?.textContent).toBe('￥0.00')
    expect(document.querySelector('.departure-ledger__confirm')).toBeNull()
    ;(document.querySelector('.departure-ledger__refresh') as HTMLButtonElement).click()
    await waitUntil('the refresh message', () => expect(messages()).toContain('团期经营账已刷新'))
    await flushPromises()
    expect(document.querySelector('.departure-ledger__confirm')?.textContent?.trim()).toBe('确认报账')
  })

  test('without a ledger: the empty view; cost-claim notices of this departure refresh, others do not', async () => {
    const host = new FakeHost()
    host.install('main')
    let refreshed = 0
    const departure = { ...newDepartureRecord('d1'), productName: '云南六日游' }
    const wrapper = mount(TourDepartureFinanceDialog, {
      props: { modelValue: true, departure, operations: { refresh: async () => (refreshed++, settled) } },
      global,
      attachTo: document.body,
    })
    await shows('暂无经营账数据')
    await waitUntil('the dialog listening for cost claims', () => expect(host.listenerCount('larkspan:cost-claim:updated')).toBe(1))
    host.deliver('larkspan:cost-claim:updated', { departureID: 'other' }, 'dialog-tour-cost-claim-1-1')
    await flushPromises()
    expect(refreshed).toBe(0)
    // this departure's notice after it is the marker: its refresh is the only one
    host.deliver('larkspan:cost-claim:updated', { departureID: 'd1' }, 'dialog-tour-cost-claim-1-1')
    await shows('审结利润')
    expect(refreshed).toBe(1)
    wrapper.unmount()
    expect(host.listenerCount('larkspan:cost-claim:updated')).toBe(0)
  })
})
