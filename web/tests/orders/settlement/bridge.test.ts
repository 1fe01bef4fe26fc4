// The settlement panel's requests through the main window (fake host) and the shell's
// answers against the stand-in: each action with its permission, a stale version, a forged
// sender ignored.
import { afterEach, beforeAll, describe, expect, test, vi } from 'vitest'
import { configureApiClient } from '../../../core/api/client'
import { ordersApi } from '../../../orders/api'
import { requestOrderDetail, requestOrderSettlement } from '../../../orders/settlement/requestThroughMain'
import { startOrderDetailResponder, startOrderSettlementResponder, TEXT_DETAIL_DENIED, TEXT_NO_REVISABLE, TEXT_VIEW_DENIED } from '../../../orders/settlement/shellHandlers'
import {
  orderDetailTopic,
  orderSettlementTopic,
  TEXT_DETAIL_FAILED,
  TEXT_DETAIL_TIMEOUT,
  TEXT_DETAIL_UNAVAILABLE,
  TEXT_SETTLEMENT_TIMEOUT,
  TEXT_SETTLEMENT_UNAVAILABLE,
} from '../../../orders/settlement/topics'
import { expectConsole, notOkAnswer } from '../../helpers/console'
import { FakeHost, flush, uninstallHost } from '../../helpers/fakeHost'
import { signInAs } from '../../helpers/signIn'
import { sentAgainWhileHeld, standIn, standInAvailable, useStandIn } from '../../helpers/standIn'
import { waitUntil } from '../../helpers/wait'

const WINDOW = 'dialog-module-detail-1700000000000-3'
afterEach(() => {
  uninstallHost()
  vi.useRealTimers()
})

describe('the panel asks the main window', () => {
  function windowHost() {
    const host = new FakeHost()
    host.install(WINDOW)
    const seen: Record<string, unknown>[] = []
    void host.bridge('main').listen(orderSettlementTopic.requestEvent, ({ payload }) => seen.push(payload as Record<string, unknown>))
    return { host, seen }
  }

  test('the request carries its id, action and order; a failed result rejects with its message', async () => {
    const { host, seen } = windowHost()
    const pending = requestOrderSettlement('revise', 'order-1', { settlementID: 's-1', payload: { reason: 'x' } })
    await flush()
    await flush()
    expect(seen[0]).toEqual({
      action: 'revise', orderID: 'order-1', settlementID: 's-1', payload: { reason: 'x' }, replyTo: WINDOW,
      requestID: expect.stringMatching(/^order-settlement-[0-9a-z]+-[0-9a-z]{6}$/),
    })
    // another window's answer and a malformed one are ignored
    host.deliver(orderSettlementTopic.resultEvent, { requestID: seen[0]!.requestID, replyTo: 'dialog-module-detail-1-1', success: true, message: '' }, 'main')
    host.deliver(orderSettlementTopic.resultEvent, { requestID: seen[0]!.requestID, replyTo: WINDOW, success: 'yes', message: '' }, 'main')
    host.deliver(orderSettlementTopic.resultEvent, { requestID: seen[0]!.requestID, replyTo: WINDOW, success: false, message: '数据已被其他操作更新，请刷新后重试' }, 'main')
    await expect(pending).rejects.toThrow('数据已被其他操作更新，请刷新后重试')
  })

  test('30 s without an answer: the time-out text; outside the desktop nothing is sent', async () => {
    vi.useFakeTimers()
    windowHost()
    const outcome = requestOrderSettlement('load', 'order-1').catch((e: Error) => e.message)
    await vi.advanceTimersByTimeAsync(30000)
    expect(await outcome).toBe(TEXT_SETTLEMENT_TIMEOUT)
    uninstallHost()
    await expect(requestOrderSettlement('load', 'order-1')).rejects.toThrow(TEXT_SETTLEMENT_UNAVAILABLE)
  })

  test('the detail request: its id, malformed results ignored, a result without the order fails, the time-out', async () => {
    const host = new FakeHost()
    host.install(WINDOW)
    const seen: Record<string, unknown>[] = []
    void host.bridge('main').listen(orderDetailTopic.requestEvent, ({ payload }) => seen.push(payload as Record<string, unknown>))
    const answer = (extra: Record<string, unknown>) =>
      host.deliver(orderDetailTopic.resultEvent, { requestID: seen.at(-1)!.requestID, replyTo: WINDOW, success: true, message: '', ...extra }, 'main')

    const loaded = requestOrderDetail('order-1')
    await flush()
    await flush()
    expect(seen[0]).toEqual({ orderID: 'order-1', replyTo: WINDOW, requestID: expect.stringMatching(/^order-detail-[0-9a-z]+-[0-9a-z]{6}$/) })
    answer({ detail: '{"order_no":"x"}' })
    answer({ detail: { order_no: 'TO1' }, enterpriseInfo: [] })
    answer({ detail: { order_no: 'TO1' } })
    expect(await loaded).toEqual({ detail: { order_no: 'TO1' }, enterpriseInfo: {} })

    for (const [extra, message] of [
      [{}, TEXT_DETAIL_FAILED],
      [{ success: false, message: '订单不存在' }, '订单不存在'],
    ] as const) {
      const failed = requestOrderDetail('order-1').catch((e: Error) => e.message)
      await flush()
      await flush()
      answer(extra)
      expect(await failed).toBe(message)
    }

    vi.useFakeTimers()
    const late = requestOrderDetail('order-1').catch((e: Error) => e.message)
    await vi.advanceTimersByTimeAsync(30000)
    expect(await late).toBe(TEXT_DETAIL_TIMEOUT)
    uninstallHost()
    await expect(requestOrderDetail('order-1')).rejects.toThrow(TEXT_DETAIL_UNAVAILABLE)
  })
})

