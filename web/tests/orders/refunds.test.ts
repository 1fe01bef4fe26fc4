// Refunds through the main window: the window's submission (fake host, fake
// timers: its 8 s limit, a foreign answer ignored), and the order list's
// handling against the stand-in (the payload read, one refund per form key,
// one submission at a time, the rights re-checked, a window answered).
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest'
import { apiRequest, configureApiClient } from '../../core/api/client'
import { useOrderRefund, TEXT_REFUND_BALANCE_DENIED, TEXT_REFUND_BUSY, TEXT_REFUND_DENIED, TEXT_REFUND_DONE, TEXT_REFUND_KEY_USED } from '../../orderList/useOrderRefund'
import { submitOrderRefund } from '../../orders/orderRefundBridge'
import { refundStart, refundSubmission, type RefundSubmission } from '../../orders/refund/rules'
import { useOrderStore } from '../../orders/store'
import { orderRefundTopic, TEXT_REFUND_TIMEOUT, TEXT_REFUND_UNAVAILABLE } from '../../orders/topics'
import { FakeHost, flush, uninstallHost } from '../helpers/fakeHost'
import { expectConsole, notOkAnswer } from '../helpers/console'
import { signInAs } from '../helpers/signIn'
import { currentStandInUrl, sentAgainWhileHeld, standIn, standInAvailable, useStandIn } from '../helpers/standIn'

// eslint-disable-next-line @typescript-eslint/no-explicit-any -- service answers read loosely in assertions
type Doc = Record<string, any>

const WINDOW = 'dialog-order-refund-1700000000000-3'
const submission: RefundSubmission = {
  orderId: '0f3a5c2e-1b2d-4c3e-8f9a-0a1b2c3d4e5f',
  refundScope: 'order',
  amount: 10,
  reason: '行程取消',
  refundMethod: 'wechat',
  refundDate: '2026-12-16',
  orderDisposition: 'financial_only',
  idempotencyKey: 'desktop-order-refund:x:1',
}

afterEach(() => {
  uninstallHost()
  vi.useRealTimers()
})

describe('the refund window submits to the main window', () => {
  test('the answer with its id counts, a foreign one does not; 8 s without one: reopen and check', async () => {
    vi.useFakeTimers()
    const host = new FakeHost()
    host.install(WINDOW)
    const seen: Doc[] = []
    host.bridge('main').listen(orderRefundTopic.requestEvent, ({ payload }) => seen.push(payload as Doc))
    const first = submitOrderRefund(submission)
    await vi.advanceTimersByTimeAsync(10)
    expect(seen[0]).toMatchObject({ submission, sourceWindowLabel: WINDOW, submissionId: expect.stringMatching(/^order-refund-[0-9a-z]+-[0-9a-z]{6}$/) })
    host.deliver(orderRefundTopic.resultEvent, { submissionId: 'order-refund-other', success: true, message: 'x' }, 'main')
    host.deliver(orderRefundTopic.resultEvent, { submissionId: seen[0]!.submissionId, success: false, message: '退款金额不能小于 0' }, 'main')
    expect(await first).toEqual({ submissionId: seen[0]!.submissionId, success: false, message: '退款金额不能小于 0' })

    const late = submitOrderRefund(submission)
    await vi.advanceTimersByTimeAsync(8000)
    expect(await late).toMatchObject({ success: false, message: TEXT_REFUND_TIMEOUT })
  })

  test('outside the desktop nothing is sent', async () => {
    expect(await submitOrderRefund(submission)).toEqual({ submissionId: '', success: false, message: TEXT_REFUND_UNAVAILABLE })
  })
})

