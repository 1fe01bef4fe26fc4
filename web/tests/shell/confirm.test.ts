import { mount } from '@vue/test-utils'
import { afterEach, describe, expect, test, vi } from 'vitest'
import { createMemoryHistory, createRouter } from 'vue-router'
import { WINDOW_CREATED_EVENT } from '../../core/desktop'
import { askToConfirm, confirmInWindow, confirmWithReasonInWindow, desktopConfirmResult } from '../../shell/confirm'
import DesktopConfirmationWindowView from '../../shell/views/DesktopConfirmationWindowView.vue'
import { dialogWindowUrl } from '../../shell/windows/openDialogWindow'
import { decodeDialogPayload } from '../../shell/windows/payload'
import { FakeHost, flush, uninstallHost } from '../helpers/fakeHost'
import { waitUntil } from '../helpers/wait'

afterEach(() => {
  uninstallHost()
  vi.useRealTimers()
})

/** A main window whose host creates windows and lists them until they are closed. */
function mainHost(options: { create?: boolean } = {}) {
  const host = new FakeHost()
  const open = new Set<string>()
  let lastPayload: Record<string, unknown> | null = null
  let lastLabel = ''
  host.on('plugin:webview|create_webview_window', (args) => {
    const { label, url } = args!.options as { label: string; url: string }
    if (options.create === false) return null
    open.add(label)
    lastLabel = label
    lastPayload = decodeDialogPayload(decodeURIComponent(url.split('payload=')[1]!)) as Record<string, unknown>
    setTimeout(() => host.deliver(WINDOW_CREATED_EVENT, { label }, 'host'), 5)
    return null
  })
  host.on('plugin:window|get_all_windows', () => ['main', ...open])
  host.install('main')
  return {
    host,
    payload: () => lastPayload!,
    label: () => lastLabel,
    answer(from: string, body: Record<string, unknown>) {
      host.deliver(desktopConfirmResult.event, body, from)
    },
    close(label: string) {
      open.delete(label)
    },
  }
}

describe('confirmation helpers', () => {
  test('browser mode gives null without opening anything', async () => {
    await expect(confirmInWindow({ title: '删除', message: '确定删除？' })).resolves.toBeNull()
    await expect(confirmWithReasonInWindow({ title: '作废', message: '确定作废？' })).resolves.toBeNull()
  })

  test('a window that does not open gives null and stops listening', async () => {
    vi.useFakeTimers()
    const { host } = mainHost({ create: false })
    const outcome = confirmInWindow({ title: '删除', message: '确定删除？' })
    await vi.advanceTimersByTimeAsync(5000)
    await expect(outcome).resolves.toBeNull()
    expect(host.listenerCount(desktopConfirmResult.event)).toBe(0)
  })

  test('the first answer of its own window with its id counts', async () => {
    vi.useFakeTimers()
    const win = mainHost()
    const outcome = confirmInWindow({ title: '删除客户', message: '第一行\n第二行', danger: true })
    await vi.advanceTimersByTimeAsync(10)
    const payload = win.payload()
    expect(payload).toMatchObject({ title: '删除客户', message: '第一行\n第二行', confirmText: '确定', cancelText: '取消', danger: true })
    expect(payload.requestID).toMatch(/^confirm-[0-9a-z]+-[0-9a-z]{6}$/)
    expect(payload.inputPlaceholder).toBeUndefined()
    expect(payload.replyTo).toBe('main')
    win.answer(win.label(), { requestID: 'other', confirmed: true })
    win.answer('dialog-confirmation-1-1', { requestID: payload.requestID, confirmed: true })
    win.answer(win.label(), { requestID: payload.requestID, confirmed: 'yes' })
    win.answer(win.label(), { requestID: payload.requestID, confirmed: false })
    win.answer(win.label(), { requestID: payload.requestID, confirmed: true })
    await expect(outcome).resolves.toBe(false)
    expect(win.host.listenerCount(desktopConfirmResult.event)).toBe(0)
  })

  test('closing the window without an answer gives false at once', async () => {
    vi.useFakeTimers()
    const win = mainHost()
    let result: boolean | null | undefined
    void confirmInWindow({ title: '删除', message: '确定？' }).then((v) => (result = v))
    await vi.advanceTimersByTimeAsync(10)
    win.close(win.label())
    await vi.advanceTimersByTimeAsync(1000)
    expect(result).toBe(false)
  })

  test('no answer within 300 s counts as not confirmed', async () => {
    vi.useFakeTimers()
    mainHost()
    let result: boolean | null | undefined
    void confirmInWindow({ title: '删除', message: '确定？' }).then((v) => (result = v))
    await vi.advanceTimersByTimeAsync(299_000)
    expect(result).toBeUndefined()
    await vi.advanceTimersByTimeAsync(1_100)
    expect(result).toBe(false)
  })

  test.each([
    ['200 characters with confirm', '理'.repeat(200), true, { confirmed: true, value: '理'.repeat(200) }],
    ['201 characters are not a confirmation', '理'.repeat(201), true, { confirmed: false, value: '理'.repeat(201) }],
    ['declined', '', false, { confirmed: false, value: '' }],
  ])('reason: %s', async (_name, value, confirmed, expected) => {
    vi.useFakeTimers()
    const win = mainHost()
    const outcome = confirmWithReasonInWindow({ title: '作废', message: '确定作废？' })
    await vi.advanceTimersByTimeAsync(10)
    expect(win.payload()).toMatchObject({ inputPlaceholder: '请输入原因（选填）', maxLength: 200 })
    win.answer(win.label(), { requestID: win.payload().requestID, confirmed, value })
    await expect(outcome).resolves.toEqual(expected)
  })
})

