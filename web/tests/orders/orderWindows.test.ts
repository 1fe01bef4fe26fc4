// The order-create window's submission (fake host, fake timers) and the
// shell's answer against the stand-in: one order per key, the reload notice,
// the permission and edit checks, a forged sender ignored; the QR window's
// main-window answer.
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest'
import { configureApiClient } from '../../core/api/client'
import { MODULE_ACTION_REPEAT_MESSAGE } from '../../engine/moduleActionAnswerer'
import { startOnlinePaymentResponder } from '../../payments/shellHandlers'
import { orderOnlinePaymentTopic } from '../../payments/topics'
import { startOrderBatchResponder, startOrderCreateResponder, TEXT_BATCH_DENIED, TEXT_CREATE_DENIED, TEXT_EDIT_MISMATCH } from '../../orders/shellHandlers'
import { createOrderSubmitter, TEXT_NOT_READY, TEXT_PENDING, TEXT_WINDOW_CLOSED } from '../../orders/submitThroughMain'
import { orderBatchCouponsTopic, orderBatchCreateTopic, orderCreateTopic, orderListReloadNotice, TEXT_CREATE_TIMEOUT } from '../../orders/topics'
import { FakeHost, flush, uninstallHost } from '../helpers/fakeHost'
import { expectConsole } from '../helpers/console'
import { signInAs } from '../helpers/signIn'
import { sentAgainWhileHeld, standIn, standInAvailable, useStandIn } from '../helpers/standIn'

const WINDOW = 'dialog-order-create-1700000000000-7'
afterEach(() => {
  uninstallHost()
  vi.useRealTimers()
})

describe('the window submits through the main window', () => {
  function windowHost() {
    const host = new FakeHost()
    host.install(WINDOW)
    const seen: Record<string, unknown>[] = []
    host.bridge('main').listen(orderCreateTopic.requestEvent, ({ payload }) => seen.push(payload as Record<string, unknown>))
    return { host, seen }
  }
  const record = { id: 'MV-261216-001', title: 'MV-261216-001' }

  test('the request names main and the window; an error answer rejects; a second submission waits', async () => {
    const { host, seen } = windowHost()
    const submitter = createOrderSubmitter(() => '')
    const first = submitter.submit(record)
    await flush()
    await flush()
    expect(seen).toHaveLength(1)
    expect(seen[0]).toMatchObject({ record, replyTo: 'main', resultReplyTo: WINDOW, requestID: expect.stringMatching(/^create-order-\d+-[0-9a-f]+$/) })
    expect(seen[0]).not.toHaveProperty('editOrderID')
    await expect(submitter.submit(record)).rejects.toThrow(TEXT_PENDING)
    // an answer for another window is ignored
    host.deliver(orderCreateTopic.resultEvent, { requestID: seen[0]!.requestID, replyTo: 'dialog-order-create-1-1', error: 'x' }, 'main')
    host.deliver(orderCreateTopic.resultEvent, { requestID: seen[0]!.requestID, replyTo: WINDOW, error: '所选团期余位不足' }, 'main')
    await expect(first).rejects.toThrow('所选团期余位不足')
    const second = submitter.submit(record)
    await flush()
    await flush()
    host.deliver(orderCreateTopic.resultEvent, { requestID: seen[1]!.requestID, replyTo: WINDOW }, 'main')
    await expect(second).resolves.toBeUndefined()
  })

  test('60 s without an answer: the time-out text; a late answer is ignored; closing fails a pending one', async () => {
    vi.useFakeTimers()
    const { host, seen } = windowHost()
    const submitter = createOrderSubmitter(() => '0f3a5c2e-1b2d-4c3e-8f9a-0a1b2c3d4e5f')
    const pending = submitter.submit(record)
    const outcome = pending.catch((e: Error) => e.message)
    await vi.advanceTimersByTimeAsync(10)
    expect(seen[0]).toMatchObject({ editOrderID: '0f3a5c2e-1b2d-4c3e-8f9a-0a1b2c3d4e5f' })
    await vi.advanceTimersByTimeAsync(60000)
    expect(await outcome).toBe(TEXT_CREATE_TIMEOUT)
    host.deliver(orderCreateTopic.resultEvent, { requestID: seen[0]!.requestID, replyTo: WINDOW }, 'main')
    const again = submitter.submit(record).catch((e: Error) => e.message)
    await vi.advanceTimersByTimeAsync(10)
    submitter.close()
    expect(await again).toBe(TEXT_WINDOW_CLOSED)
  })

  test('outside the desktop nothing is sent', async () => {
    await expect(createOrderSubmitter(() => '').submit(record)).rejects.toThrow(TEXT_NOT_READY)
  })
})

