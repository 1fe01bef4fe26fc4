// The second-confirmation topic: its shape checks, each window getting only the answer
// addressed to it with no time limit, and the page answering only its own application's
// requests from the window that really sent them.
import { flushPromises, mount } from '@vue/test-utils'
import { afterEach, describe, expect, test, vi } from 'vitest'
import { defineComponent, h } from 'vue'
import { createMemoryHistory, createRouter, RouterView } from 'vue-router'
import { WebModeDialog } from '../../core/ui/WebModeDialog'
import MerchantSensitiveAccessWindowView from '../../payments/views/MerchantSensitiveAccessWindowView.vue'
import { encodeDialogPayload } from '../../shell/windows/payload'
import {
  isSensitiveAccessRequest,
  isSensitiveAccessResult,
  requestSensitiveAccess,
  TEXT_CANNOT_SEND,
  useMerchantSensitiveAccessAnswerer,
  type SensitiveAccessRequest,
} from '../../payments/merchantSensitiveAccessBridge'
import { FakeHost, flush, uninstallHost } from '../helpers/fakeHost'

const REQUEST = 'larkspan:merchant-sensitive-access:request'
const RESULT = 'larkspan:merchant-sensitive-access:result'
const A = 'dialog-merchant-sensitive-access-1700000000000-1'
const B = 'dialog-merchant-sensitive-access-1700000000000-2'
const body = { applicationID: 'APP1', password: 'secret-1', reason: '核对门店照片', purpose: 'file_preview', fileID: 'F1' }

afterEach(() => {
  uninstallHost()
  vi.useRealTimers()
  document.body.innerHTML = ''
})

describe('shapes', () => {
  test.each<[string, unknown, boolean]>([
    ['complete', { ...body, replyTo: A }, true],
    ['no password', { ...body, password: '', replyTo: A }, false],
    ['blank reason', { ...body, reason: '  ', replyTo: A }, false],
    ['no application', { ...body, applicationID: '', replyTo: A }, false],
    ['no address', body, false],
  ])('request: %s', (_name, value, ok) => {
    expect(isSensitiveAccessRequest(value)).toBe(ok)
  })
  test.each<[string, unknown, boolean]>([
    ['complete', { success: false, message: '密码错误', replyTo: A }, true],
    ['success as text', { success: 'true', message: '', replyTo: A }, false],
    ['no address', { success: true, message: '' }, false],
  ])('result: %s', (_name, value, ok) => {
    expect(isSensitiveAccessResult(value)).toBe(ok)
  })
})

describe('windows and the page', () => {
  test('two windows each get only the answer addressed to them, however long it takes', async () => {
    vi.useFakeTimers()
    const host = new FakeHost()
    host.install(A)
    const first = requestSensitiveAccess(body)
    await vi.advanceTimersByTimeAsync(0)
    host.install(B)
    const second = requestSensitiveAccess({ ...body, password: 'secret-2' })
    await vi.advanceTimersByTimeAsync(0)
    const sent = host.sent.filter((e) => e.event === REQUEST)
    expect(sent.map((e) => [e.to, (e.payload as SensitiveAccessRequest).replyTo])).toEqual([['main', A], ['main', B]])
    let settled = 0
    void first.then(() => settled++)
    void second.then(() => settled++)
    await vi.advanceTimersByTimeAsync(30 * 60 * 1000)
    expect(settled).toBe(0)
    // another window's answer, and one not sent by main, do not count
    host.deliver(RESULT, { success: true, message: '假的', replyTo: B }, A)
    host.deliver(RESULT, { success: false, message: '登录密码错误', replyTo: B }, 'main')
    expect(await second).toEqual({ success: false, message: '登录密码错误', replyTo: B })
    expect(settled).toBe(1)
    host.deliver(RESULT, { success: true, message: '敏感访问已授权', replyTo: A }, 'main')
    expect(await first).toMatchObject({ success: true, replyTo: A })
    expect(host.listenerCount(RESULT)).toBe(0)
  })

  test('outside the desktop nothing is sent', async () => {
    expect(await requestSensitiveAccess(body)).toMatchObject({ success: false, message: TEXT_CANNOT_SEND })
  })

  test('the page answers its own application only, from the window that sent the request', async () => {
    const host = new FakeHost()
    host.install('main')
    const seen: SensitiveAccessRequest[] = []
    const wrapper = mount(
      defineComponent({
        setup() {
          useMerchantSensitiveAccessAnswerer(
            () => 'APP1',
            async (r) => (seen.push(r), r.password === 'right' ? { success: true, message: '' } : { success: false, message: '登录密码错误' }),
          )
          return () => h('div')
        },
      }),
    )
    await flush()
    const answers = () => host.sent.filter((e) => e.event === RESULT).map((e) => [e.to, e.payload])
    host.deliver(REQUEST, { ...body, applicationID: 'APP2', replyTo: A }, A)
    host.deliver(REQUEST, { ...body, replyTo: A }, B)
    await flush()
    expect(seen).toEqual([])
    host.deliver(REQUEST, { ...body, password: 'wrong', replyTo: A }, A)
    host.deliver(REQUEST, { ...body, password: 'right', replyTo: B }, B)
    await flush()
    expect(answers()).toEqual([
      [A, { success: false, message: '登录密码错误', replyTo: A }],
      [B, { success: true, message: '敏感访问已授权', replyTo: B }],
    ])
    wrapper.unmount()
    expect(host.listenerCount(REQUEST)).toBe(0)
  })
})

