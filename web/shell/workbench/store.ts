// The workbench's state and loader. Only the answer of the latest request is
// used: each load takes a number from the request counter, and an answer that
// arrives after a newer load started is dropped without a toast.
import { latestOnly } from '../../core/utils/latest'
import { defineStore } from 'pinia'
import { computed, ref, shallowRef } from 'vue'
import { getAuthToken, ApiRequestError, type ApiQuery } from '../../core/api'
import { downloadCsv } from '../../core/utils/exportFile'
import { workbenchApi, type Answer } from './api'
import type { WorkbenchPeriod, WorkbenchType } from './config'
import { defaultAdminRange, requestRange, type DateRange } from './dates'
import { exportFileName, exportRows, fetchAllFinancialRecords } from './exportRecords'
import {
  buildStoreOptions,
  employeeReminders,
  financeReminders,
  financialRecordRow,
  rankingRow,
  resolveStoreChoice,
  summaryReminders,
  todosFrom,
  type Reminder,
  type StoreOptions,
  type Todo,
  type WorkbenchRow,
} from './model'
import { errorText } from '../../core/utils/errorText'
import { toast } from './toast'
import { useExportProgress } from '../exports/exportProgress'
import { businessDate } from '../../core/utils/dates'

function answerObject(value: unknown): Answer | null {
  return value && typeof value === 'object' && !Array.isArray(value) ? (value as Answer) : null
}

