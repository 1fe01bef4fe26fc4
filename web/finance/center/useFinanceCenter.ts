// The finance centre's state and actions for one page key: filters, tabs, paging, the loads
// through the finance store (superseded answers dropped by its turns and ours), the ledger
// confirmations, the batch receipt confirmation, exports and workbench links.
import { latestOnly } from '../../core/utils/latest'
import { errorText } from '../../core/utils/errorText'
import { ElMessage } from 'element-plus'
import { businessDate } from '../../core/utils/dates'
import { computed, reactive, ref, watch, type Ref } from 'vue'
import { useRoute } from 'vue-router'
import { readBackFailedText, refreshFailedText } from '../../core/utils/afterWrite'
import { useDebouncedText } from '../../core/utils/debouncedText'
import { saveExportFile } from '../../core/utils/exportFile'
import { useAccess } from '../../shell/useAccess'
import { workbenchApi } from '../../shell/workbench/api'
import { useOrderStore } from '../../orders/store'
import { financeApi } from '../api'
import { text, type FinanceRow } from '../rows'
import { useFinanceStore } from '../store'
import {
  batchConfirmable,
  centerLoad,
  confirmInTurn,
  FINANCE_PAGES,
  initialTab,
  pageCards,
  pageColumns,
  pageCsv,
  workbenchLink,
  type FinancePageKey,
  type ReconciliationTab,
} from './rules'

export type LedgerPageKey = Exclude<FinancePageKey, 'finance-salaries'>
export const FINANCE_PAGE_SIZES = [10, 20, 50, 100]


/** How one load ended: its answer shown, overtaken by a newer load, or failed (and warned). */
export type CenterLoadOutcome = 'shown' | 'superseded' | 'failed'

