import { mount } from '@vue/test-utils'
import { afterEach, describe, expect, test, vi } from 'vitest'
import { defineComponent, h } from 'vue'
import { lazyDesktopPage } from '../../../core/pages/lazyDesktopPage'
import { expectConsole } from '../../helpers/console'
import { waitUntil } from '../../helpers/wait'

const Page = defineComponent({ render: () => h('p', { class: 'page' }, '页面内容') })

// an async component is mounted inside a parent, as the router does
function mountLazy(loader: Parameters<typeof lazyDesktopPage>[0]) {
  const Lazy = lazyDesktopPage(loader)
  return mount(defineComponent({ render: () => h('div', [h(Lazy)]) }))
}

// Vue reports a failed load on the console, also with the failure state shown.
async function expectLoaderFailureLogged(error: RegExp): Promise<void> {
  await expectConsole('warn', /^\[Vue warn\]: Unhandled error during execution of async component loader/)
  await expectConsole('error', error)
}

function after<T>(ms: number, value: T): Promise<T> {
  // eslint-disable-next-line waits/test-waits -- loads timed on the fake clock the tests move
  return new Promise((resolve) => setTimeout(() => resolve(value), ms))
}

describe('lazyDesktopPage', () => {
  afterEach(() => {
    vi.useRealTimers()
  })

  test('a load under 150 ms shows no placeholder', async () => {
    vi.useFakeTimers()
    const wrapper = mountLazy(() => after(100, Page))
    await vi.advanceTimersByTimeAsync(99)
    expect(wrapper.find('[role="status"]').exists()).toBe(false)
    await vi.advanceTimersByTimeAsync(1)
    await vi.dynamicImportSettled()
    expect(wrapper.find('.page').exists()).toBe(true)
  })

  test('a 2 s load shows the placeholder from 150 ms, then the page', async () => {
    vi.useFakeTimers()
    const wrapper = mountLazy(() => after(2000, Page))
    await vi.advanceTimersByTimeAsync(149)
    expect(wrapper.find('[role="status"]').exists()).toBe(false)
    await vi.advanceTimersByTimeAsync(1)
    expect(wrapper.find('[role="status"]').attributes('aria-label')).toBe('业务页面正在加载')
    await vi.advanceTimersByTimeAsync(1850)
    expect(wrapper.find('.page').exists()).toBe(true)
    expect(wrapper.find('[role="status"]').exists()).toBe(false)
  })

  test('a load that never completes shows the failure state after 30 s, whose button reloads', async () => {
    vi.useFakeTimers()
    const wrapper = mountLazy(() => new Promise<never>(() => undefined))
    await vi.advanceTimersByTimeAsync(29999)
    expect(wrapper.text()).not.toContain('页面加载失败')
    await vi.advanceTimersByTimeAsync(1)
    expect(wrapper.text()).toContain('页面加载失败')
    expect(wrapper.text()).toContain('请检查网络连接后重试。')
    await expectLoaderFailureLogged(/^Error: Async component timed out after 30000ms\.$/)
    const reload = vi.fn()
    vi.stubGlobal('location', { ...window.location, reload })
    await wrapper.find('button').trigger('click')
    expect(reload).toHaveBeenCalledOnce()
    vi.unstubAllGlobals()
  })

  test('a failing load shows the failure state at once', async () => {
    const wrapper = mountLazy(() => Promise.reject(new Error('chunk missing')))
    await waitUntil('the failure state', () => expect(wrapper.text()).toContain('页面加载失败'))
    await expectLoaderFailureLogged(/^Error: chunk missing$/)
  })
})
