import { flushPromises, mount } from '@vue/test-utils'
import { setActivePinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest'
import { createApp, defineComponent, h } from 'vue'
import { createMemoryHistory, createRouter } from 'vue-router'
import { clearAuthToken, configureApiClient, setAuthToken } from '../../../core/api/client'
import { useSessionStore } from '../../../core/session/store'
import { emptySessionUser, type SessionUser } from '../../../core/session/types'
import { createStoreContainer } from '../../../core/stores/container'
import { WebModeDialog } from '../../../core/ui/WebModeDialog'
import { WebModeDrawer } from '../../../core/ui/WebModeDrawer'
import { catalogLookupTopic } from '../../../shell/catalog'
import AppShell from '../../../shell/components/AppShell.vue'
import { FakeHost, uninstallHost } from '../../helpers/fakeHost'

const paths: string[] = []
function fakeService(roles: unknown[] = []) {
  vi.stubGlobal(
    'fetch',
    vi.fn(async (url: string) => {
      const path = new URL(url).pathname.replace('/api/', '')
      paths.push(path)
      const data =
        path === 'enterprises/info'
          ? { enterprise_id: 'e', name: '青禾国际旅行社有限公司', short_name: '青禾旅行', logo: '' }
          : path === 'roles'
            ? { data: roles, total: roles.length }
            : path === 'messages/unread-count'
              ? { count: 3 }
              : null
      return new Response(JSON.stringify({ code: 0, message: 'ok', data }), { headers: { 'content-type': 'application/json' } })
    }),
  )
}

async function mountShell(user: Partial<SessionUser>, path = '/workbench') {
  const pinia = createStoreContainer()
  createApp({}).use(pinia)
  setActivePinia(pinia)
  const session = useSessionStore()
  session.user = { ...emptySessionUser(), user_id: 'u', name: '王海燕', ...user }
  session.authenticated = true
  setAuthToken('t')
  const page = defineComponent({ render: () => h('p', 'page') })
  const router = createRouter({
    history: createMemoryHistory(),
    routes: ['/', '/workbench', '/workbench/store', '/workbench/admin', '/customers', '/messages', '/orders', '/finance/records'].map((p) => ({ path: p, component: page })),
  })
  await router.push(path)
  // as the boot registers them, so that the shell's <el-dialog> resolves
  const components = { ElDialog: WebModeDialog, ElDrawer: WebModeDrawer }
  const wrapper = mount(AppShell, { global: { plugins: [pinia, router], components }, slots: { default: '<p>page</p>' } })
  await flushPromises()
  return { wrapper, router }
}

beforeEach(() => {
  paths.length = 0
  configureApiClient({ baseUrl: 'http://service.test/api' })
})
afterEach(() => {
  uninstallHost()
  clearAuthToken()
  vi.unstubAllGlobals()
})

describe('AppShell', () => {
  test('desktop main window: handlers while mounted, profile main, loads by permission, brand from the enterprise', async () => {
    fakeService()
    const host = new FakeHost()
    for (const cmd of ['set_resizable', 'set_min_size', 'set_size', 'center']) host.on(`plugin:window|${cmd}`, () => null)
    host.install('main')
    const { wrapper } = await mountShell({ role_code: 'admin', is_root: true }, '/workbench/admin')
    expect(host.listenerCount(catalogLookupTopic.requestEvent)).toBe(1)
    expect(host.calls.map((c) => c.cmd)).toEqual(expect.arrayContaining(['plugin:window|set_size']))
    expect(paths).toEqual(expect.arrayContaining(['enterprises/info', 'roles', 'messages/unread-count']))
    expect(wrapper.find('.sidebar-brand__name').text()).toBe('青禾旅行')
    expect(wrapper.find('.sidebar-brand__logo').attributes('alt')).toBe('青禾旅行标识')
    expect(wrapper.find('.account-card__avatar--initial').text()).toBe('王')
    wrapper.unmount()
    await flushPromises()
    expect(host.listenerCount(catalogLookupTopic.requestEvent)).toBe(0)
  })

  test('a store manager on another workbench is sent to the own one; nothing loads without the codes', async () => {
    fakeService()
    const { router, wrapper } = await mountShell({ role_code: 'store_manager', permission_codes: ['dashboard.view', 'store.statistics.view', 'customer.view'] })
    await flushPromises()
    expect(router.currentRoute.value.path).toBe('/workbench/store')
    expect(paths).not.toContain('enterprises/info')
    expect(paths).not.toContain('roles')
    expect(wrapper.text()).toContain('本店工作台')
  })

  test('without own codes the roles are loaded and the role\'s codes make the menu', async () => {
    fakeService([{ role_id: 'r-9', code: 'reception', name: '前台接待', permissions: ['customer.view', 'message.view'], status: 'active' }])
    const { wrapper } = await mountShell({ role_code: 'reception', role_id: 'r-9', permission_codes: [] })
    await flushPromises()
    expect(paths).toContain('roles')
    const menu = wrapper.find('nav').text()
    expect(menu).toContain('客户中心')
    expect(menu).toContain('消息通知')
    expect(menu).not.toContain('财务中心')
  })

  test('navigating opens the group of the new path and leaves the others open; a group click toggles it', async () => {
    fakeService()
    const { wrapper, router } = await mountShell({ role_code: 'admin', is_root: true }, '/orders')
    const group = (label: string) => wrapper.findAll('.menu-group').find((g) => g.find('.menu-group__title').text() === label)!
    expect(group('订单管理').classes()).toContain('is-open')
    await router.push('/finance/records')
    await flushPromises()
    expect(group('财务中心').classes()).toEqual(expect.arrayContaining(['is-open', 'is-current']))
    expect(group('订单管理').classes()).toContain('is-open')
    await group('订单管理').find('.menu-group__title').trigger('click')
    expect(group('订单管理').classes()).not.toContain('is-open')
    const active = wrapper.find('.menu-entry.is-active')
    expect(active.text()).toBe('收支明细')
    expect(active.attributes('aria-current')).toBe('page')
  })

  test('the first frame draws the open group\'s entries only; a group opened once keeps them, hidden when closed', async () => {
    fakeService()
    const { wrapper } = await mountShell({ role_code: 'admin', is_root: true }, '/orders')
    const group = (label: string) => wrapper.findAll('.menu-group').find((g) => g.find('.menu-group__title').text() === label)!
    const entries = (label: string) => group(label).find('.menu-group__entries')
    expect(entries('订单管理').exists()).toBe(true)
    expect(wrapper.findAll('.menu-group__entries')).toHaveLength(1)
    await group('财务中心').find('.menu-group__title').trigger('click')
    expect(entries('财务中心').text()).toContain('收支明细')
    await group('财务中心').find('.menu-group__title').trigger('click')
    expect(entries('财务中心').exists()).toBe(true)
    expect(entries('财务中心').attributes('style')).toContain('display: none')
  })
})
