// The finance centre's rules: cards, heading, queries per page and tab, row actions, the batch
// loop, the page CSV and workbench links.
import { describe, expect, test } from 'vitest'
import {
  batchConfirmable,
  centerLoad,
  confirmInTurn,
  headingRange,
  cellText,
  pageCards,
  pageColumns,
  pageCsv,
  rowActions,
  workbenchLink,
  type CenterState,
} from '../../../finance/center/rules'
import type { FinanceRow } from '../../../finance/rows'

const row = (fields: Partial<FinanceRow>): FinanceRow => ({
  id: 'r1', recordKind: 'financial-record', date: '2026-03-01', title: 't', subtitle: '', amount: 0, status: 'pending', tone: 'warn', ...fields,
})
const ORDER = '0b7c1f0e-5d2a-4f7e-9a1b-2c3d4e5f6a7b'

describe('finance centre rules', () => {
  test('money cells keep two decimals and grouping', () => {
    const amount = { key: 'amount', label: '金额', width: 120, money: true }
    expect([1234567.5, -35.5, undefined].map((value) => cellText(amount, row({ amount: value as number })))).toEqual(['￥1,234,567.50', '-￥35.50', '￥0.00'])
  })

  test.each([
    [1, 10, 35, 10, '共 35 条记录 ，当前显示 1-10 条'],
    [4, 10, 35, 5, '共 35 条记录 ，当前显示 31-35 条'],
    [2, 20, 21, 1, '共 21 条记录 ，当前显示 21-21 条'],
    [1, 10, 0, 0, '共 0 条记录 ，当前显示 0 条'],
  ])('heading of page %i size %i total %i', (page, size, total, rows, heading) => {
    expect(headingRange(page, size, total, rows)).toBe(heading)
  })

  test('cards: the ledger from the statistics, the page sums elsewhere', () => {
    const ledger = pageCards('finance-records', { statistics: { income: 12000, gross_profit: -1, pending_income: 50 }, rows: [] })
    expect(ledger.map((c) => [c.label, c.value, c.tone])).toEqual([
      ['已确认收入', '￥1.2万', 'success'], ['财务支出', '￥0.00', 'danger'], ['订单结算成本', '￥0.00', 'info'],
      ['优惠券成本', '￥0.00', 'warn'], ['综合支出', '￥0.00', 'danger'], ['毛利润', '-￥1.00', 'danger'], ['待确认收款', '￥50.00', 'warn'],
    ])
    const payables = pageCards('finance-payables', { rows: [row({ amount: 100, status: 'pending' }), row({ amount: 50, status: 'review' }), row({ amount: 7, status: 'paid' })] })
    expect(payables.map((c) => c.value)).toEqual(['￥157.00', '￥100.00', '1', '￥7.00'])
    const plans = pageCards('finance-payment-plans', { summary: { pending_amount: 300, confirmed_amount: 20000 }, rows: [row({ status: 'overdue', amount: 80 }), row({ status: 'pending' })] })
    expect(plans.map((c) => [c.value, c.helper])).toEqual([['￥300.00', '后端筛选计划总额'], ['￥2万', '后端筛选已确认到账'], ['1', '金额 ￥80.00'], ['2', '催款提醒已进入待办']])
    const recon = pageCards('finance-reconciliation', { statistics: { pending_income: 10, pending_expense: 5, income: 1, expense: 2 }, total: 42, rows: [row({})] })
    expect(recon.map((c) => c.value)).toEqual(['42', '￥15.00', '￥3.00', '1'])
  })

  const state = (over: Partial<CenterState> = {}): CenterState => ({ page: 2, size: 20, tab: 'all', keyword: ' 团费 ', startDate: '2026-03-01', endDate: '2026-03-31', ...over })
  const common = { page: 2, per_page: 20, display_dates: 'true', display_search: 'true', keyword: '团费', start_date: '2026-03-01', end_date: '2026-03-31' }

  test.each([
    ['ledger', 'finance-records', state({ storeName: '海淀门店', employeeName: 'all', operatorName: 'all', tab: 'pending', recordType: 'income' }),
      { loader: 'records', query: { page: 2, per_page: 20, keyword: '团费', start_date: '2026-03-01', end_date: '2026-03-31', store_name: '海淀门店', employee_name: '', operator_name: '', status: 'pending', type: 'income' } }],
    ['plans on 全部 send plan_status all', 'finance-payment-plans', state(), { loader: 'plan', query: { ...common, status: '', plan_status: 'all' } }],
    ['payables', 'finance-payables', state({ tab: 'review' }), { loader: 'payables', query: { ...common, status: 'review' }, clearStatistics: false }],
    ['invoices', 'finance-invoices', state({ tab: 'all' }), { loader: 'invoices', query: { ...common, status: '' } }],
    ['reconciliation receipts waiting for finance', 'finance-reconciliation', state({ tab: 'pending_finance', reconciliationTab: 'receipts', customerName: ' 王 ', orderNo: 'DD1', employeeName: '' }),
      { loader: 'records', query: { ...common, order_only: 'true', type: 'income', customer_name: '王', order_no: 'DD1', employee_name: '', status: 'pending', reconciliation_status: '' } }],
    ['reconciliation refunds needing action', 'finance-reconciliation', state({ tab: 'action_required', reconciliationTab: 'refunds' }),
      { loader: 'records', query: { ...common, order_only: 'true', type: 'expense', customer_name: '', order_no: '', employee_name: '', status: '', reconciliation_status: 'action_required' } }],
    ['reconciliation mismatch', 'finance-reconciliation', state({ tab: 'mismatch' }),
      { loader: 'records', query: { ...common, order_only: 'true', type: 'income', customer_name: '', order_no: '', employee_name: '', status: '', reconciliation_status: 'mismatch' } }],
    ['reconciliation payables matched', 'finance-reconciliation', state({ tab: 'matched', reconciliationTab: 'payables' }), { loader: 'payables', query: { ...common, status: 'paid' }, clearStatistics: true }],
    ['reconciliation payables waiting', 'finance-reconciliation', state({ tab: 'pending_finance', reconciliationTab: 'payables' }), { loader: 'payables', query: { ...common, status: 'action_required' }, clearStatistics: true }],
  ] as const)('query: %s', (_, page, s, expected) => {
    expect(centerLoad(page, s)).toEqual(expected)
  })

  const all = () => true
  const none = () => false
  // every code asked for but the one left out
  const without = (missing: string) => (codes: string | readonly string[]) => !(typeof codes === 'string' ? [codes] : codes).includes(missing)
  const kinds = (actions: { kind: string; label: string }[]) => actions.map((a) => a.label)
  test.each([
    ['pending income', 'finance-records', row({ status: 'pending', type: 'income' }), all, 'receipts', ['详情', '确认收款', '更多']],
    ['pending expense', 'finance-records', row({ status: 'pending', type: 'expense' }), all, 'receipts', ['详情', '确认支出', '更多']],
    ['confirmed record', 'finance-records', row({ status: 'confirmed' }), all, 'receipts', ['详情', '更多']],
    ['without finance.audit', 'finance-records', row({ status: 'pending' }), none, 'receipts', ['详情']],
    ['open plan', 'finance-payment-plans', row({ status: 'overdue' }), all, 'receipts', ['详情', '登记回款']],
    ['paid plan', 'finance-payment-plans', row({ status: 'confirmed' }), all, 'receipts', ['详情']],
    ['open payable', 'finance-payables', row({ status: 'review' }), all, 'receipts', ['详情', '确认付款']],
    ['payable without the pay code', 'finance-payables', row({ status: 'pending' }), without('finance.payable.pay'), 'receipts', ['详情']],
    // the payment carries its voucher: without the upload right the dialog could only fail
    ['payable without the voucher upload code', 'finance-payables', row({ status: 'pending' }), without('finance.payment_voucher.upload'), 'receipts', ['详情']],
    ['reconciliation payable without the voucher upload code', 'finance-reconciliation', row({ reconciliationStatus: 'pending_finance' }), without('finance.payment_voucher.upload'), 'payables', ['详情']],
    ['pending invoice', 'finance-invoices', row({ status: 'pending' }), all, 'receipts', ['详情', '完成开票']],
    ['issued invoice', 'finance-invoices', row({ status: 'issued' }), all, 'receipts', ['详情', '作废']],
    ['invoice in exception', 'finance-invoices', row({ status: 'exception' }), all, 'receipts', ['详情']],
    ['receipt waiting, order by UUID', 'finance-reconciliation', row({ reconciliationStatus: 'pending_finance', businessID: ORDER }), all, 'receipts', ['详情', '修正订单', '确认收款', '更多']],
    ['mismatch gets no confirmation; an order number is no UUID', 'finance-reconciliation', row({ reconciliationStatus: 'mismatch', businessID: 'DD2026' }), all, 'receipts', ['详情', '更多']],
    ['refund waiting', 'finance-reconciliation', row({ reconciliationStatus: 'pending_finance' }), all, 'refunds', ['详情', '确认退款', '更多']],
    ['payable waiting, order id from orderID', 'finance-reconciliation', row({ reconciliationStatus: 'pending_finance', orderID: ORDER }), all, 'payables', ['详情', '修正订单', '确认付款']],
  ] as const)('row actions: %s', (_, page, r, can, tab, labels) => {
    expect(kinds(rowActions(page, r, can, tab))).toEqual(labels)
  })

  // the service rejects only a pending record and voids any not yet voided
  test.each([
    ['pending', { rejectDisabled: false, voidDisabled: false }],
    ['confirmed', { rejectDisabled: true, voidDisabled: false }],
    ['rejected', { rejectDisabled: true, voidDisabled: false }],
    ['voided', undefined],
  ] as const)('更多 of a %s record', (status, offered) => {
    for (const [page, tab] of [['finance-records', 'receipts'], ['finance-reconciliation', 'receipts'], ['finance-reconciliation', 'refunds']] as const) {
      const more = rowActions(page, row({ status }), all, tab).find((a) => a.kind === 'more')
      expect(more && { rejectDisabled: more.rejectDisabled, voidDisabled: more.voidDisabled }).toEqual(offered)
    }
  })

  test('the batch keeps rows waiting for finance and goes on past a failing one', async () => {
    const rows = [
      row({ id: 'a', orderNo: 'DD1', reconciliationStatus: 'pending_finance' }),
      row({ id: 'b', reconciliationStatus: 'matched' }),
      row({ id: 'c', orderNo: '', reconciliationStatus: 'pending_finance' }),
      row({ id: 'd', orderNo: 'DD4', reconciliationStatus: 'pending_finance' }),
    ]
    const kept = batchConfirmable(rows)
    expect(kept.map((r) => r.id)).toEqual(['a', 'c', 'd'])
    const order: string[] = []
    const warnings: string[] = []
    const done = await confirmInTurn(
      kept,
      async (r) => {
        order.push(r.id)
        if (r.id === 'a') throw new Error('记录已被处理')
        if (r.id === 'c') throw new Error(' ')
      },
      (m) => warnings.push(m),
    )
    expect([done, order, warnings]).toEqual([1, ['a', 'c', 'd'], ['DD1：记录已被处理', 'c：确认失败']])
    expect(await confirmInTurn(kept, () => Promise.reject(new Error('x')), () => undefined)).toBe(0)
  })

  test('page CSV: the displayed cells, guarded, quoted, joined by LF after a BOM', () => {
    const columns = pageColumns('finance-payables')
    const csv = pageCsv(columns, [
      row({ title: '=SUM(A1)', category: '团费结算', counterpartyName: '云南,山水', departureName: '', submitterName: '李"静"', amount: 1234.5, status: 'review' }),
    ])
    expect(csv).toBe('\ufeff应付项目,应付金额,状态,供应商,费用类型,关联团期,提交人\n' + `'=SUM(A1),"￥1,234.50",待复核,"云南,山水",团费结算,-,"李""静"""`)
    expect(pageColumns('finance-reconciliation', 'refunds').find((c) => c.key === 'date')!.label).toBe('退款日期')
  })

  test.each([
    ['records link', 'finance-records', { workbench_context: 'finance-records', start_date: '2026-03-01', end_date: '2026-03-31', store_name: '海淀门店', status: 'pending', record_type: 'income' },
      { startDate: '2026-03-01', endDate: '2026-03-31', storeName: '海淀门店', tab: 'pending', recordType: 'income' }],
    ['records link with one date and an odd type', 'finance-records', { workbench_context: 'finance-records', start_date: '2026-03-01', record_type: 'transfer' }, {}],
    ['refunds link', 'finance-reconciliation', { workbench_context: 'refunds' }, { reconciliationTab: 'refunds', tab: 'action_required' }],
    ['refunds link with status', 'finance-reconciliation', { workbench_context: 'refunds', status: 'pending_finance' }, { reconciliationTab: 'refunds', tab: 'pending_finance' }],
    ['receivables link', 'finance-payment-plans', { workbench_context: 'receivables', start_date: '2026-03-01', end_date: '2026-03-07' }, { startDate: '2026-03-01', endDate: '2026-03-07' }],
    ['a link for another page', 'finance-payables', { workbench_context: 'refunds' }, null],
  ] as const)('workbench: %s', (_, page, query, expected) => {
    expect(workbenchLink(page, query)).toEqual(expected)
  })
})
