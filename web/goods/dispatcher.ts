// The main window's side of the goods window: every action runs the same request object a
// goods page would call directly. The payload is read by four rules (id, query, body, file)
// before anything reaches a request.
import type { ApiQuery } from '../core/api/types'
import { filesApi } from '../core/api/files'
import { customersApi } from '../customers/api'
import { enterpriseApi } from '../enterprise/api'
import { financeApi } from '../finance/api'
import { confirmInWindow } from '../shell/confirm'
import { goodsBatch, goodsInventory, goodsSales } from './api'
import { ATTACHMENT_MAX_BYTES, attachmentProblem, TEXT_ATTACHMENT_SIZE } from './attachments'
import type { GoodsAction } from './dialogActions'
import { goodsDialogBridge, type GoodsPriceRule } from './goodsDialogBridge'

export const TEXT_ID_MISSING = '业务对象ID缺失'
export const TEXT_BODY_INCOMPLETE = '商品请求数据不完整'
export const TEXT_FILE_INVALID = '附件名称或内容无效'
export const TEXT_FILE_ENCODING = '附件内容编码无效'
export { TEXT_ATTACHMENT_SIZE as TEXT_FILE_SIZE } from './attachments'

export const MAX_ATTACHMENT_BYTES = ATTACHMENT_MAX_BYTES
/** The longest base64 text 20 MiB can give (checked before anything is decoded). */
export const MAX_ATTACHMENT_BASE64 = Math.ceil(MAX_ATTACHMENT_BYTES / 3) * 4

type Payload = Record<string, unknown>

const isPlainObject = (v: unknown): v is Payload =>
  typeof v === 'object' && v !== null && !Array.isArray(v) && [Object.prototype, null].includes(Object.getPrototypeOf(v))

/** `payload.id` (a text or a number) trimmed; an empty one is refused. */
export function payloadId(payload: Payload, key = 'id'): string {
  const raw = payload[key]
  const id = typeof raw === 'string' ? raw.trim() : typeof raw === 'number' && Number.isFinite(raw) ? String(raw) : ''
  if (!id) throw new Error(TEXT_ID_MISSING)
  return id
}

/** The payload's own scalar fields (texts, finite numbers, booleans, null); nested values are dropped. */
export function payloadQuery(payload: Payload, leaveOut: readonly string[] = []): ApiQuery {
  const query: ApiQuery = {}
  for (const [key, value] of Object.entries(payload)) {
    if (leaveOut.includes(key)) continue
    if (value === null || typeof value === 'string' || typeof value === 'boolean' || (typeof value === 'number' && Number.isFinite(value))) {
      query[key] = value
    }
  }
  return query
}

/** `payload.payload`, which must be a plain object. */
export function payloadBody(payload: Payload): Payload {
  const body = payload.payload
  if (!isPlainObject(body)) throw new Error(TEXT_BODY_INCOMPLETE)
  return body
}

/** Standard base64 with padding (a scan, as a pattern overflows the stack on 28 million characters). */
function isBase64(data: string): boolean {
  if (data.length % 4 !== 0) return false
  const padding = data.endsWith('==') ? 2 : data.endsWith('=') ? 1 : 0
  for (let i = 0; i < data.length - padding; i += 1) {
    const c = data.charCodeAt(i)
    const ok = (c >= 65 && c <= 90) || (c >= 97 && c <= 122) || (c >= 48 && c <= 57) || c === 43 || c === 47
    if (!ok) return false
  }
  return true
}

/** `payload.file` as a File: name 1 to 200 characters, 1 byte to 20 MiB, an allowed kind. */
export function payloadFile(payload: Payload): File {
  const file = isPlainObject(payload.file) ? payload.file : {}
  const name = typeof file.fileName === 'string' ? file.fileName.trim() : ''
  const type = typeof file.fileType === 'string' ? file.fileType : ''
  const data = typeof file.fileDataBase64 === 'string' ? file.fileDataBase64 : ''
  if (!name || name.length > 200 || !data) throw new Error(TEXT_FILE_INVALID)
  // a text longer than 20 MiB can give is refused before it is decoded
  if (data.length > MAX_ATTACHMENT_BASE64) throw new Error(TEXT_ATTACHMENT_SIZE)
  if (!isBase64(data)) throw new Error(TEXT_FILE_ENCODING)
  let binary: string
  try {
    binary = atob(data)
  } catch {
    throw new Error(TEXT_FILE_ENCODING)
  }
  const problem = attachmentProblem(name, binary.length)
  if (problem) throw new Error(problem)
  const bytes = new Uint8Array(binary.length)
  for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i)
  return new File([bytes], name, { type })
}

const text = (v: unknown) => (typeof v === 'string' ? v : '')

function fileIds(body: Payload): string[] {
  const list = Array.isArray(body.attachments) ? body.attachments : null
  const ids = (list ?? []).map((item) => (isPlainObject(item) && typeof item.file_id === 'string' ? item.file_id.trim() : ''))
  if (!list || ids.length === 0 || ids.some((id) => !id)) throw new Error(TEXT_BODY_INCOMPLETE)
  return ids
}

function categoryBody(body: Payload): { name: string; sort: number } {
  const sort = Number(body.sort ?? 0)
  return { name: text(body.name).trim(), sort: Number.isFinite(sort) ? sort : 0 }
}

