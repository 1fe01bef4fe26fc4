// The goods window's side of the main window: `requestGoods` sends one named action over the
// `goods-dialog` topic to `main`, whose dispatcher runs the same request object and answers;
// `sendGoodsReload` tells `main` which goods pages to reload. A test may install its own
// requester in place of the bridge. The module also holds the price-rule requests and the
// goods-order pricing helpers.
import { apiRequest, jsonBody } from '../core/api/client'
import type { ApiPage, ApiQuery } from '../core/api/types'
import { isDesktopRuntime } from '../core/desktop/bridge'
import { limits } from '../core/limits'
import { emitEventTo } from '../core/desktop/events'
import { requestOverBridge } from '../shell/bridge/requester'
import { MAIN_WINDOW_LABEL } from '../shell/windows/labels'
import { goodsActionLimit, type GoodsAction, type GoodsReloadScope } from './dialogActions'
import { goodsDialogTopic, goodsReloadNotice, TEXT_GOODS_BRIDGE_UNSUPPORTED, TEXT_GOODS_REQUEST_FAILED } from './topics'

export { TEXT_GOODS_BRIDGE_UNSUPPORTED }
export const GOODS_REQUEST_LIMIT_MS = limits.goodsActionMs

export type GoodsRequester = (action: string, payload: Record<string, unknown>, limitMs: number) => Promise<unknown>

let requester: GoodsRequester | null = null

/** Installs a requester in place of the bridge; the returned function removes it again. */
export function installGoodsRequester(next: GoodsRequester): () => void {
  requester = next
  return () => {
    if (requester === next) requester = null
  }
}

async function overBridge(action: string, payload: Record<string, unknown>, limitMs: number): Promise<unknown> {
  if (!isDesktopRuntime()) throw new Error(TEXT_GOODS_BRIDGE_UNSUPPORTED)
  // an action `main` does not know goes out all the same and ends at its limit unanswered
  const result = await requestOverBridge(goodsDialogTopic, { action: action as GoodsAction, payload }, { timeoutMs: limitMs })
  if (!result.success) throw new Error(result.message || TEXT_GOODS_REQUEST_FAILED)
  return result.data
}

/**
 * One action through `main`: the limit defaults to the action's own (310 s for `confirm-risk`,
 * 120 s for `upload-file`, else 30 s).
 */
export async function requestGoods<T = unknown>(
  action: string,
  payload: Record<string, unknown> = {},
  limitMs = goodsActionLimit(action),
): Promise<T> {
  if (requester) return (await requester(action, payload, limitMs)) as T
  return (await overBridge(action, payload, limitMs)) as T
}

/** Fire and forget: false outside the desktop or when the notice could not be sent. */
export async function sendGoodsReload(scope: GoodsReloadScope, createdOrderID?: string): Promise<boolean> {
  if (!isDesktopRuntime()) return false
  const notice = createdOrderID ? { scope, createdOrderID } : { scope }
  if (!goodsReloadNotice.isPayload(notice)) return false
  return emitEventTo(MAIN_WINDOW_LABEL, goodsReloadNotice.event, notice).then(
    () => true,
    () => false,
  )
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
  /** `idempotencyKey`: the opened rule form's, so a repeated save writes once. */
  save: (rule: GoodsPriceRule, idempotencyKey = '') => apiRequest<GoodsPriceRule>('goods-orders/prices', { method: 'POST', body: jsonBody(rule), idempotencyKey }),
}
