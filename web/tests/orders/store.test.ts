// The order store against the stand-in: pages and statistics, writes raising
// the revision, and the order of the payment and refund refusals (nothing is
// sent when one applies).
import { setActivePinia } from 'pinia'
import { beforeEach, describe, expect, test } from 'vitest'
import { createApp } from 'vue'
import { apiRequest, clearAuthToken, configureApiClient } from '../../core/api/client'
import { useSessionStore } from '../../core/session/store'
import { createStoreContainer } from '../../core/stores/container'
import { useOrderStore } from '../../orders/store'
import { expectConsole, notOkAnswer } from '../helpers/console'
import { DEMO_PASSWORD, standIn, standInAvailable, useStandIn, currentStandInUrl } from '../helpers/standIn'

// eslint-disable-next-line @typescript-eslint/no-explicit-any -- service answers read loosely in assertions
type Doc = Record<string, any>

async function control(path: string, body: unknown): Promise<void> {
  await fetch(`${currentStandInUrl()}/__control/${path}`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(body) })
}

describe.skipIf(!standInAvailable)('order store against the stand-in', () => {
  useStandIn((url) => configureApiClient({ baseUrl: `${url}/api`, origin: url }))
  beforeEach(async () => {
    await standIn.reset()
    clearAuthToken()
    const pinia = createStoreContainer()
    createApp({}).use(pinia)
    setActivePinia(pinia)
    await useSessionStore().login('admin', DEMO_PASSWORD)
  })

  async function created(store: ReturnType<typeof useOrderStore>, total = 3000) {
    const product = (await apiRequest<Doc>('products', { query: { per_page: 1, status: 'active' } })).data[0]
    return store.createRemote({
      customer_name: '测试客户',
      product_id: product.product_id,
      product_name: product.product_name,
      total_amount: total,
      order_type: '确认订单',
      tourists: [
        { name: '甲', tourist_type: 'adult', tourist_price: 2000 },
        { name: '乙', tourist_type: 'child', tourist_price: 1000 },
      ],
    })
  }

  const sent = async (path: string, method = 'POST') => (await standIn.requests()).filter((r) => r.method === method && r.path === path)

  test('loadOrders fills items, total and statistics once; queryOrderPage leaves the state', async () => {
    const store = useOrderStore()
    await store.loadOrders()
    expect([store.ordersLoaded, store.items.length, store.orderTotal, store.orderStatistics?.total_count]).toEqual([true, 36, 36, 36])
    await standIn.clearRequests()
    await store.loadOrders()
    expect(await standIn.requests()).toEqual([])
    const page = await store.queryOrderPage({ order_type: 'reserved', page: 1, per_page: 5 })
    expect(page.data.every((o) => o.tab === 'reserved')).toBe(true)
    expect(store.items).toHaveLength(36)
  })

  test('create, update and delete raise the revision; create keys are the record key or desktop-order:<uuid>', async () => {
    const store = useOrderStore()
    const order = await created(store)
    expect(store.orderRevision).toBe(1)
    const [body] = (await sent('/api/orders')).map((r) => r.body as Doc)
    expect(body!.idempotency_key).toMatch(/^desktop-order:[0-9a-f-]{36}$/)
    const updated = await store.updateRemote({ ...order, remark: '改了' })
    expect(updated.remark).toBe('改了')
    await expect(store.updateRemote({ id: 'x' })).rejects.toThrow('订单编号无效，无法保存')
    await store.deleteRemote(order.id)
    expect([store.orderRevision, store.getByID(order.id)]).toEqual([3, undefined])
    await expect(store.deleteRemote('../x')).rejects.toThrow('订单编号无效，无法删除')
  })

  test('registerPayment: refusals in their order, then a pending payment and the order re-read', async () => {
    const store = useOrderStore()
    const order = await created(store)
    const cancelled = (await store.queryOrderPage({ status: 'cancelled', per_page: 1 })).data[0]!
    await standIn.clearRequests()
    const cases: [string, Doc, string][] = [
      ['not-a-uuid', { amount: 5 }, '订单编号无效，无法登记收款'],
      [order.id, { amount: 0 }, '收款金额必须大于 0'],
      [cancelled.id, { amount: -1 }, '收款金额必须大于 0'],
      [cancelled.id, { amount: 1 }, '当前订单不能登记收款'],
      [order.id, { amount: 3000.01 }, '收款金额不能超过订单未收金额'],
    ]
    for (const [id, input, message] of cases) await expect(store.registerPayment(id, input as never)).rejects.toThrow(message)
    expect(await sent(`/api/orders/${order.id}/payments`)).toEqual([])

    const revision = store.orderRevision
    const after = await store.registerPayment(order.id, { amount: 1000, paymentMethod: '微信', idempotencyKey: 'desktop-order-payment:fixed' })
    const [payment] = await sent(`/api/orders/${order.id}/payments`)
    expect(payment!.body).toMatchObject({ amount: 1000, method: 'wechat', payment_method: 'wechat', idempotency_key: 'desktop-order-payment:fixed', remark: '' })
    expect((payment!.body as Doc).payment_date).toMatch(/^\d{4}-\d{2}-\d{2}$/)
    expect(after.refreshed && [after.value.payment_status, store.orderRevision, store.paymentsByOrder(order.id).map((p) => p.review_status)]).toEqual(['pending', revision + 1, ['待财务确认']])

    // made, then the re-read fails: given back, not thrown, so no one pays twice
    await standIn.rule({ method: 'GET', path: `/api/orders/${order.id}/payments`, fail: { status: 500, body: { message: '收款列表暂不可用' } } })
    const unread = await store.registerPayment(order.id, { amount: 500, paymentMethod: 'cash', idempotencyKey: 'desktop-order-payment:second' })
    await expectConsole('error', notOkAnswer('GET', `/api/orders/${order.id}/payments`, 500))
    expect(unread).toEqual({ refreshed: false, error: expect.objectContaining({ message: '收款列表暂不可用' }) })
    expect(await sent(`/api/orders/${order.id}/payments`)).toHaveLength(2)
    await standIn.clearRules()
  })

  test('requestRefund: refusals, the form key resent, a no-collection order sent as 0 with method other', async () => {
    const store = useOrderStore()
    const order = await created(store)
    // no collection at all: amount 0 and method other whatever was chosen
    await store.requestRefund(order.id, { refundScope: 'order', amount: 500, refundMethod: '现金', orderDisposition: 'full_cancel' })
    const [free] = await sent(`/api/orders/${order.id}/refunds`)
    expect(free!.body).toMatchObject({ amount: 0, refund_method: 'other', refund_scope: 'order', order_disposition: 'full_cancel', reason: '客户申请退款' })
    expect((free!.body as Doc).idempotency_key).toMatch(new RegExp(`^desktop-order-refund:${order.id}:\\d+$`))

    const paid = await created(store)
    await store.registerPayment(paid.id, { amount: 3000, paymentMethod: 'cash' })
    await control('orders/confirm-payments', { order_id: paid.id })
    const eligibility = await apiRequest<Doc>(`orders/${paid.id}/refund-eligibility`)
    const [adult, child] = eligibility.tourists as Doc[]
    await standIn.clearRequests()
    const refusals: [Doc, string][] = [
      [{ refundScope: 'tourist', touristItems: [] }, '请至少选择一名游客并填写退款金额'],
      [{ refundScope: 'tourist', touristItems: [{ touristID: 'nobody', amount: 1 }] }, '请至少选择一名游客并填写退款金额'],
      [{ refundScope: 'tourist', touristItems: [{ touristID: child!.tourist_id, amount: 1000.01 }] }, '游客退款金额不能超过该游客可退金额，且合计不能超过已收款'],
      [{ refundScope: 'tourist', touristItems: [{ touristID: child!.tourist_id, amount: 0 }] }, '请填写退款金额，最多 3000.00 元（已收款可退）'],
      [{ refundScope: 'order', amount: -1 }, '退款金额不能小于 0'],
      [{ refundScope: 'order', amount: 3000.5 }, '退款金额不能超过已收款可退金额 3000.00 元'],
      [{ refundScope: 'order', amount: 0 }, '请填写退款金额，最多 3000.00 元（已收款可退）'],
    ]
    for (const [submission, message] of refusals) await expect(store.requestRefund(paid.id, submission)).rejects.toThrow(message)
    expect(await sent(`/api/orders/${paid.id}/refunds`)).toEqual([])

    await store.requestRefund(paid.id, {
      refundScope: 'tourist',
      touristItems: [{ touristID: child!.tourist_id, amount: 300 }, { touristID: adult!.tourist_id, amount: 200 }],
      idempotencyKey: 'refund-form-key',
    })
    const [made] = await sent(`/api/orders/${paid.id}/refunds`)
    const ids = [adult!.tourist_id, child!.tourist_id].sort()
    expect((made!.body as Doc).tourist_items.map((i: Doc) => i.tourist_id)).toEqual(ids)
    expect(made!.body).toMatchObject({ refund_scope: 'tourist', idempotency_key: 'refund-form-key', refund_method: 'other' })
    expect(store.refundsByOrder(paid.id).map((r) => r.status)).toEqual(['待审批'])
  })
})
