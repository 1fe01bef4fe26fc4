// The departure plan page's state and actions: the list with its filters,
// paging and selection, the figures, the export, and opening a departure in
// its dialogs (or in its window once that view exists) for detail, edit,
// roster, ledger and capacity, with accounting and deletion.
import { ElMessage } from 'element-plus'
import { computed, reactive, ref, watch } from 'vue'
import { useRoute } from 'vue-router'
import { hasView } from '../../core/pages/views'
import { useSessionStore } from '../../core/session/store'
import { downloadCsv } from '../../core/utils/exportFile'
import { readBackFailedText } from '../../core/utils/afterWrite'
import { failureText } from '../../shell/pickers/remoteSearch'
import { useAccess } from '../../shell/useAccess'
import { openWindowOrDialog } from '../../shell/windows/openDialogWindow'
import { askToConfirm } from '../../shell/confirm'
import { accountRefusal, confirmedSeats, lastPage } from '../ledger'
import { cloneDeparture, newDepartureRecord } from '../mappers'
import { newDepartureFormKey } from '../rules'
import { useDepartureStore } from '../store'
import { useDepartureMutationAnswerer } from '../departureMutationAnswers'
import { departureWindowSize, departureWindowTitle, type DepartureWindowMode } from '../windowRules'
import type { DepartureFinance, DepartureRecord } from '../types'
import { deleteRefusal, emptyPlanFilters, nextDepartureId, planCards, planCsvName, planCsvRows, planQuery, type PlanTab } from './planRules'

export type RecordDialogMode = 'create' | 'edit' | 'detail'
export type RecordDialogTab = 'basic' | 'tourists' | 'arrangements'

const routeText = (value: unknown) => (Array.isArray(value) ? String(value[0] ?? '') : typeof value === 'string' ? value : '')

