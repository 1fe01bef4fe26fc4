// The quote with fake timers, against the stand-in's real quote: quiet time after the last
// change, stale answers dropped, readiness, and review after a failed creation.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, test, vi } from 'vitest'
import { effectScope, nextTick, reactive } from 'vue'
import { configureApiClient } from '../../../core/api/client'
import { goodsInventory, goodsSales } from '../../../goods/api'
import { useGoodsQuote, TEXT_QUOTE_NOT_READY, TEXT_QUOTE_REVIEW } from '../../../goods/orders/useGoodsQuote'
import { pageRows } from '../../../goods/records'
import { useGoodsStore } from '../../../goods/store'
import { signInAs } from '../../helpers/signIn'
import { standIn, standInAvailable, useStandIn } from '../../helpers/standIn'
import { waitUntil } from '../../helpers/wait'

describe.skipIf(!standInAvailable)('useGoodsQuote', () => {
  useStandIn((url) => configureApiClient({ baseUrl: `${url}/api`, origin: url }))
  const stores = { chaoyang: '' }
  const skus: Record<string, string> = {}
  beforeAll(async () => {
    await standIn.reset()
    await signInAs('admin')
    const store = useGoodsStore()
    await store.loadLookups()
    stores.chaoyang = store.stores.find((s) => s.store_name === '朝阳总店')!.store_id!
    const codes: Record<string, string> = { 'SKU-PILLOW-01': 'pillow', 'SKU-CASE-20': 'suitcase', 'SKU-TEA-357': 'tea' }
    for (const row of pageRows(await goodsInventory.listGoodsSKUs({ per_page: 100 })) as { sku_id: string; sku_code: string }[]) {
      if (codes[row.sku_code]) skus[codes[row.sku_code]!] = row.sku_id
    }
  })
  afterAll(() => vi.useRealTimers())
  let scope: ReturnType<typeof effectScope>
  beforeEach(() => {
    scope = effectScope()
  })
  afterEach(() => {
    scope.stop()
    vi.useRealTimers()
  })

  function setUp(send: (input: Record<string, unknown>) => Promise<unknown> = (input) => goodsSales.quote(input)) {
    const input = reactive({ store_id: stores.chaoyang, items: [{ sku_id: skus.pillow!, qty: 1 }] })
    const enabled = reactive({ on: true })
    const calls: Record<string, unknown>[] = []
    const q = scope.run(() =>
      useGoodsQuote({ input: () => ({ ...input, items: input.items.map((i) => ({ ...i })) }), enabled: () => enabled.on, send: (i) => (calls.push(i), send(i)) }),
    )!
    return { input, enabled, calls, q }
  }

  const settle = async (q: { loading: { value: boolean } }) => {
    await waitUntil('the quote to load', () => expect(q.loading.value).toBe(false))
  }

  test('asks 250 ms after the last change; the answer of a superseded input is dropped', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
    const { input, calls, q } = setUp()
    vi.advanceTimersByTime(249)
    expect(calls).toHaveLength(0)
    vi.advanceTimersByTime(1)
    expect(calls).toHaveLength(1)
    // the quantity changes while the first request is in flight
    input.items[0]!.qty = 2
    await nextTick()
    await settle(q)
    expect(q.quote.value).toBeNull()
    expect(q.ready.value).toBe(false)
    vi.advanceTimersByTime(250)
    expect(calls.map((c) => (c.items as { qty: number }[])[0]!.qty)).toEqual([1, 2])
    await waitUntil('the quote to be ready', () => expect(q.ready.value).toBe(true))
    expect(q.quote.value!.items[0]).toMatchObject({ qty: 2, cash_due: '178.00' })
    expect(q.expectedHash()).toBe(q.quote.value!.quote_hash)
  })

  test('not ready: invalid input, disabled, unsellable; the review after a failed creation', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
    const { input, enabled, calls, q } = setUp()
    input.items[0]!.sku_id = ''
    await nextTick()
    vi.advanceTimersByTime(300)
    expect(calls).toHaveLength(0)
    expect(() => q.expectedHash()).toThrow(TEXT_QUOTE_NOT_READY)
    input.items[0] = { sku_id: skus.suitcase!, qty: 99 }
    await nextTick()
    vi.advanceTimersByTime(250)
    await settle(q)
    expect(q.quote.value!.items[0]).toMatchObject({ sellable: false, reason: '库存不足（可售 6）' })
    expect(q.ready.value).toBe(false)
    input.items[0] = { sku_id: skus.tea!, qty: 1 }
    await nextTick()
    vi.advanceTimersByTime(250)
    await waitUntil('the quote to be ready', () => expect(q.ready.value).toBe(true))
    const hash = q.expectedHash()
    q.requireReview()
    expect([q.ready.value, q.error.value]).toEqual([false, TEXT_QUOTE_REVIEW])
    await q.refresh()
    expect(q.expectedHash()).toBe(hash)
    enabled.on = false
    await nextTick()
    expect(q.quote.value).toBeNull()
  })

  test('a failure of the latest request shows its message', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
    const { q } = setUp(() => Promise.reject(new Error('')))
    vi.advanceTimersByTime(250)
    await settle(q)
    expect(q.error.value).toBe('试算失败，请重试')
    await q.refresh()
    expect(q.error.value).toBe('试算失败，请重试')
  })
})