describe.skipIf(!standInAvailable)("the shell's settlement answers against the stand-in", () => {
  useStandIn((url) => configureApiClient({ baseUrl: `${url}/api`, origin: url }))
  let orderId = ''
  beforeAll(async () => {
    await standIn.reset()
    await signInAs('finance')
    const orders = await ordersApi.listOrders({ per_page: 500, status: 'completed' })
    orderId = String(orders.data.at(-1)!.order_id)
  })

  const answersSince = (host: FakeHost, since: number) =>
    host.sent.slice(since).filter((s) => s.event === orderSettlementTopic.resultEvent).map((s) => ({ to: s.to, payload: s.payload as Record<string, unknown> }))
  async function ask(host: FakeHost, payload: Record<string, unknown>, source = WINDOW) {
    const since = host.mark()
    host.deliver(orderSettlementTopic.requestEvent, { replyTo: WINDOW, orderID: orderId, ...payload }, source)
    await host.next(orderSettlementTopic.resultEvent, undefined, since)
    return answersSince(host, since)
  }

  test('load, precheck, a stale finalize, finalize; revise needs its version id; rights are checked again', async () => {
    const session = await signInAs('finance')
    const host = new FakeHost()
    host.install('main')
    const stop = startOrderSettlementResponder()
    await flush()

    const [loaded] = await ask(host, { requestID: 'r1', action: 'load' })
    expect(loaded).toEqual({ to: WINDOW, payload: { requestID: 'r1', replyTo: WINDOW, success: true, message: '', history: [], commissions: [] } })
    const [checked] = await ask(host, { requestID: 'r2', action: 'precheck' })
    expect(checked!.payload).toMatchObject({ success: true, precheck: { can_finalize: true, items: expect.any(Array) } })
    const history = (await ask(host, { requestID: 'r3', action: 'load' }))[0]!.payload.history as Record<string, unknown>[]
    const version = Number(history[0]!.version)
    const [stale] = await ask(host, { requestID: 'r4', action: 'finalize', payload: { expected_version: version + 1, remark: '桌面端财务最终确认', exceptions: [] } })
    expect(stale!.payload).toMatchObject({ success: false, message: '数据已被其他操作更新，请刷新后重试' })
    await expectConsole('error', notOkAnswer('POST', `/api/order-settlements/orders/${orderId}/finalize`, 409))
    const [done] = await ask(host, { requestID: 'r5', action: 'finalize', payload: { expected_version: version, remark: '桌面端财务最终确认', exceptions: [] } })
    expect(done!.payload).toMatchObject({ success: true, settlement: { status: 'settled' } })
    const [noId] = await ask(host, { requestID: 'r6', action: 'revise', payload: { reason: 'x' } })
    expect(noId!.payload).toMatchObject({ success: false, message: TEXT_NO_REVISABLE })
    // a forged sender gets nothing: the genuine request after it is answered alone
    const strayFrom = host.mark()
    host.deliver(orderSettlementTopic.requestEvent, { replyTo: WINDOW, orderID: orderId, requestID: 'r7', action: 'load' }, 'dialog-action-1-1')
    session.user = { ...session.user, is_root: false, role_code: 'staff', permission_codes: ['order.view'] }
    const [denied] = await ask(host, { requestID: 'r8', action: 'load' })
    expect(answersSince(host, strayFrom).map((a) => a.payload.requestID)).toEqual(['r8'])
    expect(denied!.payload).toMatchObject({ success: false, message: TEXT_VIEW_DENIED })
    const [deniedRevise] = await ask(host, { requestID: 'r9', action: 'revise', settlementID: 'x' })
    expect(deniedRevise!.payload).toMatchObject({ success: false, message: '当前账号没有创建结算修订的权限' })
    stop()
  })

  test('a finalize sent again (the window timed out, 最终结算 pressed again) while the first is held at the service waits for it: one settlement, its answer for both', async () => {
    // the order not settled yet
    await standIn.reset()
    await signInAs('finance')
    const host = new FakeHost()
    host.install('main')
    const stop = startOrderSettlementResponder()
    await flush()
    await ask(host, { requestID: 'h1', action: 'precheck' })
    const version = Number(((await ask(host, { requestID: 'h2', action: 'load' }))[0]!.payload.history as Record<string, unknown>[])[0]!.version)
    const finalize = { action: 'finalize', orderID: orderId, payload: { expected_version: version, remark: '桌面端财务最终确认', exceptions: [] } }
    const answerTo = (requestID: string) => {
      const since = host.mark()
      host.deliver(orderSettlementTopic.requestEvent, { replyTo: WINDOW, requestID, ...finalize }, WINDOW)
      return host.next(orderSettlementTopic.resultEvent, (p) => (p as { requestID: string }).requestID === requestID, since)
    }
    const path = `/api/order-settlements/orders/${orderId}/finalize`
    await standIn.clearRequests()
    try {
      const [a, b] = await sentAgainWhileHeld(path, () => answerTo('h3'), () => answerTo('h4'))
      expect(a.payload).toMatchObject({ requestID: 'h3', success: true, settlement: { status: 'settled' } })
      expect(b.payload).toEqual({ ...(a.payload as Record<string, unknown>), requestID: 'h4' })
    } finally {
      stop()
    }
    expect((await standIn.requests()).filter((r) => r.method === 'POST' && r.path === path)).toHaveLength(1)
  })
})

