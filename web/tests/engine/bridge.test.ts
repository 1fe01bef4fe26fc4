import { afterEach, describe, expect, test, vi } from 'vitest'
import { ref } from 'vue'
import type { ActionDialogModel } from '../../engine/actionField'
import {
  isModuleActionRequest,
  isModuleActionResult,
  isModuleDetailAction,
  MODULE_ACTION_SEND_FAILURE_MESSAGE,
  MODULE_ACTION_TIMEOUT_MESSAGE,
  newSubmissionId,
  requestModuleAction,
  sendModuleActionResult,
  sendModuleDetailAction,
} from '../../engine/moduleActionBridge'
import { fingerprintDigest, startModuleActionAnswerer, type ModuleActionAnswererOptions } from '../../engine/moduleActionAnswerer'
import { openModuleDetail } from '../../engine/moduleDetailBridge'
import { bridgeTable } from '../../shell/bridge/topics'
import { FakeHost, flush, uninstallHost } from '../helpers/fakeHost'
import { waitUntil } from '../helpers/wait'

const WINDOW = 'dialog-action-1700000000000-12'
const SUBMIT = 'larkspan:module-action:submit'
const RESULT = 'larkspan:module-action:result'

const dialog = (extra: Partial<ActionDialogModel> = {}): ActionDialogModel => ({
  title: '新增收款',
  fields: [],
  pageKey: 'orders',
  actionLabel: '新增收款',
  recordId: 'o1',
  ...extra,
})

afterEach(() => {
  uninstallHost()
  vi.useRealTimers()
})

describe('shape checks and ids', () => {
  test.each([
    [{ dialog: { pageKey: 'p', actionLabel: 'a' }, values: {} }, true],
    [{ dialog: { pageKey: 'p' }, values: {} }, false],
    [{ dialog: { pageKey: 'p', actionLabel: 'a' }, values: [] }, false],
    [{ dialog: null, values: {} }, false],
  ])('submission %j', (value, ok) => expect(isModuleActionRequest(value)).toBe(ok))

  test('result and detail action', () => {
    expect(isModuleActionResult({ submissionId: 's', success: true, message: '' })).toBe(true)
    expect(isModuleActionResult({ submissionId: 's', success: 'yes', message: '' })).toBe(false)
    expect(isModuleDetailAction({ pageKey: 'orders', recordId: '1', actionLabel: '新增退款' })).toBe(true)
    expect(isModuleDetailAction({ pageKey: 'orders', recordId: 1, actionLabel: '新增退款' })).toBe(false)
  })

  test('submission id: module-action-<ms base 36>-<6 base-36 characters>', () => {
    expect(newSubmissionId(1700000000000)).toMatch(/^module-action-loyw3v28-[0-9a-z]{6}$/)
  })

  test('the topics are in the table', () => {
    const events = bridgeTable().map((row) => row.event)
    expect(events).toEqual(expect.arrayContaining([SUBMIT, RESULT, 'larkspan:module-detail:action', 'larkspan:activity-record:update']))
  })
})

