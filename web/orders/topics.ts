// The order topics: the order-create window's submission to the shell, the
// request to open such a window, and the order list's reload notice.
import { currentWindowLabel, isDesktopRuntime } from '../core/desktop/bridge'
import { defineBridgeNotice, defineBridgeTopic, isRecord, isText } from '../shell/bridge/topics'
import { limits } from '../core/limits'

export const ORDER_CREATE_TIMEOUT_MS = limits.orderCreateMs
export const TEXT_CREATE_TIMEOUT = '订单提交超时，请检查网络后使用原表单重试'
export const TEXT_CREATE_UNSENDABLE = '无法提交订单，请检查桌面端连接后重试'
export const TEXT_CREATE_FAILED = '订单保存失败'

const nonEmpty = (v: unknown): v is string => isText(v) && v.trim() !== ''

export interface OrderCreateComplete extends Record<string, unknown> {
  record: Record<string, unknown>
  editOrderID?: string
  replyTo: string
  requestID: string
  resultReplyTo: string
}
export interface OrderCreateResult extends Record<string, unknown> {
  requestID: string
  replyTo: string
  error?: string
}

/** "create-order-" + milliseconds + "-" + random hexadecimal digits. */
export function createOrderRequestId(now = Date.now()): string {
  return `create-order-${now}-${Math.floor(Math.random() * 0xffffffff).toString(16)}`
}

export const orderCreateTopic = defineBridgeTopic<OrderCreateComplete, OrderCreateResult>({
  topic: 'order-create',
  owner: 'orders',
  answeredBy: 'shell',
  from: ['order-create', 'module-detail'],
  requestVerb: 'complete',
  address: 'resultReplyTo',
  correlation: 'requestID',
  newCorrelationId: () => createOrderRequestId(),
  timeoutMs: ORDER_CREATE_TIMEOUT_MS,
  timeoutMessage: TEXT_CREATE_TIMEOUT,
  sendFailureMessage: TEXT_CREATE_UNSENDABLE,
  unavailableMessage: TEXT_CREATE_UNSENDABLE,
  failureMessage: TEXT_CREATE_FAILED,
  answerStyle: 'error',
  isRequest: (v): v is OrderCreateComplete =>
    isRecord(v) && isRecord(v.record) && isText(v.record.id) && isText(v.record.title) && nonEmpty(v.replyTo) &&
    (v.editOrderID === undefined || isText(v.editOrderID)),
  // the answer names the window in replyTo (its request named itself in resultReplyTo): only this window's count
  isResult: (v): v is OrderCreateResult =>
    isRecord(v) && nonEmpty(v.requestID) && nonEmpty(v.replyTo) && (v.error === undefined || isText(v.error)) && (!isDesktopRuntime() || v.replyTo === currentWindowLabel()),
  echo: (request) => ({ replyTo: request.resultReplyTo }),
  // a form sent again (the window's time-out, a second press) is one order: its key, its values
  // without the provisional number, which each press makes anew
  repeat: {
    key: (request) => (!request.editOrderID && isRecord(request.record) && isText(request.record.idempotency_key) ? request.record.idempotency_key : ''),
    values: ({ record: { id: _number, title: _shown, ...values } }) => values,
  },
})

export interface OrderCreateOpen extends Record<string, unknown> {
  originWindowLabel: string
}

export const orderCreateOpenNotice = defineBridgeNotice<OrderCreateOpen>({
  event: 'larkspan:order-create:open',
  owner: 'orders',
  from: ['main', 'customer-detail', 'module-detail'],
  isPayload: (v): v is OrderCreateOpen => isRecord(v) && nonEmpty(v.originWindowLabel),
})

export const orderListReloadNotice = defineBridgeNotice<Record<string, unknown>>({
  event: 'larkspan:order-list:reload',
  owner: 'orders',
  from: ['main'],
  isPayload: (v): v is Record<string, unknown> => v === undefined || v === null || isRecord(v),
})