describe('confirmation window view', () => {
  async function mountView(payload: unknown, label = 'dialog-confirmation-1-2') {
    const host = new FakeHost().on('plugin:window|close', () => null)
    host.install(label)
    const router = createRouter({ history: createMemoryHistory(), routes: [{ path: '/desktop-dialog/confirmation', component: DesktopConfirmationWindowView }] })
    await router.push(dialogWindowUrl('confirmation', payload).slice(2))
    const wrapper = mount({ template: '<router-view />' }, { global: { plugins: [router] } })
    await flush()
    return { host, wrapper }
  }
  const answers = (host: FakeHost) => host.sent.filter((s) => s.event === desktopConfirmResult.event)

  test('without a payload: its own heading and text, and no answer', async () => {
    const { host, wrapper } = await mountView(undefined)
    expect(wrapper.text()).toContain('确认操作')
    expect(wrapper.text()).toContain('未找到待确认操作。')
    await wrapper.findAll('button')[1]!.trigger('click')
    await flush()
    expect(answers(host)).toEqual([])
    expect(host.calls.map((c) => c.cmd)).toEqual(['plugin:window|close'])
  })

  test('a double click answers once, then the window closes; the message is text', async () => {
    const { host, wrapper } = await mountView({ requestID: 'confirm-1', title: '删除', message: '<b>粗体</b>\n第二行', confirmText: '删除' })
    expect(wrapper.find('b').exists()).toBe(false)
    expect(wrapper.text()).toContain('<b>粗体</b>')
    const confirm = wrapper.findAll('button').find((b) => b.text() === '删除')!
    await confirm.trigger('click')
    await confirm.trigger('click')
    await flush()
    wrapper.unmount()
    expect(answers(host).map((s) => [s.to, s.payload])).toEqual([['main', { requestID: 'confirm-1', confirmed: true }]])
    expect(host.calls.filter((c) => c.cmd === 'plugin:window|close')).toHaveLength(1)
  })

  test.each<[string, string | undefined, string]>([
    ['a secondary window that asked hears the answer', 'dialog-intent-customer-detail-1700000000000-1', 'dialog-intent-customer-detail-1700000000000-1'],
    ['main that asked', 'main', 'main'],
    ['no asker named', undefined, 'main'],
    ['a name that is no window label', '../x', 'main'],
  ])('the answer goes to the asking window: %s', async (_name, replyTo, to) => {
    const { host, wrapper } = await mountView({ requestID: 'confirm-3', title: '转化', message: 'x', confirmText: '确认', ...(replyTo === undefined ? {} : { replyTo }) })
    await wrapper.findAll('button').find((b) => b.text() === '确认')!.trigger('click')
    await flush()
    expect(answers(host).map((s) => s.to)).toEqual([to])
  })

  test('going away without an answer says not confirmed, with the reason box value', async () => {
    const { host, wrapper } = await mountView({ requestID: 'confirm-2', title: '作废', message: 'x', inputPlaceholder: '原因', maxLength: 5 })
    const box = wrapper.find('textarea')
    expect(box.attributes('maxlength')).toBe('5')
    await box.setValue('录入错')
    wrapper.unmount()
    await flush()
    expect(answers(host).map((s) => s.payload)).toEqual([{ requestID: 'confirm-2', confirmed: false, value: '录入错' }])
  })
})

describe('askToConfirm without a window', () => {
  // the box of this question (another file's or case's may still be in the document)
  const boxTitled = (title: string) =>
    [...document.querySelectorAll('.el-message-box')].filter((b) => b.querySelector('.el-message-box__title')?.textContent?.includes(title)).at(-1) ?? false
  test.each<[string, boolean, string]>([
    ['confirmed', true, '.el-message-box__btns .el-button--primary'],
    ['declined', false, '.el-message-box__btns .el-button:not(.el-button--primary)'],
  ])('a message box in the page asks: %s', async (name, expected, button) => {
    const title = `删除线路（${name}）`
    const answer = askToConfirm({ title, message: '<b>三亚</b> 五日游', confirmText: '删除', danger: true })
    const shown = await waitUntil('the message box', () => boxTitled(title))
    // names and server texts stay text
    expect(shown.querySelector('.el-message-box__message')!.textContent).toContain('<b>三亚</b> 五日游')
    expect(shown.querySelector('.el-message-box__message b')).toBeNull()
    const yes = shown.querySelector('.el-message-box__btns .el-button--primary') as HTMLElement
    expect([yes.textContent!.trim(), yes.classList.contains('el-button--danger')]).toEqual(['删除', true])
    ;(shown.querySelector(button) as HTMLElement).click()
    expect(await answer).toBe(expected)
  })
})
