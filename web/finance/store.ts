// The `finance` store: the finance centre's rows. Every load is the latest of its kind and
// remembers the page's turn; an answer that comes after either passed is dropped, so a
// previous page or query never lands in the current one.
import { latestOnly, type LatestOnly } from '../core/utils/latest'
import { thenReadBack } from '../core/utils/afterWrite'
import { defineStore } from 'pinia'
import { ref } from 'vue'
import type { ApiQuery } from '../core/api/types'
import { financeApi, type FinanceAnswer } from './api'
import {
  amount,
  financialRecordRow,
  invoiceRow,
  isPlainObject,
  payableBillRow,
  plainRows,
  receivablePlanRow,
  reconciliationRow,
  text,
  type FinanceRow,
  type ReconciliationRow,
} from './rows'

export interface LedgerFilterOptions {
  storeName: string[]
  employeeName: string[]
  operatorName: string[]
}

export const emptyFilterOptions = (): LedgerFilterOptions => ({ storeName: [], employeeName: [], operatorName: [] })

/** The filter-options answer as lists of texts (blanks and non-texts dropped). */
export function filterOptionsOf(answer: unknown): LedgerFilterOptions {
  const source = isPlainObject(answer) ? answer : {}
  const texts = (value: unknown) => (Array.isArray(value) ? value.map(text).filter(Boolean) : [])
  return { storeName: texts(source.storeName), employeeName: texts(source.employeeName), operatorName: texts(source.operatorName) }
}

/** Receipts and refunds to reconcile: the ledger's income and expense rows with an order number. */
export function ledgerReconciliation(rows: readonly FinanceRow[]): { receipts: ReconciliationRow[]; refunds: ReconciliationRow[] } {
  const withOrder = rows.filter((row) => text(row.orderNo) !== '')
  return {
    receipts: withOrder.filter((row) => row.type !== 'expense').map(reconciliationRow),
    refunds: withOrder.filter((row) => row.type === 'expense').map(reconciliationRow),
  }
}

