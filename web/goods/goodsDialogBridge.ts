// The goods window's side of the main window: `requestGoods` sends one named action to
// `main`, whose dispatcher runs the same request object. The goods window installs the
// requester that does the sending; until it does, every bridged call fails at once.
// The module also holds the price-rule requests and the goods-order pricing helpers.
import { apiRequest, jsonBody } from '../core/api/client'
import type { ApiPage, ApiQuery } from '../core/api/types'

export const TEXT_GOODS_BRIDGE_UNSUPPORTED = '当前窗口不支持主窗口商品请求'
export const GOODS_REQUEST_LIMIT_MS = 30_000

export type GoodsRequester = (action: string, payload: Record<string, unknown>, limitMs: number) => Promise<unknown>

let requester: GoodsRequester | null = null

/** Installs the window's requester; the returned function removes it again. */
export function installGoodsRequester(next: GoodsRequester): () => void {
  requester = next
  return () => {
    if (requester === next) requester = null
  }
}

export async function requestGoods<T = unknown>(
  action: string,
  payload: Record<string, unknown> = {},
  limitMs = GOODS_REQUEST_LIMIT_MS,
): Promise<T> {
  if (!requester) throw new Error(TEXT_GOODS_BRIDGE_UNSUPPORTED)
  return (await requester(action, payload, limitMs)) as T
}

export interface GoodsPriceRule {
  sku_id: string
  goods_name: string
  scope_kind: 'store' | 'customer'
  target_id: string
  target_name: string
  cash_price: string
  enabled: boolean
  revision: number
}

export interface GoodsPricing {
  order_discount: string
  line_discounts: Record<string, string>
  reason: string
}

export const emptyGoodsPricing = (): GoodsPricing => ({ order_discount: '', line_discounts: {}, reason: '' })

/** The pricing only when an order discount or a line discount is filled in. */
export function goodsPricingOrNull(pricing: GoodsPricing | null | undefined): GoodsPricing | undefined {
  if (!pricing) return undefined
  const filled = (value: unknown) => typeof value === 'string' && value.trim() !== ''
  return filled(pricing.order_discount) || Object.values(pricing.line_discounts ?? {}).some(filled) ? pricing : undefined
}

export const goodsDialogBridge = {
  list: (query: ApiQuery = {}) => apiRequest<ApiPage<GoodsPriceRule>>('goods-orders/prices', { query }),
  save: (rule: GoodsPriceRule) => apiRequest<GoodsPriceRule>('goods-orders/prices', { method: 'POST', body: jsonBody(rule) }),
}