describe.skipIf(!standInAvailable)("the order list's refunds against the stand-in", () => {
  useStandIn((url) => configureApiClient({ baseUrl: `${url}/api`, origin: url }))
  beforeEach(() => standIn.reset())

  async function paidOrder(): Promise<Doc> {
    const store = useOrderStore()
    const product = (await apiRequest<Doc>('products', { query: { per_page: 1, status: 'active' } })).data[0]
    const order = await store.createRemote({
      customer_name: '退款客户',
      product_id: product.product_id,
      product_name: product.product_name,
      total_amount: 3000,
      order_type: '确认订单',
      order_packages: [{ name: '温泉', content: '泡汤', price: 168, quantity: 1, amount: 168 }],
      tourists: [
        { name: '甲', tourist_type: 'adult', tourist_price: 2000 },
        { name: '乙', tourist_type: 'child', tourist_price: 1000 },
      ],
    })
    await store.registerPayment(order.id, { amount: 3000, paymentMethod: 'cash' })
    await fetch(`${currentStandInUrl()}/__control/orders/confirm-payments`, {
      method: 'POST',
      headers: { 'content-type': 'application/json' },
      body: JSON.stringify({ order_id: order.id }),
    })
    return order as unknown as Doc
  }
  /** The administrator's refund page in the desktop's main window on a paid order, and a package refund of it. */
  async function packageRefund(reason: string, key: string) {
    await signInAs('admin')
    const order = await paidOrder()
    const host = new FakeHost()
    host.install('main')
    const page = useOrderRefund(() => undefined, () => true)
    await flush()
    await page.openRefund({ id: order.id, title: order.title })
    const payload = page.payload.value!
    const body = refundSubmission(payload, { ...refundStart(payload), scope: 'package', lines: { '温泉-1': 168 }, reason }, key)
    return { order, host, page, payload, body }
  }
  const refundPosts = async (id: string) => (await standIn.requests()).filter((r) => r.method === 'POST' && r.path === `/api/orders/${id}/refunds`)

  test('opening reads the payload; a key resent gets the first answer and one refund; busy and rights refuse', async () => {
    const session = await signInAs('admin')
    const order = await paidOrder()
    const refunded: Doc[] = []
    const page = useOrderRefund((o) => refunded.push(o), () => true)
    await page.openRefund({ id: order.id, order_no: order.order_no, title: order.title })
    const payload = page.payload.value!
    expect(page.open.value).toBe(true)
    expect(payload).toMatchObject({ orderId: order.id, orderNo: order.order_no, eligibility: { available_refund_amount: 3000 } })
    expect(payload.eligibility.tourists.map((t) => t.available_amount)).toEqual([2000, 1000])

    // both tourists: the first takes its 2000, the second gets the remaining 1000
    const start = refundStart(payload)
    const body = refundSubmission(payload, { ...start, scope: 'tourist', lines: { [payload.eligibility.tourists[1]!.tourist_id]: 600 }, reason: '行程变更' }, 'desktop-order-refund:k1')
    await standIn.clearRequests()
    const [a, b] = await Promise.all([page.handleRefund(body), page.handleRefund({ ...body, idempotencyKey: 'desktop-order-refund:k2' })])
    expect([a, b]).toEqual([{ success: true, message: TEXT_REFUND_DONE }, { success: false, message: TEXT_REFUND_BUSY }])
    expect(await page.handleRefund(body)).toEqual({ success: true, message: TEXT_REFUND_DONE })
    expect(await page.handleRefund({ ...body, reason: '另一个原因' })).toEqual({ success: false, message: TEXT_REFUND_KEY_USED })
    // another user signed in since: the first user's kept answer is not theirs to get
    const first = session.user!
    session.user = { ...first, user_id: 'u-another', is_root: false, role_code: 'staff', permission_codes: ['order.view'] }
    expect(await page.handleRefund(body)).toEqual({ success: false, message: TEXT_REFUND_DENIED })
    session.user = first
    expect(await refundPosts(order.id)).toHaveLength(1)
    expect(refunded.map((o) => o.id)).toEqual([order.id])
    expect((await apiRequest<Doc>(`orders/${order.id}/refund-eligibility`)).available_refund_amount).toBe(2400)

    session.user = { ...session.user!, is_root: false, role_code: 'staff', permission_codes: ['order.view', 'order.refund.create'] }
    const toBalance = { ...body, refundMethod: 'customer_balance', idempotencyKey: 'desktop-order-refund:k3' }
    expect(await page.handleRefund(toBalance)).toEqual({ success: false, message: TEXT_REFUND_BALANCE_DENIED })
    expect(page.canRefundToBalance.value).toBe(false)
    expect(await refundPosts(order.id)).toHaveLength(1)
    page.stop()
  })

  test('a refund made whose order cannot be read back is a success that says so, answered again from memory', async () => {
    await signInAs('admin')
    const order = await paidOrder()
    const refunded: Doc[] = []
    const page = useOrderRefund((o) => refunded.push(o), () => true)
    await page.openRefund({ id: order.id, title: order.title })
    const payload = page.payload.value!
    const body = refundSubmission(payload, { ...refundStart(payload), scope: 'tourist', lines: { [payload.eligibility.tourists[1]!.tourist_id]: 100 }, reason: '行程变更' }, 'desktop-order-refund:r1')
    await standIn.rule({ method: 'GET', path: `/api/orders/${order.id}/refunds`, fail: { status: 500, body: { message: '退款列表暂不可用' } } })
    await standIn.clearRequests()
    const done = { success: true, message: `${TEXT_REFUND_DONE}，订单刷新失败：退款列表暂不可用`, refreshFailed: true }
    expect(await page.handleRefund(body)).toEqual(done)
    expect(await page.handleRefund(body)).toEqual(done)
    await expectConsole('error', notOkAnswer('GET', `/api/orders/${order.id}/refunds`, 500))
    expect(await refundPosts(order.id)).toHaveLength(1)
    expect(refunded).toEqual([])
    page.stop()
  })

  test("a window's refund sent again while the first is held at the service waits for it: one refund, the first one's answer for both", async () => {
    const { order, host, page, body } = await packageRefund('重发退款', 'desktop-order-refund:held')
    const answerTo = (submissionId: string) => {
      const since = host.mark()
      host.deliver(orderRefundTopic.requestEvent, { submission: body, submissionId, sourceWindowLabel: WINDOW }, WINDOW)
      return host.next(orderRefundTopic.resultEvent, (p) => (p as { submissionId: string }).submissionId === submissionId, since)
    }
    await standIn.clearRequests()
    try {
      // the window's 8 s passed and 提交 was pressed again: the same form
      const [a, b] = await sentAgainWhileHeld(`/api/orders/${String(order.id)}/refunds`, () => answerTo('order-refund-h-111111'), () => answerTo('order-refund-h-222222'))
      expect(a.payload).toEqual({ submissionId: 'order-refund-h-111111', success: true, message: TEXT_REFUND_DONE })
      expect(b.payload).toEqual({ submissionId: 'order-refund-h-222222', success: true, message: TEXT_REFUND_DONE })
    } finally {
      page.stop()
    }
    expect(await refundPosts(String(order.id))).toHaveLength(1)
  })

  test('a package refund is order scope without cancelling; a window is answered with its id', async () => {
    const { order, host, page, payload, body } = await packageRefund('不去了', 'desktop-order-refund:p1')
    expect(payload.packages).toEqual([{ id: '温泉-1', name: '温泉', content: '泡汤', quantity: 1, price: 168, amount: 168 }])
    expect(body).toMatchObject({ refundScope: 'order', amount: 168, orderDisposition: 'financial_only', reason: '自选包退款：温泉；不去了' })
    // a forged sender gets nothing: the genuine request after it is answered alone
    host.deliver(orderRefundTopic.requestEvent, { submission: body, submissionId: 'order-refund-b-123456', sourceWindowLabel: WINDOW }, 'dialog-action-1-1')
    host.deliver(orderRefundTopic.requestEvent, { submission: body, submissionId: 'order-refund-a-123456', sourceWindowLabel: WINDOW }, WINDOW)
    await host.next(orderRefundTopic.resultEvent)
    const answers = host.sent.filter((s) => s.event === orderRefundTopic.resultEvent)
    expect(answers).toEqual([{ from: 'main', to: WINDOW, event: orderRefundTopic.resultEvent, payload: { submissionId: 'order-refund-a-123456', success: true, message: TEXT_REFUND_DONE } }])
    const read = await apiRequest<Doc>(`orders/${order.id}`)
    expect(read.status).toBe('refunding')
    page.stop()
  })
})
