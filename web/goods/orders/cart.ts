// The sales workbench's cart and catalogue: adding under the store's stock and the 100-line
// bound, the scan's verdict, the catalogue query, the price text and the quote's input.
import type { ApiQuery } from '../../core/api/types'
import { formatYuan } from '../../core/utils/money'
import { parseMoneyCents } from '../purchaseTotal'
import type { SkuRecord } from '../records'
import { MAX_ORDER_LINES, MAX_ORDER_QTY } from './rules'

export interface CartLine {
  sku: SkuRecord
  qty: number
}

export const TEXT_STOCK_SHORT = '本店可售数量不足'
export const TEXT_TOO_MANY_LINES = '单次最多选购 100 种商品'

/** The cart with one more of the SKU, or why not. */
export function addToCart(cart: readonly CartLine[], sku: SkuRecord): { cart: CartLine[] } | { refused: string } {
  const at = cart.findIndex((l) => l.sku.sku_id === sku.sku_id)
  const qty = at >= 0 ? cart[at]!.qty + 1 : 1
  if (sku.track_stock && qty > (sku.available ?? 0)) return { refused: TEXT_STOCK_SHORT }
  if (qty > MAX_ORDER_QTY) return { refused: TEXT_STOCK_SHORT }
  if (at < 0 && cart.length >= MAX_ORDER_LINES) return { refused: TEXT_TOO_MANY_LINES }
  if (at >= 0) return { cart: cart.map((l, i) => (i === at ? { ...l, qty } : l)) }
  return { cart: [...cart, { sku, qty }] }
}

export const TEXT_SCAN_NEEDS = '请先选择门店并输入条码'
export const TEXT_SCAN_MANY = '条码对应多个商品，请按商品名称核对后选择'
export const TEXT_SCAN_NONE = '未找到已上架的商品，请检查条码或 SKU 编码'

export function scanOutcome(rows: readonly SkuRecord[]): { row: SkuRecord } | { warning: string } {
  if (rows.length > 1) return { warning: TEXT_SCAN_MANY }
  return rows[0] ? { row: rows[0] } : { warning: TEXT_SCAN_NONE }
}

export const workbenchScanQuery = (storeId: string, code: string): ApiQuery => ({ store_id: storeId, scan_code: code.trim(), page: 1, per_page: 2, goods_status: 'active', status: 'active' })

export function catalogueQuery(input: { page: number; perPage: number; storeId: string; keyword: string; categoryId: string; availableOnly: boolean }): ApiQuery {
  const keyword = input.keyword.trim()
  return {
    page: input.page,
    per_page: input.perPage,
    store_id: input.storeId,
    ...(keyword ? { keyword } : {}),
    ...(input.categoryId ? { category_id: input.categoryId } : {}),
    goods_status: 'active',
    status: 'active',
    available_only: input.availableOnly,
  }
}

/** Points (with the minimum cash) for a points SKU, else the sale price. */
export function skuPriceText(sku: SkuRecord): string {
  if (sku.points_price > 0) {
    const cash = parseMoneyCents(sku.min_cash_amount) ?? 0
    return cash > 0 ? `${sku.points_price} 积分 + ${formatYuan(sku.min_cash_amount)}` : `${sku.points_price} 积分`
  }
  return formatYuan(sku.sale_price)
}

export function cartQuoteInput(storeId: string, customerId: string, cart: readonly CartLine[]): Record<string, unknown> {
  return { store_id: storeId, ...(customerId ? { customer_id: customerId } : {}), items: cart.map((l) => ({ sku_id: l.sku.sku_id, qty: l.qty })) }
}

export const cartCheckout = (storeId: string, customerId: string, cart: readonly CartLine[]) => ({
  store_id: storeId,
  customer_id: customerId,
  items: cart.map((l) => ({ sku_id: l.sku.sku_id, qty: l.qty })),
})