export const useWorkbenchStore = defineStore('workbench', () => {
  const type = ref<WorkbenchType>('employee')
  const period = ref<WorkbenchPeriod>('today')
  const adminRange = ref<[string, string]>(defaultAdminRange())
  const statusTab = ref('all')
  const store = ref('all')
  const search = ref('')
  const stores = ref<StoreOptions>({ options: [{ label: '全部门店', value: 'all' }], defaultStore: 'all' })
  const storesLoaded = ref(false)
  const rows = ref<WorkbenchRow[]>([])
  const todos = ref<Todo[]>([])
  const reminders = ref<Reminder[]>([])
  const dashboard = shallowRef<Answer | null>(null)
  const tasks = shallowRef<Answer | null>(null)
  const financeOverview = shallowRef<Answer | null>(null)
  const summary = shallowRef<Answer | null>(null)
  const loading = ref(false)
  const updatingTodoIds = ref<string[]>([])
  const exporting = ref(false)
  const exportProgress = useExportProgress('收支流水', '条')
  /** The type whose first loads sign-in started before the page was drawn. */
  const primedType = ref<WorkbenchType | ''>('')
  /** The first loads of this session have started (by sign-in or by the page). */
  const loadsStarted = ref(false)
  const loads = latestOnly()

  const range = computed<DateRange>(() => requestRange(period.value, adminRange.value, type.value === 'admin'))
  const storeFilter = computed<ApiQuery>(() => (store.value === 'all' ? {} : { store_id: store.value }))
  const chosenStore = computed(() => {
    if (store.value === 'all') return null
    const option = stores.value.options.find((o) => o.value === store.value)
    return { id: store.value, name: option?.label ?? '' }
  })

  /** Type change: the period and tab start over. */
  function setType(next: WorkbenchType): void {
    if (next === type.value && storesLoaded.value) return
    type.value = next
    period.value = next === 'admin' ? 'month' : 'today'
    statusTab.value = 'all'
    stores.value = { ...stores.value, options: relabelAll(stores.value, next) }
    if (storesLoaded.value) store.value = resolveStoreChoice(next, store.value, stores.value)
  }

  function relabelAll(current: StoreOptions, next: WorkbenchType) {
    const [, ...rest] = current.options
    return [{ label: next === 'store' ? '全部授权门店' : '全部门店', value: 'all' }, ...rest]
  }

  async function loadStores(): Promise<void> {
    try {
      const answer = await workbenchApi.listCurrentStores()
      stores.value = buildStoreOptions(answer, type.value)
      storesLoaded.value = true
      store.value = resolveStoreChoice(type.value, store.value, stores.value)
    } catch (error) {
      failed(error, '加载门店列表失败')
    }
  }

  function financeRecordQuery(): ApiQuery {
    return {
      ...storeFilter.value,
      ...range.value,
      ...(statusTab.value === 'all' ? {} : { status: statusTab.value }),
    }
  }

  /** A 401 is announced once by the root component; the workbench adds no toast of its own. */
  function failed(error: unknown, fallback: string): void {
    if (error instanceof ApiRequestError && error.status === 401) return
    toast('error', errorText(error, fallback))
  }

  async function load(): Promise<void> {
    const mine = loads.begin()
    // signed out (the stores are being reset): nothing to load
    if (!getAuthToken()) {
      loading.value = false
      return
    }
    const current = type.value
    const dates = range.value
    const storeQuery = storeFilter.value
    loading.value = true
    try {
      const todosRequest = workbenchApi.listTodos()
      if (current === 'employee') {
        const [d, t, todoAnswer] = await Promise.all([
          workbenchApi.getPersonalDashboard(storeQuery),
          workbenchApi.getPersonalTasks(storeQuery),
          todosRequest,
        ])
        if (!mine()) return
        dashboard.value = answerObject(d)
        tasks.value = answerObject(t)
        rows.value = []
        reminders.value = employeeReminders(tasks.value, dashboard.value)
        todos.value = todosFrom(todoAnswer)
      } else if (current === 'finance') {
        const [overview, records, todoAnswer] = await Promise.all([
          workbenchApi.getFinanceOverview({ ...storeQuery, ...dates }),
          workbenchApi.listLedgerRecords({ ...financeRecordQuery(), page: 1, per_page: 100 }),
          todosRequest,
        ])
        if (!mine()) return
        financeOverview.value = answerObject(overview)
        const data = Array.isArray(records?.data) ? records.data : []
        rows.value = data.map((record) => financialRecordRow(answerObject(record) ?? {}))
        reminders.value = financeReminders(financeOverview.value)
        todos.value = todosFrom(todoAnswer)
      } else {
        const [s, overview, todoAnswer] = await Promise.all([
          workbenchApi.getAdminDashboardSummary({ ...storeQuery, ...dates }),
          // the store workbench may not read finance: no overview then
          workbenchApi.getFinanceOverview({ ...storeQuery, ...dates }).catch(() => null),
          todosRequest,
        ])
        if (!mine()) return
        summary.value = answerObject(s)
        financeOverview.value = answerObject(overview)
        const ranking = Array.isArray(summary.value?.employee_ranking) ? summary.value.employee_ranking : []
        rows.value = ranking.map((entry) => rankingRow(answerObject(entry) ?? {}))
        reminders.value = summaryReminders(summary.value)
        todos.value = todosFrom(todoAnswer)
      }
    } catch (error) {
      if (!mine()) return
      failed(error, '加载工作台数据失败')
    } finally {
      if (mine()) loading.value = false
    }
  }

  /**
   * Sign-in starts the landing workbench's loads as soon as the user is known,
   * while the shell and the page are still being loaded and drawn.
   */
  function prime(next: WorkbenchType): void {
    // too late: the page is drawn and loads for itself
    if (loadsStarted.value) return
    loadsStarted.value = true
    setType(next)
    primedType.value = next
    if (next !== 'store') {
      void loadStores()
      void load()
      return
    }
    const before = store.value
    void loadStores().then(() => {
      // a page drawn meanwhile reloads on a changed choice by itself
      if (primedType.value === next || store.value === before) void load()
    })
  }

  /**
   * The page's first loads, unless sign-in has already started them for this
   * type. The store workbench starts on the user's own store: its figures wait
   * for the store list, so they load once, not for all stores first.
   */
  async function startLoads(): Promise<void> {
    const primed = primedType.value === type.value
    primedType.value = ''
    loadsStarted.value = true
    if (primed) return
    if (type.value !== 'store') {
      void loadStores()
      void load()
      return
    }
    const before = store.value
    await loadStores()
    // a changed choice reloads through the page's watcher
    if (store.value === before) void load()
  }

  async function toggleTodo(todo: Todo, completed: boolean): Promise<void> {
    if (todo.readonly || updatingTodoIds.value.includes(todo.id)) return
    updatingTodoIds.value = [...updatingTodoIds.value, todo.id]
    try {
      await workbenchApi.updateTodo(todo.id, completed)
      await load()
    } catch (error) {
      toast('error', errorText(error, '更新待办状态失败'))
    } finally {
      updatingTodoIds.value = updatingTodoIds.value.filter((id) => id !== todo.id)
    }
  }

  async function exportRecords(): Promise<void> {
    if (exporting.value) return
    exporting.value = true
    try {
      const query = financeRecordQuery()
      const records = await exportProgress.run((run) => fetchAllFinancialRecords((q) => workbenchApi.listLedgerRecords(q), query, run))
      if (!records) return void toast('info', '已取消导出')
      if (records.length === 0) {
        toast('warning', '当前筛选条件下没有可导出的收支流水')
        return
      }
      const saved = await downloadCsv(exportFileName(businessDate()), exportRows(records))
      if (saved) toast('success', `已导出 ${records.length} 条收支流水`)
    } catch (error) {
      toast('error', errorText(error, '导出收支流水失败'))
    } finally {
      exporting.value = false
    }
  }

  return {
    exportProgress,
    type,
    period,
    adminRange,
    statusTab,
    store,
    search,
    stores,
    storesLoaded,
    rows,
    todos,
    reminders,
    dashboard,
    tasks,
    financeOverview,
    summary,
    loading,
    updatingTodoIds,
    exporting,
    range,
    chosenStore,
    primedType,
    loadsStarted,
    setType,
    prime,
    startLoads,
    loadStores,
    load,
    toggleTodo,
    exportRecords,
  }
})
