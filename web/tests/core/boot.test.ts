import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest'
import { expectConsole } from '../helpers/console'
import { FakeHost, uninstallHost } from '../helpers/fakeHost'
import { LONG_CASE_LIMIT_MS } from '../timeScale'

const START_UP = `<div id="app"></div>
<section id="app-startup" role="status" aria-live="polite"><h1>青禾智能管理系统 2.0</h1>
<p id="app-startup-message">正在加载，请稍候…</p><a id="app-startup-retry" href="" hidden>重新加载</a></section>`

beforeEach(() => {
  document.body.innerHTML = START_UP
  document.documentElement.className = ''
  localStorage.clear()
  window.location.hash = '#/'
})

afterEach(async () => {
  await vi.dynamicImportSettled()
  uninstallHost()
  vi.doUnmock('../../core/router')
  vi.resetModules()
})

// the first import compiles the whole core, which takes a while on a busy machine
describe('boot', { timeout: LONG_CASE_LIMIT_MS }, () => {
  test('mounts after the first navigation, removes the start-up section and marks browser mode', async () => {
    const { boot } = await import('../../core/boot')
    const booted = await boot()
    expect(booted).not.toBeNull()
    expect(document.getElementById('app-startup')).toBeNull()
    expect(document.documentElement.classList.contains('is-desktop-runtime')).toBe(false)
    expect(booted!.router.currentRoute.value.name).toBe('login')
    expect(booted!.app._context.components.ElDialog).toBeDefined()
    expect((booted!.app._context.components.ElDialog as { name?: string }).name).toBe('WebModeDialog')
    expect((booted!.app._context.components.ElDrawer as { name?: string }).name).toBe('WebModeDrawer')
    booted!.app.unmount()
  })

  test('desktop mode sets the is-desktop-runtime class', async () => {
    new FakeHost().on('plugin:window|get_all_windows', () => []).install('main')
    const { boot } = await import('../../core/boot')
    const booted = await boot()
    expect(document.documentElement.classList.contains('is-desktop-runtime')).toBe(true)
    booted!.app.unmount()
  })

  test('a failing first navigation leaves the app unmounted and shows the failure text with the reload link', async () => {
    vi.doMock('../../core/router', async (importOriginal) => {
      const actual = await importOriginal<typeof import('../../core/router')>()
      return {
        ...actual,
        createAppRouter: () => {
          const router = actual.createAppRouter()
          router.beforeEach(() => {
            throw new Error('first navigation failed')
          })
          return router
        },
      }
    })
    const { boot } = await import('../../core/boot')
    await expect(boot()).resolves.toBeNull()
    await expectConsole('error', /^Error: first navigation failed$/)
    await expectConsole('warn', [/^\[Vue Router warn\]: uncaught error during route navigation/, /^\[Vue Router warn\]: Unexpected error when starting the router/])
    expect(document.getElementById('app-startup-message')!.textContent).toBe('页面加载失败，请检查网络连接后重新加载。')
    expect(document.getElementById('app-startup-retry')!.hidden).toBe(false)
    expect(document.getElementById('app')!.innerHTML).toBe('')
  })
})