describe.skipIf(!standInAvailable)("the shell's answers against the stand-in", () => {
  useStandIn((url) => configureApiClient({ baseUrl: `${url}/api`, origin: url }))
  beforeEach(() => standIn.reset())

  const answersSince = (host: FakeHost, resultEvent: string, since: number) =>
    host.sent.slice(since).filter((s) => s.event === resultEvent).map((s) => ({ to: s.to, payload: s.payload as Record<string, unknown> }))
  async function ask(host: FakeHost, event: string, resultEvent: string, payload: Record<string, unknown>, source = WINDOW) {
    const since = host.mark()
    host.deliver(event, payload, source)
    await host.next(resultEvent, undefined, since)
    return answersSince(host, resultEvent, since)
  }

  async function route() {
    const { api } = await import('../../app/api')
    const products = await api.listProducts({ page: 1, per_page: 50 })
    const product = (products.data as Record<string, unknown>[]).find((p) => p.status === 'active')!
    const departures = await api.listDepartures({ product_id: String(product.product_id), per_page: 100 })
    const today = new Date().toISOString().slice(0, 10)
    const departure = (departures.data as Record<string, unknown>[]).find((d) => d.status === 'recruiting' && String(d.departure_date) >= today)!
    return { product, departure }
  }

  test('a submitted order is created once per key, the list told to reload; checks refuse the rest', async () => {
    const session = await signInAs('admin')
    const host = new FakeHost()
    host.install('main')
    const stop = startOrderCreateResponder()
    await flush()
    const { product, departure } = await route()
    const record = {
      id: 'MV-261216-101', title: 'MV-261216-101', customer_name: '窗口客户', contact_phone: '13900000077', product_id: product.product_id,
      departure_id: departure.departure_id, order_type_code: 'confirmed', total_amount: 1000, idempotency_key: 'desktop-order:fixed-key',
      tourists: [{ name: '窗口客户', tourist_type: 'adult', tourist_price: 1000, tourist_price_label: '成人' }],
    }
    const request = { record, replyTo: 'main', requestID: 'create-order-1-a', resultReplyTo: WINDOW }
    const [answer] = await ask(host, orderCreateTopic.requestEvent, orderCreateTopic.resultEvent, request)
    expect(answer).toEqual({ to: WINDOW, payload: { requestID: 'create-order-1-a', replyTo: WINDOW } })
    // a second press makes a new provisional number; the form is the same
    const all = await ask(host, orderCreateTopic.requestEvent, orderCreateTopic.resultEvent, { ...request, record: { ...record, id: 'MV-261216-102', title: 'MV-261216-102' }, requestID: 'create-order-1-b' })
    expect(all[0]!.payload).toEqual({ requestID: 'create-order-1-b', replyTo: WINDOW })
    // the repeat is answered from the first: one write reaches the service
    const posts = (await standIn.requests()).filter((r) => r.method === 'POST' && r.path === '/api/orders')
    expect(posts).toHaveLength(1)
    // the same key with other values is the window's mistake, not a new order
    const changed = await ask(host, orderCreateTopic.requestEvent, orderCreateTopic.resultEvent, { ...request, record: { ...record, total_amount: 900 }, requestID: 'create-order-1-c' })
    expect(changed[0]!.payload.error).toBe(MODULE_ACTION_REPEAT_MESSAGE)
    const { api } = await import('../../app/api')
    expect((await api.listOrders({ keyword: '窗口客户' })).total).toBe(1)

    const mismatch = await ask(host, orderCreateTopic.requestEvent, orderCreateTopic.resultEvent, { ...request, requestID: 'r3', editOrderID: '0f3a5c2e-1b2d-4c3e-8f9a-0a1b2c3d4e5f' })
    expect(mismatch[0]!.payload.error).toBe(TEXT_EDIT_MISMATCH)
    // a forged sender gets nothing: the genuine request after it is answered alone
    const strayFrom = host.mark()
    host.deliver(orderCreateTopic.requestEvent, { ...request, requestID: 'r4' }, 'dialog-action-1-1')
    session.user = { ...session.user, is_root: false, role_code: 'staff', permission_codes: ['order.view'] }
    const denied = await ask(host, orderCreateTopic.requestEvent, orderCreateTopic.resultEvent, { ...request, record: { ...record, idempotency_key: 'desktop-order:other-key' }, requestID: 'r5' })
    expect(answersSince(host, orderCreateTopic.resultEvent, strayFrom).map((a) => a.payload.requestID)).toEqual(['r5'])
    expect(denied[0]!.payload.error).toBe(TEXT_CREATE_DENIED)
    stop()
  })

  test('the reload notice goes to main after a creation', async () => {
    await signInAs('admin')
    const host = new FakeHost()
    host.install('main')
    const stop = startOrderCreateResponder()
    await flush()
    const { product, departure } = await route()
    const record = { id: 'MV-1', title: 'MV-1', customer_name: '通知客户', contact_phone: '13900000078', product_id: product.product_id, departure_id: departure.departure_id, total_amount: 10, tourists: [{ name: 'x', tourist_type: 'adult', tourist_price: 10 }] }
    await ask(host, orderCreateTopic.requestEvent, orderCreateTopic.resultEvent, { record, replyTo: 'main', requestID: 'n1', resultReplyTo: WINDOW })
    expect(host.sent.some((s) => s.event === orderListReloadNotice.event && s.to === 'main')).toBe(true)
    stop()
  })

  /** The online-payment answerer in main, and an unpaid order that window `WIN` collects for. */
  async function paymentWindow(WIN: string) {
    const session = await signInAs('admin')
    const host = new FakeHost()
    host.install('main')
    const stop = startOnlinePaymentResponder()
    await flush()
    const { api } = await import('../../app/api')
    const order = (await api.listOrders({ payment_status: 'unpaid', status_group: 'pending', per_page: 5 })).data[0] as Record<string, unknown>
    return { session, host, stop, order, WIN, base: { replyTo: WIN, orderID: String(order.order_id) } }
  }

  test('online collection: set-up, create, status; payment.order.create re-checked; ids checked', async () => {
    const { session, host, stop, order, WIN, base } = await paymentWindow('dialog-order-payment-qr-1-2')
    const [load] = await ask(host, orderOnlinePaymentTopic.requestEvent, orderOnlinePaymentTopic.resultEvent, { ...base, requestID: 'p1', action: 'load' }, WIN)
    expect(load!.payload).toMatchObject({ requestID: 'p1', replyTo: WIN, success: true, setup: { order: { order_id: order.order_id }, channels: expect.any(Array), receivableNodes: expect.any(Array) } })
    const channels = load!.payload.setup as { channels: Record<string, unknown>[] }
    const binding = String(channels.channels.find((c) => c.business_type === '*')!.callback_binding_id)
    const [created] = await ask(host, orderOnlinePaymentTopic.requestEvent, orderOnlinePaymentTopic.resultEvent, { ...base, requestID: 'p2', action: 'create', payload: { callback_binding_id: binding, amount: 1, idempotency_key: 'desktop-order-payment:t1' } }, WIN)
    const intent = created!.payload.intent as Record<string, unknown>
    expect(intent).toMatchObject({ amount_fen: 100, status: 'created' })
    const [status] = await ask(host, orderOnlinePaymentTopic.requestEvent, orderOnlinePaymentTopic.resultEvent, { ...base, requestID: 'p3', action: 'status' }, WIN)
    expect(status!.payload).toMatchObject({ success: false, message: '缺少支付订单标识' })
    const [bad] = await ask(host, orderOnlinePaymentTopic.requestEvent, orderOnlinePaymentTopic.resultEvent, { ...base, orderID: '../users/current', requestID: 'p4', action: 'load' }, WIN)
    expect(bad!.payload).toMatchObject({ success: false, message: '订单编号无效' })
    session.user = { ...session.user, is_root: false, role_code: 'staff', permission_codes: ['order.view'] }
    const [denied] = await ask(host, orderOnlinePaymentTopic.requestEvent, orderOnlinePaymentTopic.resultEvent, { ...base, requestID: 'p5', action: 'load' }, WIN)
    expect(denied!.payload).toMatchObject({ success: false, message: '当前账号没有发起线上二维码收款的权限' })
    stop()
  })
  test("a QR code's creation sent again while the first is held at the service waits for it: one payment order, one answer for both", async () => {
    const { host, stop, order, WIN, base } = await paymentWindow('dialog-order-payment-qr-1-3')
    const [load] = await ask(host, orderOnlinePaymentTopic.requestEvent, orderOnlinePaymentTopic.resultEvent, { ...base, requestID: 'q1', action: 'load' }, WIN)
    const binding = String((load!.payload.setup as { channels: Record<string, unknown>[] }).channels.find((c) => c.business_type === '*')!.callback_binding_id)
    const request = { ...base, action: 'create', payload: { callback_binding_id: binding, amount: 1, idempotency_key: 'desktop-order-payment:held' } }
    const answerTo = (requestID: string) => {
      const since = host.mark()
      host.deliver(orderOnlinePaymentTopic.requestEvent, { ...request, requestID }, WIN)
      return host.next(orderOnlinePaymentTopic.resultEvent, (p) => (p as { requestID: string }).requestID === requestID, since)
    }
    const path = `/api/orders/${String(order.order_id)}/payment-intents`
    await standIn.clearRequests()
    try {
      const [a, b] = await sentAgainWhileHeld(path, () => answerTo('q2'), () => answerTo('q3'))
      expect(a.payload).toMatchObject({ requestID: 'q2', success: true, intent: { amount_fen: 100 } })
      expect(b.payload).toEqual({ ...(a.payload as Record<string, unknown>), requestID: 'q3' })
    } finally {
      stop()
    }
    expect((await standIn.requests()).filter((r) => r.method === 'POST' && r.path === path)).toHaveLength(1)
  })

  test('a batch sent again while the first is held at the service waits for it: one write, one answer for both', async () => {
    await signInAs('admin')
    const host = new FakeHost()
    host.install('main')
    const stop = startOrderBatchResponder()
    await flush()
    const { product, departure } = await route()
    const { apiRequest } = await import('../../core/api/client')
    const handler = ((await apiRequest<{ data: Record<string, unknown>[] }>('employees', { query: { per_page: 1 } })).data[0]!).employee_id
    const BATCH = 'dialog-order-batch-create-1-5'
    const payload = {
      common: { order_date: '2026-12-16', handler_id: handler, product_id: product.product_id, departure_id: departure.departure_id, order_type: 'confirmed', status: 'pending' },
      rows: [{
        client_row_no: 1, idempotency_key: 'desktop-batch-order:held', customer_name: '重发批量客', contact_person: '重发批量客', contact_phone: '13900000591',
        customer_id_card: '110101199001011231', total_amount: 100, paid_amount: 0, deposit_amount: 0, adult_count: 1, child_count: 0, baby_count: 0,
        items: [{ type: 'tour', name: 'x', quantity: 1, unit_price: 100, product_id: product.product_id }],
        tourists: [{ name: '重发批量客', tourist_type: 'adult', relation: 'self', tourist_price: 100 }],
      }],
    }
    const answerTo = (requestID: string) => {
      const since = host.mark()
      host.deliver(orderBatchCreateTopic.requestEvent, { requestID, replyTo: BATCH, payload }, BATCH)
      return host.next(orderBatchCreateTopic.resultEvent, (p) => (p as { requestID: string }).requestID === requestID, since)
    }
    await standIn.clearRequests()
    try {
      const [a, b] = await sentAgainWhileHeld('/api/orders/batch-create', () => answerTo('batch-order-h-1'), () => answerTo('batch-order-h-2'))
      expect(((a.payload as { response: { rows: Record<string, unknown>[] } }).response.rows).map((r) => r.success)).toEqual([true])
      expect(b.payload).toEqual({ ...(a.payload as Record<string, unknown>), requestID: 'batch-order-h-2' })
    } finally {
      stop()
    }
    expect((await standIn.requests()).filter((r) => r.method === 'POST' && r.path === '/api/orders/batch-create')).toHaveLength(1)
  })

  test('a batch is answered with its rows; a row resent with its key replays its order; a failed reload still answers the orders', async () => {
    const session = await signInAs('admin')
    const host = new FakeHost()
    host.install('main')
    const stop = startOrderBatchResponder()
    await flush()
    const { product, departure } = await route()
    const { api } = await import('../../app/api')
    const { apiRequest } = await import('../../core/api/client')
    const handler = ((await apiRequest<{ data: Record<string, unknown>[] }>('employees', { query: { per_page: 1 } })).data[0]!).employee_id
    const BATCH = 'dialog-order-batch-create-1-4'
    const row = (no: number, key: string) => ({
      client_row_no: no, idempotency_key: `desktop-batch-order:${key}`, customer_name: `批量客户${no}`, contact_person: `批量客户${no}`, contact_phone: `1390000050${no}`,
      customer_id_card: `11010119900101123${no}`, total_amount: 100, paid_amount: 0, deposit_amount: 0, adult_count: 1, child_count: 0, baby_count: 0,
      items: [{ type: 'tour', name: 'x', quantity: 1, unit_price: 100, product_id: product.product_id }],
      tourists: [{ name: `批量客户${no}`, tourist_type: 'adult', relation: 'self', tourist_price: 100 }],
    })
    const payload = {
      common: { order_date: '2026-12-16', handler_id: handler, product_id: product.product_id, departure_id: departure.departure_id, order_type: 'confirmed', status: 'pending' },
      rows: [row(1, 'k1'), row(2, 'k2')],
    }
    const submit = (requestID: string, body = payload) => ask(host, orderBatchCreateTopic.requestEvent, orderBatchCreateTopic.resultEvent, { requestID, replyTo: BATCH, payload: body }, BATCH)
    const [first] = await submit('batch-order-1-a')
    const rows = (first!.payload.response as { rows: Record<string, unknown>[] }).rows
    expect(rows.map((r) => r.success)).toEqual([true, true])
    expect(first!.payload.listsRefreshed).toBe(true)
    expect(first!.to).toBe(BATCH)
    expect(host.sent.some((s) => s.event === orderListReloadNotice.event)).toBe(true)

    // the list read after the batch fails: the orders are still answered, and a resend replays them
    await standIn.rule({ method: 'GET', path: '/api/orders', times: 1, fail: { status: 500, body: { code: 500, message: '列表暂不可用', data: null, errors: null } } })
    const [again] = await submit('batch-order-1-b', { ...payload, rows: [row(2, 'k2')] })
    expect((again!.payload.response as { rows: Record<string, unknown>[] }).rows[0]).toMatchObject({ client_row_no: 2, success: true, order_id: rows[1]!.order_id })
    // made but not listed again: the window is told, so it does not claim the list refreshed
    expect(again!.payload.listsRefreshed).toBe(false)
    expect((await api.listOrders({ keyword: '批量客户', per_page: 10 })).total).toBe(2)
    await expectConsole('error', /\/api\/orders\?page=1&per_page=100 500/)

    const [coupons] = await ask(host, orderBatchCouponsTopic.requestEvent, orderBatchCouponsTopic.resultEvent, { requestID: 'batch-coupons-1-a', replyTo: BATCH, customerID: '../users', productID: '' }, BATCH)
    expect(coupons!.payload).toMatchObject({ customerID: '../users', error: '客户标识无效' })
    session.user = { ...session.user!, is_root: false, role_code: 'staff', permission_codes: ['order.view'] }
    // a new batch is refused (the rows sent before would get their kept answer: already made)
    const [denied] = await submit('batch-order-1-c', { ...payload, rows: [row(3, 'k3')] })
    expect(denied!.payload.error).toBe(TEXT_BATCH_DENIED)
    stop()
  })
})