export const ORDER_REFUND_TIMEOUT_MS = limits.orderRefundMs
export const TEXT_REFUND_UNAVAILABLE = '当前窗口不支持独立提交'
export const TEXT_REFUND_TIMEOUT = '主窗口未完成退款提交，请关闭后重新打开页面核对数据'
export const TEXT_REFUND_UNSENDABLE = '退款申请未能同步到主窗口，请关闭后重新打开页面'
export const TEXT_REFUND_FAILED = '退款提交失败'

export interface OrderRefundSubmit extends Record<string, unknown> {
  submission: Record<string, unknown> & { orderId: string; refundScope: 'order' | 'tourist'; reason: string; refundMethod: string; refundDate: string }
  submissionId: string
  sourceWindowLabel: string
}
export interface OrderRefundResult extends Record<string, unknown> {
  submissionId: string
  success: boolean
  message: string
}

/** "order-refund-" + milliseconds in base 36 + "-" + six random base-36 characters. */
export function orderRefundSubmissionId(now = Date.now()): string {
  let tail = ''
  while (tail.length < 6) tail += Math.floor(Math.random() * 36).toString(36)
  return `order-refund-${now.toString(36)}-${tail}`
}

export const orderRefundTopic = defineBridgeTopic<OrderRefundSubmit, OrderRefundResult>({
  topic: 'order-refund',
  owner: 'orders',
  answeredBy: 'page',
  from: ['order-refund'],
  requestVerb: 'submit',
  address: 'sourceWindowLabel',
  correlation: 'submissionId',
  newCorrelationId: () => orderRefundSubmissionId(),
  timeoutMs: ORDER_REFUND_TIMEOUT_MS,
  timeoutMessage: TEXT_REFUND_TIMEOUT,
  sendFailureMessage: TEXT_REFUND_UNSENDABLE,
  unavailableMessage: TEXT_REFUND_UNAVAILABLE,
  failureMessage: TEXT_REFUND_FAILED,
  answerStyle: 'success',
  isRequest: (v): v is OrderRefundSubmit =>
    isRecord(v) &&
    nonEmpty(v.submissionId) &&
    nonEmpty(v.sourceWindowLabel) &&
    isRecord(v.submission) &&
    isText(v.submission.orderId) &&
    (v.submission.refundScope === 'order' || v.submission.refundScope === 'tourist') &&
    isText(v.submission.reason) &&
    isText(v.submission.refundMethod) &&
    isText(v.submission.refundDate),
  isResult: (v): v is OrderRefundResult => isRecord(v) && isText(v.submissionId) && typeof v.success === 'boolean' && isText(v.message),
  // a refund form sent again after the window gave up waiting (its form's key) waits for the
  // first one and gets its answer, where the page would say it is busy
  repeat: {
    key: (request) => (isRecord(request.submission) && nonEmpty(request.submission.idempotencyKey) ? request.submission.idempotencyKey : ''),
    values: (request) => ({ submission: request.submission }),
  },
})

export const ORDER_BATCH_TIMEOUT_MS = 60000
export const ORDER_BATCH_COUPONS_TIMEOUT_MS = 30000
export const TEXT_BATCH_FAILED = '批量下单失败'
export const TEXT_BATCH_COUPONS_FAILED = '加载可用优惠券失败'

const hexTail = () => Math.floor(Math.random() * 0xffffffff).toString(16)

export interface OrderBatchSubmit extends Record<string, unknown> {
  requestID: string
  replyTo: string
  payload: Record<string, unknown>
}
export interface OrderBatchResult extends Record<string, unknown> {
  requestID: string
  replyTo: string
  response?: unknown
  /** False when the orders were made but the main window's lists could not be read again. */
  listsRefreshed?: boolean
  error?: string
}

