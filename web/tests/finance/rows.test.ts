import { describe, expect, test } from 'vitest'
import {
  amount,
  dateOf,
  financialRecordRow,
  invoiceRow,
  payableBillRow,
  plainRows,
  receivablePlanRow,
  reconciliationRow,
} from '../../finance/rows'
import { filterOptionsOf, ledgerReconciliation } from '../../finance/store'

describe('finance rows: financial records', () => {
  test.each([
    ['CONFIRMED', 'confirmed', 'success'],
    [' rejected ', 'rejected', 'danger'],
    ['voided', 'voided', 'danger'],
    ['odd', 'pending', 'warn'],
    [undefined, 'pending', 'warn'],
  ])('status %j reads as %s (%s)', (status, expected, tone) => {
    expect(financialRecordRow({ record_id: 'r', status })).toMatchObject({ status: expected, tone })
  })

  test.each([
    [{ description: ' 团费 ', project_name: '云南' }, '团费'],
    [{ project_name: '云南' }, '云南'],
    [{ product_name: '海南' }, '海南'],
    [{ order_no: 'TO1' }, 'TO1'],
    [{}, '收入登记'],
    [{ type: 'expense' }, '支出登记'],
    [{ type: 'EXPENSE' }, '支出登记'],
  ])('title of %j is %s', (record, title) => {
    expect(financialRecordRow(record).title).toBe(title)
  })

  test('fields, fallbacks and the subtitle', () => {
    const row = financialRecordRow({
      id: 'old-id', type: 'other', status: 'pending', created_at: '2026-03-01T08:30:00+08:00', amount: 'abc',
      order_id: 'o1', order_no: 'TO1', customer_name: ' 王芳 ', product_name: '云南', creator_name: '张伟',
      payment_method: 'cash', remark: '备注', settlement_amount: Infinity, coupon_discount: '20',
    })
    expect(row).toMatchObject({
      id: 'old-id', recordKind: 'financial-record', type: 'income', date: '2026-03-01', amount: 0,
      subtitle: 'TO1 · 王芳 · 云南', businessID: 'o1', operatorName: '张伟', owner: '张伟', paymentMethod: 'cash',
      remark: '备注', settlementAmount: 0, couponDiscount: 20, projectName: '云南',
    })
    const audited = financialRecordRow({ record_id: 'r', auditor_name: '李静', operator_name: '张伟', audit_remark: '核对', remark: 'x', payment_method: 'cash', payment_method_label: '现金' })
    expect(audited).toMatchObject({ id: 'r', owner: '李静', remark: '核对', paymentMethod: '现金', subtitle: '' })
  })
})

describe('finance rows: payables and invoices', () => {
  test.each([
    [{ planned_amount: 500 }, 500],
    [{ outstanding_amount: 0, confirmed_amount: 800, planned_amount: 900 }, 800],
    [{ outstanding_amount: 300, confirmed_amount: 800 }, 300],
    [{}, 0],
  ])('payable amount of %j is %d', (bill, expected) => {
    expect(payableBillRow(bill).amount).toBe(expected)
  })

  test.each([
    ['paid', 'paid', 'success'],
    ['pending_review', 'review', 'danger'],
    ['PENDING', 'pending', 'warn'],
  ])('payable status %s reads as %s', (status, expected, tone) => {
    expect(payableBillRow({ status })).toMatchObject({ status: expected, tone })
  })

  test.each([
    ['departure_ground', 'hotel', '地接应付', '住宿费用'],
    ['departure_vehicle', '', '车辆应付', '车辆费用'],
    ['departure_cost_claim', 'odd', '成本申报', '其他额外支出'],
    ['goods_purchase', 'flight', '商品采购入库', '飞机票'],
    ['manual', '', '手工录入', '其他额外支出'],
  ])('source %s with category %j: %s, %s', (source_type, cost_category, title, category) => {
    expect(payableBillRow({ bill_id: 'b', source_type, cost_category })).toMatchObject({ id: 'b', title, category })
  })

  test('payable fields', () => {
    expect(payableBillRow({ id: 'b1', created_at: '2026-02-02T01:00:00Z', created_by: '李静', payment_reference: 'FK1', product_name: '云南', remark: '差异' })).toMatchObject({
      id: 'b1', recordKind: 'payable-bill', date: '2026-02-02', submitterName: '李静', ticketNo: 'FK1', departureName: '云南', subtitle: '差异',
    })
  })

  test.each([
    [{ status: 'issued' }, 'issued', 'success'],
    [{ status: 'rejected' }, 'exception', 'danger'],
    [{ status: 'voided' }, 'exception', 'danger'],
    [{ status: 'approved' }, 'pending', 'warn'],
  ])('invoice %j reads as %s', (application, status, tone) => {
    expect(invoiceRow(application)).toMatchObject({ status, tone })
  })

  test('invoice fallbacks', () => {
    expect(invoiceRow({ id: 'i1', created_at: '2026-01-05 10:00:00', header_name: '个人', tax_no: '9111', approval_remark: '已批' })).toMatchObject({
      id: 'i1', recordKind: 'invoice', date: '2026-01-05', title: '开票申请', customerName: '个人', ticketNo: '9111', remark: '已批', owner: '',
    })
    expect(invoiceRow({ application_id: 'i2', title: '团费发票', issue_date: '2026-01-09', applicant_name: '张伟', invoice_no: 'FP1', type: 'vat' })).toMatchObject({
      id: 'i2', title: '团费发票', date: '2026-01-09', customerName: '张伟', owner: '张伟', ticketNo: 'FP1', invoiceType: 'vat',
    })
  })
})

