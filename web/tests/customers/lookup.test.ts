// Customer look-up and the order windows' loaders: directly against the
// stand-in, from a secondary window through a fake main window, and the main
// window's answers (which go to the stand-in).
import { afterEach, beforeAll, beforeEach, describe, expect, test, vi } from 'vitest'
import { createApp, defineComponent, h } from 'vue'
import { clearAuthToken, configureApiClient } from '../../core/api/client'
import { useSessionStore } from '../../core/session/store'
import { adjustThroughMain, startAdjustResponder } from '../../customers/balanceBridge'
import { lookupCustomers, lookupRequestQuery, startCustomerLookupResponder } from '../../customers/customerLookupBridge'
import { startBalanceResponder, startRelativesResponder } from '../../customers/shellHandlers'
import { customerAdjustTopic, customerBalanceTopic, customerLookupTopic, customerRelativesTopic } from '../../customers/topics'
import { customerRelativesLoader, useCustomerBalanceLoader, useCustomerRelativesLoader } from '../../customers/useOrderCustomerRelativesBridge'
import { FakeHost, flush, uninstallHost } from '../helpers/fakeHost'
import { signInAs } from '../helpers/signIn'
import { DEMO_PASSWORD, sentAgainWhileHeld, standIn, standInAvailable, useStandIn } from '../helpers/standIn'

const WINDOW = 'dialog-order-create-1700000000000-7'
// the balance panel adjusts from the customer-detail window
const DETAIL_WINDOW = 'dialog-customer-detail-1700000000000-7'
const CUSTOMER = '0f3a5c2e-1b2d-4c3e-8f9a-0a1b2c3d4e5f'

afterEach(() => {
  uninstallHost()
  vi.useRealTimers()
})

describe('look-up query', () => {
  test.each<[string, Record<string, unknown>, Record<string, unknown>]>([
    ['a keyword of 300 characters is cut to 200', { keyword: '王'.repeat(300) }, { keyword: '王'.repeat(200), page: 1, per_page: 20 }],
    ['page 2.7', { page: 2.7 }, { keyword: '', page: 2, per_page: 20 }],
    ['page "0"', { page: '0' }, { keyword: '', page: 1, per_page: 20 }],
    ['page "x"', { page: 'x' }, { keyword: '', page: 1, per_page: 20 }],
    ['exclude, ids and an exact match', { excludeID: ' c9 ', customerID: 'c1,c2', matchField: 'phone', matchValue: '139' }, { keyword: '', page: 1, per_page: 20, excluded_customer_ids: 'c9', customer_ids: 'c1,c2', match_field: 'phone', match_value: '139' }],
    ['values of the wrong type from a window', { keyword: 12, customerID: ['a'], matchField: { x: 1 } }, { keyword: '', page: 1, per_page: 20 }],
  ])('%s', (_name, query, expected) => {
    expect(lookupRequestQuery(query)).toEqual(expected)
  })
})

