// Preview generations and the idempotency key, against the stand-in's real batch preview and apply.
import { beforeEach, describe, expect, test } from 'vitest'
import { configureApiClient } from '../../../core/api/client'
import { runGoodsAction } from '../../../goods/dispatcher'
import { useGoodsBatch, type BatchCall } from '../../../goods/batch/useGoodsBatch'
import { expectConsole, notOkAnswer } from '../../helpers/console'
import { signInAs } from '../../helpers/signIn'
import { standIn, standInAvailable, useStandIn } from '../../helpers/standIn'

describe.skipIf(!standInAvailable)('useGoodsBatch', () => {
  useStandIn((url) => configureApiClient({ baseUrl: `${url}/api`, origin: url }))
  beforeEach(async () => {
    await standIn.reset()
    await signInAs('admin')
  })

  /** The real actions, with answers that can be held back and the bodies that went out. */
  function setUp() {
    const sent: { action: string; body: Record<string, unknown> }[] = []
    const held: (() => void)[] = []
    let holding = false
    const call: BatchCall = async (action, payload) => {
      sent.push({ action, body: payload.payload as Record<string, unknown> })
      const answer = runGoodsAction(action, payload)
      if (holding) await new Promise<void>((release) => held.push(release))
      return answer
    }
    let keys = 0
    const batch = useGoodsBatch(call, () => `key-${(keys += 1)}`)
    return { batch, sent, held, hold: (on: boolean) => (holding = on) }
  }
  const pillow = [{ sku_code: 'SKU-PILLOW-01', sale_price: '80.00' }]
  const tea = [{ sku_code: 'SKU-TEA-357', status: 'inactive' as const }]

  test('each preview brings a new key; a discarded or superseded answer is dropped', async () => {
    const { batch, held, hold } = setUp()
    expect(await batch.preview(pillow)).toEqual({ kind: 'done' })
    expect(batch.state.key).toBe('key-1')
    expect(batch.state.preview!.items[0]!.after!.skus).toMatchObject([{ sale_price: '80.00' }])

    // a change of the choices discards preview and key; the answer then on its way no longer counts
    hold(true)
    const late = batch.preview(tea)
    expect(batch.state.preview).toBeNull()
    expect(await batch.preview(pillow)).toEqual({ kind: 'ignored' })
    batch.discard()
    expect(batch.state.busy).toBe(true)
    held.shift()!()
    expect(await late).toEqual({ kind: 'ignored' })
    expect([batch.state.preview, batch.state.key, batch.state.busy]).toEqual([null, '', false])

    hold(false)
    await batch.preview(tea)
    expect(batch.state.key).toBe('key-2')
    expect(batch.state.preview!.items[0]!.after!.status).toBe('inactive')
  })

  test('the apply sends the preview\'s revisions under its key; a failed one keeps both and its retry replays', async () => {
    const { batch, sent } = setUp()
    await batch.preview(pillow)
    const revision = batch.state.preview!.items[0]!.revision
    await standIn.rule({ method: 'POST', path: '/api/goods/batch/apply', fail: { status: 503 }, times: 1 })
    const failed = await batch.apply()
    expect(failed.kind).toBe('failed')
    await expectConsole('error', notOkAnswer('POST', '/api/goods/batch/apply', 503))
    expect([batch.state.key, batch.state.preview?.can_submit]).toEqual(['key-1', true])

    expect(await batch.apply()).toEqual({ kind: 'done' })
    const applies = sent.filter((s) => s.action === 'batch-apply').map((s) => s.body)
    expect(applies).toHaveLength(2)
    expect(applies[1]).toEqual(applies[0])
    expect(applies[0]).toMatchObject({ idempotency_key: 'key-1', items: [{ sku_code: 'SKU-PILLOW-01', sale_price: '80.00', revision, goods_id: expect.any(String) }] })
    expect(batch.state.result!.batch_id).toMatch(/^GB/)
    expect([batch.state.preview, batch.state.key]).toEqual([null, ''])
    // nothing left to apply
    expect(await batch.apply()).toEqual({ kind: 'ignored' })
  })

  test('a moved revision refuses the apply; the next preview gets a new key and goes through', async () => {
    const { batch } = setUp()
    await batch.preview(pillow)
    const goodsId = batch.state.preview!.items[0]!.goods_id
    await runGoodsAction('update-goods-status', { id: goodsId, status: 'inactive' })
    const refused = await batch.apply()
    expect(refused).toEqual({ kind: 'failed', message: expect.stringContaining('请重新预检') })
    await expectConsole('error', notOkAnswer('POST', '/api/goods/batch/apply', 409))
    await batch.preview(pillow)
    expect(batch.state.key).toBe('key-2')
    expect(await batch.apply()).toEqual({ kind: 'done' })
  })

  test('a preview with one refused row cannot be applied', async () => {
    const { batch, sent } = setUp()
    await batch.preview([...pillow, { sku_code: 'SKU-NONE' }])
    expect(batch.state.preview!.can_submit).toBe(false)
    expect(batch.state.preview!.items[1]!.error).toContain('SKU-NONE')
    expect(await batch.apply()).toEqual({ kind: 'ignored' })
    expect(sent.map((s) => s.action)).toEqual(['batch-preview'])
  })
})