describe('requestModuleAction', () => {
  test('browser: at once, without an id', async () => {
    expect(await requestModuleAction({ dialog: dialog(), values: {} })).toEqual({
      submissionId: '',
      success: false,
      message: '当前窗口不支持独立提交',
    })
  })

  test.each([
    [undefined, 5000],
    [200, 1000],
    [30000, 30000],
  ])('time limit %s → %i ms', async (given, limit) => {
    vi.useFakeTimers()
    const host = new FakeHost()
    host.install(WINDOW)
    const pending = requestModuleAction({ dialog: dialog(), values: {} }, given === undefined ? {} : { timeoutMs: given })
    let settled: unknown = null
    void pending.then((r) => (settled = r))
    await vi.advanceTimersByTimeAsync(limit - 1)
    expect(settled).toBeNull()
    await vi.advanceTimersByTimeAsync(1)
    expect(settled).toMatchObject({ success: false, message: MODULE_ACTION_TIMEOUT_MESSAGE })
    const sent = host.sent.find((e) => e.event === SUBMIT)!
    expect(sent.to).toBe('main')
    expect((settled as { submissionId: string }).submissionId).toBe((sent.payload as { submissionId: string }).submissionId)
    expect(host.listenerCount(RESULT)).toBe(0)
  })

  test('an answer after the limit is ignored', async () => {
    vi.useFakeTimers()
    const host = new FakeHost()
    host.install(WINDOW)
    const pending = requestModuleAction({ dialog: dialog(), values: {} }, { timeoutMs: 1000 })
    await vi.advanceTimersByTimeAsync(1000)
    const id = (host.sent[0]!.payload as { submissionId: string }).submissionId
    host.deliver(RESULT, { submissionId: id, success: true, message: '晚到' }, 'main')
    expect(await pending).toMatchObject({ success: false, message: MODULE_ACTION_TIMEOUT_MESSAGE })
  })

  test('concurrent requesters each get only their own answer, with the page\'s further fields', async () => {
    const host = new FakeHost()
    host.install(WINDOW)
    const first = requestModuleAction({ dialog: dialog(), values: { n: 1 } })
    const second = requestModuleAction({ dialog: dialog(), values: { n: 2 } })
    await flush()
    const [a, b] = host.sent.filter((e) => e.event === SUBMIT).map((e) => e.payload as { submissionId: string; sourceWindowLabel: string; values: { n: number } })
    expect(a!.sourceWindowLabel).toBe(WINDOW)
    expect(a!.submissionId).not.toBe(b!.submissionId)
    // a result from another window than main does not count
    host.deliver(RESULT, { submissionId: b!.submissionId, success: true, message: '假的' }, 'dialog-x-1-1')
    host.deliver(RESULT, { submissionId: b!.submissionId, success: true, message: '二', rows: [1], total: 1 }, 'main')
    host.deliver(RESULT, { submissionId: a!.submissionId, success: false, message: '一' }, 'main')
    expect(await first).toEqual({ submissionId: a!.submissionId, success: false, message: '一' })
    expect(await second).toEqual({ submissionId: b!.submissionId, success: true, message: '二', rows: [1], total: 1 })
  })

  test('a failed send yields the sending text', async () => {
    const host = new FakeHost()
    const bridge = host.bridge(WINDOW)
    window.__hostBridge = { ...bridge, emitTo: async () => Promise.reject('断开') }
    expect(await requestModuleAction({ dialog: dialog(), values: {} })).toMatchObject({ success: false, message: MODULE_ACTION_SEND_FAILURE_MESSAGE })
  })
})

describe('sending results and detail actions', () => {
  test('answers only a full secondary-window label with an id', async () => {
    const host = new FakeHost()
    host.install('main')
    expect(await sendModuleActionResult({ submissionId: 's1', sourceWindowLabel: WINDOW }, { success: true, message: 'ok' })).toBe(true)
    expect(await sendModuleActionResult({ submissionId: 's1', sourceWindowLabel: 'main' }, { success: true, message: 'ok' })).toBe(false)
    expect(await sendModuleActionResult({ submissionId: 's1', sourceWindowLabel: 'dialog-x' }, { success: true, message: 'ok' })).toBe(false)
    expect(await sendModuleActionResult({ submissionId: '', sourceWindowLabel: WINDOW }, { success: true, message: 'ok' })).toBe(false)
    expect(host.sent).toEqual([{ from: 'main', to: WINDOW, event: RESULT, payload: { success: true, message: 'ok', submissionId: 's1' } }])
  })

  test('detail actions go to main; false in a browser', async () => {
    expect(await sendModuleDetailAction({ pageKey: 'orders', recordId: '1', actionLabel: '新增退款' })).toBe(false)
    const host = new FakeHost()
    host.install('dialog-module-detail-1-2')
    expect(await sendModuleDetailAction({ pageKey: 'orders', recordId: '1', actionLabel: '新增退款' })).toBe(true)
    expect(host.sent[0]).toMatchObject({ to: 'main', event: 'larkspan:module-detail:action', payload: { pageKey: 'orders', recordId: '1', actionLabel: '新增退款' } })
  })
})

