import { afterEach, describe, expect, test, vi } from 'vitest'
import {
  answerBridgeRequests,
  BridgeRequestError,
  bridgeTable,
  defineBridgeNotice,
  defineBridgeTopic,
  isRecord,
  isText,
  listenBridgeNotice,
  mainWindowHandlerNames,
  mountMainWindowHandlers,
  registerMainWindowHandler,
  requestOverBridge,
  sendBridgeNotice,
} from '../../../shell'
import { useSessionStore } from '../../../core/session/store'
import { FakeHost, flush, uninstallHost } from '../../helpers/fakeHost'
import { freshStores } from '../../helpers/signIn'
import { waitUntil } from '../../helpers/wait'

const WINDOW = 'dialog-action-1700000000000-12'

interface EchoRequest extends Record<string, unknown> {
  requestID: string
  replyTo: string
  text: string
}
interface EchoResult extends Record<string, unknown> {
  requestID: string
  success: boolean
  message: string
  echoed?: string
}

const echoTopic = defineBridgeTopic<EchoRequest, EchoResult>({
  topic: 'test-echo',
  owner: 'shell',
  answeredBy: 'shell',
  from: ['action'],
  correlation: 'requestID',
  timeoutMs: 1000,
  timeoutMessage: '回声超时',
  sendFailureMessage: '回声发送失败',
  failureMessage: '回声失败',
  answerStyle: 'success',
  isRequest: (v): v is EchoRequest => isRecord(v) && isText(v.requestID) && isText(v.replyTo) && isText(v.text),
  isResult: (v): v is EchoResult => isRecord(v) && isText(v.requestID) && typeof v.success === 'boolean' && isText(v.message),
})

interface RecordRequest extends Record<string, unknown> {
  replyTo: string
  id: string
}
interface RecordResult extends Record<string, unknown> {
  replyTo: string
  id: string
  error?: string
  name?: string
}
const recordTopic = defineBridgeTopic<RecordRequest, RecordResult>({
  topic: 'test-record:mutation',
  owner: 'shell',
  answeredBy: 'page',
  from: ['action'],
  correlation: null,
  timeoutMs: null,
  answerStyle: 'error',
  isRequest: (v): v is RecordRequest => isRecord(v) && isText(v.replyTo) && isText(v.id),
  isResult: (v): v is RecordResult => isRecord(v) && isText(v.replyTo) && isText(v.id),
  matchesRequest: (req, res) => req.id === res.id,
  echo: (req) => ({ id: req.id, replyTo: req.replyTo }),
})

afterEach(() => {
  uninstallHost()
  vi.useRealTimers()
})

/** Main-window side of a FakeHost: answers like a handler would, from the given label. */
function answerFrom(host: FakeHost, event: string, build: (request: Record<string, unknown>) => unknown, source = 'main', delayMs = 0) {
  host.bridge('main').listen(event, ({ payload }) => {
    setTimeout(() => host.deliver(event.replace(/:request$/, ':result'), build(payload as Record<string, unknown>), source), delayMs)
  })
}

describe('topic table', () => {
  test('events are named from topic and verbs; a second definition is refused', () => {
    expect(echoTopic.requestEvent).toBe('larkspan:test-echo:request')
    expect(echoTopic.resultEvent).toBe('larkspan:test-echo:result')
    expect(bridgeTable().filter((row) => row.event.startsWith('larkspan:test-echo'))).toEqual([
      { event: 'larkspan:test-echo:request', kind: 'request', owner: 'shell', from: ['action'], answeredBy: 'shell', timeoutMs: 1000 },
      { event: 'larkspan:test-echo:result', kind: 'result', owner: 'shell', from: ['action'], answeredBy: 'shell', timeoutMs: 1000 },
    ])
    expect(() => defineBridgeTopic({ ...echoTopic, topic: 'test-echo' })).toThrow(/defined twice/)
    expect(() => defineBridgeTopic({ ...echoTopic, topic: 'Bad Topic' })).toThrow(/invalid/)
    expect(() => defineBridgeTopic({ ...echoTopic, topic: 'too-long', timeoutMs: 400_000 })).toThrow(/limit/)
    // the owner is the owning folder's name, never a number
    for (const owner of [4, '', 'Shell', 'shell/account'])
      expect(() => defineBridgeTopic({ ...echoTopic, topic: 'test-owner', owner } as never)).toThrow(/invalid owner/)
    expect(() => defineBridgeNotice({ event: 'larkspan:test-owner:reload', owner: 5, from: ['main'], isPayload: isRecord } as never)).toThrow(/invalid owner/)
    // the senders are known window kinds (or main), at least one
    for (const from of [[], ['dialog-action'], ['nonesuch'], 'action', undefined])
      expect(() => defineBridgeTopic({ ...echoTopic, topic: 'test-senders', from } as never)).toThrow(/invalid senders/)
    expect(() => defineBridgeNotice({ event: 'larkspan:test-senders:reload', owner: 'shell', from: [], isPayload: isRecord } as never)).toThrow(/invalid senders/)
  })
})

