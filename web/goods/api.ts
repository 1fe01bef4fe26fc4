// The goods request objects: `goodsInventory` (suppliers, catalogue, stock, purchases and their
// returns, transfers, attachments, stocktakes, goods orders), `goodsSales` (analytics,
// reconciliation, receipts, outbox replay, quotes) and `goodsBatch`. They hold no state; every
// identifier goes into a path through pathSegment.
import { apiRequest, jsonBody, pathSegment } from '../core/api/client'
import type { ApiPage, ApiQuery } from '../core/api/types'
import type { GoodsAttachment } from './records'

export type GoodsAnswer = Record<string, unknown>
type Body = Record<string, unknown>
type Id = string | number

const get = <T = GoodsAnswer>(path: string, query?: ApiQuery) => apiRequest<T>(path, query ? { query } : {})
const list = (path: string, query: ApiQuery = {}) => apiRequest<ApiPage<GoodsAnswer>>(path, { query })
const send = <T = GoodsAnswer>(method: 'POST' | 'PUT', path: string, body?: unknown) =>
  apiRequest<T>(path, body === undefined ? { method } : { method, body: jsonBody(body) })
const keyed = (path: string, body: Body, key: string) =>
  apiRequest<GoodsAnswer>(path, { method: 'POST', body: jsonBody(body), idempotencyKey: key })
const remove = (path: string) => apiRequest<unknown>(path, { method: 'DELETE' })
const at = (base: string, id: Id, tail = '') => `${base}/${pathSegment(id)}${tail}`
/** A void with no reason sends `{}`. */
const reasonBody = (reason?: string) => (reason && reason.trim() ? { reason } : {})

