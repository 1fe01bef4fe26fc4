// The batch window's requests (fake host, fake timers): one batch at a time,
// its 60 s limit, an error answer, coupons side by side, closing.
import { afterEach, describe, expect, test, vi } from 'vitest'
import { batchDoneNotice, createBatchSubmitter, TEXT_BATCH_NOT_READY, TEXT_BATCH_PENDING, TEXT_BATCH_WINDOW_CLOSED } from '../../orders/batch/submitThroughMain'
import { orderBatchCouponsTopic, orderBatchCreateTopic } from '../../orders/topics'
import { FakeHost, uninstallHost } from '../helpers/fakeHost'
import { waitUntil } from '../helpers/wait'

const WINDOW = 'dialog-order-batch-create-1700000000000-5'
const body = { common: {}, rows: [] }

afterEach(() => {
  uninstallHost()
  vi.useRealTimers()
})

function windowHost() {
  const host = new FakeHost()
  host.install(WINDOW)
  const seen: Record<string, unknown>[] = []
  for (const event of [orderBatchCreateTopic.requestEvent, orderBatchCouponsTopic.requestEvent]) {
    host.bridge('main').listen(event, ({ payload }) => seen.push(payload as Record<string, unknown>))
  }
  return { host, seen }
}

describe('the batch window asks the main window', () => {
  test('the answer with its id resolves; a second batch waits; an error rejects; 60 s: the time-out', async () => {
    vi.useFakeTimers()
    const { host, seen } = windowHost()
    const submitter = createBatchSubmitter(() => 'main')
    const first = submitter.submit(body)
    await vi.advanceTimersByTimeAsync(10)
    expect(seen[0]).toMatchObject({ payload: body, replyTo: WINDOW, requestID: expect.stringMatching(/^batch-order-\d+-[0-9a-f]+$/) })
    await expect(submitter.submit(body)).rejects.toThrow(TEXT_BATCH_PENDING)
    host.deliver(orderBatchCreateTopic.resultEvent, { requestID: seen[0]!.requestID, replyTo: WINDOW, response: { rows: [] }, listsRefreshed: false }, 'main')
    await expect(first).resolves.toEqual({ rows: [] })
    // the orders were made but the main window's list was not read again: no claim that it was
    expect(batchDoneNotice(2, submitter.listsRefreshed())).toEqual({ kind: 'warning', text: '批量下单成功 2 笔，订单列表未能刷新，请在主窗口刷新后查看' })

    const failing = submitter.submit(body)
    await vi.advanceTimersByTimeAsync(10)
    host.deliver(orderBatchCreateTopic.resultEvent, { requestID: seen[1]!.requestID, replyTo: WINDOW, error: '所选团期余位不足' }, 'main')
    await expect(failing).rejects.toThrow('所选团期余位不足')

    const late = submitter.submit(body).catch((e: Error) => e.message)
    await vi.advanceTimersByTimeAsync(60010)
    expect(await late).toBe('批量下单请求超时，请检查网络后重试')
  })

  test('coupon look-ups run side by side; closing fails what is pending; without an origin nothing is sent', async () => {
    const { host, seen } = windowHost()
    const submitter = createBatchSubmitter(() => 'main')
    const a = submitter.loadCoupons('c1', 'p1')
    const b = submitter.loadCoupons('c2', 'p1').catch((e: Error) => e.message)
    await waitUntil('both look-ups sent', () => expect(seen.map((s) => s.customerID)).toEqual(['c1', 'c2']))
    host.deliver(orderBatchCouponsTopic.resultEvent, { requestID: seen[0]!.requestID, replyTo: WINDOW, customerID: 'c1', coupons: [{ coupon_code: 'Q1' }] }, 'main')
    await expect(a).resolves.toEqual([{ coupon_code: 'Q1' }])
    submitter.close()
    expect(await b).toBe(TEXT_BATCH_WINDOW_CLOSED)
    await expect(createBatchSubmitter(() => '').submit(body)).rejects.toThrow(TEXT_BATCH_NOT_READY)
  })
})
