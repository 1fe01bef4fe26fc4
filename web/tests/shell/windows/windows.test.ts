import { flushPromises, mount } from '@vue/test-utils'
import { afterEach, describe, expect, test, vi } from 'vitest'
import { WINDOW_CREATED_EVENT, WINDOW_ERROR_EVENT } from '../../../core/desktop'
import {
  applyWindowProfile,
  decodeDialogPayload,
  DIALOG_OPEN_TIMEOUT_MS,
  dialogWindowUrl,
  encodeDialogPayload,
  failNextWindowWithLabelOf,
  isDialogWindowLabel,
  LATE_WINDOW_WATCH_MS,
  makeDialogWindowLabel,
  nextDialogWindowLabel,
  openDesktopDialogWindow,
  openWindowOrDialog,
  SIZE_LANDS_MS,
} from '../../../shell'
import DialogFrame from '../../../shell/windows/DialogFrame.vue'
import { expectConsole } from '../../helpers/console'
import { FakeHost, flush, uninstallHost } from '../../helpers/fakeHost'
import { waitUntil } from '../../helpers/wait'

afterEach(() => {
  uninstallHost()
  vi.useRealTimers()
  vi.restoreAllMocks()
  const root = document.documentElement
  root.removeAttribute('data-window-profile')
  root.className = ''
})

describe('payload codec', () => {
  test.each([
    ['object with Chinese and emoji', { title: '确认删除客户「张三」？', note: '🎉👨‍👩‍👧 ok', n: [1, 2.5, null, true] }],
    ['bare number', 42],
    ['bare text', '团期 🚌'],
    ['null', null],
    ['empty list', []],
  ])('%s survives the round trip, also through an address', (_name, value) => {
    const encoded = encodeDialogPayload(value)
    expect(decodeDialogPayload(encoded)).toEqual(value)
    // the router hands the view the percent-decoded query value
    const url = new URL(`app://localhost${dialogWindowUrl('confirmation', value).replace('/#', '')}`)
    expect(decodeDialogPayload(url.searchParams.get('payload'))).toEqual(value)
  })

  test('missing payload encodes as the empty text and decodes to null', () => {
    expect(encodeDialogPayload(undefined)).toBe('')
    expect(dialogWindowUrl('action')).toBe('/#/desktop-dialog/action?payload=')
    expect(decodeDialogPayload('')).toBeNull()
    expect(decodeDialogPayload(undefined)).toBeNull()
  })

  test.each([
    ['cut short by one character', encodeDialogPayload({ a: '很长的文本内容' }).slice(0, -1)],
    ['cut short at a group boundary', encodeDialogPayload({ a: 1 }).slice(0, 8)],
    ['cut short to a shorter valid number', encodeDialogPayload(123).slice(0, 3)],
    ['not base64', '%%%notbase64'],
    ['base64 of broken UTF-8', btoa('\xff\xfe\xfd\xfc')],
    ['base64 of non-JSON text', btoa('hello')],
    ['a number instead of text', 5],
  ])('%s decodes to null', (_name, input) => {
    expect(decodeDialogPayload(input)).toBeNull()
  })

  test('a plus sign read as a blank still decodes', () => {
    const encoded = encodeDialogPayload({ v: '>>>?' })
    expect(encoded).toContain('+')
    expect(decodeDialogPayload(encoded.replace(/\+/g, ' '))).toEqual({ v: '>>>?' })
  })
})

describe('labels', () => {
  test('made labels match the answer pattern; two in one millisecond differ by the random part', () => {
    const a = makeDialogWindowLabel('order-create', 1700000000000, 0.1234)
    const b = makeDialogWindowLabel('order-create', 1700000000000, 0.9)
    expect(a).toBe('dialog-order-create-1700000000000-123')
    expect(b).toBe('dialog-order-create-1700000000000-900')
    expect(isDialogWindowLabel(a)).toBe(true)
  })

  test.each(['main', 'dialog-x-1-2 ', 'dialog-Order-1-2', 'dialog--1', 'xdialog-a-1-2', 'dialog-a-1-2-3x', 5, null])(
    '%s is not an answer address',
    (label) => {
      expect(isDialogWindowLabel(label)).toBe(false)
    },
  )
})

