// The whole sign-in in one window against the stand-in: the login view, the
// shell and the landing workbench, as the desktop's main window and as a
// browser page.
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest'
import { defineComponent, h } from 'vue'
import { createMemoryHistory } from 'vue-router'
import App from '../../core/App.vue'
import { clearAuthToken, configureApiClient } from '../../core/api/client'
import { createAppRouter } from '../../core/router'
import { resetGuardState } from '../../core/router/guard'
import { createStoreContainer } from '../../core/stores/container'
import { WebModeDialog } from '../../core/ui/WebModeDialog'
import { WebModeDrawer } from '../../core/ui/WebModeDrawer'
import { FakeHost, uninstallHost } from '../helpers/fakeHost'
import { DEMO_PASSWORD, standIn, standInAvailable, useStandIn } from '../helpers/standIn'

vi.mock('element-plus/es', async (importOriginal) => {
  const actual = await importOriginal<Record<string, unknown>>()
  return { ...actual, ElMessage: vi.fn() }
})

const SIZING = ['plugin:window|set_resizable', 'plugin:window|set_min_size', 'plugin:window|set_size', 'plugin:window|center']
const WORKBENCH = ['stores/current', 'todos', 'statistics/dashboard-summary', 'statistics/finance/overview']

/** The desktop's main window: the commands a sign-in and the shell use. */
function desktopHost(): FakeHost {
  const host = new FakeHost()
    .on('plugin:window|get_all_windows', () => ['main'])
    .on('load_remembered_login_credentials', () => null)
    .on('save_remembered_login_credentials', () => null)
  for (const cmd of SIZING) host.on(cmd, () => null)
  host.install('main')
  return host
}

describe.skipIf(!standInAvailable)('sign-in to the landing workbench', { timeout: 60000 }, () => {
  useStandIn((url) => configureApiClient({ baseUrl: `${url}/api`, origin: url }))
  /** API paths in the order the page sent them. */
  let sent: string[] = []
  let inFlight = 0
  let wrapper: VueWrapper | null = null

  beforeEach(async () => {
    localStorage.clear()
    clearAuthToken()
    resetGuardState()
    await standIn.reset()
    sent = []
    const realFetch = globalThis.fetch
    vi.stubGlobal('fetch', (input: RequestInfo | URL, init?: RequestInit) => {
      const url = new URL(String(input instanceof Request ? input.url : input))
      if (url.pathname.startsWith('/api/')) sent.push(url.pathname.slice('/api/'.length))
      inFlight++
      return realFetch(input, init).finally(() => inFlight--)
    })
  })
  afterEach(async () => {
    // nothing cut off in flight by the teardown
    await vi.waitFor(() => expect(inFlight).toBe(0), { timeout: 10000 })
    await vi.dynamicImportSettled()
    wrapper?.unmount()
    wrapper = null
    uninstallHost()
    clearAuthToken()
    vi.unstubAllGlobals()
    document.body.innerHTML = ''
    document.documentElement.className = ''
  })

  /** Mounts the app at the login view and submits the form. */
  async function submitLogin(username: string) {
    const router = createAppRouter(createMemoryHistory())
    // as the boot registers them, so that the shell's <el-dialog> resolves
    const components = { ElDialog: WebModeDialog, ElDrawer: WebModeDrawer }
    const page = mount(defineComponent({ render: () => h(App) }), {
      global: { plugins: [createStoreContainer(), router], components },
      attachTo: document.body,
    })
    wrapper = page
    await router.push('/')
    await vi.waitFor(() => expect(page.find('input[name="username"]').attributes('disabled')).toBeUndefined(), { timeout: 10000 })
    await page.find('input[name="username"]').setValue(username)
    await page.find('input[name="password"]').setValue(DEMO_PASSWORD)
    await page.find('form').trigger('submit')
    return router
  }

  async function signIn(): Promise<void> {
    const router = await submitLogin('admin')
    await vi.waitFor(() => expect(document.querySelector('.admin-dashboard .dash-tile')).not.toBeNull(), { timeout: 20000, interval: 50 })
    await vi.waitFor(() => expect(sent).toContain('messages/unread-count'), { timeout: 10000 })
    await flushPromises()
    expect(router.currentRoute.value.path).toBe('/workbench/admin')
  }

  test.each([
    ['desktop main window', true],
    ['browser', false],
  ])('%s: the workbench asks once for each answer, before the shell asks for the unread count', async (_name, desktop) => {
    const host = desktop ? desktopHost() : null
    await signIn()
    const unread = sent.indexOf('messages/unread-count')
    for (const path of WORKBENCH) {
      expect(sent.filter((p) => p === path), path).toHaveLength(1)
      expect(sent.indexOf(path), path).toBeLessThan(unread)
    }
    expect(sent.indexOf('users/current')).toBeLessThan(sent.indexOf('statistics/dashboard-summary'))
    if (host) {
      // the login view's profile at mount, then the main profile once (the shell's is the same)
      const sizes = host.calls.filter((c) => c.cmd === 'plugin:window|set_size').map((c) => c.args)
      expect(sizes).toEqual([
        { width: 1160, height: 638 },
        { width: 1368, height: 824 },
      ])
      expect(host.calls.filter((c) => SIZING.includes(c.cmd))).toHaveLength(8)
    }
  })

  test('a user whose workbench is closed to them: nothing is asked for it', async () => {
    // `staff` has no dashboard.view: the guard sends them to the no-access view
    const router = await submitLogin('staff')
    await vi.waitFor(() => expect(router.currentRoute.value.name).toBe('no-access'), { timeout: 20000, interval: 50 })
    await flushPromises()
    for (const path of WORKBENCH) expect(sent, path).not.toContain(path)
  })
})
