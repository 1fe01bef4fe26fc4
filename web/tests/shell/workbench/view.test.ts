// The workbench page as mounted: its root and its parts, and the loads at landing.
import { flushPromises, mount } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest'
import { createMemoryHistory, createRouter } from 'vue-router'
import { clearAuthToken, setAuthToken } from '../../../core/api'
import { workbenchApi } from '../../../shell/workbench/api'
import WorkbenchView from '../../../shell/workbench/views/WorkbenchView.vue'

const stores = [
  { store_id: 's-1', store_name: '朝阳总店', status: 'active', sort: 1 },
  { store_id: 's-2', store_name: '海淀门店', status: 'active', sort: 2, is_current_user_primary: true },
]

async function mountWorkbench(type: string) {
  const pinia = createPinia()
  setActivePinia(pinia)
  const router = createRouter({ history: createMemoryHistory(), routes: [{ path: '/:any(.*)*', component: { render: () => null } }] })
  await router.push('/')
  const wrapper = mount(WorkbenchView, { props: { type }, global: { plugins: [pinia, router] }, attachTo: document.body })
  await flushPromises()
  return wrapper
}

describe('workbench page', () => {
  beforeEach(() => {
    setAuthToken('token-for-tests')
    vi.spyOn(workbenchApi, 'listTodos').mockResolvedValue({ items: [] })
    vi.spyOn(workbenchApi, 'listCurrentStores').mockResolvedValue(stores)
    vi.spyOn(workbenchApi, 'getPersonalDashboard').mockResolvedValue({})
    vi.spyOn(workbenchApi, 'getPersonalTasks').mockResolvedValue({})
    vi.spyOn(workbenchApi, 'getFinanceOverview').mockResolvedValue({})
    vi.spyOn(workbenchApi, 'listLedgerRecords').mockResolvedValue({ data: [], total: 0, current_page: 1, per_page: 100 })
    vi.spyOn(workbenchApi, 'getAdminDashboardSummary').mockResolvedValue({ employee_ranking: [] })
  })
  afterEach(() => {
    vi.restoreAllMocks()
    clearAuthToken()
    document.body.innerHTML = ''
  })

  // a scoped rule meant for a part also applies to the root when the two share a class
  test.each(['employee', 'store', 'finance', 'admin'])('%s: no part carries a class of the page root', async (type) => {
    const wrapper = await mountWorkbench(type)
    const rootClasses = [...wrapper.element.classList]
    expect(rootClasses.length).toBeGreaterThan(0)
    const clashes = [...wrapper.element.querySelectorAll('*')].flatMap((el) => rootClasses.filter((c) => el.classList.contains(c)))
    expect(clashes).toEqual([])
    wrapper.unmount()
  })

  test('the store workbench loads its figures once at landing, for the default store', async () => {
    const wrapper = await mountWorkbench('store')
    const summary = vi.mocked(workbenchApi.getAdminDashboardSummary)
    expect(summary).toHaveBeenCalledTimes(1)
    expect(summary.mock.calls[0]![0]).toMatchObject({ store_id: 's-2' })
    expect(workbenchApi.listTodos).toHaveBeenCalledTimes(1)
    wrapper.unmount()
  })

  test('the other workbenches ask for the stores and the figures at once, for all stores', async () => {
    const wrapper = await mountWorkbench('finance')
    expect(workbenchApi.getFinanceOverview).toHaveBeenCalledTimes(1)
    expect(vi.mocked(workbenchApi.getFinanceOverview).mock.calls[0]![0]).not.toHaveProperty('store_id')
    expect(workbenchApi.listCurrentStores).toHaveBeenCalledTimes(1)
    wrapper.unmount()
  })
})