describe('the window', () => {
  async function openWindow(payload: unknown) {
    const host = new FakeHost()
    host.install(A)
    host.on('plugin:window|close', () => null)
    const router = createRouter({ history: createMemoryHistory(), routes: [{ path: '/w', component: MerchantSensitiveAccessWindowView }] })
    await router.push(`/w?payload=${encodeURIComponent(encodeDialogPayload(payload))}`)
    const wrapper = mount(defineComponent({ setup: () => () => h(RouterView) }), { global: { plugins: [router], components: { ElDialog: WebModeDialog } }, attachTo: document.body })
    await flushPromises()
    const input = (selector: string) => document.querySelector(`${selector} input, ${selector} textarea`) as HTMLInputElement
    const fill = async (selector: string, value: string) => {
      input(selector).value = value
      input(selector).dispatchEvent(new Event('input'))
      await flushPromises()
    }
    const confirm = async () => {
      ;(document.querySelector('.sensitive-access-window__confirm') as HTMLButtonElement).click()
      await flushPromises()
    }
    const requests = () => host.sent.filter((e) => e.event === REQUEST).map((e) => e.payload as SensitiveAccessRequest)
    const closed = () => host.calls.filter((c) => c.cmd === 'plugin:window|close').length
    const messages = () => [...document.querySelectorAll('.el-message')].map((m) => m.textContent?.trim())
    return { host, wrapper, input, fill, confirm, requests, closed, messages }
  }

  test('a blank reason is refused here; a wrong password keeps it open and empties the field; the right one closes it', async () => {
    const w = await openWindow({ applicationID: 'APP1', title: '预览受控材料', purpose: 'file_preview', fileID: 'F1' })
    expect(document.body.textContent).toContain('预览受控材料')
    expect(w.input('.sensitive-access-window__password').getAttribute('autocomplete')).toBe('current-password')
    await w.fill('.sensitive-access-window__password', 'wrong')
    await w.fill('.sensitive-access-window__reason', '   ')
    await w.confirm()
    expect(w.messages()).toContain('请填写登录密码和访问原因')
    expect(w.requests()).toEqual([])

    await w.fill('.sensitive-access-window__reason', ' 核对门店照片 ')
    await w.confirm()
    expect(w.requests()).toEqual([{ applicationID: 'APP1', password: 'wrong', reason: '核对门店照片', purpose: 'file_preview', fileID: 'F1', replyTo: A }])
    w.host.deliver(RESULT, { success: false, message: '登录密码错误', replyTo: A }, 'main')
    await flushPromises()
    expect(w.messages()).toContain('登录密码错误')
    expect(w.input('.sensitive-access-window__password').value).toBe('')
    expect(w.closed()).toBe(0)

    await w.fill('.sensitive-access-window__password', 'right')
    await w.confirm()
    w.host.deliver(RESULT, { success: true, message: '敏感访问已授权', replyTo: A }, 'main')
    await flushPromises()
    expect(w.closed()).toBe(1)
    expect(w.input('.sensitive-access-window__password').value).toBe('')
    w.wrapper.unmount()
  })

  test('without an application nothing is sent', async () => {
    const w = await openWindow({ title: '查看签约二维码' })
    await w.fill('.sensitive-access-window__password', 'x')
    await w.fill('.sensitive-access-window__reason', '签约')
    await w.confirm()
    expect(w.messages()).toContain('未找到微信商户申请')
    expect(w.requests()).toEqual([])
    w.wrapper.unmount()
  })
})