describe('openDesktopDialogWindow', () => {
  type Notice = 'created' | 'error' | null
  function hostWith(notices: Array<{ after: number; notice: Notice }>, throws = false) {
    const host = new FakeHost()
    host.on('plugin:webview|create_webview_window', (args) => {
      if (throws) throw '命令 plugin:webview|create_webview_window 不允许在窗口 main 中调用'
      const label = (args?.options as { label: string }).label
      for (const { after, notice } of notices) {
        setTimeout(() => {
          if (notice === 'created') host.deliver(WINDOW_CREATED_EVENT, { label }, 'host')
          if (notice === 'error') host.deliver(WINDOW_ERROR_EVENT, { label, error: '创建失败' }, 'host')
        }, after)
      }
      return null
    })
    host.on('plugin:window|destroy', () => null)
    host.install('main')
    return host
  }

  async function outcome(promise: Promise<boolean>, advanceMs: number) {
    let value: boolean | undefined
    void promise.then((v) => (value = v))
    await vi.advanceTimersByTimeAsync(advanceMs)
    return value
  }

  test('browser mode gives false at once', async () => {
    await expect(openDesktopDialogWindow({ kind: 'confirmation', title: '确认' })).resolves.toBe(false)
  })

  test('window options: label, address with payload, defaults and fixed flags', async () => {
    const host = hostWith([{ after: 10, notice: 'created' }])
    await expect(openDesktopDialogWindow({ kind: 'action', title: '操作弹窗', payload: { a: '甲' } })).resolves.toBe(true)
    const call = host.calls.find((c) => c.cmd === 'plugin:webview|create_webview_window')!
    const options = (call.args as { options: Record<string, unknown> }).options
    expect(options.label).toMatch(/^dialog-action-\d+-\d+$/)
    expect(options).toMatchObject({
      url: dialogWindowUrl('action', { a: '甲' }),
      title: '操作弹窗',
      width: 840,
      height: 760,
      minWidth: 720,
      minHeight: 560,
      center: true,
      resizable: true,
      decorations: true,
      focus: true,
    })
    expect(host.listenerCount(WINDOW_CREATED_EVENT)).toBe(0)
  })

  test('created at 4999 ms counts', async () => {
    vi.useFakeTimers()
    hostWith([{ after: 4999, notice: 'created' }])
    expect(await outcome(openDesktopDialogWindow({ kind: 'confirmation', title: 't' }), 5000)).toBe(true)
  })

  test('no notice: false at 5000 ms; a window created later is destroyed at once', async () => {
    vi.useFakeTimers()
    const host = hostWith([{ after: 7000, notice: 'created' }])
    const promise = openDesktopDialogWindow({ kind: 'confirmation', title: 't' })
    expect(await outcome(promise, DIALOG_OPEN_TIMEOUT_MS - 1)).toBeUndefined()
    expect(await outcome(promise, 1)).toBe(false)
    expect(host.calls.some((c) => c.cmd === 'plugin:window|destroy')).toBe(false)
    await vi.advanceTimersByTimeAsync(2000)
    const label = (host.calls[0]!.args as { options: { label: string } }).options.label
    expect(host.calls.filter((c) => c.cmd === 'plugin:window|destroy').map((c) => c.args?.label)).toEqual([label])
    expect(host.listenerCount(WINDOW_CREATED_EVENT)).toBe(0)
    expect(host.listenerCount(WINDOW_ERROR_EVENT)).toBe(0)
  })

  test('no notice: the late window is watched for 60 s, then no longer', async () => {
    vi.useFakeTimers()
    const host = hostWith([{ after: DIALOG_OPEN_TIMEOUT_MS + LATE_WINDOW_WATCH_MS + 1, notice: 'created' }])
    const promise = openDesktopDialogWindow({ kind: 'confirmation', title: 't' })
    expect(await outcome(promise, DIALOG_OPEN_TIMEOUT_MS)).toBe(false)
    await vi.advanceTimersByTimeAsync(LATE_WINDOW_WATCH_MS - 1)
    expect(host.listenerCount(WINDOW_CREATED_EVENT)).toBe(1)
    await vi.advanceTimersByTimeAsync(1)
    expect(host.listenerCount(WINDOW_CREATED_EVENT)).toBe(0)
    expect(host.listenerCount(WINDOW_ERROR_EVENT)).toBe(0)
    // a window that comes after the watch is nobody's to destroy
    await vi.advanceTimersByTimeAsync(1)
    expect(host.calls.some((c) => c.cmd === 'plugin:window|destroy')).toBe(false)
  })

  test('error then created: the error counts, the stray window is destroyed', async () => {
    vi.useFakeTimers()
    const host = hostWith([
      { after: 100, notice: 'error' },
      { after: 200, notice: 'created' },
    ])
    expect(await outcome(openDesktopDialogWindow({ kind: 'confirmation', title: 't' }), 300)).toBe(false)
    expect(host.calls.filter((c) => c.cmd === 'plugin:window|destroy')).toHaveLength(1)
  })

  test('a throwing create gives false and stops listening', async () => {
    const host = hostWith([], true)
    await expect(openDesktopDialogWindow({ kind: 'confirmation', title: 't' })).resolves.toBe(false)
    await flush()
    expect(host.listenerCount(WINDOW_CREATED_EVENT)).toBe(0)
  })

  test('notices for another label are ignored', async () => {
    vi.useFakeTimers()
    const host = new FakeHost().on('plugin:webview|create_webview_window', () => {
      setTimeout(() => host.deliver(WINDOW_CREATED_EVENT, { label: 'dialog-other-1-1' }, 'host'), 10)
      return null
    })
    host.install('main')
    expect(await outcome(openDesktopDialogWindow({ kind: 'confirmation', title: 't' }), 5000)).toBe(false)
  })

  test('a created notice sent by a page does not count', async () => {
    vi.useFakeTimers()
    const host = new FakeHost().on('plugin:webview|create_webview_window', (args) => {
      const label = (args?.options as { label: string }).label
      setTimeout(() => host.deliver(WINDOW_CREATED_EVENT, { label }, 'dialog-evil-1-1'), 10)
      setTimeout(() => host.deliver(WINDOW_ERROR_EVENT, { label, error: '假的' }, 'main'), 20)
      return null
    })
    host.install('main')
    let value: boolean | undefined
    void openDesktopDialogWindow({ kind: 'confirmation', title: 't' }).then((v) => (value = v))
    await vi.advanceTimersByTimeAsync(4999)
    expect(value).toBeUndefined()
    await vi.advanceTimersByTimeAsync(1)
    expect(value).toBe(false)
  })

  test('a kind that would make an unanswerable label is refused', async () => {
    const host = hostWith([{ after: 1, notice: 'created' }])
    await expect(openDesktopDialogWindow({ kind: '../x', title: 't' })).resolves.toBe(false)
    expect(host.calls).toHaveLength(0)
  })
})