export function useDeparturePlan() {
  const store = useDepartureStore()
  const session = useSessionStore()
  const { can } = useAccess()
  const route = useRoute()

  const activeTab = ref<PlanTab>('all')
  const filters = reactive(emptyPlanFilters())
  const currentPage = ref(1)
  const pageSize = ref(5)
  const selectedIds = ref<string[]>([])
  const selectionMap = ref<Record<string, DepartureRecord>>({})

  const departures = computed(() => store.items)
  const visibleDepartures = computed(() => store.items)
  const totalRecords = computed(() => store.total)
  const loading = computed(() => store.loading)
  const stats = computed(() => planCards(store.items))
  const selectedDepartures = computed(() => selectedIds.value.map((id) => selectionMap.value[id]).filter((d): d is DepartureRecord => !!d))
  const workbenchRange = computed(() => (filters.departureStartDate && filters.departureEndDate ? `工作台提醒：${filters.departureStartDate} 至 ${filters.departureEndDate}` : ''))

  const mayCreate = computed(() => can('tour_departure.create'))
  const mayUpdate = computed(() => can('tour_departure.update'))
  const mayDelete = computed(() => can('tour_departure.delete'))
  const mayExport = computed(() => can('tour_departure.export'))
  const mayConfirmCapacity = computed(() => can('tour_departure.capacity_confirm'))

  async function load(): Promise<void> {
    try {
      const rows = await store.load(planQuery(activeTab.value, filters, currentPage.value, pageSize.value))
      const last = lastPage(store.total, pageSize.value)
      if (currentPage.value > last) {
        currentPage.value = last
        return
      }
      const next = { ...selectionMap.value }
      for (const row of rows) if (selectedIds.value.includes(row.id)) next[row.id] = row
      selectionMap.value = next
    } catch (error) {
      ElMessage.error(failureText(error, '加载团期列表失败'))
    }
  }

  function clearSelection(): void {
    selectedIds.value = []
    selectionMap.value = {}
  }

  function setSelected(ids: string[]): void {
    selectedIds.value = ids
    const next: Record<string, DepartureRecord> = {}
    for (const id of ids) {
      const row = selectionMap.value[id] ?? store.items.find((d) => d.id === id)
      if (row) next[id] = row
    }
    selectionMap.value = next
  }

  /** The header box: the whole current page in, or out. */
  function selectPage(on: boolean): void {
    const pageIds = store.items.map((d) => d.id)
    setSelected(on ? [...new Set([...selectedIds.value, ...pageIds])] : selectedIds.value.filter((id) => !pageIds.includes(id)))
  }

  function toggle(row: DepartureRecord, on: boolean): void {
    setSelected(on ? [...selectedIds.value.filter((id) => id !== row.id), row.id] : selectedIds.value.filter((id) => id !== row.id))
  }

  function resetFilters(): void {
    Object.assign(filters, emptyPlanFilters())
    currentPage.value = 1
  }

  // a filter change goes to page 1 and clears the selection; the page watch then loads
  let filterWatchPaused = false
  watch(
    () => [activeTab.value, filters.status, filters.departureDate, filters.departureStartDate, filters.departureEndDate, filters.keyword],
    () => {
      if (filterWatchPaused) return
      clearSelection()
      if (currentPage.value !== 1) currentPage.value = 1
      else void load()
    },
  )
  watch(pageSize, () => {
    if (currentPage.value !== 1) currentPage.value = 1
    else void load()
  })
  watch(currentPage, () => void load())
  watch(
    () => [session.authenticated, session.user.user_id],
    () => clearSelection(),
  )

  /** The workbench drill-down: the date range of its query, status and tab all, page 1. */
  function applyWorkbenchContext(): boolean {
    if (routeText(route.query.workbench_context) !== 'departures') return false
    filterWatchPaused = true
    filters.departureDate = ''
    filters.departureStartDate = routeText(route.query.start_date).slice(0, 10)
    filters.departureEndDate = routeText(route.query.end_date).slice(0, 10)
    filters.status = 'all'
    activeTab.value = 'all'
    filterWatchPaused = false
    clearSelection()
    if (currentPage.value !== 1) currentPage.value = 1
    else void load()
    return true
  }
  watch(() => route.fullPath, () => applyWorkbenchContext())

  function start(): void {
    if (!applyWorkbenchContext()) void load()
  }

  async function exportRows(rows: readonly DepartureRecord[]): Promise<void> {
    await downloadCsv(planCsvName(), planCsvRows(rows))
  }
  async function exportSelected(): Promise<void> {
    if (selectedDepartures.value.length === 0) {
      ElMessage.warning('请先选择团期')
      return
    }
    await exportRows(selectedDepartures.value)
  }

  // ---- dialogs ----
  const record = reactive({ open: false, mode: 'detail' as RecordDialogMode, tab: 'basic' as RecordDialogTab, departure: null as DepartureRecord | null, formKey: '' })
  const ledger = reactive({ open: false, departure: null as DepartureRecord | null })
  const capacity = reactive({ open: false, departure: null as DepartureRecord | null })
  const calendar = ref(false)

  // the windows ask this page to do their work while it is shown
  useDepartureMutationAnswerer({ store, can, changed: () => void load() })

  /** The departure window in the desktop, else `showInPage` shows the page's own dialog. */
  async function openWindow(mode: DepartureWindowMode, departure: DepartureRecord, showInPage: () => unknown, tab: RecordDialogTab = 'basic'): Promise<void> {
    if (!hasView('TourDepartureWindowView')) return void (await showInPage())
    await store.ensureReferences()
    const payload = {
      mode,
      departure,
      initialTab: tab,
      productOptions: store.productOptions,
      employeeOptions: store.employeeOptions,
      employeeNote: store.referenceNotes.employees ?? '',
      canExport: mayExport.value,
    }
    await openWindowOrDialog({ kind: 'tour-departure', title: departureWindowTitle(mode), payload, ...departureWindowSize(mode, tab) }, showInPage)
  }

  /** The full record (roster, capacity orders, arrangements); null after showing why it failed. */
  async function loadFull(row: DepartureRecord): Promise<DepartureRecord | null> {
    try {
      return await store.loadDetail(row.id)
    } catch (error) {
      ElMessage.error(failureText(error, '加载团期详情失败'))
      return null
    }
  }

  async function openRecord(row: DepartureRecord, mode: RecordDialogMode, tab: RecordDialogTab): Promise<void> {
    const full = await loadFull(row)
    if (!full) return
    await openWindow(mode, full, () => Object.assign(record, { open: true, mode, tab, departure: full, formKey: '' }), tab)
  }

  async function openCreate(): Promise<void> {
    const fresh = newDepartureRecord(nextDepartureId(store.items.map((d) => d.id)))
    await store.ensureReferences()
    await openWindow('create', fresh, () => Object.assign(record, { open: true, mode: 'create', tab: 'basic', departure: fresh, formKey: newDepartureFormKey() }))
  }

  const saving = ref(false)
  async function saveRecord(edited: DepartureRecord): Promise<void> {
    if (saving.value) return
    const creating = record.mode === 'create'
    saving.value = true
    const done = creating ? '团期已创建' : '团期已更新'
    try {
      await store.save(edited, creating ? { idempotencyKey: record.formKey } : {})
      record.open = false
      ElMessage.success(done)
      if (currentPage.value !== 1) currentPage.value = 1
      else await load()
    } catch (error) {
      const notRead = readBackFailedText(error, done, '团期')
      if (notRead) {
        // saved: the form closes, and the list is read again
        record.open = false
        ElMessage.warning(notRead)
        await load()
        return
      }
      ElMessage.error(failureText(error, '保存团期失败'))
      // the form stays open on the same key, so a retry cannot make a second departure
      record.departure = cloneDeparture(edited)
      record.open = true
    } finally {
      saving.value = false
    }
  }

  async function openLedger(row: DepartureRecord): Promise<void> {
    const loaded = await loadFull(row)
    if (!loaded) return
    await openWindow('finance', loaded, async () => {
      let full = loaded
      try {
        const finance = await store.loadFinance(full.id)
        full = { ...full, finance }
      } catch (error) {
        ElMessage.warning(failureText(error, '经营账明细暂时无法加载，可在经营账中刷新重试'))
      }
      Object.assign(ledger, { open: true, departure: full })
    })
  }

  async function refreshLedger(): Promise<DepartureFinance> {
    if (!ledger.departure) throw new Error('未找到团期信息')
    const finance = await store.loadFinance(ledger.departure.id)
    ledger.departure = { ...ledger.departure, finance }
    return finance
  }

  async function openCapacity(row: DepartureRecord): Promise<void> {
    if (!mayConfirmCapacity.value) {
      ElMessage.warning('当前账号暂无确认团期容量权限')
      return
    }
    const full = await loadFull(row)
    if (!full) return
    await openWindow('capacity', full, () => Object.assign(capacity, { open: true, departure: full }))
  }

  async function confirmCapacity(departure: DepartureRecord, orderIds: string[], remark: string): Promise<void> {
    if (!mayConfirmCapacity.value) {
      ElMessage.warning('当前账号暂无确认团期容量权限')
      return
    }
    const seats = confirmedSeats(departure.capacityOrders, orderIds)
    const done = `已确认 ${seats} 个名额`
    try {
      await store.confirmCapacity(departure.id, orderIds, remark)
      ElMessage.success(done)
    } catch (error) {
      const notRead = readBackFailedText(error, done, '团期')
      if (notRead) ElMessage.warning(notRead)
      else return void ElMessage.error(failureText(error, '确认容量失败'))
    }
    await load()
  }

  async function rejectCapacity(departure: DepartureRecord, orderId: string): Promise<void> {
    if (!mayConfirmCapacity.value) {
      ElMessage.warning('当前账号暂无确认团期容量权限')
      return
    }
    try {
      capacity.departure = await store.rejectCapacityOrder(departure.id, orderId, '')
      ElMessage.success('该订单容量申请已驳回')
    } catch (error) {
      const notRead = readBackFailedText(error, '该订单容量申请已驳回', '团期')
      if (!notRead) return void ElMessage.error(failureText(error, '驳回容量失败'))
      ElMessage.warning(notRead)
    }
  }

  async function account(row: DepartureRecord): Promise<void> {
    const refusal = accountRefusal(row, ledger.departure?.id === row.id ? ledger.departure.finance : undefined)
    if (refusal) {
      ElMessage.info(refusal)
      return
    }
    const confirmed = await askToConfirm({ title: '确认报账', message: `确认将“${row.productName}”标记为已报账吗？`, confirmText: '确认报账', cancelText: '取消' })
    if (!confirmed) return
    let notRead: string | undefined
    try {
      await store.markAccounted(row.id)
    } catch (error) {
      notRead = readBackFailedText(error, '团期已报账', '团期')
      if (!notRead) return void ElMessage.error(failureText(error, '报账失败'))
    }
    await store.loadFinance(row.id).catch(() => undefined)
    ledger.open = false
    if (notRead) ElMessage.warning(notRead)
    else ElMessage.success('团期已报账')
  }

  async function remove(row: DepartureRecord): Promise<void> {
    // the list row does not carry the roster: the full record says whether tourists are registered
    const full = deleteRefusal(row) ? row : await loadFull(row)
    if (!full) return
    const refusal = deleteRefusal(full)
    if (refusal) {
      ElMessage.info(refusal)
      return
    }
    const confirmed = await askToConfirm({ title: '删除团期', message: `确定删除团期“${row.productName}（${row.tourCode}）”吗？`, confirmText: '确定删除', cancelText: '取消', danger: true })
    if (!confirmed) return
    try {
      await store.remove(row.id)
    } catch (error) {
      ElMessage.error(failureText(error, '删除团期失败'))
      return
    }
    setSelected(selectedIds.value.filter((id) => id !== row.id))
    ElMessage.success('团期已删除')
    if (currentPage.value !== 1) currentPage.value = 1
    else await load()
  }

  async function openCalendar(): Promise<void> {
    const inPage = () => (calendar.value = true)
    if (!hasView('TourDepartureWindowView')) return void inPage()
    await openWindowOrDialog(
      {
        kind: 'tour-departure',
        title: departureWindowTitle('calendar'),
        payload: { mode: 'calendar', departures: store.items.map((d) => ({ ...d, tourists: [], capacityOrders: [], agencies: [] })), canExport: mayExport.value },
        ...departureWindowSize('calendar', 'basic'),
      },
      inPage,
    )
  }

  function openFromCalendar(departure: DepartureRecord): void {
    calendar.value = false
    void openRecord(departure, 'detail', 'basic')
  }

  return {
    activeTab, filters, currentPage, pageSize, selectedIds, selectedDepartures, stats, departures, visibleDepartures, totalRecords, loading, workbenchRange,
    can, mayCreate, mayUpdate, mayDelete, mayExport, mayConfirmCapacity,
    start, load, resetFilters, clearSelection, selectPage, toggle, exportRows, exportSelected,
    record, ledger, capacity, calendar, saving,
    openRecord, openCreate, saveRecord, openLedger, refreshLedger, openCapacity, confirmCapacity, rejectCapacity, account, remove, openCalendar, openFromCalendar,
    listReservedOrders: (id: string, page: number, perPage: number) => store.listReservedOrders(id, page, perPage),
  }
}
