import { flushPromises, mount } from '@vue/test-utils'
import { afterEach, describe, expect, test, vi } from 'vitest'
import { defineComponent, h } from 'vue'
import { createMemoryHistory } from 'vue-router'
import App from '../../core/App.vue'
import { AUTH_EXPIRED_EVENT } from '../../core/api/client'
import { createAppRouter } from '../../core/router'
import { resetGuardState } from '../../core/router/guard'
import { useSessionStore } from '../../core/session/store'
import { emptySessionUser } from '../../core/session/types'
import { createStoreContainer } from '../../core/stores/container'
import { LONG_CASE_LIMIT_MS } from '../timeScale'

vi.mock('element-plus/es', async (importOriginal) => {
  const actual = await importOriginal<Record<string, unknown>>()
  return { ...actual, ElMessage: vi.fn() }
})

afterEach(async () => {
  // let lazily loaded views finish loading before the environment goes
  await vi.dynamicImportSettled()
  document.body.innerHTML = ''
  document.documentElement.className = ''
})

async function mountApp(path: string) {
  resetGuardState()
  const pinia = createStoreContainer()
  const router = createAppRouter(createMemoryHistory())
  const Root = defineComponent({ render: () => h(App) })
  const wrapper = mount(Root, { global: { plugins: [pinia, router] }, attachTo: document.body })
  await router.push(path)
  await router.isReady()
  return { wrapper, router }
}

describe('App', { timeout: LONG_CASE_LIMIT_MS }, () => {
  test('two expiry events in a row: one return to the login view and one toast', async () => {
    const { ElMessage } = await import('element-plus/es')
    const { router } = await mountApp('/')
    const session = useSessionStore()
    session.user = { ...emptySessionUser(), user_id: 'u1', is_root: true }
    session.authenticated = true
    await router.push('/workbench/admin')
    const replace = vi.spyOn(router, 'replace')
    window.dispatchEvent(new Event(AUTH_EXPIRED_EVENT))
    window.dispatchEvent(new Event(AUTH_EXPIRED_EVENT))
    await flushPromises()
    expect(replace).toHaveBeenCalledTimes(1)
    expect(replace).toHaveBeenCalledWith('/')
    expect(ElMessage).toHaveBeenCalledTimes(1)
    expect(ElMessage).toHaveBeenCalledWith({ type: 'warning', message: '登录状态已失效，请重新登录', grouping: true })
    expect(session.authenticated).toBe(false)
    expect(router.currentRoute.value.name).toBe('login')
  })

  test('window routes carry the dialog-window class, removed on leaving and on unmount', async () => {
    const { wrapper, router } = await mountApp('/desktop-dialog/confirmation')
    expect(document.documentElement.classList.contains('is-desktop-dialog-window')).toBe(true)
    await router.push('/')
    await flushPromises()
    expect(document.documentElement.classList.contains('is-desktop-dialog-window')).toBe(false)
    await router.push('/desktop-dialog/action')
    await flushPromises()
    wrapper.unmount()
    expect(document.documentElement.classList.contains('is-desktop-dialog-window')).toBe(false)
  })
})
