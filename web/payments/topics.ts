// The online-collection topic: the QR window asks the shell to load the
// order's collection set-up, create or replace a QR code and read its state.
import { ORDER_DETAIL_WINDOWS } from '../core/pages/table'
import { defineBridgeTopic, isRecord, isText } from '../shell/bridge/topics'
import { onlinePaymentRequestId } from './rules'

export const ONLINE_PAYMENT_TIMEOUT_MS = 30000
export const ONLINE_PAYMENT_ACTIONS = ['load', 'create', 'replace', 'status', 'query'] as const
export type OnlinePaymentAction = (typeof ONLINE_PAYMENT_ACTIONS)[number]

export const TEXT_ONLINE_UNAVAILABLE = '当前窗口不支持主窗口线上收款请求'
export const TEXT_ONLINE_TIMEOUT = '主窗口未返回线上收款结果，请关闭后重新打开订单详情'
export const TEXT_ONLINE_FAILED = '线上收款操作失败'
export const TEXT_ONLINE_UNSENDABLE = '无法连接主窗口，请关闭后重新打开订单详情'

export interface OnlinePaymentRequest extends Record<string, unknown> {
  requestID: string
  replyTo: string
  action: OnlinePaymentAction
  orderID: string
  paymentOrderID?: string
  payload?: Record<string, unknown>
}

export interface OnlinePaymentResult extends Record<string, unknown> {
  requestID: string
  replyTo: string
  success: boolean
  message: string
  setup?: { order?: unknown; channels?: unknown; receivableNodes?: unknown }
  intent?: unknown
}

const nonEmpty = (v: unknown): v is string => isText(v) && v.trim() !== ''
const isFiniteNumber = (v: unknown) => typeof v === 'number' && Number.isFinite(v)

function isIntentPayload(v: unknown): boolean {
  if (v === undefined) return true
  return (
    isRecord(v) &&
    nonEmpty(v.callback_binding_id) &&
    nonEmpty(v.idempotency_key) &&
    (v.receivable_node_id === undefined || isText(v.receivable_node_id)) &&
    (v.amount === undefined || isFiniteNumber(v.amount))
  )
}

export function isOnlinePaymentRequest(v: unknown): v is OnlinePaymentRequest {
  return (
    isRecord(v) &&
    nonEmpty(v.requestID) &&
    nonEmpty(v.replyTo) &&
    nonEmpty(v.orderID) &&
    (ONLINE_PAYMENT_ACTIONS as readonly unknown[]).includes(v.action) &&
    (v.paymentOrderID === undefined || isText(v.paymentOrderID)) &&
    isIntentPayload(v.payload)
  )
}

export function isOnlinePaymentResult(v: unknown): v is OnlinePaymentResult {
  return isRecord(v) && nonEmpty(v.requestID) && nonEmpty(v.replyTo) && typeof v.success === 'boolean' && isText(v.message)
}

export const orderOnlinePaymentTopic = defineBridgeTopic<OnlinePaymentRequest, OnlinePaymentResult>({
  topic: 'order-online-payment',
  owner: 'payments',
  answeredBy: 'shell',
  // the QR window, or the order detail panel showing the collection inside its own window
  from: ['order-payment-qr', ...ORDER_DETAIL_WINDOWS],
  correlation: 'requestID',
  newCorrelationId: () => onlinePaymentRequestId(),
  timeoutMs: ONLINE_PAYMENT_TIMEOUT_MS,
  timeoutMessage: TEXT_ONLINE_TIMEOUT,
  sendFailureMessage: TEXT_ONLINE_UNSENDABLE,
  unavailableMessage: TEXT_ONLINE_UNAVAILABLE,
  failureMessage: TEXT_ONLINE_FAILED,
  answerStyle: 'success',
  isRequest: isOnlinePaymentRequest,
  isResult: isOnlinePaymentResult,
  echo: (request) => ({ replyTo: request.replyTo }),
  // a QR code's creation sent again after the window gave up waiting (same key) gets the first
  // one's code, or waits for it: one payment order
  repeat: {
    key: (request) => (request.action === 'create' && nonEmpty(request.payload?.idempotency_key) ? `${request.orderID}\n${request.payload.idempotency_key}` : ''),
    values: (request) => ({ payload: request.payload ?? null }),
  },
})