describe('finance rows: reconciliation and the receivable plan', () => {
  test.each([
    ['confirmed', 'matched', '已确认', '已确认'],
    ['rejected', 'rejected', '已驳回', '已驳回'],
    ['voided', 'voided', '已作废', '已作废'],
    ['pending', 'pending_finance', '待财务确认', '待确认'],
  ])('a %s record reconciles as %s', (status, reconciliationStatus, businessStatus, financeStatus) => {
    expect(reconciliationRow(financialRecordRow({ status, amount: 120 }))).toMatchObject({
      reconciliationStatus, businessStatus, financeStatus, businessAmount: 120, financeAmount: 120, diffAmount: 0,
    })
  })

  test.each([
    ['paid', 'matched', '已付款', '已确认'],
    ['pending_review', 'pending_finance', '待付款', '待确认'],
  ])('a %s payable reconciles as %s', (status, reconciliationStatus, businessStatus, financeStatus) => {
    expect(reconciliationRow(payableBillRow({ status }))).toMatchObject({ reconciliationStatus, businessStatus, financeStatus })
  })

  test('receipts and refunds are the ledger rows with an order number, by type', () => {
    const rows = [
      financialRecordRow({ record_id: 'a', order_no: 'TO1' }),
      financialRecordRow({ record_id: 'b', order_no: 'TO2', type: 'expense' }),
      financialRecordRow({ record_id: 'c', order_no: ' ' }),
      financialRecordRow({ record_id: 'd', type: 'expense' }),
    ]
    const { receipts, refunds } = ledgerReconciliation(rows)
    expect([receipts.map((r) => r.id), refunds.map((r) => r.id)]).toEqual([['a'], ['b']])
  })

  test.each([
    [{ status: 'pending', record_date: '2026-03-09' }, 'overdue', 'warn'],
    [{ status: 'pending', record_date: '2026-03-10' }, 'pending', 'warn'],
    [{ status: 'confirmed', record_date: '2026-03-01' }, 'confirmed', 'success'],
    [{ status: 'rejected', record_date: '2026-03-01' }, 'overdue', 'warn'],
  ])('plan node %j on 2026-03-10 is %s', (node, status, tone) => {
    expect(receivablePlanRow(node, '2026-03-10')).toMatchObject({ status, tone, dueDate: node.record_date })
  })

  test.each([
    [{ order_no: 'TO7' }, 'TO7回款计划'],
    [{}, '订单回款计划'],
    [{ description: '尾款', order_no: 'TO7' }, '尾款'],
  ])('plan title of %j is %s', (node, title) => {
    expect(receivablePlanRow(node, '2026-03-10').title).toBe(title)
  })

  test('a plan node is no ledger record, so its detail asks for none', () => {
    expect(receivablePlanRow({ record_id: 'o1:payment:p1', status: 'confirmed' }, '2026-03-10').recordKind).toBe('receivable-node')
  })

  test('only plain objects of a list become rows; texts, dates and numbers', () => {
    expect(plainRows([{ a: 1 }, null, 'x', [1], 3, new Date(0), { b: 2 }])).toEqual([{ a: 1 }, { b: 2 }])
    expect(plainRows({ a: 1 })).toEqual([])
    expect([amount('12.5'), amount(''), amount(NaN), amount(null), amount(-3)]).toEqual([12.5, 0, 0, 0, -3])
    expect([dateOf('2026-01-02T03:04:05Z'), dateOf('2026-01-02'), dateOf(' 2026-01 '), dateOf(5)]).toEqual(['2026-01-02', '2026-01-02', '2026-01', '5'])
    expect(filterOptionsOf({ storeName: ['朝阳总店', ' ', 3, null], employeeName: '张伟' })).toEqual({ storeName: ['朝阳总店', '3'], employeeName: [], operatorName: [] })
  })
})
