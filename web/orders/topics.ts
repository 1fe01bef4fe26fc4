// The order topics: the order-create window's submission to the shell, the
// request to open such a window, and the order list's reload notice.
import { currentWindowLabel, isDesktopRuntime } from '../core/desktop/bridge'
import { defineBridgeNotice, defineBridgeTopic, isRecord, isText } from '../shell/bridge/topics'

export const ORDER_CREATE_TIMEOUT_MS = 60000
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
})

export interface OrderCreateOpen extends Record<string, unknown> {
  originWindowLabel: string
}

export const orderCreateOpenNotice = defineBridgeNotice<OrderCreateOpen>({
  event: 'larkspan:order-create:open',
  owner: 'orders',
  isPayload: (v): v is OrderCreateOpen => isRecord(v) && nonEmpty(v.originWindowLabel),
})

export const orderListReloadNotice = defineBridgeNotice<Record<string, unknown>>({
  event: 'larkspan:order-list:reload',
  owner: 'orders',
  isPayload: (v): v is Record<string, unknown> => v === undefined || v === null || isRecord(v),
})
