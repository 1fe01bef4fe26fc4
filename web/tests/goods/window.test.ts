// The goods window's modes and payload, and its saving: one save at a time, questions through
// main with the window's own message box when no confirmation window can open, reload notices.
import { afterEach, describe, expect, test } from 'vitest'
import { installGoodsRequester } from '../../goods/goodsDialogBridge'
import { goodsReloadNotice } from '../../goods/topics'
import { furtherPayload, furtherSize, modePrimary, modeRead, modeSize, modeTitle, readGoodsWindowPayload, type GoodsWindowMode } from '../../goods/window/modes'
import { askRisk, confirmOrCancel, GoodsSavedPartly, useGoodsSave } from '../../goods/window/saving'
import { FakeHost, uninstallHost } from '../helpers/fakeHost'
import { waitUntil } from '../helpers/wait'
import { goodsReloadScopes } from '../../goods/dialogActions'

afterEach(() => uninstallHost())

describe('modes', () => {
  test.each<[GoodsWindowMode, string, string, string | null, ReturnType<typeof modeSize>]>([
    ['goods-detail', '商品详情', '', 'get-goods', { width: 860, height: 760, minWidth: 660, minHeight: 520 }],
    ['purchase-form', '商品入库', '确认入库', null, { width: 860, height: 760, minWidth: 660, minHeight: 520 }],
    ['stocktake-form', '新建盘点草稿', '保存草稿', null, { width: 860, height: 760, minWidth: 660, minHeight: 520 }],
    ['purchase-return-form', '新建采购退货草稿', '保存草稿', 'get-purchase', { width: 860, height: 760, minWidth: 660, minHeight: 520 }],
    ['inventory-unfreeze', '解冻库存', '确认解冻', null, { width: 860, height: 760, minWidth: 660, minHeight: 520 }],
    ['movement-detail', '库存流水', '', null, { width: 980, height: 760, minWidth: 660, minHeight: 520 }],
    ['category-management', '商品分类管理', '', null, { width: 760, height: 620, minWidth: 660, minHeight: 520 }],
    ['goods-prices', '门店价与客户专享价', '', null, { width: 1080, height: 820 }],
    ['order-payment', '登记商品订单收款', '保存', 'get-order', { width: 860, height: 760, minWidth: 660, minHeight: 520 }],
  ])('%s: %s, primary %j, reads %j', (mode, title, primary, read, size) => {
    expect([modeTitle(mode), modePrimary(mode), modeRead(mode), modeSize(mode)]).toEqual([title, primary, read, size])
  })

  test('the payload: goods detail by default, rights only when exactly true, unknown modes refused', () => {
    const read = readGoodsWindowPayload({
      id: ' p1 ', purchaseCreateAllowed: true, purchaseConfirmAllowed: 'true', inventoryAdjustAllowed: 1,
      stores: [{ value: 's1', label: '朝阳总店' }, { value: '', label: '空' }, 'x', { value: 7 }], initial: [1],
    })!
    expect(read).toMatchObject({ mode: 'goods-detail', id: 'p1', initial: {}, stores: [{ value: 's1', label: '朝阳总店' }, { value: '7', label: '7' }] })
    expect(read.flags.purchaseCreateAllowed).toBe(true)
    expect(read.flags.purchaseConfirmAllowed).toBe(false)
    expect(read.flags.inventoryAdjustAllowed).toBe(false)
    expect(readGoodsWindowPayload({ mode: 'order-delete' })).toBeNull()
    expect(readGoodsWindowPayload([1])).toBeNull()
    expect(readGoodsWindowPayload(undefined)?.mode).toBe('goods-detail')
  })

  test('further windows: the payload handed on with mode and id, their sizes', () => {
    const raw = { mode: 'order-form', initial: { a: 1 }, stores: [] }
    expect(furtherPayload(raw, 'order-detail', 'o1', true)).toEqual({ mode: 'order-detail', id: 'o1', stores: [] })
    expect(furtherPayload(raw, 'purchase-return-form', 'p1')).toEqual({ mode: 'purchase-return-form', id: 'p1', initial: { a: 1 }, stores: [] })
    expect(furtherSize('purchase-return-detail')).toEqual({ width: 860, height: 720, minWidth: 660, minHeight: 520 })
    expect(furtherSize('stock-transfer-list')).toEqual({ width: 980, height: 760, minWidth: 660, minHeight: 520 })
    expect(furtherSize('stock-transfer-form')).toEqual({ width: 860, height: 760, minWidth: 660, minHeight: 520 })
    expect(furtherSize('order-refund')).toEqual({ width: 980, height: 760 })
  })
})

