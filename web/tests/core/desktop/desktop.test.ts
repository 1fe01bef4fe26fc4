import { afterEach, describe, expect, test, vi } from 'vitest'
import {
  appVersion,
  closeWindow,
  createWebviewWindow,
  currentWindowLabel,
  emitEventTo,
  HostCommandError,
  invokeCommand,
  isDesktopRuntime,
  isMainWindow,
  listenEvent,
  loadRememberedLoginCredentials,
  printYidaYd583Receipt,
  scopedListener,
  setWindowSize,
  WINDOW_CREATED_EVENT,
  WINDOW_ERROR_EVENT,
} from '../../../core/desktop'
import { FakeHost, flush, uninstallHost } from '../../helpers/fakeHost'

afterEach(() => {
  uninstallHost()
  vi.useRealTimers()
})

describe('presence', () => {
  test('browser mode: no bridge, no label, commands refuse', async () => {
    expect(isDesktopRuntime()).toBe(false)
    expect(currentWindowLabel()).toBe('')
    expect(isMainWindow()).toBe(true)
    await expect(invokeCommand('app_version')).rejects.toBeInstanceOf(HostCommandError)
  })

  test('an object without invoke is not a bridge', () => {
    ;(window as unknown as { __hostBridge: unknown }).__hostBridge = { label: 'main' }
    expect(isDesktopRuntime()).toBe(false)
  })

  test('desktop mode: label and main-window test', () => {
    new FakeHost().install('dialog-confirmation-1-2')
    expect(isDesktopRuntime()).toBe(true)
    expect(currentWindowLabel()).toBe('dialog-confirmation-1-2')
    expect(isMainWindow()).toBe(false)
  })
})

describe('commands', () => {
  test('answers pass through; a string rejection becomes the error message', async () => {
    const host = new FakeHost()
      .on('app_version', () => '2.0.0')
      .on('print_yida_yd583_receipt', () => {
        throw '小票内容不能为空'
      })
      .on('load_remembered_login_credentials', () => null)
    host.install('main')
    await expect(appVersion()).resolves.toBe('2.0.0')
    const error = await printYidaYd583Receipt('').catch((e: unknown) => e)
    expect(error).toBeInstanceOf(HostCommandError)
    expect((error as Error).message).toBe('小票内容不能为空')
    expect(host.calls.at(-1)).toEqual({ from: 'main', cmd: 'print_yida_yd583_receipt', args: { receipt: '' } })
    await expect(loadRememberedLoginCredentials()).resolves.toBeNull()
    await expect(invokeCommand('nope')).rejects.toThrow('未知命令：nope')
  })

  test('texts reach the host well-formed; values without a lone surrogate are passed as they are', async () => {
    const seen: unknown[] = []
    const host = new FakeHost().on('save_export_file', (args) => seen.push(args))
    host.install('main')
    const cut = '订单\ud83d'
    const args = { fileName: cut + '.csv', list: ['ok', { ['键\udc00']: cut }], when: new Date(0), n: 1 }
    await invokeCommand('save_export_file', args)
    expect(seen[0]).toEqual({ fileName: '订单\ufffd.csv', list: ['ok', { '键\ufffd': '订单\ufffd' }], when: new Date(0), n: 1 })
    expect(args.fileName).toBe(cut + '.csv')
    const clean = { fileName: '报表😀.csv', list: [{ a: 'b' }] }
    await invokeCommand('save_export_file', clean)
    expect(seen[1]).toBe(clean)

    await emitEventTo('main', 'larkspan:x:request', { text: cut })
    expect(host.sent.at(-1)!.payload).toEqual({ text: '订单\ufffd' })
  })

  test('window commands name the target label only when given', async () => {
    const host = new FakeHost().on('plugin:window|set_size', () => null).on('plugin:window|close', () => null)
    host.install('main')
    await setWindowSize(1368, 824)
    await closeWindow('dialog-a-1-2')
    expect(host.calls).toEqual([
      { from: 'main', cmd: 'plugin:window|set_size', args: { width: 1368, height: 824 } },
      { from: 'main', cmd: 'plugin:window|close', args: { label: 'dialog-a-1-2' } },
    ])
  })
})