describe('openWindowOrDialog', () => {
  const request = (payload: unknown) => ({ kind: 'action', title: '新增账户', payload, width: 600, height: 500 })
  function host(notice: 'created' | 'error' | null) {
    const fake = new FakeHost()
    fake.on('plugin:webview|create_webview_window', (args) => {
      const label = (args?.options as { label: string }).label
      if (notice === 'created') setTimeout(() => fake.deliver(WINDOW_CREATED_EVENT, { label }, 'host'), 1)
      if (notice === 'error') setTimeout(() => fake.deliver(WINDOW_ERROR_EVENT, { label, error: '窗口已存在' }, 'host'), 1)
      return null
    })
    fake.on('plugin:window|destroy', () => null)
    fake.install('main')
    return fake
  }

  test.each([
    ['a browser', null, false],
    ['a refused window', 'error', true],
    ['no outcome within the limit', 'silent', true],
  ] as const)('%s: the page dialog gets the very payload the window would have had', async (_, notice, desktop) => {
    vi.useFakeTimers()
    if (desktop) host(notice === 'error' ? 'error' : null)
    const payload = { title: '新增账户', idempotencyKey: 'key-1', fields: [{ key: 'name', value: '甲' }] }
    const shown: unknown[] = []
    let opened: boolean | undefined
    void openWindowOrDialog(request(payload), (p) => shown.push(p)).then((v) => (opened = v))
    await vi.advanceTimersByTimeAsync(DIALOG_OPEN_TIMEOUT_MS)
    expect(opened).toBe(false)
    expect(shown).toHaveLength(1)
    expect(shown[0]).toBe(payload)
  })

  test('an opened window shows nothing in the page', async () => {
    const fake = host('created')
    const shown: unknown[] = []
    await expect(openWindowOrDialog(request({ a: 1 }), (p) => shown.push(p))).resolves.toBe(true)
    expect(shown).toEqual([])
    const options = (fake.calls.find((c) => c.cmd === 'plugin:webview|create_webview_window')!.args as { options: Record<string, unknown> }).options
    expect(options).toMatchObject({ url: dialogWindowUrl('action', { a: 1 }), title: '新增账户', width: 600, height: 500 })
  })

  test('the page waits for its dialog to be shown', async () => {
    let release!: () => void
    const shown = new Promise<void>((resolve) => (release = resolve))
    let done = false
    void openWindowOrDialog(request(null), () => shown).then(() => (done = true))
    await flush()
    expect(done).toBe(false)
    release()
    await waitUntil('the opener to settle', () => done)
  })
})