export function useFinanceCenter(pageKey: Ref<LedgerPageKey>) {
  const store = useFinanceStore()
  const { can } = useAccess()
  const route = useRoute()

  const tab = ref(initialTab(pageKey.value))
  const reconciliationTab = ref<ReconciliationTab>('receipts')
  const page = ref(1)
  const size = ref(10)
  const keywordBox = ref('')
  const keyword = useDebouncedText(keywordBox)
  const dates = ref<[string, string] | null>(null)
  const ledger = reactive({ storeName: 'all', employeeName: 'all', operatorName: 'all', recordType: '' })
  const reconciliationBox = reactive({ keyword: '', customerName: '', orderNo: '', employeeName: '' })
  const applied = reactive({ keyword: '', customerName: '', orderNo: '', employeeName: '' })
  const selection = ref<FinanceRow[]>([])
  const loading = ref(false)
  const busy = ref(false)
  const loads = latestOnly()
  let firstLoad = true
  // the query of the last load started: a watch fired by a change a caller already loaded for does not load twice
  let startedPlan = ''

  const definition = computed(() => FINANCE_PAGES[pageKey.value])
  const columns = computed(() => pageColumns(pageKey.value, reconciliationTab.value))

  const rows = computed<FinanceRow[]>(() => {
    switch (pageKey.value) {
      case 'finance-records':
        return store.ledgerRows
      case 'finance-payment-plans':
        return store.paymentPlanRows
      case 'finance-payables':
        return store.payableRows
      case 'finance-invoices':
        return store.invoiceRows
      default:
        return reconciliationTab.value === 'payables'
          ? store.payableReconciliationRows
          : reconciliationTab.value === 'receipts'
            ? store.receiptRows
            : store.refundRows
    }
  })
  const pageTotal = ref(0)
  const cards = computed(() =>
    pageCards(pageKey.value, { statistics: store.ledgerStatistics, summary: store.paymentPlanSummary, total: pageTotal.value, rows: rows.value }),
  )

  function state() {
    const isReconciliation = pageKey.value === 'finance-reconciliation'
    return {
      page: page.value,
      size: size.value,
      tab: tab.value,
      keyword: isReconciliation ? applied.keyword : keyword.value,
      startDate: dates.value?.[0] ?? '',
      endDate: dates.value?.[1] ?? '',
      storeName: ledger.storeName,
      employeeName: isReconciliation ? applied.employeeName : ledger.employeeName,
      operatorName: ledger.operatorName,
      recordType: ledger.recordType,
      reconciliationTab: reconciliationTab.value,
      customerName: applied.customerName,
      orderNo: applied.orderNo,
    }
  }

  const planKey = () => JSON.stringify([pageKey.value, state()])

  /**
   * Loads the page shown and says how it ended; a failure is warned here, with the caller's
   * text when it gives one, so a caller never reports a refresh that did not happen.
   */
  async function load(failureText?: (caught: unknown) => string): Promise<CenterLoadOutcome> {
    const mine = loads.begin()
    const first = firstLoad
    selection.value = []
    store.invalidatePageRequests()
    loading.value = true
    startedPlan = planKey()
    const plan = centerLoad(pageKey.value, state())
    try {
      if (plan.loader === 'records') {
        await store.loadFinancialRecords(true, plan.query)
        if (mine()) pageTotal.value = store.ledgerTotal
      } else if (plan.loader === 'plan') {
        await store.loadReceivablePlan(plan.query)
        if (mine()) pageTotal.value = store.paymentPlanTotal
      } else if (plan.loader === 'payables') {
        await store.loadPayableBills(plan.query)
        if (mine()) {
          pageTotal.value = store.payableTotal
          if (plan.clearStatistics) store.ledgerStatistics = {}
        }
      } else {
        await store.loadInvoiceApplications(plan.query)
        if (mine()) pageTotal.value = store.invoiceTotal
      }
      if (!mine()) return 'superseded'
      if (page.value > 1 && (page.value - 1) * size.value >= pageTotal.value) page.value = 1
      return 'shown'
    } catch (caught) {
      if (!mine()) return 'superseded'
      pageTotal.value = 0
      if (pageKey.value === 'finance-records') store.ledgerStatistics = {}
      ElMessage.warning(failureText ? failureText(caught) : errorText(caught, first ? '财务记录加载失败' : '财务列表加载失败'))
      return 'failed'
    } finally {
      if (mine()) {
        loading.value = false
        firstLoad = false
      }
    }
  }

  /** Page 1 again, loaded here (the page watch sees the same query and leaves it). */
  function reloadFromFirstPage(failureText?: (caught: unknown) => string): Promise<CenterLoadOutcome> {
    page.value = 1
    return load(failureText)
  }

  function resetForPage(): void {
    keywordBox.value = ''
    dates.value = null
    Object.assign(ledger, { storeName: 'all', employeeName: 'all', operatorName: 'all', recordType: '' })
    Object.assign(reconciliationBox, { keyword: '', customerName: '', orderNo: '', employeeName: '' })
    Object.assign(applied, reconciliationBox)
    reconciliationTab.value = 'receipts'
    selection.value = []
    tab.value = initialTab(pageKey.value)
  }

  function applyWorkbenchLink(): void {
    const link = workbenchLink(pageKey.value, route.query as Record<string, unknown>)
    if (!link) return
    if (link.startDate && link.endDate) dates.value = [link.startDate, link.endDate]
    if (link.storeName) ledger.storeName = link.storeName
    if (link.recordType) ledger.recordType = link.recordType
    if (link.reconciliationTab) reconciliationTab.value = link.reconciliationTab
    if (link.tab) tab.value = link.tab
    page.value = 1
  }

  watch(pageKey, () => {
    resetForPage()
    applyWorkbenchLink()
  })
  watch(reconciliationTab, () => {
    selection.value = []
  })
  watch(
    () => [pageKey.value, tab.value, reconciliationTab.value, keyword.value, dates.value, { ...ledger }, { ...applied }, size.value],
    () => {
      page.value = 1
    },
    { deep: true },
  )
  watch(
    () => [pageKey.value, tab.value, reconciliationTab.value, keyword.value, dates.value, { ...ledger }, { ...applied }, size.value, page.value],
    () => {
      if (planKey() !== startedPlan) void load()
    },
    { deep: true },
  )
  watch(() => route.query, applyWorkbenchLink)

  function start(): void {
    resetForPage()
    applyWorkbenchLink()
    void load()
  }

  function selectReconciliationTab(next: ReconciliationTab): void {
    reconciliationTab.value = next
    tab.value = 'pending_finance'
  }
  function applyReconciliationFilters(): void {
    Object.assign(applied, reconciliationBox)
  }
  function resetReconciliationFilters(): void {
    Object.assign(reconciliationBox, { keyword: '', customerName: '', orderNo: '', employeeName: '' })
    Object.assign(applied, reconciliationBox)
  }
  async function refresh(): Promise<void> {
    if ((await load((caught) => errorText(caught, '对账数据刷新失败'))) === 'shown') ElMessage.success('对账数据已从后端刷新')
  }
  function resetLedgerFilters(): void {
    keywordBox.value = ''
    dates.value = null
    Object.assign(ledger, { storeName: 'all', employeeName: 'all', operatorName: 'all', recordType: '' })
    tab.value = 'all'
  }

  async function once(task: () => Promise<void>): Promise<void> {
    if (busy.value) return
    busy.value = true
    try {
      await task()
    } finally {
      busy.value = false
    }
  }

  // A transition that went through is said as done, also when reading the ledger again failed.
  const transitionOnce = (send: () => Promise<unknown>, done: string, failed: string) =>
    once(async () => {
      try {
        await send()
      } catch (caught) {
        const notRead = readBackFailedText(caught, done, '账目')
        if (!notRead) return void ElMessage.warning(errorText(caught, failed))
        ElMessage.warning(notRead)
        return
      }
      ElMessage.success(done)
      await reloadFromFirstPage()
    })

  const confirmRecord = (row: FinanceRow) =>
    transitionOnce(() => store.confirmFinancialRecord(row.id, '桌面端财务确认'), `${row.type === 'expense' ? '确认支出' : '确认收款'}完成`, '财务确认失败')
  const rejectRecord = (row: FinanceRow) => transitionOnce(() => store.rejectFinancialRecord(row.id, '桌面端驳回，请补充凭证或核对金额'), '已驳回该记录', '驳回失败')
  const voidRecord = (row: FinanceRow) => transitionOnce(() => store.voidFinancialRecord(row.id, '桌面端作废'), '已作废该记录', '作废失败')

  /** The order store's orders again; false (and warned) when that failed. */
  const reloadOrders = (done: string) =>
    useOrderStore()
      .loadOrders(true)
      .then(
        () => true,
        (caught: unknown) => {
          ElMessage.warning(refreshFailedText(done, caught, '订单', '请稍后刷新订单列表'))
          return false
        },
      )

  const confirmReceipt = (row: FinanceRow) =>
    once(async () => {
      try {
        await financeApi.confirmFinancialRecord(row.id, { audit_remark: '桌面端确认订单收款到账' })
      } catch (caught) {
        ElMessage.warning(errorText(caught, '收款确认失败'))
        return
      }
      // confirmed: a refresh that fails afterwards is said as such, never as a failed confirmation
      const listed = await load((caught) => refreshFailedText('收款已确认', caught, '财务记录'))
      const ordered = await reloadOrders('收款已确认')
      if (listed !== 'failed' && ordered) ElMessage.success('收款已确认，订单与财务记录已从后端刷新')
    })

  function setSelection(next: FinanceRow[]): void {
    selection.value = batchConfirmable(next)
  }

  const confirmSelected = () =>
    once(async () => {
      const picked = batchConfirmable(selection.value)
      const done = await confirmInTurn(
        picked,
        (row) => financeApi.confirmFinancialRecord(row.id, { audit_remark: '桌面端批量确认订单收款到账' }),
        (message) => ElMessage.warning(message),
      )
      if (done > 0) {
        await load((caught) => refreshFailedText(`已确认 ${done} 笔收款`, caught, '财务记录'))
        await reloadOrders(`已确认 ${done} 笔收款`)
      }
      selection.value = []
      // no success at all is no success: the same count, as a warning
      if (done > 0) ElMessage.success(`已批量确认 ${done} 笔收款`)
      else ElMessage.warning(`已批量确认 ${done} 笔收款`)
    })

  const exportRows = () =>
    once(async () => {
      const today = businessDate()
      try {
        if (pageKey.value === 'finance-records') {
          const blob = await financeApi.exportFinancialRecords(store.ledgerQuery)
          if (await saveExportFile(blob, `财务账簿-${today}.csv`)) ElMessage.success('财务账簿已导出')
          return
        }
        if (rows.value.length === 0) {
          ElMessage.warning('没有可导出的财务记录')
          return
        }
        const blob = new Blob([pageCsv(columns.value, rows.value)], { type: 'text/csv;charset=utf-8;' })
        if (await saveExportFile(blob, `${definition.value.title}-${today}.csv`)) ElMessage.success(`已导出 ${rows.value.length} 条记录`)
      } catch (caught) {
        ElMessage.error(errorText(caught, '导出财务记录失败'))
      }
    })

  /** The first current store with an id, for a new ledger record. */
  async function currentStore(): Promise<{ id: string; name: string } | null> {
    const stores = await workbenchApi.listCurrentStores()
    for (const s of Array.isArray(stores) ? stores : []) {
      const id = text(s.store_id) || text(s.id)
      if (id) return { id, name: text(s.store_name) || text(s.name) }
    }
    return null
  }

  return {
    can,
    definition,
    columns,
    rows,
    cards,
    tab,
    reconciliationTab,
    page,
    size,
    pageTotal,
    keywordBox,
    dates,
    ledger,
    reconciliationBox,
    selection,
    loading,
    busy,
    filterOptions: computed(() => store.ledgerFilterOptions),
    start,
    load,
    reloadFromFirstPage,
    selectReconciliationTab,
    applyReconciliationFilters,
    resetReconciliationFilters,
    resetLedgerFilters,
    refresh,
    confirmRecord,
    rejectRecord,
    voidRecord,
    confirmReceipt,
    setSelection,
    confirmSelected,
    exportRows,
    currentStore,
  }
}