export const useFinanceStore = defineStore('finance', () => {
  const ledgerRows = ref<FinanceRow[]>([])
  const ledgerTotal = ref(0)
  const ledgerStatistics = ref<FinanceAnswer>({})
  const ledgerFilterOptions = ref<LedgerFilterOptions>(emptyFilterOptions())
  const ledgerQuery = ref<ApiQuery>({})
  const receiptRows = ref<ReconciliationRow[]>([])
  const refundRows = ref<ReconciliationRow[]>([])
  const paymentPlanRows = ref<FinanceRow[]>([])
  const paymentPlanTotal = ref(0)
  const paymentPlanSummary = ref<FinanceAnswer>({})
  const payableRows = ref<FinanceRow[]>([])
  const payableTotal = ref(0)
  const payableReconciliationRows = ref<ReconciliationRow[]>([])
  const invoiceRows = ref<FinanceRow[]>([])
  const invoiceTotal = ref(0)
  const ledgerLoads = latestOnly()
  const paymentPlanLoads = latestOnly()
  const payableLoads = latestOnly()
  const invoiceLoads = latestOnly()
  // the page's turn: a page left (or loaded anew) drops every answer asked for the one before
  const pages = latestOnly()
  let pageShown = pages.begin()
  const financialRecordsLoaded = ref(false)

  function invalidatePageRequests(): void {
    pageShown = pages.begin()
  }

  /** A guard for one load: true while it is the latest of its kind and the page that asked is still shown. */
  function startRequest(loads: LatestOnly): () => boolean {
    const mine = loads.begin()
    const page = pageShown
    return () => mine() && page()
  }

  async function loadFinancialRecords(force = false, query?: ApiQuery): Promise<FinanceRow[]> {
    if (!force && financialRecordsLoaded.value) return ledgerRows.value
    if (query) ledgerQuery.value = { ...query }
    const current = startRequest(ledgerLoads)
    const asked = { ...ledgerQuery.value }
    ledgerRows.value = []
    receiptRows.value = []
    refundRows.value = []
    const [page, statistics, options] = await Promise.all([
      financeApi.listFinancialRecords({ page: 1, per_page: 20, ...asked }),
      financeApi.getFinancialRecordStatistics(asked),
      financeApi.getFinancialRecordFilterOptions(),
    ])
    if (!current()) return ledgerRows.value
    const rows = plainRows(page?.data).map(financialRecordRow)
    ledgerRows.value = rows
    ledgerTotal.value = amount(page?.total)
    ledgerStatistics.value = isPlainObject(statistics) ? statistics : {}
    ledgerFilterOptions.value = filterOptionsOf(options)
    const { receipts, refunds } = ledgerReconciliation(rows)
    receiptRows.value = receipts
    refundRows.value = refunds
    financialRecordsLoaded.value = true
    return rows
  }

  /** Sends a transition, then reloads the ledger from page 1 unless the page changed meanwhile. */
  async function transition(send: typeof financeApi.confirmFinancialRecord, id: string, remark: string): Promise<FinanceAnswer> {
    const page = pageShown
    const answer = await send(id, { audit_remark: remark })
    // the transition is made: a failed reload must not read as its failure
    if (page()) await thenReadBack(() => loadFinancialRecords(true, { ...ledgerQuery.value, page: 1 }))
    return answer
  }

  const confirmFinancialRecord = (id: string, remark: string) => transition(financeApi.confirmFinancialRecord, id, remark)
  const rejectFinancialRecord = (id: string, remark: string) => transition(financeApi.rejectFinancialRecord, id, remark)
  const voidFinancialRecord = (id: string, remark: string) => transition(financeApi.voidFinancialRecord, id, remark)

  async function loadReceivablePlan(query: ApiQuery = {}): Promise<FinanceRow[]> {
    const current = startRequest(paymentPlanLoads)
    const answer = await financeApi.getFinancialReceivablePlan({ page: 1, per_page: 10, ...query })
    if (!current()) return paymentPlanRows.value
    paymentPlanRows.value = plainRows(answer?.list).map((node) => receivablePlanRow(node))
    paymentPlanTotal.value = amount(answer?.total)
    paymentPlanSummary.value = isPlainObject(answer?.summary) ? answer.summary : {}
    return paymentPlanRows.value
  }

  async function loadPayableBills(query: ApiQuery = {}): Promise<FinanceRow[]> {
    const current = startRequest(payableLoads)
    const page = await financeApi.listPayableBills({ page: 1, per_page: 10, ...query, display_search: 'true' })
    if (!current()) return payableRows.value
    payableRows.value = plainRows(page?.data).map(payableBillRow)
    payableTotal.value = amount(page?.total)
    payableReconciliationRows.value = payableRows.value.map(reconciliationRow)
    return payableRows.value
  }

  async function loadInvoiceApplications(query: ApiQuery = {}): Promise<FinanceRow[]> {
    const current = startRequest(invoiceLoads)
    const page = await financeApi.listInvoiceApplications({ page: 1, per_page: 10, ...query })
    if (!current()) return invoiceRows.value
    invoiceRows.value = plainRows(page?.data).map(invoiceRow)
    invoiceTotal.value = amount(page?.total)
    return invoiceRows.value
  }

  return {
    ledgerRows,
    ledgerTotal,
    ledgerStatistics,
    ledgerFilterOptions,
    ledgerQuery,
    receiptRows,
    refundRows,
    paymentPlanRows,
    paymentPlanTotal,
    paymentPlanSummary,
    payableRows,
    payableTotal,
    payableReconciliationRows,
    invoiceRows,
    invoiceTotal,
    financialRecordsLoaded,
    invalidatePageRequests,
    loadFinancialRecords,
    confirmFinancialRecord,
    rejectFinancialRecord,
    voidFinancialRecord,
    loadReceivablePlan,
    loadPayableBills,
    loadInvoiceApplications,
  }
})
