// The sales workbench's cart: stock cap, the 100-line bound, the scan's verdict, queries and prices.
import { describe, expect, test } from 'vitest'
import { addToCart, cartCheckout, cartQuoteInput, catalogueQuery, scanOutcome, skuPriceText, workbenchScanQuery, type CartLine } from '../../../goods/orders/cart'
import { skuRecord } from '../../../goods/records'

const sku = (id: string, change: Record<string, unknown> = {}) => skuRecord({ sku_id: id, goods_name: id, sku_code: `C-${id}`, sale_price: '12.50', track_stock: true, available: 2, status: 'active', goods_status: 'active', ...change })

describe('cart', () => {
  test('a tracked SKU stops at what the store can sell; an untracked one goes on', () => {
    let cart: CartLine[] = []
    const steps = [sku('a'), sku('a'), sku('a')].map((s) => {
      const next = addToCart(cart, s)
      if ('cart' in next) cart = next.cart
      return 'refused' in next ? next.refused : cart.map((l) => l.qty)
    })
    expect(steps).toEqual([[1], [2], '本店可售数量不足'])
    let free: CartLine[] = [{ sku: sku('w', { track_stock: false, available: undefined }), qty: 50 }]
    const more = addToCart(free, sku('w', { track_stock: false, available: undefined }))
    if ('cart' in more) free = more.cart
    expect(free[0]!.qty).toBe(51)
    expect(addToCart([], sku('z', { available: 0 }))).toEqual({ refused: '本店可售数量不足' })
  })

  test('the 101st distinct SKU is refused, more of an existing line still goes in', () => {
    const full: CartLine[] = Array.from({ length: 100 }, (_, i) => ({ sku: sku(`s${i}`), qty: 1 }))
    expect(addToCart(full, sku('new'))).toEqual({ refused: '单次最多选购 100 种商品' })
    const more = addToCart(full, sku('s7'))
    expect('cart' in more && more.cart[7]!.qty).toBe(2)
  })

  test('scan verdicts, queries, prices, quote input and checkout', () => {
    expect(scanOutcome([sku('a'), sku('b')])).toEqual({ warning: '条码对应多个商品，请按商品名称核对后选择' })
    expect(scanOutcome([])).toEqual({ warning: '未找到已上架的商品，请检查条码或 SKU 编码' })
    expect(workbenchScanQuery('s1', ' 690 ')).toEqual({ store_id: 's1', scan_code: '690', page: 1, per_page: 2, goods_status: 'active', status: 'active' })
    expect(catalogueQuery({ page: 2, perPage: 20, storeId: 's1', keyword: ' ', categoryId: '', availableOnly: true }))
      .toEqual({ page: 2, per_page: 20, store_id: 's1', goods_status: 'active', status: 'active', available_only: true })
    const prices: [Record<string, unknown>, string][] = [
      [{}, '￥12.50'],
      [{ points_price: 600, min_cash_amount: '0.00' }, '600 积分'],
      [{ points_price: 2000, min_cash_amount: '199.00' }, '2000 积分 + ￥199.00'],
    ]
    for (const [change, text] of prices) expect(skuPriceText(sku('p', change))).toBe(text)
    const cart = [{ sku: sku('a'), qty: 2 }]
    expect(cartQuoteInput('s1', '', cart)).toEqual({ store_id: 's1', items: [{ sku_id: 'a', qty: 2 }] })
    expect(cartCheckout('s1', '', cart)).toEqual({ store_id: 's1', customer_id: '', items: [{ sku_id: 'a', qty: 2 }] })
  })
})