describe('events', () => {
  test('listeners get the payload and the real sender; unlisten is idempotent', async () => {
    const host = new FakeHost()
    host.install('main')
    const heard: unknown[] = []
    const stop = await listenEvent('larkspan:x:request', (e) => heard.push([e.payload, e.source]))
    host.deliver('larkspan:x:request', { a: 1 }, 'dialog-x-1-2')
    await stop()
    await stop()
    host.deliver('larkspan:x:request', { a: 2 }, 'dialog-x-1-2')
    expect(heard).toEqual([[{ a: 1 }, 'dialog-x-1-2']])
    expect(host.listenerCount('larkspan:x:request')).toBe(0)
  })

  test('emitTo names the target', async () => {
    const host = new FakeHost()
    host.install('dialog-x-1-2')
    await emitEventTo('main', 'larkspan:x:request', { q: 1 })
    expect(host.sent).toEqual([{ from: 'dialog-x-1-2', to: 'main', event: 'larkspan:x:request', payload: { q: 1 } }])
  })

  test('a scoped listener disposed before its registration completed is removed when it completes', async () => {
    const host = new FakeHost()
    host.install('main')
    const heard: unknown[] = []
    const dispose = scopedListener('larkspan:y:reload', (e) => heard.push(e.payload))
    dispose()
    await flush()
    host.deliver('larkspan:y:reload', 1, 'main')
    expect(heard).toEqual([])
    expect(host.listenerCount('larkspan:y:reload')).toBe(0)
  })
})

describe('createWebviewWindow', () => {
  const options = { label: 'dialog-action-1-2', url: '/#/desktop-dialog/action?payload=', title: '操作弹窗', width: 840, height: 760 }

  test('created notice for this label resolves created; others are ignored; listeners are removed', async () => {
    const host = new FakeHost().on('plugin:webview|create_webview_window', () => {
      setTimeout(() => {
        host.deliver(WINDOW_CREATED_EVENT, { label: 'dialog-other-1-2' }, 'host')
        host.deliver(WINDOW_CREATED_EVENT, { label: options.label }, 'host')
      }, 5)
      return null
    })
    host.install('main')
    await expect(createWebviewWindow(options)).resolves.toEqual({ created: true })
    expect(host.calls[0]!.args).toEqual({ options })
    await flush()
    expect(host.listenerCount(WINDOW_CREATED_EVENT) + host.listenerCount(WINDOW_ERROR_EVENT)).toBe(0)
  })

  test('notices sent by a page are not the host\'s and are ignored', async () => {
    vi.useFakeTimers()
    const host = new FakeHost().on('plugin:webview|create_webview_window', () => {
      host.deliver(WINDOW_CREATED_EVENT, { label: options.label }, 'dialog-evil-1-1')
      host.deliver(WINDOW_ERROR_EVENT, { label: options.label, error: '假的' }, 'main')
      return null
    })
    host.install('main')
    const pending = createWebviewWindow(options)
    await vi.advanceTimersByTimeAsync(5000)
    await expect(pending).resolves.toEqual({ created: false, error: '窗口创建超时' })
  })

  test('error notice, a refused command and silence all give a failed outcome', async () => {
    const host = new FakeHost().on('plugin:webview|create_webview_window', () => {
      setTimeout(() => host.deliver(WINDOW_ERROR_EVENT, { label: options.label, error: '无法创建窗口' }, 'host'), 1)
      return null
    })
    host.install('main')
    await expect(createWebviewWindow(options)).resolves.toEqual({ created: false, error: '无法创建窗口' })

    host.on('plugin:webview|create_webview_window', () => {
      throw '命令 plugin:webview|create_webview_window 不允许在窗口 main 中调用'
    })
    await expect(createWebviewWindow(options)).resolves.toMatchObject({ created: false })

    vi.useFakeTimers()
    host.on('plugin:webview|create_webview_window', () => null)
    const pending = createWebviewWindow(options)
    await vi.advanceTimersByTimeAsync(4999)
    host.deliver(WINDOW_CREATED_EVENT, { label: 'dialog-late-1-1' }, 'host')
    await vi.advanceTimersByTimeAsync(1)
    await expect(pending).resolves.toEqual({ created: false, error: '窗口创建超时' })
  })
})