export const goodsInventory = {
  // suppliers
  listGoodsSuppliers: (query: ApiQuery = {}) => list('goods-suppliers', query),
  getGoodsSupplier: async (id: Id) => get(at('goods-suppliers', id)),
  /** Creations carry the form's key (one per supplier form, one per new account card) so a repeat replays. */
  createGoodsSupplier: (body: Body, key = '') => keyed('goods-suppliers', body, key),
  updateGoodsSupplier: async (id: Id, body: Body) => send('PUT', at('goods-suppliers', id), body),
  listGoodsSupplierBankAccounts: async (id: Id, includeInactive = false) =>
    get<GoodsAnswer[]>(at('goods-suppliers', id, '/bank-accounts'), includeInactive ? { include_inactive: true } : undefined),
  createGoodsSupplierBankAccount: async (id: Id, body: Body, key = '') => keyed(at('goods-suppliers', id, '/bank-accounts'), body, key),
  updateGoodsSupplierBankAccount: async (id: Id, accountId: Id, body: Body) =>
    send('PUT', at('goods-suppliers', id, `/bank-accounts/${pathSegment(accountId)}`), body),
  setDefaultGoodsSupplierBankAccount: async (id: Id, accountId: Id) =>
    send('POST', at('goods-suppliers', id, `/bank-accounts/${pathSegment(accountId)}/set-default`)),
  disableGoodsSupplierBankAccount: async (id: Id, accountId: Id) =>
    send('POST', at('goods-suppliers', id, `/bank-accounts/${pathSegment(accountId)}/disable`)),
  // catalogue
  listGoods: (query: ApiQuery = {}) => list('goods', query),
  getGoods: async (id: Id) => get(at('goods', id)),
  createGoods: (body: Body) => send('POST', 'goods', body),
  updateGoods: async (id: Id, body: Body) => send('PUT', at('goods', id), body),
  updateGoodsStatus: async (id: Id, status: string) => send('POST', at('goods', id, '/status'), { status }),
  listGoodsCategories: (query: ApiQuery = {}) => list('goods/categories', query),
  createGoodsCategory: (body: { name: string; sort: number }) => send('POST', 'goods/categories', body),
  deleteGoodsCategory: async (id: Id) => remove(at('goods/categories', id)),
  listGoodsSKUs: (query: ApiQuery = {}) => list('goods-skus', query),
  listGoodsInventoryForGoods: async (id: Id, query: ApiQuery = {}) => list(at('goods', id, '/inventory'), query),
  listGoodsMovementsForGoods: async (id: Id, query: ApiQuery = {}) => list(at('goods', id, '/movements'), query),
  listGoodsPurchasesForGoods: async (id: Id, query: ApiQuery = {}) => list(at('goods', id, '/purchases'), query),
  // inventory
  listInventory: (query: ApiQuery = {}) => list('goods-inventory', query),
  listMovements: (query: ApiQuery = {}) => list('goods-inventory/movements', query),
  freezeInventory: (body: Body) => send('POST', 'goods-inventory/freeze', body),
  unfreezeInventory: (body: Body) => send('POST', 'goods-inventory/unfreeze', body),
  // purchases
  listPurchases: (query: ApiQuery = {}) => list('goods-purchases', query),
  getPurchase: async (id: Id) => get(at('goods-purchases', id)),
  createPurchase: (body: Body) => send('POST', 'goods-purchases', body),
  stockInPurchase: (body: Body) => send('POST', 'goods-purchases/stock-in', body),
  updatePurchase: async (id: Id, body: Body) => send('PUT', at('goods-purchases', id), body),
  confirmPurchase: async (id: Id) => send('POST', at('goods-purchases', id, '/confirm')),
  receivePurchase: async (id: Id) => send('POST', at('goods-purchases', id, '/receive')),
  cancelPurchase: async (id: Id) => send('POST', at('goods-purchases', id, '/cancel')),
  // purchase returns
  listPurchaseReturns: async (id: Id, query: ApiQuery = {}) => list(at('goods-purchases', id, '/returns'), query),
  getPurchaseReturn: async (id: Id) => get(at('goods-purchase-returns', id)),
  createPurchaseReturn: async (id: Id, body: Body) => send('POST', at('goods-purchases', id, '/returns'), body),
  confirmPurchaseReturn: async (id: Id) => send('POST', at('goods-purchase-returns', id, '/confirm')),
  voidPurchaseReturn: async (id: Id, reason?: string) => send('POST', at('goods-purchase-returns', id, '/void'), reasonBody(reason)),
  // transfers
  listStockTransfers: (query: ApiQuery = {}) => list('goods-stock-transfers', query),
  getStockTransfer: async (id: Id) => get(at('goods-stock-transfers', id)),
  createStockTransfer: (body: Body) => send('POST', 'goods-stock-transfers', body),
  confirmStockTransfer: async (id: Id) => send('POST', at('goods-stock-transfers', id, '/confirm')),
  voidStockTransfer: async (id: Id, reason?: string) => send('POST', at('goods-stock-transfers', id, '/void'), reasonBody(reason)),
  // attachments: each change answers the document's whole list
  listPurchaseAttachments: async (id: Id) => get<GoodsAttachment[]>(at('goods-purchases', id, '/attachments')),
  appendPurchaseAttachments: async (id: Id, fileIds: string[]) =>
    send<GoodsAttachment[]>('POST', at('goods-purchases', id, '/attachments'), { attachments: fileIds.map((file_id) => ({ file_id })) }),
  detachPurchaseAttachment: async (id: Id, attachmentId: Id) =>
    apiRequest<GoodsAttachment[]>(at('goods-purchases', id, `/attachments/${pathSegment(attachmentId)}`), { method: 'DELETE' }),
  listStocktakeAttachments: async (id: Id) => get<GoodsAttachment[]>(at('goods-stocktakes', id, '/attachments')),
  appendStocktakeAttachments: async (id: Id, fileIds: string[]) =>
    send<GoodsAttachment[]>('POST', at('goods-stocktakes', id, '/attachments'), { attachments: fileIds.map((file_id) => ({ file_id })) }),
  detachStocktakeAttachment: async (id: Id, attachmentId: Id) =>
    apiRequest<GoodsAttachment[]>(at('goods-stocktakes', id, `/attachments/${pathSegment(attachmentId)}`), { method: 'DELETE' }),
  // stocktakes
  listStocktakes: (query: ApiQuery = {}) => list('goods-stocktakes', query),
  getStocktake: async (id: Id) => get(at('goods-stocktakes', id)),
  listStocktakeMovements: async (id: Id, query: ApiQuery = {}) => list(at('goods-stocktakes', id, '/movements'), query),
  createStocktake: (body: Body) => send('POST', 'goods-stocktakes', body),
  confirmStocktake: async (id: Id) => send('POST', at('goods-stocktakes', id, '/confirm')),
  voidStocktake: async (id: Id, reason?: string) => send('POST', at('goods-stocktakes', id, '/void'), reasonBody(reason)),
  // goods orders
  listOrders: (query: ApiQuery = {}) => list('goods-orders', query),
  listGoodsSalesFulfillment: (query: ApiQuery = {}) => list('goods-orders/sales-summary', query),
  getOrder: async (id: Id) => get(at('goods-orders', id)),
  createOrder: (body: Body) => send('POST', 'goods-orders', body),
  updateOrder: async (id: Id, body: Body) => send('PUT', at('goods-orders', id), body),
  cancelOrder: async (id: Id) => send('POST', at('goods-orders', id, '/cancel')),
  fulfillOrder: async (id: Id) => send('POST', at('goods-orders', id, '/fulfill')),
  addOrderPayment: async (id: Id, body: Body) => send('POST', at('goods-orders', id, '/payments'), body),
  refundOrder: async (id: Id, body: Body) => send('POST', at('goods-orders', id, '/refunds'), body),
}

export const goodsSales = {
  sales: (query: ApiQuery = {}) => get('goods-orders/analytics', query),
  reconcile: (query: ApiQuery = {}) => get('goods-orders/reconciliation', query),
  receipt: async (id: Id) => get(at('goods-orders', id, '/receipt')),
  replay: async (id: Id, eventId: Id) => send('POST', at('goods-orders', id, `/outbox/${pathSegment(eventId)}/replay`)),
  quote: (cart: Body) => send('POST', 'goods-orders/quote', cart),
}

export const goodsBatch = {
  preview: (body: Body) => send('POST', 'goods/batch/preview', body),
  apply: (body: Body) => send('POST', 'goods/batch/apply', body),
}