describe('requester', () => {
  test('listens before it sends and resolves to the matching answer', async () => {
    const host = new FakeHost()
    host.install(WINDOW)
    let listenersWhenSent = -1
    host.bridge('main').listen(echoTopic.requestEvent, ({ payload }) => {
      listenersWhenSent = host.listenerCount(echoTopic.resultEvent)
      const req = payload as EchoRequest
      host.deliver(echoTopic.resultEvent, { requestID: req.requestID, success: true, message: '', echoed: req.text }, 'main')
    })
    const answer = await requestOverBridge(echoTopic, { text: '你好' })
    expect(listenersWhenSent).toBe(1)
    expect(answer).toMatchObject({ success: true, echoed: '你好' })
    const sent = host.sent.find((s) => s.event === echoTopic.requestEvent)!
    expect(sent.to).toBe('main')
    expect(sent.payload).toMatchObject({ replyTo: WINDOW, text: '你好', requestID: expect.stringMatching(/^[0-9a-f-]{36}$/) })
    await flush()
    expect(host.listenerCount(echoTopic.resultEvent)).toBe(0)
  })

  test.each([
    ['another request id', (_req: EchoRequest) => ({ requestID: 'x', success: true, message: '' }), 'main'],
    ['a payload failing the guard', (req: EchoRequest) => ({ requestID: req.requestID, success: 'yes' }), 'main'],
    ['an answer from a window that was not asked', (req: EchoRequest) => ({ requestID: req.requestID, success: true, message: '' }), 'dialog-action-1-1'],
    [
      'an answer addressed to another window',
      (req: EchoRequest) => ({ requestID: req.requestID, success: true, message: '', replyTo: 'dialog-action-1-1' }),
      'main',
    ],
  ])('ignores %s and times out with the topic text', async (_name, build, source) => {
    vi.useFakeTimers()
    const host = new FakeHost()
    host.install(WINDOW)
    answerFrom(host, echoTopic.requestEvent, (req) => build(req as EchoRequest), source)
    const promise = requestOverBridge(echoTopic, { text: 'a' })
    const caught = promise.catch((e: unknown) => e)
    await vi.advanceTimersByTimeAsync(1000)
    const error = (await caught) as BridgeRequestError
    expect(error).toBeInstanceOf(BridgeRequestError)
    expect([error.kind, error.message]).toEqual(['timeout', '回声超时'])
    expect(host.listenerCount(echoTopic.resultEvent)).toBe(0)
  })

  test('an answer 1 ms after the limit is ignored', async () => {
    vi.useFakeTimers()
    const host = new FakeHost()
    host.install(WINDOW)
    answerFrom(host, echoTopic.requestEvent, (req) => ({ requestID: req.requestID, success: true, message: '' }), 'main', 1001)
    const caught = requestOverBridge(echoTopic, { text: 'a' }).then(
      () => 'answered',
      (e: BridgeRequestError) => e.kind,
    )
    await vi.advanceTimersByTimeAsync(1002)
    expect(await caught).toBe('timeout')
  })

  test('an answer 1 ms before the limit counts', async () => {
    vi.useFakeTimers()
    const host = new FakeHost()
    host.install(WINDOW)
    answerFrom(host, echoTopic.requestEvent, (req) => ({ requestID: req.requestID, success: true, message: '' }), 'main', 999)
    const caught = requestOverBridge(echoTopic, { text: 'a' }).then(() => 'answered', (e: BridgeRequestError) => e.kind)
    await vi.advanceTimersByTimeAsync(1000)
    expect(await caught).toBe('answered')
  })

  test('sending fails at once with the sending text and stops listening', async () => {
    const host = new FakeHost()
    const bridge = host.bridge(WINDOW)
    window.__hostBridge = Object.freeze({ ...bridge, emitTo: async () => Promise.reject('目标窗口不存在') })
    const error = (await requestOverBridge(echoTopic, { text: 'a' }).catch((e: unknown) => e)) as BridgeRequestError
    expect([error.kind, error.message]).toEqual(['send', '回声发送失败'])
    await flush()
    expect(host.listenerCount(echoTopic.resultEvent)).toBe(0)
  })

  test('a failing listen registration fails without sending', async () => {
    const host = new FakeHost()
    const bridge = host.bridge(WINDOW)
    window.__hostBridge = Object.freeze({ ...bridge, listen: async () => Promise.reject('不允许') })
    await expect(requestOverBridge(echoTopic, { text: 'a' })).rejects.toMatchObject({ kind: 'send' })
    expect(host.sent).toHaveLength(0)
  })

  test('cancelling stops listening; a cancel before the registration completes unlistens when it does', async () => {
    const host = new FakeHost()
    host.install(WINDOW)
    const controller = new AbortController()
    const promise = requestOverBridge(echoTopic, { text: 'a' }, { signal: controller.signal })
    controller.abort()
    await expect(promise).rejects.toMatchObject({ kind: 'cancelled' })
    await flush()
    expect(host.listenerCount(echoTopic.resultEvent)).toBe(0)
    expect(host.sent).toHaveLength(0)
  })

  test('browser mode: the topic says the window cannot ask', async () => {
    await expect(requestOverBridge(echoTopic, { text: 'a' })).rejects.toMatchObject({ kind: 'unavailable' })
  })

  test('older topics match by own label and record id, and wait without a limit', async () => {
    vi.useFakeTimers()
    const host = new FakeHost()
    host.install(WINDOW)
    const promise = requestOverBridge(recordTopic, { id: 'r-1' })
    let settled = false
    void promise.then(() => (settled = true))
    await vi.advanceTimersByTimeAsync(0)
    host.deliver(recordTopic.resultEvent, { replyTo: WINDOW, id: 'r-2', name: '别的' }, 'main')
    host.deliver(recordTopic.resultEvent, { replyTo: 'dialog-action-1-1', id: 'r-1', name: '别的窗口' }, 'main')
    await vi.advanceTimersByTimeAsync(600_000)
    expect(settled).toBe(false)
    host.deliver(recordTopic.resultEvent, { replyTo: WINDOW, id: 'r-1', name: '本记录' }, 'main')
    await expect(promise).resolves.toMatchObject({ name: '本记录' })
  })
})

