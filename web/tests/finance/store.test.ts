// The finance store against the stand-in.
import { afterEach, beforeAll, beforeEach, describe, expect, test } from 'vitest'
import { ReadBackFailed, readBackFailedText } from '../../core/utils/afterWrite'
import { configureApiClient } from '../../core/api/client'
import { resetAllStores } from '../../core/stores/container'
import { useFinanceStore } from '../../finance/store'
import { expectConsole, notOkAnswer } from '../helpers/console'
import { signInAs } from '../helpers/signIn'
import { standIn, standInAvailable, useStandIn } from '../helpers/standIn'

describe.skipIf(!standInAvailable)('finance store against the stand-in', () => {
  useStandIn((url) => configureApiClient({ baseUrl: `${url}/api`, origin: url }))
  beforeAll(() => standIn.reset())
  beforeEach(async () => {
    await signInAs('finance')
    await standIn.clearRequests()
  })
  afterEach(() => standIn.clearRules())

  const logged = async (path: string) => (await standIn.requests()).filter((r) => r.path === path)

  test('the ledger loads rows, figures and options side by side, once unless forced', async () => {
    const store = useFinanceStore()
    const rows = await store.loadFinancialRecords(false, { status: 'pending' })
    expect(rows.length).toBe(20)
    expect(rows.every((r) => r.status === 'pending' && r.recordKind === 'financial-record')).toBe(true)
    expect(store.ledgerTotal).toBeGreaterThan(20)
    expect(store.ledgerStatistics).toMatchObject({ income: expect.any(Number), pending_income: expect.any(Number) })
    expect(store.ledgerFilterOptions.storeName).toContain('海淀门店')
    expect(store.receiptRows.every((r) => r.type === 'income' && r.orderNo && r.reconciliationStatus === 'pending_finance')).toBe(true)
    expect(store.receiptRows.length + store.refundRows.length).toBe(rows.filter((r) => r.orderNo).length)
    const list = await logged('/api/financial-records')
    expect(list[0]!.query).toMatchObject({ page: '1', per_page: '20', status: 'pending' })
    expect((await logged('/api/financial-records/statistics'))[0]!.query).toMatchObject({ status: 'pending' })

    await standIn.clearRequests()
    expect(await store.loadFinancialRecords()).toBe(store.ledgerRows)
    expect(await logged('/api/financial-records')).toEqual([])
    await store.loadFinancialRecords(true)
    expect((await logged('/api/financial-records'))[0]!.query).toMatchObject({ status: 'pending' })

    resetAllStores()
    expect([store.ledgerRows, store.financialRecordsLoaded, store.ledgerQuery]).toEqual([[], false, {}])
  })

  test('a superseded ledger load and a load of a left page are dropped', async () => {
    const store = useFinanceStore()
    await standIn.rule({ path: '/api/financial-records', delayHeadersMs: 400, times: 1 })
    const slow = store.loadFinancialRecords(true, { type: 'expense' })
    const fast = store.loadFinancialRecords(true, { type: 'income' })
    await Promise.all([slow, fast])
    expect(store.ledgerRows.length).toBeGreaterThan(0)
    expect(store.ledgerRows.every((r) => r.type === 'income')).toBe(true)

    await standIn.rule({ path: '/api/payable-bills', delayHeadersMs: 300, times: 1 })
    const payables = store.loadPayableBills({ status: 'paid' })
    store.invalidatePageRequests()
    await payables
    expect(store.payableRows).toEqual([])
    await store.loadPayableBills({ status: 'paid' })
    expect(store.payableRows.every((r) => r.status === 'paid')).toBe(true)
    expect(store.payableReconciliationRows.every((r) => r.reconciliationStatus === 'matched')).toBe(true)
    expect((await logged('/api/payable-bills')).at(-1)!.query).toMatchObject({ page: '1', per_page: '10', display_search: 'true', status: 'paid' })
  })

  test('confirm reloads the ledger from page 1 with its query, but not after a page change', async () => {
    const store = useFinanceStore()
    await store.loadFinancialRecords(true, { status: 'pending', page: 2 })
    const target = store.ledgerRows[0]!
    await standIn.clearRequests()
    await store.confirmFinancialRecord(target.id, '桌面端财务确认')
    const confirm = await logged(`/api/financial-records/${target.id}/confirm`)
    expect(confirm[0]!.body).toEqual({ audit_remark: '桌面端财务确认' })
    expect((await logged('/api/financial-records'))[0]!.query).toMatchObject({ status: 'pending', page: '1' })
    expect(store.ledgerRows.some((r) => r.id === target.id)).toBe(false)

    const next = store.ledgerRows[0]!
    await standIn.clearRequests()
    await standIn.rule({ path: `/api/financial-records/${next.id}/reject`, delayHeadersMs: 300, times: 1 })
    const reject = store.rejectFinancialRecord(next.id, '桌面端驳回，请补充凭证或核对金额')
    store.invalidatePageRequests()
    await reject
    expect(await logged('/api/financial-records')).toEqual([])
    // a refused transition rejects and reloads nothing
    await store.voidFinancialRecord(next.id, '桌面端作废')
    await standIn.clearRequests()
    await expect(store.voidFinancialRecord(next.id, '桌面端作废')).rejects.toMatchObject({ status: 409 })
    await expectConsole('error', notOkAnswer('POST', `/api/financial-records/${next.id}/void`, 409))
    expect(await logged('/api/financial-records')).toEqual([])
  })

  test('a transition made while the ledger could not be read again is not its failure', async () => {
    const store = useFinanceStore()
    await store.loadFinancialRecords(true, { status: 'pending' })
    const target = store.ledgerRows[0]!
    await standIn.rule({ method: 'GET', path: '/api/financial-records', fail: { status: 500, body: { code: 500, message: '账目服务维护中', data: null } }, times: 1 })
    const caught = await store.confirmFinancialRecord(target.id, '桌面端财务确认').catch((error: unknown) => error)
    expect(caught).toBeInstanceOf(ReadBackFailed)
    expect(readBackFailedText(caught, '确认收款完成', '账目')).toBe('确认收款完成，账目刷新失败：账目服务维护中')
    await expectConsole('error', / 500 /)
    expect((await logged(`/api/financial-records/${target.id}/confirm`))).toHaveLength(1)
  })

  test('the receivable plan and invoices: rows, totals and summary', async () => {
    const store = useFinanceStore()
    const rows = await store.loadReceivablePlan({ status: 'overdue' })
    expect(rows.length).toBeGreaterThan(0)
    expect(rows.every((r) => r.status === 'overdue' && r.dueDate === r.date && r.title)).toBe(true)
    expect(store.paymentPlanTotal).toBeGreaterThanOrEqual(rows.length)
    expect(store.paymentPlanSummary).toMatchObject({ selected_amount: expect.any(Number) })
    const invoices = await store.loadInvoiceApplications({ status: 'issued' })
    expect(invoices.every((r) => r.status === 'issued' && r.ticketNo)).toBe(true)
    expect(store.invoiceTotal).toBe(invoices.length)
  })
})