describe('from a secondary window', () => {
  /** A main window that answers each request with `answer`, or not at all. */
  function mainAnswering(event: string, resultEvent: string, answer: ((payload: Record<string, unknown>) => unknown) | null, delayMs = 0) {
    const host = new FakeHost()
    host.install(WINDOW)
    const seen: Record<string, unknown>[] = []
    host.bridge('main').listen(event, ({ payload }) => {
      seen.push(payload as Record<string, unknown>)
      if (!answer) return
      const reply = answer(payload as Record<string, unknown>)
      setTimeout(() => host.deliver(resultEvent, reply, 'main'), delayMs)
    })
    return { host, seen }
  }

  test.each([
    ['a page', (p: Record<string, unknown>) => ({ requestID: p.requestID, page: { data: [{ customer_id: 'c1' }], total: 1 } }), { data: [{ customer_id: 'c1' }], total: 1 }],
    ['an error', (p: Record<string, unknown>) => ({ requestID: p.requestID, error: '当前账号无权查询客户' }), new Error('当前账号无权查询客户')],
    ['neither', (p: Record<string, unknown>) => ({ requestID: p.requestID, page: { rows: [] } }), new Error('客户查询响应无效')],
  ])('look-up answered with %s', async (_name, answer, expected) => {
    const { seen } = mainAnswering(customerLookupTopic.requestEvent, customerLookupTopic.resultEvent, answer)
    const outcome = lookupCustomers({ keyword: '王', page: 2 })
    if (expected instanceof Error) await expect(outcome).rejects.toThrow(expected.message)
    else await expect(outcome).resolves.toEqual(expected)
    expect(seen[0]).toMatchObject({ replyTo: WINDOW, query: { keyword: '王', page: 2 } })
    expect(String(seen[0]!.requestID)).toMatch(/^[0-9a-f-]{36}$/)
  })

  test('a look-up answered after 15 s fails with the time-out text; the late result is ignored', async () => {
    vi.useFakeTimers()
    mainAnswering(customerLookupTopic.requestEvent, customerLookupTopic.resultEvent, (p) => ({ requestID: p.requestID, page: { data: [], total: 0 } }), 16000)
    const outcome = lookupCustomers({ keyword: '王' }).catch((e: Error) => e.message)
    await vi.advanceTimersByTimeAsync(15000)
    expect(await outcome).toBe('客户查询超时，请重试')
    await vi.advanceTimersByTimeAsync(2000)
  })

  test('two order forms asking for one customer share one request and each gets its own copy', async () => {
    const { seen } = mainAnswering(customerRelativesTopic.requestEvent, customerRelativesTopic.resultEvent, (p) => ({
      customerID: p.customerID, replyTo: p.replyTo, relatives: [{ relative_id: 'r1', name: '李秀英', relation_code: '父母' }],
    }), 20)
    const loader = customerRelativesLoader()
    const [a, b, other] = await Promise.all([loader.load(CUSTOMER), loader.load(` ${CUSTOMER} `), loader.load('c-other')])
    expect(seen.map((p) => p.customerID)).toEqual([CUSTOMER, 'c-other'])
    expect(a).toEqual([expect.objectContaining({ relative_id: 'r1', relation: 'parent' })])
    expect(a).toEqual(b)
    expect(a[0]).not.toBe(b[0])
    expect(other).toHaveLength(1)
  })

  test.each([
    ['a result with an error', (p: Record<string, unknown>) => ({ customerID: p.customerID, replyTo: p.replyTo, error: '当前账号无权查看客户关系人' }), '当前账号无权查看客户关系人'],
    ['a result for another window is not taken', (p: Record<string, unknown>) => ({ customerID: p.customerID, replyTo: 'dialog-other-1-1', relatives: [] }), '加载客户关系人超时，请稍后重试'],
  ])('%s', async (_name, answer, message) => {
    vi.useFakeTimers()
    mainAnswering(customerRelativesTopic.requestEvent, customerRelativesTopic.resultEvent, answer)
    const outcome = customerRelativesLoader().load(CUSTOMER).catch((e: Error) => e.message)
    await vi.advanceTimersByTimeAsync(30000)
    expect(await outcome).toBe(message)
  })

  test('balance: times out after 30 s; an empty id and a failed send have their texts', async () => {
    vi.useFakeTimers()
    const { host } = mainAnswering(customerBalanceTopic.requestEvent, customerBalanceTopic.resultEvent, null)
    let loaders!: { loadCustomerBalance: (id: string) => Promise<Record<string, unknown>> }
    const app = createApp(defineComponent({ setup: () => ((loaders = useCustomerBalanceLoader()), () => h('div')) }))
    app.mount(document.createElement('div'))
    const outcome = loaders.loadCustomerBalance(CUSTOMER).catch((e: Error) => e.message)
    await vi.advanceTimersByTimeAsync(30000)
    expect(await outcome).toBe('加载客户可用余额超时，请稍后重试')
    await expect(loaders.loadCustomerBalance('  ')).rejects.toThrow('桌面窗口通信尚未就绪，请稍后重试')
    const bridge = host.bridge(WINDOW)
    window.__hostBridge = { ...bridge, emitTo: async () => Promise.reject(new Error('closed')) }
    await expect(loaders.loadCustomerBalance(CUSTOMER)).rejects.toThrow('无法加载客户可用余额，请检查桌面端连接后重试')
    app.unmount()
  })

  test('when the order form goes, pending calls fail with 订单窗口已关闭', async () => {
    mainAnswering(customerRelativesTopic.requestEvent, customerRelativesTopic.resultEvent, null)
    let loaders!: { loadCustomerRelatives: (id: string) => Promise<unknown> }
    const app = createApp(defineComponent({ setup: () => ((loaders = useCustomerRelativesLoader()), () => h('div')) }))
    app.mount(document.createElement('div'))
    const outcome = loaders.loadCustomerRelatives(CUSTOMER).catch((e: Error) => e.message)
    await flush()
    app.unmount()
    expect(await outcome).toBe('订单窗口已关闭')
  })
})

