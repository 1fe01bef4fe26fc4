// One QR collection with fake ways to the server and fake timers: loading and
// the amount it starts with, creating (and replacing with consent), polling
// at once then every 3 s without overlap, one paid notice, the end states.
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest'
import { createOnlinePaymentSession, POLL_INTERVAL_MS, type OnlinePaymentWays } from '../../payments/onlinePaymentSession'

const ORDER = '0f3a5c2e-1b2d-4c3e-8f9a-0a1b2c3d4e5f'
const channel = { callback_binding_id: 'b1', platform_code: 'wechatpay', display_name: '门店微信', new_order_enabled: true, business_type: 'order_collection' }
const setup = (over: Record<string, unknown> = {}) => ({
  order: { order_id: ORDER, order_no: 'TO1', remaining_amount: 300, total_amount: 300 },
  channels: [channel, { ...channel, callback_binding_id: 'b2', display_name: '本地测试支付' }],
  receivableNodes: [{ node_id: 'n1', node_type: 'deposit', remaining_amount: 200 }],
  ...over,
})

function harness(answers: Partial<OnlinePaymentWays> = {}) {
  const notices: [string, string][] = []
  const polls: unknown[] = []
  let nextStatus: () => Record<string, unknown> = () => ({ payment_order_id: 'p1', status: 'pending', code_url: '' })
  const ways: OnlinePaymentWays = {
    load: vi.fn(async () => setup()),
    create: vi.fn(async (_id, body) => ({ payment_order_id: 'p1', code_url: 'weixin://pay/1', status: 'created', amount_fen: Math.round(body.amount * 100) })),
    replace: vi.fn(async () => undefined),
    poll: vi.fn(async (_id, intent) => {
      polls.push(intent)
      return nextStatus()
    }),
    draw: vi.fn(async (text: string) => `data:image/png;base64,${btoa(text)}`),
    confirmReplace: vi.fn(async () => true),
    notify: (kind, message) => notices.push([kind, message]),
    ...answers,
  }
  const session = createOnlinePaymentSession(ways)
  const paid = vi.fn()
  session.onPaid(paid)
  return { session, ways, notices, polls, paid, setStatus: (f: () => Record<string, unknown>) => (nextStatus = f) }
}

beforeEach(() => vi.useFakeTimers())
afterEach(() => vi.useRealTimers())

describe('loading', () => {
  test.each<[string, Record<string, unknown>, number | null, string]>([
    ['500 asked on 300 remaining is cut to 300', { amount: 500 }, 300, 'b1'],
    ['nothing asked takes the cap', {}, 300, 'b1'],
    ['a preferred unusable binding falls back to the first usable', { preferredBindingId: 'b2' }, 300, 'b1'],
  ])('%s', async (_name, given, amount, binding) => {
    const { session } = harness()
    await session.load(ORDER, given)
    expect([session.amount.value, session.bindingId.value, session.cap.value]).toEqual([amount, binding, 300])
  })

  test('choosing the deposit node sets and limits the amount to 200', async () => {
    const { session } = harness()
    await session.load(ORDER, { amount: 300 })
    session.chooseNode('n1')
    expect([session.amount.value, session.cap.value]).toEqual([200, 200])
  })

  test('a failed load shows its message and empties the lists; a stale load is dropped', async () => {
    let fail = true
    const { session } = harness({ load: vi.fn(async () => (fail ? Promise.reject(new Error('订单不存在')) : setup())) })
    await session.load(ORDER)
    expect([session.error.value, session.channels.value.length, session.amount.value]).toEqual(['订单不存在', 0, null])
    fail = false
    await session.load(ORDER)
    expect(session.error.value).toBe('')
  })

  test('autoCreate creates at once', async () => {
    const { session, ways } = harness()
    await session.load(ORDER, { autoCreate: true, amount: 120 })
    expect(ways.create).toHaveBeenCalledWith(ORDER, expect.objectContaining({ amount: 120, callback_binding_id: 'b1' }))
    expect(session.qrImage.value).toMatch(/^data:image\/png/)
    session.close()
  })
})