/** Runs one action with the payload's values; errors pass to the caller. */
export async function runGoodsAction(action: GoodsAction, payload: Payload): Promise<unknown> {
  const id = () => payloadId(payload)
  const query = () => payloadQuery(payload)
  const rest = () => payloadQuery(payload, ['id'])
  const body = () => payloadBody(payload)
  const inv = goodsInventory
  switch (action) {
    case 'confirm-risk':
      return confirmInWindow({
        title: text(payload.title) || '请确认操作',
        message: text(payload.message),
        confirmText: text(payload.confirmText) || '确认',
        cancelText: text(payload.cancelText) || '取消',
        danger: payload.danger === true,
      })
    case 'list-price-rules': return goodsDialogBridge.list(query())
    case 'save-price-rule': return goodsDialogBridge.save(body() as unknown as GoodsPriceRule, text(payload.idempotencyKey))
    case 'batch-preview': return goodsBatch.preview(body())
    case 'batch-apply': return goodsBatch.apply(body())
    case 'list-goods': return inv.listGoods(query())
    case 'list-categories': return inv.listGoodsCategories(query())
    case 'get-goods': return inv.getGoods(id())
    case 'get-purchase': return inv.getPurchase(id())
    case 'get-purchase-return': return inv.getPurchaseReturn(id())
    case 'get-stock-transfer': return inv.getStockTransfer(id())
    case 'get-stocktake': return inv.getStocktake(id())
    case 'quote-order': return goodsSales.quote(body())
    case 'list-customers': return customersApi.listCustomers(query())
    case 'list-employees': return enterpriseApi.listEmployees(query())
    case 'list-receiving-accounts': return financeApi.listReceivingAccountOptions(query() as never)
    case 'get-receipt': return goodsSales.receipt(id())
    case 'reconcile-orders': return goodsSales.reconcile(query())
    // without its event a replay would address the order's whole outbox
    case 'replay-order': return goodsSales.replay(id(), payloadId(payload, 'event_id'))
    case 'get-order': return inv.getOrder(id())
    case 'list-skus': return inv.listGoodsSKUs(query())
    case 'list-inventory': return inv.listInventory(query())
    case 'list-movements': return inv.listMovements(query())
    case 'list-goods-inventory': return inv.listGoodsInventoryForGoods(id(), rest())
    case 'list-goods-movements': return inv.listGoodsMovementsForGoods(id(), rest())
    case 'list-goods-purchases': return inv.listGoodsPurchasesForGoods(id(), rest())
    case 'list-goods-sales-fulfillment': return inv.listGoodsSalesFulfillment(query())
    case 'list-purchase-returns': return inv.listPurchaseReturns(id(), rest())
    case 'list-stocktake-movements': return inv.listStocktakeMovements(id(), rest())
    case 'list-stock-transfers': return inv.listStockTransfers(query())
    case 'list-purchase-attachments': return inv.listPurchaseAttachments(id())
    case 'append-purchase-attachments': return inv.appendPurchaseAttachments(id(), fileIds(body()))
    case 'detach-purchase-attachment': return inv.detachPurchaseAttachment(id(), payloadId(payload, 'attachment_id'))
    case 'list-stocktake-attachments': return inv.listStocktakeAttachments(id())
    case 'append-stocktake-attachments': return inv.appendStocktakeAttachments(id(), fileIds(body()))
    case 'detach-stocktake-attachment': return inv.detachStocktakeAttachment(id(), payloadId(payload, 'attachment_id'))
    case 'upload-file': return filesApi.uploadFile(payloadFile(payload))
    case 'create-category': return inv.createGoodsCategory(categoryBody(body()))
    case 'delete-category': return inv.deleteGoodsCategory(id())
    case 'create-goods': return inv.createGoods(body())
    case 'update-goods': return inv.updateGoods(id(), body())
    case 'update-goods-status': {
      const goodsId = id()
      // without a status the goods would silently become a draft
      const status = text(payload.status).trim()
      if (!status) throw new Error(TEXT_BODY_INCOMPLETE)
      return inv.updateGoodsStatus(goodsId, status)
    }
    case 'create-purchase': return inv.createPurchase(body())
    case 'stock-in-purchase': return inv.stockInPurchase(body())
    case 'update-purchase': return inv.updatePurchase(id(), body())
    case 'create-purchase-return': return inv.createPurchaseReturn(id(), body())
    case 'confirm-purchase-return': return inv.confirmPurchaseReturn(id())
    case 'void-purchase-return': return inv.voidPurchaseReturn(id(), text(body().reason))
    case 'create-stocktake': return inv.createStocktake(body())
    case 'confirm-stocktake': return inv.confirmStocktake(id())
    case 'void-stocktake': return inv.voidStocktake(id(), text(body().reason))
    case 'freeze-inventory': return inv.freezeInventory(body())
    case 'unfreeze-inventory': return inv.unfreezeInventory(body())
    case 'create-stock-transfer': return inv.createStockTransfer(body())
    case 'confirm-stock-transfer': return inv.confirmStockTransfer(id())
    case 'void-stock-transfer': return inv.voidStockTransfer(id(), text(body().reason))
    case 'create-order': return inv.createOrder(body())
    case 'update-order': return inv.updateOrder(id(), body())
    case 'add-order-payment': return inv.addOrderPayment(id(), body())
    case 'fulfill-order': return inv.fulfillOrder(id())
    case 'refund-order': return inv.refundOrder(id(), body())
  }
}