describe.skipIf(!standInAvailable)("the main window's answers against the stand-in", () => {
  useStandIn((url) => configureApiClient({ baseUrl: `${url}/api`, origin: url }))
  beforeAll(() => standIn.reset())
  beforeEach(() => standIn.clearRequests())

  const answersSince = (host: FakeHost, resultEvent: string, since: number) =>
    host.sent.slice(since).filter((s) => s.event === resultEvent).map((s) => ({ to: s.to, payload: s.payload }))
  async function ask(host: FakeHost, event: string, resultEvent: string, payload: Record<string, unknown>, source = WINDOW) {
    const since = host.mark()
    host.deliver(event, payload, source)
    await host.next(resultEvent, undefined, since)
    return answersSince(host, resultEvent, since)
  }

  /** Another sign-in in the same session store (in browser mode, then back to the main window). */
  async function switchUser(host: FakeHost, username: string) {
    uninstallHost()
    await useSessionStore().login(username, DEMO_PASSWORD)
    host.install('main')
  }

  function mainHost(...starts: Array<() => () => void>) {
    const host = new FakeHost()
    host.install('main')
    const stops = starts.map((start) => start())
    return { host, stop: () => stops.forEach((stop) => stop()) }
  }

  test('look-up: the page for a user with customer.view; refused without, after sign-out, for a forged sender', async () => {
    const session = await signInAs('manager')
    const { host, stop } = mainHost(startCustomerLookupResponder)
    await flush()
    const request = { requestID: 'q1', replyTo: WINDOW, query: { keyword: '', page: 1 } }
    const [answer] = await ask(host, customerLookupTopic.requestEvent, customerLookupTopic.resultEvent, request)
    expect(answer!.to).toBe(WINDOW)
    expect(answer!.payload).toMatchObject({ requestID: 'q1', page: { per_page: 20, current_page: 1 } })
    expect((answer!.payload as { page: { data: unknown[] } }).page.data.length).toBeGreaterThan(0)

    // a request naming another window than the one that sent it gets no answer: the genuine one after it is answered alone
    const strayFrom = host.mark()
    host.deliver(customerLookupTopic.requestEvent, request, 'dialog-action-1-2')
    session.user = { ...session.user, permission_codes: ['order.view'] }
    expect((await ask(host, customerLookupTopic.requestEvent, customerLookupTopic.resultEvent, request))[0]!.payload).toEqual({ requestID: 'q1', error: '当前账号无权查询客户' })
    expect(answersSince(host, customerLookupTopic.resultEvent, strayFrom)).toHaveLength(1)

    clearAuthToken()
    useSessionStore().authenticated = false
    expect((await ask(host, customerLookupTopic.requestEvent, customerLookupTopic.resultEvent, request))[0]!.payload).toEqual({ requestID: 'q1', error: '当前账号无权查询客户' })
    stop()
  })

  test('relatives and balance: answered from the stand-in; a malformed id never reaches it; permissions re-checked', async () => {
    await signInAs('finance')
    const customer = String((await lookupCustomers({ page: 1 })).data[0]!.customer_id)
    const relatives = mainHost(startRelativesResponder, startBalanceResponder)
    const balance = relatives
    await flush()
    const [rel] = await ask(relatives.host, customerRelativesTopic.requestEvent, customerRelativesTopic.resultEvent, { customerID: customer, replyTo: WINDOW })
    expect(rel!.payload).toMatchObject({ customerID: customer, replyTo: WINDOW, relatives: expect.any(Array) })
    const [bal] = await ask(balance.host, customerBalanceTopic.requestEvent, customerBalanceTopic.resultEvent, { customerID: customer, replyTo: WINDOW })
    expect(bal!.payload).toMatchObject({ customerID: customer, balance: { available: expect.stringMatching(/^\d+\.\d{2}$/) } })

    await standIn.clearRequests()
    for (const bad of ['../users/current', 'abc', `${customer}/ledgers`]) {
      const [answer] = await ask(relatives.host, customerRelativesTopic.requestEvent, customerRelativesTopic.resultEvent, { customerID: bad, replyTo: WINDOW })
      expect(answer!.payload).toEqual({ customerID: bad, replyTo: WINDOW, error: '客户标识无效' })
    }
    expect(await standIn.requests()).toEqual([])

    await switchUser(balance.host, 'staff')
    const [denied] = await ask(balance.host, customerBalanceTopic.requestEvent, customerBalanceTopic.resultEvent, { customerID: customer, replyTo: WINDOW })
    expect(denied!.payload).toMatchObject({ error: '当前账号无权查看客户余额' })
    relatives.stop()
  })

  test('adjustment through main: the request id travels unchanged, a repeat books once; customer_balance.adjust re-checked', async () => {
    await signInAs('finance')
    const customer = String((await lookupCustomers({ page: 1 })).data[0]!.customer_id)
    const { host, stop } = mainHost(startAdjustResponder)
    await flush()
    const request = { requestID: 'a1', replyTo: DETAIL_WINDOW, customerID: customer, direction: 'increase', amount: '10.00', reason: '补录', clientRequestID: `${customer}-1` }
    const [first] = await ask(host, customerAdjustTopic.requestEvent, customerAdjustTopic.resultEvent, request, DETAIL_WINDOW)
    const [again] = await ask(host, customerAdjustTopic.requestEvent, customerAdjustTopic.resultEvent, { ...request, requestID: 'a2' }, DETAIL_WINDOW)
    expect((first!.payload as { available: string }).available).toBe((again!.payload as { available: string }).available)
    // main gives the repeat the first answer: one write reaches the service
    const posts = (await standIn.requests()).filter((r) => r.path.endsWith('/adjustments'))
    expect(posts.map((r) => (r.body as { client_request_id: string }).client_request_id)).toEqual([`${customer}-1`])

    await switchUser(host, 'manager')
    const [denied] = await ask(host, customerAdjustTopic.requestEvent, customerAdjustTopic.resultEvent, { ...request, requestID: 'a3' }, DETAIL_WINDOW)
    expect(denied!.payload).toEqual({ requestID: 'a3', error: '当前账号无权调整客户余额' })
    stop()
    // a window's adjuster sends the same fields
    const win = new FakeHost()
    win.install(DETAIL_WINDOW)
    void adjustThroughMain({ customer_id: customer, direction: 'decrease', amount: '1', reason: 'x', client_request_id: 'k-1' }).catch(() => undefined)
    await flush()
    expect(win.sent[0]).toMatchObject({ to: 'main', payload: { customerID: customer, direction: 'decrease', amount: '1', reason: 'x', clientRequestID: 'k-1', replyTo: DETAIL_WINDOW } })
  })

  test('an adjustment asked again while the first is held at the service waits for it: one write, one answer for both', async () => {
    await signInAs('finance')
    const customer = String((await lookupCustomers({ page: 1 })).data[0]!.customer_id)
    const path = `/api/customer-balances/${customer}/adjustments`
    const { host, stop } = mainHost(startAdjustResponder)
    await flush()
    const request = { replyTo: DETAIL_WINDOW, customerID: customer, direction: 'increase', amount: '3.00', reason: '重试调账', clientRequestID: `${customer}-retry` }
    const answerTo = (requestID: string) => {
      const since = host.mark()
      host.deliver(customerAdjustTopic.requestEvent, { ...request, requestID }, DETAIL_WINDOW)
      return host.next(customerAdjustTopic.resultEvent, (p) => (p as { requestID: string }).requestID === requestID, since)
    }
    try {
      const [a, b] = await sentAgainWhileHeld(path, () => answerTo('h1'), () => answerTo('h2'))
      expect(a.payload).toMatchObject({ requestID: 'h1', available: expect.any(String) })
      expect(b.payload).toEqual({ ...(a.payload as Record<string, unknown>), requestID: 'h2' })
    } finally {
      stop()
    }
    expect((await standIn.requests()).filter((r) => r.method === 'POST' && r.path === path)).toHaveLength(1)
  })
})