describe('creating', () => {
  test('refusals before anything is sent', async () => {
    const { session, ways, notices } = harness({ load: vi.fn(async () => setup({ channels: [] })) })
    await session.load(ORDER)
    await session.create()
    expect(notices).toEqual([['warning', '请选择可用于订单收款的支付渠道']])
    expect(ways.create).not.toHaveBeenCalled()
    const zero = harness({ load: vi.fn(async () => setup({ order: { remaining_amount: 0 } })) })
    await zero.session.load(ORDER)
    await zero.session.create()
    expect(zero.notices).toEqual([['warning', '当前没有可收金额']])
  })

  test('an unpaid code: keeping it sends nothing more; replacing closes it and makes a new key', async () => {
    const refusal = new Error('该订单已有待支付二维码，请先关闭旧二维码后再生成')
    const keep = harness({ create: vi.fn(async () => Promise.reject(refusal)), confirmReplace: vi.fn(async () => false) })
    await keep.session.load(ORDER)
    await keep.session.create()
    expect(keep.notices).toEqual([['info', '已保留原待支付二维码']])
    expect(keep.ways.replace).not.toHaveBeenCalled()

    let first = true
    const keys: string[] = []
    const swap = harness({
      create: vi.fn(async (_id, body) => {
        keys.push(body.idempotency_key)
        if (first) {
          first = false
          throw refusal
        }
        return { payment_order_id: 'p2', code_url: 'weixin://pay/2', status: 'created' }
      }),
    })
    await swap.session.load(ORDER)
    await swap.session.create()
    expect(swap.ways.replace).toHaveBeenCalledWith(ORDER)
    expect(keys).toHaveLength(2)
    expect(keys[0]).not.toBe(keys[1])
    swap.session.close()
  })

  test.each<[string, Record<string, unknown>, string]>([
    ['no payment order id', { code_url: 'weixin://x' }, '后端未返回有效的收款二维码'],
    ['an empty code', { payment_order_id: 'p1', code_url: ' ' }, '后端未返回有效的收款二维码'],
    ['a code of 5000 characters', { payment_order_id: 'p1', code_url: 'a'.repeat(5000) }, '收款二维码内容无效'],
  ])('%s', async (_name, answer, error) => {
    const { session } = harness({ create: vi.fn(async () => answer) })
    await session.load(ORDER)
    const key = session.currentKey()
    await session.create()
    expect([session.error.value, session.intent.value]).toEqual([error, null])
    // the key stays for a retry of the same creation
    expect(session.currentKey()).toBe(key)
  })
})

describe('polling', () => {
  test('at once, then every 3 s, never overlapping; provider_paid goes on; succeeded ends with one notice', async () => {
    const h = harness()
    let release!: () => void
    h.setStatus(() => ({ payment_order_id: 'p1', status: 'pending', code_url: '' }))
    await h.session.load(ORDER)
    await h.session.create()
    expect(h.polls).toHaveLength(1)
    expect(h.session.intent.value?.code_url).toBe('weixin://pay/1')

    // a slow poll: the next ticks are skipped until it answers
    h.ways.poll = vi.fn(() => new Promise((resolve) => (release = () => resolve({ payment_order_id: 'p1', status: 'provider_paid' }))))
    await vi.advanceTimersByTimeAsync(POLL_INTERVAL_MS)
    await vi.advanceTimersByTimeAsync(POLL_INTERVAL_MS * 2)
    expect(h.ways.poll).toHaveBeenCalledTimes(1)
    release()
    await vi.advanceTimersByTimeAsync(0)
    expect(h.session.status.value).toBe('provider_paid')
    expect(h.session.polling.value).toBe(true)

    h.ways.poll = vi.fn(async () => ({ payment_order_id: 'p1', payment_status: 'SUCCEEDED', status: 'pending' }))
    await vi.advanceTimersByTimeAsync(POLL_INTERVAL_MS)
    expect(h.session.paid.value).toBe(true)
    expect(h.session.polling.value).toBe(false)
    await vi.advanceTimersByTimeAsync(POLL_INTERVAL_MS * 3)
    expect(h.ways.poll).toHaveBeenCalledTimes(1)
    expect(h.notices.filter(([, m]) => m === '线上支付已完成')).toHaveLength(1)
    expect(h.paid).toHaveBeenCalledTimes(1)
  })

  test.each(['closed', 'failed', 'replaced', 'expired'])('stops on %s and shows it', async (status) => {
    const h = harness()
    h.setStatus(() => ({ payment_order_id: 'p1', status }))
    await h.session.load(ORDER)
    await h.session.create()
    await vi.advanceTimersByTimeAsync(0)
    expect([h.session.status.value, h.session.polling.value]).toEqual([status, false])
    await vi.advanceTimersByTimeAsync(POLL_INTERVAL_MS * 2)
    expect(h.polls).toHaveLength(1)
  })

  test('poll failures are ignored; closing stops polling; regenerating forgets the code', async () => {
    const h = harness({ poll: vi.fn(async () => Promise.reject(new Error('网络错误'))) })
    await h.session.load(ORDER)
    await h.session.create()
    await vi.advanceTimersByTimeAsync(POLL_INTERVAL_MS)
    expect(h.session.error.value).toBe('')
    const key = h.session.currentKey()
    h.session.regenerate()
    expect([h.session.intent.value, h.session.qrImage.value, h.session.amount.value, h.session.polling.value]).toEqual([null, '', 300, false])
    expect(h.session.currentKey()).not.toBe(key)
    await h.session.create()
    h.session.close()
    const calls = (h.ways.poll as ReturnType<typeof vi.fn>).mock.calls.length
    await vi.advanceTimersByTimeAsync(POLL_INTERVAL_MS * 3)
    expect((h.ways.poll as ReturnType<typeof vi.fn>).mock.calls.length).toBe(calls)
  })
})