describe('answerer', () => {
  async function requestFrom(host: FakeHost, payload: unknown, source: string) {
    host.deliver(echoTopic.requestEvent, payload, source)
    await flush()
    await flush()
    return host.sent.filter((s) => s.event === echoTopic.resultEvent)
  }

  test('answers a valid request to its address with the correlation value; errors become failure answers', async () => {
    const host = new FakeHost()
    host.install('main')
    const stop = answerBridgeRequests(echoTopic, (req) => {
      if (req.text === 'boom') throw new Error('服务器错误')
      if (req.text === 'silent') throw {}
      return { success: true, message: '', echoed: req.text }
    })
    await flush()
    expect(await requestFrom(host, { requestID: 'r1', replyTo: WINDOW, text: 'hi' }, WINDOW)).toEqual([
      { from: 'main', to: WINDOW, event: echoTopic.resultEvent, payload: { requestID: 'r1', success: true, message: '', echoed: 'hi' } },
    ])
    host.sent.length = 0
    await requestFrom(host, { requestID: 'r2', replyTo: WINDOW, text: 'boom' }, WINDOW)
    await requestFrom(host, { requestID: 'r3', replyTo: WINDOW, text: 'silent' }, WINDOW)
    expect(host.sent.map((s) => s.payload)).toEqual([
      { requestID: 'r2', success: false, message: '服务器错误' },
      { requestID: 'r3', success: false, message: '回声失败' },
    ])
    stop()
    await flush()
    expect(host.listenerCount(echoTopic.requestEvent)).toBe(0)
  })

  test.each([
    ['a malformed payload', { requestID: 1, replyTo: WINDOW, text: 'x' }, WINDOW],
    ['no address', { requestID: 'r', text: 'x' }, WINDOW],
    ['the main window as address', { requestID: 'r', replyTo: 'main', text: 'x' }, 'main'],
    ['an address that only starts like a window label', { requestID: 'r', replyTo: `${WINDOW}/x`, text: 'x' }, `${WINDOW}/x`],
    ['an address of another window than the sender', { requestID: 'r', replyTo: 'dialog-action-1-1', text: 'x' }, WINDOW],
    ['a sender the host did not name', { requestID: 'r', replyTo: WINDOW, text: 'x' }, ''],
    ['a window of a kind the topic does not take', { requestID: 'r', replyTo: 'dialog-confirmation-1-1', text: 'x' }, 'dialog-confirmation-1-1'],
    ['a label whose kind only starts like a taken one', { requestID: 'r', replyTo: 'dialog-action-x-1-1', text: 'x' }, 'dialog-action-x-1-1'],
  ])('gets no answer: %s', async (_name, payload, source) => {
    const host = new FakeHost()
    host.install('main')
    const handler = vi.fn(() => ({ success: true, message: '' }))
    answerBridgeRequests(echoTopic, handler)
    await flush()
    expect(await requestFrom(host, payload, source)).toEqual([])
    expect(handler).not.toHaveBeenCalled()
  })

  test('a keyed write asked again is done once: a repeat waits for the first success, other values are refused, a failure may be tried again', async () => {
    const keyed = defineBridgeTopic<EchoRequest & { key?: string }, EchoResult>({
      ...echoTopic,
      topic: 'test-echo:keyed',
      repeat: { key: (req) => req.key ?? '', values: (req) => ({ text: req.text }) },
    })
    const host = new FakeHost()
    host.install('main')
    let release: () => void = () => undefined
    const held = new Promise<void>((resolve) => (release = resolve))
    const handler = vi.fn(async (req: EchoRequest) => {
      if (req.text === 'fails') throw new Error('服务繁忙')
      await held
      return { success: true, message: '已保存', echoed: req.text }
    })
    const stop = answerBridgeRequests(keyed, handler)
    await flush()
    const answers = () => host.sent.filter((s) => s.event === keyed.resultEvent).map((s) => s.payload)
    host.deliver(keyed.requestEvent, { requestID: 'r1', replyTo: WINDOW, text: 'hi', key: 'k1' }, WINDOW)
    // the window's time-out: it asks again while the first is still being worked on
    host.deliver(keyed.requestEvent, { requestID: 'r2', replyTo: WINDOW, text: 'hi', key: 'k1' }, WINDOW)
    await waitUntil('the work to start', () => handler.mock.calls.length > 0)
    expect(answers()).toEqual([])
    release()
    const answered = await Promise.all(['r1', 'r2'].map(async (id) => (await host.next(keyed.resultEvent, (p) => (p as EchoResult).requestID === id)).payload))
    // whichever came first did the work; the other got its answer
    expect(handler).toHaveBeenCalledTimes(1)
    expect(answered).toEqual([
      { requestID: 'r1', success: true, message: '已保存', echoed: 'hi' },
      { requestID: 'r2', success: true, message: '已保存', echoed: 'hi' },
    ])
    const ask = async (payload: Record<string, unknown>) => {
      host.deliver(keyed.requestEvent, { replyTo: WINDOW, ...payload }, WINDOW)
      return (await host.next(keyed.resultEvent, (p) => (p as EchoResult).requestID === payload.requestID)).payload
    }
    expect(await ask({ requestID: 'r3', text: 'other', key: 'k1' })).toEqual({ requestID: 'r3', success: false, message: '本次操作已经保存，请关闭窗口后重新发起新的操作' })
    expect(await ask({ requestID: 'r4', text: 'fails', key: 'k2' })).toMatchObject({ success: false, message: '服务繁忙' })
    expect(await ask({ requestID: 'r5', text: 'fails', key: 'k2' })).toMatchObject({ success: false, message: '服务繁忙' })
    // without a key every request is its own work
    expect(await ask({ requestID: 'r6', text: 'hi' })).toMatchObject({ success: true })
    expect(handler).toHaveBeenCalledTimes(4)
    stop()
  })

  test("a kept answer is the signed-in user's: the same key asked by another user is worked afresh", async () => {
    const keyed = defineBridgeTopic<EchoRequest & { key?: string }, EchoResult>({
      ...echoTopic,
      topic: 'test-echo:keyed-user',
      repeat: { key: (req) => req.key ?? '', values: (req) => ({ text: req.text }) },
    })
    const host = new FakeHost()
    host.install('main')
    freshStores()
    const session = useSessionStore()
    session.user = { ...session.user, user_id: 'u-1' }
    const handler = vi.fn(async () => ({ success: true, message: '', echoed: session.user.user_id }))
    const stop = answerBridgeRequests(keyed, handler)
    await flush()
    const ask = async (requestID: string) => {
      host.deliver(keyed.requestEvent, { requestID, replyTo: WINDOW, text: 'hi', key: 'k1' }, WINDOW)
      return (await host.next(keyed.resultEvent, (p) => (p as EchoResult).requestID === requestID)).payload
    }
    expect(await ask('r1')).toMatchObject({ echoed: 'u-1' })
    expect(await ask('r2')).toMatchObject({ echoed: 'u-1' })
    session.user = { ...session.user, user_id: 'u-2' }
    expect(await ask('r3')).toMatchObject({ echoed: 'u-2' })
    expect(handler).toHaveBeenCalledTimes(2)
    stop()
  })

  test('a topic that lets the main window ask itself answers it, and only it', async () => {
    const selfTopic = defineBridgeTopic<EchoRequest, EchoResult>({ ...echoTopic, topic: 'test-echo:own', from: ['main', 'action'] })
    const handler = vi.fn(() => ({ success: true, message: '' }))
    const host = new FakeHost()
    host.install('main')
    const stop = answerBridgeRequests(selfTopic, handler)
    await flush()
    const ask = async (payload: unknown, source: string) => {
      host.sent.length = 0
      host.deliver(selfTopic.requestEvent, payload, source)
      await flush()
      await flush()
      return host.sent.filter((s) => s.event === selfTopic.resultEvent).map((s) => s.to)
    }
    expect(await ask({ requestID: 'r1', replyTo: 'main', text: 'x' }, 'main')).toEqual(['main'])
    // another window cannot have the answer sent to the main window
    expect(await ask({ requestID: 'r2', replyTo: 'main', text: 'x' }, WINDOW)).toEqual([])
    expect(await ask({ requestID: 'r3', replyTo: WINDOW, text: 'x' }, WINDOW)).toEqual([WINDOW])
    stop()
    // a window that is not the main one never answers itself
    host.install(WINDOW)
    const stopInWindow = answerBridgeRequests(selfTopic, handler)
    await flush()
    expect(await ask({ requestID: 'r4', replyTo: 'main', text: 'x' }, 'main')).toEqual([])
    stopInWindow()
    expect(handler).toHaveBeenCalledTimes(2)
  })

  test('page handlers leave requests for other pages alone; older topics echo the record', async () => {
    const host = new FakeHost()
    host.install('main')
    answerBridgeRequests(recordTopic, (req) => ({ name: `记录${req.id}` }), { accepts: (req) => req.id !== 'other' })
    await flush()
    host.deliver(recordTopic.requestEvent, { replyTo: WINDOW, id: 'other' }, WINDOW)
    host.deliver(recordTopic.requestEvent, { replyTo: WINDOW, id: '7' }, WINDOW)
    await flush()
    await flush()
    expect(host.sent.map((s) => s.payload)).toEqual([{ name: '记录7', id: '7', replyTo: WINDOW }])
  })

  test('an answerer narrows the kinds, as a list or per request; a kind the topic does not take is refused at once', async () => {
    const wide = defineBridgeTopic<EchoRequest, EchoResult>({ ...echoTopic, topic: 'test-echo:wide', from: ['action', 'module-detail'] })
    const host = new FakeHost()
    host.install('main')
    const handler = vi.fn((req: EchoRequest) => ({ success: true, message: '', echoed: req.text }))
    const stops = [
      answerBridgeRequests(wide, handler, { from: ['module-detail'], accepts: (req) => req.text.startsWith('list') }),
      answerBridgeRequests(wide, handler, { from: (req) => (req.text === 'by-request-detail' ? ['module-detail'] : ['action']), accepts: (req) => req.text.startsWith('by-request') }),
    ]
    await flush()
    const ask = async (text: string, label: string) => {
      host.sent.length = 0
      host.deliver(wide.requestEvent, { requestID: text, replyTo: label, text }, label)
      await flush()
      await flush()
      return host.sent.filter((s) => s.event === wide.resultEvent).length
    }
    const detail = 'dialog-module-detail-1-1'
    expect([await ask('list', WINDOW), await ask('list', detail)]).toEqual([0, 1])
    expect([await ask('by-request', WINDOW), await ask('by-request', detail), await ask('by-request-detail', WINDOW), await ask('by-request-detail', detail)]).toEqual([1, 0, 0, 1])
    expect(handler.mock.calls.map(([req]) => req.text)).toEqual(['list', 'by-request', 'by-request-detail'])
    stops.forEach((stop) => stop())
    expect(() => answerBridgeRequests(wide, handler, { from: ['confirmation'] })).toThrow(/does not/)
  })

  test('removed before its registration completed: the listener goes as soon as it is registered', async () => {
    const host = new FakeHost()
    host.install('main')
    const stop = answerBridgeRequests(echoTopic, () => ({ success: true, message: '' }))
    stop()
    await flush()
    expect(host.listenerCount(echoTopic.requestEvent)).toBe(0)
  })
})

