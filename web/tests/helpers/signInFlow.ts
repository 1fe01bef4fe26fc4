// The whole app in one window against the stand-in, for sign-in tests: the
// API paths the page asks for, in order, and a login form to submit.
import { mount, type VueWrapper } from '@vue/test-utils'
import { afterEach, beforeEach, expect, vi } from 'vitest'
import { defineComponent, h } from 'vue'
import { createMemoryHistory, type Router } from 'vue-router'
import App from '../../core/App.vue'
import { clearAuthToken, configureApiClient } from '../../core/api/client'
import { createAppRouter } from '../../core/router'
import { resetGuardState } from '../../core/router/guard'
import { createStoreContainer } from '../../core/stores/container'
import { WebModeDialog } from '../../core/ui/WebModeDialog'
import { WebModeDrawer } from '../../core/ui/WebModeDrawer'
import { FakeHost, uninstallHost } from './fakeHost'
import { DEMO_PASSWORD, standIn, useStandIn } from './standIn'
import { waitUntil } from './wait'

export const SIZING = ['plugin:window|set_resizable', 'plugin:window|set_min_size', 'plugin:window|set_size', 'plugin:window|center']
/** What the admin workbench asks for. */
export const WORKBENCH = ['stores/current', 'todos', 'statistics/dashboard-summary', 'statistics/finance/overview']

/** The desktop's main window: the commands a sign-in and the shell use. */
export function desktopHost(): FakeHost {
  const host = new FakeHost()
    .on('plugin:window|get_all_windows', () => ['main'])
    .on('load_remembered_login_credentials', () => null)
    .on('save_remembered_login_credentials', () => null)
  for (const cmd of SIZING) host.on(cmd, () => null)
  host.install('main')
  return host
}

/** Registers the file's stand-in and the set-up of each test. */
export function useSignInFlow() {
  useStandIn((url) => configureApiClient({ baseUrl: `${url}/api`, origin: url }))
  /** API paths in the order the page sent them. */
  const sent: string[] = []
  let inFlight = 0
  let wrapper: VueWrapper | null = null

  beforeEach(async () => {
    localStorage.clear()
    clearAuthToken()
    resetGuardState()
    await standIn.reset()
    sent.length = 0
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
    await waitUntil('the requests in flight to end', () => expect(inFlight).toBe(0))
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
  async function submitLogin(username: string): Promise<Router> {
    const router = createAppRouter(createMemoryHistory())
    // as the boot registers them, so that the shell's <el-dialog> resolves
    const components = { ElDialog: WebModeDialog, ElDrawer: WebModeDrawer }
    const page = mount(defineComponent({ render: () => h(App) }), {
      global: { plugins: [createStoreContainer(), router], components },
      attachTo: document.body,
    })
    wrapper = page
    await router.push('/')
    await waitUntil('the username field to be enabled', () => expect(page.find('input[name="username"]').attributes('disabled')).toBeUndefined())
    await page.find('input[name="username"]').setValue(username)
    await page.find('input[name="password"]').setValue(DEMO_PASSWORD)
    await page.find('form').trigger('submit')
    return router
  }

  /** Signs in and waits for the workbench's figures and the shell's unread count. */
  async function signInToWorkbench(username: string, path: string, figures: string): Promise<void> {
    const router = await submitLogin(username)
    await waitUntil('the workbench figures', () => expect(document.querySelector(figures)).not.toBeNull())
    await waitUntil('the unread count request', () => expect(sent).toContain('messages/unread-count'))
    expect(router.currentRoute.value.path).toBe(path)
  }

  const signInAsAdmin = () => signInToWorkbench('admin', '/workbench/admin', '.admin-dashboard .dash-tile')

  return { sent, submitLogin, signInToWorkbench, signInAsAdmin }
}