describe('failNextWindowWithLabelOf', () => {
  afterEach(() => failNextWindowWithLabelOf(''))

  test('the next window of that kind takes the live label, once; other kinds are untouched', () => {
    failNextWindowWithLabelOf('dialog-finance-create-1700000000000-7')
    expect(nextDialogWindowLabel('finance-detail')).not.toBe('dialog-finance-create-1700000000000-7')
    expect(nextDialogWindowLabel('finance-create')).toBe('dialog-finance-create-1700000000000-7')
    expect(nextDialogWindowLabel('finance-create')).not.toBe('dialog-finance-create-1700000000000-7')
  })

  test('the opener sends the repeated label to the host, which refuses it, and the page dialog opens', async () => {
    const fake = new FakeHost()
    fake.on('plugin:webview|create_webview_window', (args) => {
      const label = (args?.options as { label: string }).label
      setTimeout(() => fake.deliver(WINDOW_ERROR_EVENT, { label, error: `窗口 ${label} 已存在` }, 'host'), 1)
      return null
    })
    fake.install('main')
    failNextWindowWithLabelOf('dialog-action-1700000000000-7')
    const shown: unknown[] = []
    await expect(openWindowOrDialog({ kind: 'action', title: 't', payload: { a: 1 } }, (p) => shown.push(p))).resolves.toBe(false)
    expect((fake.calls[0]!.args as { options: { label: string } }).options.label).toBe('dialog-action-1700000000000-7')
    expect(shown).toEqual([{ a: 1 }])
  })

  test('a text that is no window label is not kept', () => {
    failNextWindowWithLabelOf('main')
    expect(nextDialogWindowLabel('main')).toMatch(/^dialog-main-\d+-\d+$/)
  })
})