describe.skipIf(!standInAvailable)("the shell's detail answers against the stand-in", () => {
  useStandIn((url) => configureApiClient({ baseUrl: `${url}/api`, origin: url }))

  /** Signs in (without a host: a sign-in in the main window closes windows) and answers as the main window. */
  async function mainWindowAs(username: string) {
    uninstallHost()
    const session = await signInAs(username)
    const host = new FakeHost()
    host.install('main')
    const stop = startOrderDetailResponder()
    await flush()
    const ask = async (orderID: string, requestID: string) => {
      host.deliver(orderDetailTopic.requestEvent, { replyTo: WINDOW, orderID, requestID }, WINDOW)
      const answer = await host.next(orderDetailTopic.resultEvent, (p) => (p as { requestID?: string }).requestID === requestID)
      return answer.payload as Record<string, unknown>
    }
    return { session, ask, stop }
  }

  test('the order with its payments, the enterprise information or none; a missing order fails with its text; order.view is checked again', async () => {
    await standIn.reset()
    await signInAs('finance')
    const orderId = String((await ordersApi.listOrders({ per_page: 500, status: 'completed' })).data[0]!.order_id)

    const finance = await mainWindowAs('finance')
    const found = await finance.ask(orderId, 'd1')
    // the finance account may not read the enterprise information: that counts as none
    expect(found).toMatchObject({ requestID: 'd1', replyTo: WINDOW, success: true, message: '', detail: { order_id: orderId }, enterpriseInfo: {} })
    expect((found.detail as { payments: unknown[] }).payments.length).toBeGreaterThan(0)
    await expectConsole('error', notOkAnswer('GET', '/api/enterprises/info', 403))

    const missing = await finance.ask('00000000-0000-4000-8000-000000000000', 'd2')
    expect(missing).toMatchObject({ success: false, message: expect.stringMatching(/\S/) })
    expect(missing.detail).toBeUndefined()
    await expectConsole('error', notOkAnswer('GET', '/api/orders/00000000-0000-4000-8000-000000000000', 404))
    // the enterprise information is read beside the order and may be refused after the answer: wait for the second refusal
    await waitUntil('the two 403 lines', async () => expect(await expectConsole('error', notOkAnswer('GET', '/api/enterprises/info', 403), { optional: true })).toHaveLength(2))

    finance.session.user = { ...finance.session.user, is_root: false, role_code: 'staff', permission_codes: ['finance.view'] }
    expect(await finance.ask(orderId, 'd3')).toMatchObject({ success: false, message: TEXT_DETAIL_DENIED })
    finance.stop()

    const admin = await mainWindowAs('admin')
    expect((await admin.ask(orderId, 'd4')).enterpriseInfo).toMatchObject({ name: expect.stringMatching(/\S/) })
    admin.stop()
  })
})
