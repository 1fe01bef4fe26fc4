import { createPinia, setActivePinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest'
import { ApiRequestError, clearAuthToken, setAuthToken } from '../../../core/api'
import { workbenchApi } from '../../../shell/workbench/api'
import { waitUntil } from '../../helpers/wait'
import { flushPromises } from '@vue/test-utils'

const toasts: Array<[string, string]> = []
vi.mock('../../../shell/workbench/toast', async (original) => ({
  ...(await original<typeof import('../../../shell/workbench/toast')>()),
  toast: (kind: string, message: string) => toasts.push([kind, message]),
}))

const { useWorkbenchStore } = await import('../../../shell/workbench/store')

function deferred<T>() {
  let resolve!: (value: T) => void
  let reject!: (error: unknown) => void
  const promise = new Promise<T>((res, rej) => {
    resolve = res
    reject = rej
  })
  return { promise, resolve, reject }
}

describe('workbench loader', () => {
  beforeEach(() => {
    setActivePinia(createPinia())
    setAuthToken('token-for-tests')
    toasts.length = 0
    vi.spyOn(workbenchApi, 'listTodos').mockResolvedValue({ items: [{ id: 't1', title: '回访', completed: false }] })
  })
  afterEach(() => {
    vi.restoreAllMocks()
    clearAuthToken()
  })

  test('only the latest request is used: an older answer is dropped, its error unshown, loading kept', async () => {
    const first = deferred<Record<string, unknown>>()
    const second = deferred<Record<string, unknown>>()
    const dashboards = [first.promise, second.promise]
    vi.spyOn(workbenchApi, 'getPersonalDashboard').mockImplementation(() => dashboards.shift()!)
    vi.spyOn(workbenchApi, 'getPersonalTasks').mockResolvedValue({ pending_confirm_orders: 1 })
    const wb = useWorkbenchStore()
    wb.setType('employee')
    const older = wb.load()
    wb.period = 'week'
    const newer = wb.load()
    second.resolve({ weekly_revenue: 2000 })
    await newer
    expect(wb.loading).toBe(false)
    expect(wb.dashboard).toEqual({ weekly_revenue: 2000 })
    first.reject(new Error('旧请求失败'))
    await older
    expect(wb.dashboard).toEqual({ weekly_revenue: 2000 })
    expect(toasts).toEqual([])
  })

  test('a failure of the latest request shows its message and keeps the last good figures', async () => {
    vi.spyOn(workbenchApi, 'getPersonalDashboard').mockResolvedValueOnce({ today_revenue: 5 }).mockRejectedValueOnce(new Error(''))
    vi.spyOn(workbenchApi, 'getPersonalTasks').mockResolvedValue({})
    const wb = useWorkbenchStore()
    wb.setType('employee')
    await wb.load()
    await wb.load()
    expect(wb.dashboard).toEqual({ today_revenue: 5 })
    expect(toasts).toEqual([['error', '加载工作台数据失败']])
    expect(wb.loading).toBe(false)
  })

  test('store type: a failed finance overview counts as none; rows from the ranking', async () => {
    const summary = vi.spyOn(workbenchApi, 'getAdminDashboardSummary').mockResolvedValue({ employee_ranking: [{ employee_id: 'e1', conversion_rate: 0.9 }] })
    vi.spyOn(workbenchApi, 'getFinanceOverview').mockRejectedValue(new Error('权限不足'))
    const wb = useWorkbenchStore()
    wb.setType('store')
    await wb.load()
    expect(toasts).toEqual([])
    expect(wb.financeOverview).toBeNull()
    expect(wb.rows.map((r) => r.status)).toEqual(['high'])
    expect(summary.mock.calls[0]![0]).toMatchObject({ start_date: expect.any(String), end_date: expect.any(String) })
  })

  test('todo toggle: read-only and busy todos are ignored; a failure shows its text and frees the todo', async () => {
    vi.spyOn(workbenchApi, 'getPersonalDashboard').mockResolvedValue({})
    vi.spyOn(workbenchApi, 'getPersonalTasks').mockResolvedValue({})
    const gate = deferred<unknown>()
    const update = vi.spyOn(workbenchApi, 'updateTodo').mockReturnValueOnce(gate.promise as Promise<unknown>).mockRejectedValueOnce(new Error(''))
    const wb = useWorkbenchStore()
    const todo = { id: 't1', title: '回访', description: '', completed: false, readonly: false, due_date: '', priority: 'low' }
    await wb.toggleTodo({ ...todo, readonly: true }, true)
    expect(update).not.toHaveBeenCalled()
    const running = wb.toggleTodo(todo, true)
    await wb.toggleTodo(todo, true)
    expect(update).toHaveBeenCalledTimes(1)
    expect(wb.updatingTodoIds).toEqual(['t1'])
    gate.resolve(null)
    await running
    expect(wb.updatingTodoIds).toEqual([])
    await wb.toggleTodo(todo, false)
    expect(update).toHaveBeenLastCalledWith('t1', false)
    expect(toasts).toEqual([['error', '更新待办状态失败']])
    expect(wb.updatingTodoIds).toEqual([])
  })

  test('a todo whose id cannot be a path segment shows the refusal and sends nothing', async () => {
    const sent = vi.fn()
    vi.stubGlobal('fetch', sent)
    const wb = useWorkbenchStore()
    await wb.toggleTodo({ id: '..', title: '回访', description: '', completed: false, readonly: false, due_date: '', priority: 'low' }, true)
    vi.unstubAllGlobals()
    expect(sent).not.toHaveBeenCalled()
    expect(toasts).toEqual([['error', '记录标识无效，请刷新后重试']])
    expect(wb.updatingTodoIds).toEqual([])
  })

  test('signed out: no request; a 401 leaves the toast to the root component', async () => {
    const personal = vi.spyOn(workbenchApi, 'getPersonalDashboard').mockRejectedValue(new ApiRequestError('登录状态已失效，请重新登录', 401))
    vi.spyOn(workbenchApi, 'getPersonalTasks').mockResolvedValue({})
    const wb = useWorkbenchStore()
    await wb.load()
    expect(toasts).toEqual([])
    clearAuthToken()
    await wb.load()
    expect(personal).toHaveBeenCalledTimes(1)
    expect(wb.loading).toBe(false)
  })

  test('export without records warns and saves nothing', async () => {
    vi.spyOn(workbenchApi, 'listLedgerRecords').mockResolvedValue({ data: [], total: 0, current_page: 1, per_page: 100 })
    const wb = useWorkbenchStore()
    wb.setType('finance')
    wb.statusTab = 'pending'
    await wb.exportRecords()
    expect(toasts).toEqual([['warning', '当前筛选条件下没有可导出的收支流水']])
    expect(vi.mocked(workbenchApi.listLedgerRecords).mock.calls[0]![0]).toMatchObject({ status: 'pending', page: 1, per_page: 500 })
  })

  describe('started at sign-in, before the page is drawn', () => {
    test('the page takes over the started loads instead of asking again; a later page asks for itself', async () => {
      const stores = vi.spyOn(workbenchApi, 'listCurrentStores').mockResolvedValue([])
      const summary = vi.spyOn(workbenchApi, 'getAdminDashboardSummary').mockResolvedValue({ overview: {} })
      vi.spyOn(workbenchApi, 'getFinanceOverview').mockResolvedValue({})
      const wb = useWorkbenchStore()
      wb.prime('admin')
      expect(wb.loading).toBe(true)
      wb.setType('admin')
      void wb.startLoads()
      await waitUntil('the workbench to load', () => expect(wb.loading).toBe(false))
      expect([stores.mock.calls.length, summary.mock.calls.length]).toEqual([1, 1])
      expect(wb.summary).toEqual({ overview: {} })
      // too late once the page has started: nothing more
      wb.prime('admin')
      // the next time the page is drawn it loads again
      void wb.startLoads()
      await waitUntil('a second summary read', () => expect(summary).toHaveBeenCalledTimes(2))
      expect(stores).toHaveBeenCalledTimes(2)
    })

    test('store type: the figures wait for the store list and are asked for once, for the user\'s store', async () => {
      const stores = deferred<unknown>()
      vi.spyOn(workbenchApi, 'listCurrentStores').mockReturnValue(stores.promise as never)
      const summary = vi.spyOn(workbenchApi, 'getAdminDashboardSummary').mockResolvedValue({})
      vi.spyOn(workbenchApi, 'getFinanceOverview').mockResolvedValue({})
      const wb = useWorkbenchStore()
      wb.prime('store')
      await Promise.resolve()
      expect(summary).not.toHaveBeenCalled()
      stores.resolve([{ store_id: 's1', store_name: '滨江店', is_current_user_primary: true }])
      await waitUntil('one summary read', () => expect(summary).toHaveBeenCalledTimes(1))
      expect(summary.mock.calls[0]![0]).toMatchObject({ store_id: 's1' })
      await waitUntil('the workbench to load', () => expect(wb.loading).toBe(false))
      // the page then finds everything started
      wb.setType('store')
      await wb.startLoads()
      expect(summary).toHaveBeenCalledTimes(1)
    })

    test('store type, page drawn before the store list came: a changed choice is left to the page, an unchanged one loaded here', async () => {
      for (const [list, loads] of [
        [[{ store_id: 's1', store_name: '滨江店', is_current_user_primary: true }], 0],
        [[], 1],
      ] as const) {
        setActivePinia(createPinia())
        const stores = deferred<unknown>()
        vi.spyOn(workbenchApi, 'listCurrentStores').mockReturnValue(stores.promise as never)
        const summary = vi.spyOn(workbenchApi, 'getAdminDashboardSummary').mockResolvedValue({})
        vi.spyOn(workbenchApi, 'getFinanceOverview').mockResolvedValue({})
        const wb = useWorkbenchStore()
        wb.prime('store')
        wb.setType('store')
        void wb.startLoads()
        stores.resolve(list)
        await waitUntil('the stores to load', () => expect(wb.storesLoaded || list.length === 0).toBe(true))
        await flushPromises()
        expect(summary, JSON.stringify(list)).toHaveBeenCalledTimes(loads)
        vi.restoreAllMocks()
        vi.spyOn(workbenchApi, 'listTodos').mockResolvedValue({ items: [] })
      }
    })
  })
})