describe('applyWindowProfile', () => {
  test('browser mode only marks the root element', async () => {
    await applyWindowProfile('main')
    const root = document.documentElement
    expect(root.getAttribute('data-window-profile')).toBe('main')
    expect(root.classList.contains('is-desktop-main')).toBe(true)
    expect(root.classList.contains('is-desktop-shell')).toBe(false)
    await applyWindowProfile('login')
    expect(root.classList.contains('is-desktop-main')).toBe(false)
    expect(root.classList.contains('is-desktop-login')).toBe(true)
  })

  test('desktop: resizable, minimum size, size, centre, in that order', async () => {
    const host = new FakeHost()
    for (const cmd of ['set_resizable', 'set_min_size', 'set_size', 'center']) host.on(`plugin:window|${cmd}`, () => null)
    host.install('main')
    await applyWindowProfile('login')
    expect(host.calls.map((c) => [c.cmd, c.args])).toEqual([
      ['plugin:window|set_resizable', { value: false }],
      ['plugin:window|set_min_size', { width: 1160, height: 638 }],
      ['plugin:window|set_size', { width: 1160, height: 638 }],
      ['plugin:window|center', {}],
    ])
    expect(document.documentElement.classList.contains('is-desktop-shell')).toBe(true)
  })

  describe('desktop: centred once the page has the new size', () => {
    const inner = { width: Object.getOwnPropertyDescriptor(window, 'innerWidth')!, height: Object.getOwnPropertyDescriptor(window, 'innerHeight')! }
    const screenSize = { width: window.screen.availWidth, height: window.screen.availHeight }
    const view = (width: number, height: number, event = true) => {
      Object.defineProperty(window, 'innerWidth', { value: width, configurable: true })
      Object.defineProperty(window, 'innerHeight', { value: height, configurable: true })
      if (event) window.dispatchEvent(new Event('resize'))
    }
    afterEach(() => {
      Object.defineProperty(window, 'innerWidth', inner.width)
      Object.defineProperty(window, 'innerHeight', inner.height)
      Object.assign(window.screen, { availWidth: screenSize.width, availHeight: screenSize.height })
    })

    test.each([
      // screen work area, the page's sizes after the size was asked for, centred before the time limit
      ['the size reaches the page after a step through the minimum size', [1920, 1080], [[1180, 720], [1368, 824]], true],
      ['the page has the size already', [1920, 1080], [], true, [1368, 824]],
      ['a screen that cannot hold it: the window system decides, no wait', [1366, 768], [], true],
      ['the size never reaches the page: centred at the time limit', [1920, 1080], [[1180, 720]], false],
    ] as const)('%s', async (_name, [availWidth, availHeight], resizes, early, before: readonly [number, number] = [1160, 638]) => {
      vi.useFakeTimers()
      Object.assign(window.screen, { availWidth, availHeight })
      view(before[0], before[1], false)
      const host = new FakeHost()
      for (const cmd of ['set_resizable', 'set_min_size', 'set_size', 'center']) host.on(`plugin:window|${cmd}`, () => null)
      host.install('main')
      const centred = () => host.calls.some((c) => c.cmd === 'plugin:window|center')
      let done = false
      void applyWindowProfile('main').then(() => (done = true))
      await vi.advanceTimersByTimeAsync(0)
      expect(host.calls.map((c) => c.cmd)).toContain('plugin:window|set_size')
      for (const [width, height] of resizes) {
        expect(centred()).toBe(resizes.length === 0)
        view(width, height)
        await vi.advanceTimersByTimeAsync(0)
      }
      expect(centred()).toBe(early)
      await vi.advanceTimersByTimeAsync(SIZE_LANDS_MS)
      expect([centred(), done]).toEqual([true, true])
    })

    test('until the size: it returns once the page has the size, before centring is answered; a second caller waits for the same sizing', async () => {
      let centre!: () => void
      const host = new FakeHost()
      for (const cmd of ['set_resizable', 'set_min_size', 'set_size']) host.on(`plugin:window|${cmd}`, () => null)
      host.on('plugin:window|center', () => new Promise<null>((resolve) => (centre = () => resolve(null))))
      host.install('main')
      const events: string[] = []
      Object.assign(window.screen, { availWidth: 1920, availHeight: 1080 })
      view(1160, 638, false)
      const sized = applyWindowProfile('main', 'size').then(() => events.push('sized'))
      const again = applyWindowProfile('main', 'size').then(() => events.push('again'))
      const whole = applyWindowProfile('main').then(() => events.push('centred'))
      await waitUntil('the window resize', () => expect(host.calls.map((c) => c.cmd)).toContain('plugin:window|set_size'))
      expect(events).toEqual([])
      view(1368, 824)
      await waitUntil('the window centring', () => expect(host.calls.map((c) => c.cmd)).toContain('plugin:window|center'))
      await Promise.all([sized, again])
      expect(events).toEqual(['sized', 'again'])
      centre()
      await whole
      expect(events).toEqual(['sized', 'again', 'centred'])
      expect(host.calls.filter((c) => c.cmd === 'plugin:window|set_size')).toHaveLength(1)
    })
  })

  test('desktop: a window that has the profile already, or is getting it, is not sized again', async () => {
    const host = new FakeHost()
    for (const cmd of ['set_resizable', 'set_min_size', 'set_size', 'center']) host.on(`plugin:window|${cmd}`, () => null)
    host.install('main')
    const sizes = () => host.calls.filter((c) => c.cmd === 'plugin:window|set_size').map((c) => c.args!.width)
    await applyWindowProfile('main')
    await applyWindowProfile('main')
    expect(sizes()).toEqual([1368])
    await Promise.all([applyWindowProfile('login'), applyWindowProfile('login')])
    expect(sizes()).toEqual([1368, 1160])
    await applyWindowProfile('main')
    expect(sizes()).toEqual([1368, 1160, 1368])
    expect(document.documentElement.getAttribute('data-window-profile')).toBe('main')
    expect(host.calls).toHaveLength(12)
  })

  test('desktop: after a failed sequence the same profile is tried again', async () => {
    let failures = 1
    const host = new FakeHost()
    for (const cmd of ['set_resizable', 'set_min_size', 'center']) host.on(`plugin:window|${cmd}`, () => null)
    host.on('plugin:window|set_size', () => {
      if (failures-- > 0) throw '窗口不存在'
      return null
    })
    host.install('main')
    await applyWindowProfile('main')
    await applyWindowProfile('main')
    await applyWindowProfile('main')
    expect(host.calls.filter((c) => c.cmd === 'plugin:window|center')).toHaveLength(1)
    expect(host.calls.filter((c) => c.cmd === 'plugin:window|set_size')).toHaveLength(2)
    await expectConsole('error', /^同步桌面窗口尺寸失败 HostCommandError: 窗口不存在$/)
  })

  test('a failing step is logged, ends the sequence and does not fail the caller', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined)
    const host = new FakeHost()
      .on('plugin:window|set_resizable', () => null)
      .on('plugin:window|set_min_size', () => {
        throw '窗口不存在'
      })
    host.install('main')
    await expect(applyWindowProfile('main')).resolves.toBeUndefined()
    expect(host.calls.map((c) => c.cmd)).toEqual(['plugin:window|set_resizable', 'plugin:window|set_min_size'])
    expect(error).toHaveBeenCalledWith('同步桌面窗口尺寸失败', expect.anything())
  })
})