describe('questions and saves', () => {
  test.each<[string, unknown, boolean | null, boolean]>([
    ['yes from the confirmation window', true, null, true],
    ['no from the confirmation window', false, null, false],
    ['no window could open: the message box says yes', null, true, true],
    ['no window could open: the message box says no', null, false, false],
  ])('%s', async (_name, answer, boxSays, expected) => {
    const asked: unknown[] = []
    const boxed: unknown[] = []
    const remove = installGoodsRequester(async (action, payload, limit) => (asked.push([action, payload, limit]), answer))
    const outcome = await askRisk('stock-in-purchase', { title: '确认入库', message: '入库后写入库存', danger: true }, async (q) => (boxed.push(q), boxSays!))
    remove()
    expect(outcome).toBe(expected)
    const question = { title: '确认入库', message: '入库后写入库存', confirmText: '确认', cancelText: '返回修改', danger: true }
    // the question names the action it asks about, so `main` asks whoever may run that
    expect(asked).toEqual([['confirm-risk', { ...question, about: 'stock-in-purchase' }, 310_000]])
    expect(boxed).toEqual(boxSays === null ? [] : [question])
  })

  test('one save at a time; cancelled, failed and saved outcomes; reloads go out after a save only', async () => {
    const host = new FakeHost()
    host.install('dialog-goods-1700000000000-1')
    const remove = installGoodsRequester(async () => false)
    const { busy, save } = useGoodsSave()
    let release!: () => void
    const first = save({ run: () => new Promise((resolve) => (release = () => resolve({ action: 'stock-in-purchase', data: { purchase_id: 'p1' } }))) })
    expect(busy.value).toBe(true)
    expect(await save({ run: async () => ({ action: 'freeze-inventory', data: null }) })).toEqual({ kind: 'busy' })
    release()
    expect(await first).toEqual({ kind: 'saved', data: { purchase_id: 'p1' } })
    expect(busy.value).toBe(false)
    const reloads = () => host.sent.filter((e) => e.event === goodsReloadNotice.event).map((e) => (e.payload as { scope: string }).scope)
    expect(reloads()).toEqual(['goods', 'purchases', 'inventory'])

    const cancelled = await save({
      run: async () => {
        await confirmOrCancel('freeze-inventory', { title: '确认冻结', message: '冻结后不可售' }, '已取消冻结')
        return { action: 'freeze-inventory', data: null }
      },
    })
    expect(cancelled).toEqual({ kind: 'cancelled', message: '已取消冻结' })
    expect(await save({ run: async () => Promise.reject(new Error('')) })).toEqual({ kind: 'failed', message: '商品单据保存未完成，请检查必填项、数量和金额' })
    expect(await save({ run: async () => Promise.reject(new Error('可冻结数量不足')) })).toEqual({ kind: 'failed', message: '可冻结数量不足' })
    expect(reloads()).toEqual(['goods', 'purchases', 'inventory'])
    // the goods went through, its status did not: said so, and the goods lists reload
    const partly = await save({ run: async () => Promise.reject(new GoodsSavedPartly('update-goods', '商品资料已保存，状态修改失败：x')) })
    expect(partly).toEqual({ kind: 'partial', message: '商品资料已保存，状态修改失败：x' })
    await waitUntil('the goods reload', () => expect(reloads().slice(3)).toEqual(goodsReloadScopes('update-goods')))
    remove()
  })
})
