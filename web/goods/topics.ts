// The goods window's topic: requests to `main`, their results, and the reload notice the
// window sends after a change.
import { limits } from '../core/limits'
import { prefixedRequestId } from '../shell/bridge/ids'
import { defineBridgeNotice, defineBridgeTopic, isRecord, isText } from '../shell/bridge/topics'
import { GOODS_RELOAD_SCOPES, isGoodsAction, type GoodsAction, type GoodsReloadScope } from './dialogActions'

export const TEXT_GOODS_BRIDGE_UNSUPPORTED = '当前窗口不支持主窗口商品请求'
export const TEXT_GOODS_TIMEOUT = '主窗口未返回商品结果，请关闭后重新打开页面'
export const TEXT_GOODS_SEND_FAILED = '无法连接主窗口'
export const TEXT_GOODS_LISTEN_FAILED = '无法注册商品窗口回执'
export const TEXT_GOODS_REQUEST_FAILED = '商品请求失败'
export const TEXT_GOODS_SUPPLIER_TIMEOUT = '主窗口未完成本次保存，请关闭后重新打开页面核对数据'

export interface GoodsDialogRequest extends Record<string, unknown> {
  action: GoodsAction
  requestID: string
  replyTo: string
  payload: Record<string, unknown>
}

export interface GoodsDialogResult extends Record<string, unknown> {
  requestID: string
  replyTo: string
  success: boolean
  message: string
  data?: unknown
}

export interface GoodsReloadNotice extends Record<string, unknown> {
  scope: GoodsReloadScope
  createdOrderID?: string
}

const filled = (v: unknown): v is string => isText(v) && v !== ''

/** A write's key: the one its opened form sends, in the body or (a price rule's) beside it; '' for none. */
function formKey(request: GoodsDialogRequest): string {
  const given = isRecord(request.payload) ? request.payload : {}
  const body = isRecord(given.payload) ? given.payload : {}
  const key = [body.idempotency_key, given.idempotencyKey].find(filled)
  return key ? `${request.action}:${key}` : ''
}

export const goodsDialogTopic = defineBridgeTopic<GoodsDialogRequest, GoodsDialogResult>({
  topic: 'goods-dialog',
  owner: 'goods',
  answeredBy: 'shell',
  from: ['goods'],
  correlation: 'requestID',
  newCorrelationId: () => prefixedRequestId('goods-dialog'),
  timeoutMs: limits.goodsActionMs,
  timeoutMessage: TEXT_GOODS_TIMEOUT,
  sendFailureMessage: TEXT_GOODS_SEND_FAILED,
  listenFailureMessage: TEXT_GOODS_LISTEN_FAILED,
  unavailableMessage: TEXT_GOODS_BRIDGE_UNSUPPORTED,
  failureMessage: TEXT_GOODS_REQUEST_FAILED,
  answerStyle: 'success',
  isRequest: (v): v is GoodsDialogRequest =>
    isRecord(v) && isGoodsAction(v.action) && filled(v.requestID) && filled(v.replyTo) && isRecord(v.payload) && !Array.isArray(v.payload),
  isResult: (v): v is GoodsDialogResult =>
    isRecord(v) && filled(v.requestID) && filled(v.replyTo) && typeof v.success === 'boolean' && isText(v.message),
  echo: (request) => ({ replyTo: request.replyTo }),
  // a form's write sent again after the window gave up waiting gets the first one's answer,
  // or waits for it: the write reaches the service once
  repeat: {
    key: formKey,
    values: ({ action, payload }) => ({ action, payload }),
  },
})

export const goodsReloadNotice = defineBridgeNotice<GoodsReloadNotice>({
  event: 'larkspan:goods-dialog:reload',
  owner: 'goods',
  from: ['goods'],
  isPayload: (v): v is GoodsReloadNotice =>
    isRecord(v) &&
    (GOODS_RELOAD_SCOPES as readonly unknown[]).includes(v.scope) &&
    (v.createdOrderID === undefined || isText(v.createdOrderID)),
})

// ---- goods-supplier:form: the supplier form window hands its form to the supplier page ----

export interface GoodsSupplierSubmission extends Record<string, unknown> {
  /** The normalised form (new cards with their numbers and keys). */
  supplier: Record<string, unknown> & { name: string }
  replyTo: string
  /** One per opened form window (a new supplier's is its creation key), resent with a repeated save. */
  formKey?: string
}

export interface GoodsSupplierResult extends Record<string, unknown> {
  success: boolean
  message: string
  replyTo: string
}

export const goodsSupplierFormTopic = defineBridgeTopic<GoodsSupplierSubmission, GoodsSupplierResult>({
  topic: 'goods-supplier:form',
  owner: 'goods',
  answeredBy: 'page',
  from: ['goods-supplier-form'],
  requestVerb: 'submit',
  resultVerb: 'result',
  address: 'replyTo',
  // matched by the window's label; the window waits this long for the page's answer
  correlation: null,
  timeoutMs: limits.goodsSupplierFormMs,
  timeoutMessage: TEXT_GOODS_SUPPLIER_TIMEOUT,
  answerStyle: 'success',
  failureMessage: '保存商品供应商失败',
  isRequest: (v): v is GoodsSupplierSubmission =>
    isRecord(v) && isRecord(v.supplier) && isText(v.supplier.name) && filled(v.replyTo) && (v.formKey === undefined || isText(v.formKey)),
  isResult: (v): v is GoodsSupplierResult => isRecord(v) && typeof v.success === 'boolean' && isText(v.message) && filled(v.replyTo),
  matchesRequest: (request, result) => result.replyTo === request.replyTo,
  echo: (request) => ({ replyTo: request.replyTo }),
  // the form window's save sent again (after its time-out) waits for the first one or gets its
  // answer: one supplier, its accounts written once
  repeat: {
    key: (request) => (filled(request.formKey) ? request.formKey : ''),
    values: (request) => ({ supplier: request.supplier }),
  },
})