describe('DialogFrame', () => {
  const texts = (selector: string) => [...document.querySelectorAll(selector)].map((b) => b.textContent!.trim())

  test.each([
    ['in a page', false, ['取消', '稍后', '保存'], '×'],
    ['in a window', true, ['取消', '稍后', '保存'], '关闭'],
  ])('%s: the footer in order, the header close, busy and disabled confirm emit nothing', async (_name, windowed, footer, close) => {
    const wrapper = mount(DialogFrame, {
      props: { block: 'test-form', title: '测试表单', windowed, cancelText: '取消', actions: ['稍后', ''], confirmText: '保存', busy: true },
      slots: { default: '<p class="test-body">内容</p>' },
      attachTo: document.body,
    })
    await flushPromises()
    expect(texts('.test-form__footer button')).toEqual(footer)
    expect(document.querySelector('.test-form__close')!.textContent!.trim()).toBe(close)
    expect(document.querySelector('.test-body')).not.toBeNull()
    ;(document.querySelector('.test-form__confirm') as HTMLElement).click()
    await wrapper.setProps({ busy: false, confirmDisabled: true })
    ;(document.querySelector('.test-form__confirm') as HTMLElement).click()
    expect(wrapper.emitted('confirm')).toBeUndefined()
    await wrapper.setProps({ confirmDisabled: false })
    ;(document.querySelector('.test-form__confirm') as HTMLElement).click()
    ;(document.querySelector('.test-form__secondary') as HTMLElement).click()
    ;(document.querySelector('.test-form__cancel') as HTMLElement).click()
    expect(wrapper.emitted('confirm')).toHaveLength(1)
    expect(wrapper.emitted('action')).toEqual([['稍后']])
    expect(wrapper.emitted('update:modelValue')).toEqual([[false]])
    wrapper.unmount()
  })

  test.each([false, true])('windowed %s: with a busy text a press while busy says so and emits nothing; the button stays pressable', async (windowed) => {
    const wrapper = mount(DialogFrame, {
      props: { block: 'test-form', title: '创建订单', windowed, confirmText: '提交', busy: true, busyText: '订单正在提交，请稍后重试' },
      attachTo: document.body,
    })
    await flushPromises()
    const confirm = document.querySelector('.test-form__confirm') as HTMLButtonElement
    expect([confirm.disabled, confirm.getAttribute('aria-busy')]).toEqual([false, 'true'])
    confirm.click()
    await waitUntil('the busy text', () => expect(document.body.textContent).toContain('订单正在提交，请稍后重试'))
    expect(wrapper.emitted('confirm')).toBeUndefined()
    await wrapper.setProps({ busy: false })
    ;(document.querySelector('.test-form__confirm') as HTMLElement).click()
    expect(wrapper.emitted('confirm')).toHaveLength(1)
    wrapper.unmount()
  })

  test('an error takes the content\'s place and leaves only the closing button', async () => {
    const wrapper = mount(DialogFrame, {
      props: { block: 'test-form', title: '操作弹窗', windowed: true, closable: false, error: '未找到操作数据', cancelText: '取消', actions: ['稍后'], confirmText: '保存' },
      attrs: { class: 'caller-class' },
      slots: { default: '<p class="test-body">内容</p>' },
      attachTo: document.body,
    })
    // the theme lays out a window whose class ends in -window, whatever classes the caller adds
    expect(wrapper.element.className).toMatch(/\bcaller-class\b.*-window$/)
    expect(document.querySelector('.test-form__error')!.textContent).toBe('未找到操作数据')
    expect(document.querySelector('.test-body')).toBeNull()
    expect(document.querySelector('.test-form__close')).toBeNull()
    expect(texts('.test-form__footer button')).toEqual(['取消'])
    wrapper.unmount()
  })
})