describe('notices', () => {
  const reload = defineBridgeNotice<{ reason: string }>({
    event: 'larkspan:test-list:reload',
    owner: 'shell',
    from: ['action', 'main'],
    isPayload: (v): v is { reason: string } => isRecord(v) && isText(v.reason),
  })

  test('are heard when they pass the guard and come from an accepted sender', async () => {
    const host = new FakeHost()
    host.install('main')
    const heard: string[] = []
    listenBridgeNotice(reload, (p) => heard.push(p.reason), ['action'])
    await flush()
    await sendBridgeNotice(reload, { reason: 'self' })
    host.deliver(reload.event, { reason: 'window' }, WINDOW)
    host.deliver(reload.event, { reason: 5 }, WINDOW)
    // a kind the notice does not list, none named, and one the listener left out
    host.deliver(reload.event, { reason: 'confirmation' }, 'dialog-confirmation-1-1')
    host.deliver(reload.event, { reason: 'unnamed' }, '')
    host.deliver(reload.event, { reason: 'main' }, 'main')
    await flush()
    expect(heard).toEqual(['window'])
    expect(() => listenBridgeNotice(reload, () => undefined, ['goods'])).toThrow(/does not/)
  })
})

describe('main-window handler registry', () => {
  test('installs every handler in the main window, joins late ones and removes all on unmount', async () => {
    const host = new FakeHost()
    host.install('main')
    const log: string[] = []
    const offA = registerMainWindowHandler('test-a', () => {
      log.push('+a')
      return () => log.push('-a')
    })
    // the registry is the worker's: every name registered here is taken out again below
    const offBroken = registerMainWindowHandler('test-broken', () => {
      throw new Error('broken')
    })
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined)
    const unmount = mountMainWindowHandlers()
    const offB = registerMainWindowHandler('test-b', () => {
      log.push('+b')
      return () => log.push('-b')
    })
    expect(mainWindowHandlerNames()).toEqual(expect.arrayContaining(['test-a', 'test-b', 'test-broken']))
    offB()
    unmount()
    unmount()
    expect(log).toEqual(['+a', '+b', '-b', '-a'])
    expect(error).toHaveBeenCalledWith('注册主窗口处理程序失败', 'test-broken', expect.any(Error))
    offA()
    offBroken()
    expect(mainWindowHandlerNames()).not.toEqual(expect.arrayContaining(['test-a']))
    expect(mainWindowHandlerNames()).not.toContain('test-broken')
    error.mockRestore()
  })

  test('does nothing outside the desktop main window', () => {
    const install = vi.fn()
    const off = registerMainWindowHandler('test-c', install)
    mountMainWindowHandlers()()
    new FakeHost().install(WINDOW)
    mountMainWindowHandlers()()
    expect(install).not.toHaveBeenCalled()
    off()
  })
})