describe('openModuleDetail', () => {
  test('browser: false at once, the page shows the same payload', async () => {
    const payload = { pageKey: 'orders', title: 't', pageTitle: '', actionLabel: '', subtitle: '', recordId: '', sections: [] }
    const shown: unknown[] = []
    expect(await openModuleDetail(payload, (p) => shown.push(p))).toBe(false)
    expect(shown).toEqual([payload])
  })

  test('orders window size and title; false when the window reports an error', async () => {
    const host = new FakeHost()
    host.install('main')
    host.windowsOpen(false)
    const shown: unknown[] = []
    const opened = await openModuleDetail({ pageKey: 'orders', title: 'TO001 · 订单详情', pageTitle: '', actionLabel: '', subtitle: '', recordId: '1', sections: [] }, (p) => shown.push(p))
    expect(opened).toBe(false)
    expect(shown).toHaveLength(1)
    const options = host.calls.find((c) => c.cmd === 'plugin:webview|create_webview_window')!.args!.options as Record<string, unknown>
    expect(options).toMatchObject({ title: 'TO001 · 订单详情', width: 1080, height: 860, minWidth: 960, minHeight: 720 })
    expect(String(options.label)).toMatch(/^dialog-module-detail-\d+-\d+$/)
    expect(String(options.url)).toMatch(/^\/#\/desktop-dialog\/module-detail\?payload=/)
  })
})

describe('page answerer', () => {
  const user = ref<Record<string, unknown>>({ permission_codes: ['order.create'] })
  function setup(extra: Partial<ModuleActionAnswererOptions> = {}) {
    const host = new FakeHost()
    host.install('main')
    const handled: unknown[] = []
    const answerer = startModuleActionAnswerer({
      pageKey: 'orders',
      from: ['action'],
      user: () => user.value,
      permission: () => 'order.create',
      handle: async (submission) => {
        handled.push(submission.values)
        return { success: true, message: '已提交', data: { password: 'x', id: 1 } }
      },
      ...extra,
    })
    const submit = (payload: Record<string, unknown>, source = WINDOW) => host.deliver(SUBMIT, payload, source)
    const answers = (): Array<Record<string, unknown>> => host.sent.filter((e) => e.event === RESULT).map((e) => ({ to: e.to, ...(e.payload as Record<string, unknown>) }))
    return { host, handled, answerer, submit, answers }
  }
  const submission = (extra: Record<string, unknown> = {}) => ({
    dialog: dialog({ idempotencyKey: 'k1' }),
    values: { amount: 10, password: 'secret' },
    submissionId: 'module-action-1-aaaaaa',
    sourceWindowLabel: WINDOW,
    ...extra,
  })

  test('refusals without an answer: other page key, bad address, a sender that is not the claimed window, a window the page does not take, bad shape', async () => {
    const { host, submit, answers, handled } = setup()
    // a record-detail window may send module actions, but not to this page; a confirmation window none at all
    for (const other of ['dialog-module-detail-1-1', 'dialog-confirmation-1-1']) submit(submission({ sourceWindowLabel: other }), other)
    submit(submission(), '')
    submit(submission({ dialog: dialog({ pageKey: 'enterprise-stores' }) }))
    submit(submission({ sourceWindowLabel: 'main' }))
    submit(submission({ sourceWindowLabel: 'dialog-action-1-2x' }))
    submit(submission(), 'dialog-other-1-1')
    submit({ ...submission(), values: 'x' })
    // the marker: a valid submission sent after them is answered, and it alone
    submit(submission({ submissionId: 'module-action-1-marker', values: { marker: true } }))
    await host.next(RESULT, (p) => (p as { submissionId?: string }).submissionId === 'module-action-1-marker')
    expect(answers().map((a) => a.submissionId)).toEqual(['module-action-1-marker'])
    expect(handled).toEqual([{ marker: true }])
  })

  test('only in the main window', async () => {
    const host = new FakeHost()
    host.install(WINDOW)
    startModuleActionAnswerer({ pageKey: 'orders', from: ['action'], user: () => null, handle: () => ({ success: true, message: '' }) })
    expect(host.listenerCount(SUBMIT)).toBe(0)
  })

  test('a label the page does not take: left for another answerer, or refused with the page\'s text', async () => {
    const other = submission({ dialog: dialog({ idempotencyKey: 'k1', actionLabel: '作废' }) })
    const plain = setup({ actionLabels: ['新增收款'] })
    plain.submit(other)
    // the marker is answered after the stray one would have been
    plain.submit(submission({ submissionId: 'module-action-2-marker' }))
    await plain.host.next(RESULT, (p) => (p as { submissionId?: string }).submissionId === 'module-action-2-marker')
    expect(plain.answers().map((a) => a.submissionId)).toEqual(['module-action-2-marker'])
    plain.answerer.stop()
    uninstallHost()
    const told = setup({ actionLabels: ['新增收款'], unknownLabelMessage: '不支持的员工窗口操作' })
    told.submit(other)
    await waitUntil('the refusal', () => expect(told.answers()).toEqual([{ to: WINDOW, submissionId: 'module-action-1-aaaaaa', success: false, message: '不支持的员工窗口操作' }]))
    expect(told.handled).toEqual([])
  })

  test('a listener the host will not register is told to the page, once; a registered one is not', async () => {
    const told: string[] = []
    const refused = new FakeHost()
    refused.refusedEvents.add(SUBMIT)
    refused.install('main')
    startModuleActionAnswerer({ pageKey: 'orders', from: ['action'], user: () => user.value, handle: () => ({ success: true, message: '' }), onListenFailed: () => told.push('refused') })
    await waitUntil('the refusal told', () => expect(told).toEqual(['refused']))
    uninstallHost()
    const { host } = setup({ onListenFailed: () => told.push('registered') })
    await waitUntil('the listener', () => expect(host.listenerCount(SUBMIT)).toBe(1))
    expect(told).toEqual(['refused'])
  })

  test('the permission is re-checked when the submission arrives', async () => {
    const { submit, answers, handled } = setup()
    user.value = { permission_codes: ['order.view'] }
    submit(submission())
    await flush()
    await flush()
    expect(answers()).toEqual([{ to: WINDOW, submissionId: 'module-action-1-aaaaaa', success: false, message: '当前账号无权执行该操作' }])
    expect(handled).toEqual([])
    user.value = { permission_codes: ['order.create'] }
  })

  test('a repeat gets the stored result (without secrets); other values are refused; nothing is written twice', async () => {
    const { submit, answers, handled, answerer } = setup()
    submit(submission())
    await waitUntil('answer 1', () => expect(answers()).toHaveLength(1))
    submit(submission({ submissionId: 'module-action-2-bbbbbb' }))
    await waitUntil('answer 2', () => expect(answers()).toHaveLength(2))
    submit(submission({ submissionId: 'module-action-3-cccccc', values: { amount: 11, password: 'secret' } }))
    await waitUntil('answer 3', () => expect(answers()).toHaveLength(3))
    expect(handled).toHaveLength(1)
    expect(answers()[0]).toMatchObject({ success: true, message: '已提交', data: { password: 'x', id: 1 } })
    expect(answers()[1]).toEqual({ to: WINDOW, submissionId: 'module-action-2-bbbbbb', success: true, message: '已提交', data: { id: 1 } })
    expect(answers()[2]).toMatchObject({ success: false, message: '本次操作已经保存，请关闭窗口后重新发起新的操作' })
    expect(JSON.stringify([...answerer.remembered().values()])).not.toContain('secret')
  })

  test('one at a time: a second submission while the first runs is refused', async () => {
    let release!: () => void
    const busy = ref(false)
    const { submit, answers } = setup({
      busy,
      handle: () => new Promise((resolve) => (release = () => resolve({ success: true, message: '完成' }))),
    })
    submit(submission({ submissionId: 'module-action-1-aaaaaa' }))
    await waitUntil('the busy flag', () => expect(busy.value).toBe(true))
    submit(submission({ submissionId: 'module-action-2-bbbbbb', dialog: dialog({ idempotencyKey: 'k2' }) }))
    await waitUntil('answer 1', () => expect(answers()).toHaveLength(1))
    expect(answers()[0]).toMatchObject({ submissionId: 'module-action-2-bbbbbb', message: '操作正在提交，请勿重复提交' })
    release()
    await waitUntil('answer 2', () => expect(answers()).toHaveLength(2))
    expect(busy.value).toBe(false)
  })

  // the window's second press after its time-out sends the same submission again
  test.each([true, false])('singleFlight %s: a repeat while the first runs waits for it and gets its answer; the work runs once', async (singleFlight) => {
    let release!: () => void
    const { submit, answers, handled } = setup({
      singleFlight,
      handle: (s) => {
        handled.push(s.values)
        return new Promise((resolve) => (release = () => resolve({ success: true, message: '员工创建成功', data: { id: 7 } })))
      },
    })
    submit(submission())
    await waitUntil('the first at work', () => expect(handled).toHaveLength(1))
    submit(submission())
    submit(submission({ submissionId: 'module-action-2-bbbbbb' }))
    await flush()
    expect(answers()).toEqual([])
    release()
    await waitUntil('three answers', () => expect(answers()).toHaveLength(3))
    expect(handled).toHaveLength(1)
    // the two that waited are answered in no fixed order (each digests its values first)
    expect(answers().map((a) => [a.submissionId, a.success, a.message]).sort()).toEqual([
      ['module-action-1-aaaaaa', true, '员工创建成功'],
      ['module-action-1-aaaaaa', true, '员工创建成功'],
      ['module-action-2-bbbbbb', true, '员工创建成功'],
    ])
  })

  test('a failed submission is tried again with the same key, also after its values changed; a success then is kept', async () => {
    const outcomes = [{ success: false, message: '手机号已存在' }, { success: true, message: '员工创建成功' }]
    const { submit, answers, handled } = setup({
      handle: async (s) => {
        handled.push(s.values)
        return outcomes[handled.length - 1]!
      },
    })
    submit(submission())
    await waitUntil('answer 1', () => expect(answers()).toHaveLength(1))
    submit(submission({ values: { amount: 12, password: 'secret' } }))
    await waitUntil('answer 2', () => expect(answers()).toHaveLength(2))
    submit(submission({ values: { amount: 12, password: 'secret' } }))
    await waitUntil('answer 3', () => expect(answers()).toHaveLength(3))
    expect(answers().map((a) => a.message)).toEqual(['手机号已存在', '员工创建成功', '员工创建成功'])
    expect(handled).toEqual([{ amount: 10, password: 'secret' }, { amount: 12, password: 'secret' }])
  })

  test('one form key under two actions (a look-up, then the save) is two submissions', async () => {
    const { submit, answers, handled } = setup()
    submit(submission({ dialog: dialog({ idempotencyKey: 'k1', actionLabel: '查询' }) }))
    await waitUntil('answer 1', () => expect(answers()).toHaveLength(1))
    submit(submission({ submissionId: 'module-action-2-bbbbbb' }))
    await waitUntil('answer 2', () => expect(answers()).toHaveLength(2))
    expect(handled).toHaveLength(2)
    expect(answers().map((a) => a.success)).toEqual([true, true])
  })

  test.each<[unknown, string | null]>([
    [0, '无跟进回收天数必须在 1 至 365 天之间'],
    [366, '无跟进回收天数必须在 1 至 365 天之间'],
    // an emptied field, and unreadable text, travel as null
    [null, '无跟进回收天数必须在 1 至 365 天之间'],
    [30, null],
  ])('a window number %j is checked again as typed: %s', async (days, refusal) => {
    const { submit, answers, handled } = setup()
    const fields = [{ key: 'days', label: '无跟进回收天数', type: 'number' as const, min: 1, max: 365, required: true, message: '无跟进回收天数必须在 1 至 365 天之间' }]
    submit(submission({ dialog: dialog({ idempotencyKey: 'k9', fields }), values: { days } }))
    await waitUntil('the answer', () => expect(answers()).toHaveLength(1))
    expect(answers()[0]).toMatchObject(refusal ? { success: false, message: refusal } : { success: true })
    expect(handled).toEqual(refusal ? [] : [{ days: 30 }])
  })

  test('labels filter; empty label, page refusals and thrown errors are answered', async () => {
    const { submit, answers } = setup({
      actionLabels: ['新增收款', ''],
      check: (s) => (s.dialog.recordId === 'gone' ? '原始记录已不存在，请关闭后重新打开页面' : null),
      handle: () => {
        throw new Error('服务端拒绝')
      },
    })
    submit(submission({ dialog: dialog({ actionLabel: '删除' }) }))
    submit(submission({ submissionId: 'a', dialog: dialog({ actionLabel: '' }) }))
    submit(submission({ submissionId: 'b', dialog: dialog({ recordId: 'gone' }) }))
    submit(submission({ submissionId: 'c' }))
    await waitUntil('answer 3', () => expect(answers()).toHaveLength(3))
    const byId = Object.fromEntries(answers().map((a) => [String(a.submissionId), String(a.message)]))
    expect(byId).toEqual({ a: '当前页面无法处理该操作', b: '原始记录已不存在，请关闭后重新打开页面', c: '服务端拒绝' })
  })
})

describe('remembered fingerprints', () => {
  test('independent of key order, different for other values, never the values themselves, also without a digest service', async () => {
    const a = await fingerprintDigest({ amount: 1, password: 'secret' })
    expect(a).toBe(await fingerprintDigest({ password: 'secret', amount: 1 }))
    expect(a).not.toBe(await fingerprintDigest({ amount: 2, password: 'secret' }))
    vi.stubGlobal('crypto', {})
    try {
      const b = await fingerprintDigest({ amount: 1, password: 'secret' })
      expect(b).toMatch(/^fnv-[0-9a-f]+$/)
      expect(b).not.toBe(await fingerprintDigest({ amount: 1, password: 'secreT' }))
      expect(a + b).not.toContain('secret')
    } finally {
      vi.unstubAllGlobals()
    }
  })
})