/** A batch's key: its rows' keys, '' when a row has none. */
function batchKey(payload: unknown): string {
  const rows = isRecord(payload) && Array.isArray(payload.rows) ? payload.rows : []
  const keys = rows.map((row) => (isRecord(row) && nonEmpty(row.idempotency_key) ? row.idempotency_key : ''))
  return keys.length > 0 && keys.every(Boolean) ? `batch\n${[...keys].sort().join('\n')}` : ''
}

export const orderBatchCreateTopic = defineBridgeTopic<OrderBatchSubmit, OrderBatchResult>({
  topic: 'order-batch-create',
  owner: 'orders',
  answeredBy: 'shell',
  from: ['order-batch-create'],
  requestVerb: 'submit',
  correlation: 'requestID',
  newCorrelationId: () => `batch-order-${Date.now()}-${hexTail()}`,
  timeoutMs: ORDER_BATCH_TIMEOUT_MS,
  timeoutMessage: '批量下单请求超时，请检查网络后重试',
  sendFailureMessage: '无法提交批量下单，请检查桌面端连接后重试',
  unavailableMessage: '桌面窗口通信尚未就绪，请稍后重试',
  failureMessage: TEXT_BATCH_FAILED,
  answerStyle: 'error',
  isRequest: (v): v is OrderBatchSubmit =>
    isRecord(v) && nonEmpty(v.requestID) && nonEmpty(v.replyTo) && isRecord(v.payload) && isRecord(v.payload.common) && Array.isArray(v.payload.rows),
  isResult: (v): v is OrderBatchResult =>
    isRecord(v) && nonEmpty(v.requestID) && nonEmpty(v.replyTo) && (v.error === undefined || isText(v.error)) &&
    (v.listsRefreshed === undefined || typeof v.listsRefreshed === 'boolean') && (!isDesktopRuntime() || v.replyTo === currentWindowLabel()),
  echo: (request) => ({ replyTo: request.replyTo }),
  // the same rows sent again after the window gave up waiting (their keys) wait for the first
  // batch and get its answer: each row's order is made once
  repeat: {
    key: (request) => batchKey(request.payload),
    values: (request) => ({ payload: request.payload }),
  },
})

export interface OrderBatchCouponsRequest extends Record<string, unknown> {
  requestID: string
  replyTo: string
  customerID: string
  productID: string
}
export interface OrderBatchCouponsResult extends Record<string, unknown> {
  requestID: string
  replyTo: string
  customerID: string
  coupons?: Record<string, unknown>[]
  error?: string
}

export const orderBatchCouponsTopic = defineBridgeTopic<OrderBatchCouponsRequest, OrderBatchCouponsResult>({
  topic: 'order-batch-create:coupons',
  owner: 'orders',
  answeredBy: 'shell',
  from: ['order-batch-create'],
  correlation: 'requestID',
  newCorrelationId: () => `batch-coupons-${Date.now()}-${hexTail()}`,
  timeoutMs: ORDER_BATCH_COUPONS_TIMEOUT_MS,
  timeoutMessage: '加载可用优惠券超时，请稍后重试',
  sendFailureMessage: '无法加载可用优惠券，请检查桌面端连接后重试',
  unavailableMessage: '桌面窗口通信尚未就绪，请稍后重试',
  failureMessage: TEXT_BATCH_COUPONS_FAILED,
  answerStyle: 'error',
  isRequest: (v): v is OrderBatchCouponsRequest => isRecord(v) && nonEmpty(v.requestID) && nonEmpty(v.replyTo) && nonEmpty(v.customerID) && isText(v.productID),
  isResult: (v): v is OrderBatchCouponsResult =>
    isRecord(v) && nonEmpty(v.requestID) && nonEmpty(v.replyTo) && isText(v.customerID) &&
    (v.coupons === undefined || (Array.isArray(v.coupons) && v.coupons.every(isRecord))) && (v.error === undefined || isText(v.error)),
  echo: (request) => ({ replyTo: request.replyTo, customerID: request.customerID }),
})
