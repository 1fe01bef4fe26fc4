// The goods store and request objects against the stand-in.
import { afterEach, beforeAll, beforeEach, describe, expect, test } from 'vitest'
import { configureApiClient } from '../../core/api/client'
import { goodsInventory } from '../../goods/api'
import { codeLabel, GOODS_STATUS_LABELS, MOVEMENT_TYPE_LABELS } from '../../goods/codes'
import { emptyGoodsPricing, goodsPricingOrNull, installGoodsRequester, requestGoods } from '../../goods/goodsDialogBridge'
import { goodsRecord, skuRecord } from '../../goods/records'
import { useGoodsStore } from '../../goods/store'
import { expectConsole, notOkAnswer } from '../helpers/console'
import { signInAs } from '../helpers/signIn'
import { standIn, standInAvailable, useStandIn } from '../helpers/standIn'

describe.skipIf(!standInAvailable)('goods store and requests against the stand-in', () => {
  useStandIn((url) => configureApiClient({ baseUrl: `${url}/api`, origin: url }))
  beforeAll(() => standIn.reset())
  beforeEach(async () => {
    await signInAs('admin')
    await standIn.clearRequests()
  })
  afterEach(() => standIn.clearRules())
  const logged = async (path: string) => (await standIn.requests()).filter((r) => r.path === path)

  test('the look-ups: categories (500 a page) and the active stores side by side', async () => {
    const store = useGoodsStore()
    await store.loadLookups()
    expect(store.categories.map((c) => c.name)).toEqual(['旅行用品', '地方特产', '增值服务'])
    expect(store.stores.map((s) => s.store_name)).toEqual(['朝阳总店', '海淀门店'])
    expect((await logged('/api/goods/categories'))[0]!.query).toEqual({ page: '1', per_page: '500' })
    expect((await logged('/api/stores'))[0]!.query).toEqual({ page: '1', per_page: '100', status: 'active' })
  })

  test('a failed category load leaves them empty and still keeps the stores; loadCategories passes its error on', async () => {
    const store = useGoodsStore()
    store.categories = [{ category_id: 'old', name: '旧', sort: 0 }]
    await standIn.rule({ path: '/api/goods/categories', fail: { status: 500 }, times: 2 })
    await store.loadLookups()
    await expectConsole('error', /\/api\/goods\/categories\?.* 500 /)
    expect(store.categories).toEqual([])
    expect(store.stores).toHaveLength(2)
    await expect(store.loadCategories()).rejects.toThrow()
    await expectConsole('error', /\/api\/goods\/categories\?.* 500 /)
  })

  test('voids without a reason send {}; ids are path segments', async () => {
    for (const call of [
      () => goodsInventory.voidPurchaseReturn('r/1'),
      () => goodsInventory.voidStockTransfer('t 1', '  '),
      () => goodsInventory.voidStocktake('s1', '盘点有误'),
    ]) {
      await call().catch(() => undefined)
    }
    // the goods documents themselves arrive with the goods pages: here only what is sent counts
    for (const path of ['/api/goods-purchase-returns/r%2F1/void', '/api/goods-stock-transfers/t%201/void', '/api/goods-stocktakes/s1/void']) {
      await expectConsole('error', notOkAnswer('POST', path, 404))
    }
    const sent = (await standIn.requests()).map((r) => [r.path, r.body])
    expect(sent).toEqual([
      ['/api/goods-purchase-returns/r%2F1/void', {}],
      ['/api/goods-stock-transfers/t%201/void', {}],
      ['/api/goods-stocktakes/s1/void', { reason: '盘点有误' }],
    ])
  })

  test('goods and SKU records read as the service answers them', async () => {
    const page = await goodsInventory.listGoods({ keyword: '登机箱' })
    const goods = goodsRecord(page.data[0])
    expect(goods).toMatchObject({ name: '20 寸登机箱', type: 'physical', sale_mode: 'hybrid', status: 'active' })
    expect(goods.skus[0]).toMatchObject({ sale_price: '399.00', min_cash_amount: '199.00', points_price: 2000, track_stock: true })
    expect(goods.suppliers).toHaveLength(1)
    expect(skuRecord({ sku_id: 's', available: '3', track_stock: undefined })).toMatchObject({ track_stock: true })
    expect('available' in skuRecord({ available: '3' })).toBe(false)
    expect(codeLabel(GOODS_STATUS_LABELS, 'pending_pay')).toBe('待收款')
    expect(codeLabel(MOVEMENT_TYPE_LABELS, 'transfer_in')).toBe('调拨入库')
    expect(codeLabel(GOODS_STATUS_LABELS, 'archived')).toBe('archived')
  })
})

describe('goods window requests and pricing', () => {
  test('without the goods window a bridged request fails at once; an installed requester answers', async () => {
    await expect(requestGoods('list-skus', {})).rejects.toThrow('当前窗口不支持主窗口商品请求')
    const remove = installGoodsRequester(async (action, payload, limit) => ({ action, payload, limit }))
    await expect(requestGoods('list-skus', { page: 1 })).resolves.toEqual({ action: 'list-skus', payload: { page: 1 }, limit: 30000 })
    remove()
    await expect(requestGoods('list-skus')).rejects.toThrow('当前窗口不支持主窗口商品请求')
  })

  test.each([
    ['nothing filled', emptyGoodsPricing(), false],
    ['an order discount', { ...emptyGoodsPricing(), order_discount: '5.00' }, true],
    ['blank discounts', { order_discount: ' ', line_discounts: { a: '' }, reason: '促销' }, false],
    ['a line discount', { order_discount: '', line_discounts: { a: '1.50' }, reason: '' }, true],
  ])('pricing kept only when filled: %s', (_, pricing, kept) => {
    expect(goodsPricingOrNull(pricing)).toBe(kept ? pricing : undefined)
  })
})
