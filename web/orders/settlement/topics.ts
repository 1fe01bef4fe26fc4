// The settlement topics: the panel in a window asks the main window to load, precheck,
// finalize or revise (`order-settlement`); the revision window sends its reason to the
// window that opened it (`order-settlement:revision`, no time limit).
import { ORDER_DETAIL_WINDOWS } from '../../core/pages/table'
import { prefixedRequestId } from '../../shell/bridge/ids'
import { defineBridgeTopic, isRecord, isText } from '../../shell/bridge/topics'
import type { Row, SettlementPrecheck, SettlementVersion } from './rules'

export const SETTLEMENT_ACTIONS = ['load', 'precheck', 'finalize', 'revise'] as const
export type SettlementAction = (typeof SETTLEMENT_ACTIONS)[number]

export const SETTLEMENT_TIMEOUT_MS = 30000
/** Windows that show an order's detail panel: the record-detail window, and the order detail a customer, tour-product or base-cost window shows in itself. */
export const TEXT_SETTLEMENT_UNAVAILABLE = '当前窗口不支持主窗口经营结算请求'
export const TEXT_SETTLEMENT_TIMEOUT = '主窗口未返回经营结算结果，请关闭后重新打开订单详情'
export const TEXT_SETTLEMENT_UNSENDABLE = '无法连接主窗口，请关闭后重新打开订单详情'
export const TEXT_SETTLEMENT_FAILED = '经营结算操作失败'

const nonEmpty = (v: unknown): v is string => isText(v) && v.trim() !== ''

export interface OrderSettlementRequest extends Record<string, unknown> {
  requestID: string
  replyTo: string
  action: SettlementAction
  orderID: string
  settlementID?: string
  payload?: Record<string, unknown>
}

export interface OrderSettlementResult extends Record<string, unknown> {
  requestID: string
  replyTo: string
  success: boolean
  message: string
  history?: SettlementVersion[]
  commissions?: Row[]
  precheck?: SettlementPrecheck | null
  settlement?: SettlementVersion
}

export const orderSettlementTopic = defineBridgeTopic<OrderSettlementRequest, OrderSettlementResult>({
  topic: 'order-settlement',
  owner: 'orders',
  answeredBy: 'shell',
  from: ORDER_DETAIL_WINDOWS,
  correlation: 'requestID',
  newCorrelationId: () => prefixedRequestId('order-settlement'),
  timeoutMs: SETTLEMENT_TIMEOUT_MS,
  timeoutMessage: TEXT_SETTLEMENT_TIMEOUT,
  sendFailureMessage: TEXT_SETTLEMENT_UNSENDABLE,
  unavailableMessage: TEXT_SETTLEMENT_UNAVAILABLE,
  failureMessage: TEXT_SETTLEMENT_FAILED,
  answerStyle: 'success',
  isRequest: (v): v is OrderSettlementRequest =>
    isRecord(v) && nonEmpty(v.requestID) && nonEmpty(v.replyTo) && nonEmpty(v.orderID) &&
    (SETTLEMENT_ACTIONS as readonly unknown[]).includes(v.action) &&
    (v.settlementID === undefined || isText(v.settlementID)) && (v.payload === undefined || isRecord(v.payload)),
  isResult: (v): v is OrderSettlementResult =>
    isRecord(v) && nonEmpty(v.requestID) && nonEmpty(v.replyTo) && typeof v.success === 'boolean' && isText(v.message),
  // a finalize or revision is asked against the version the panel showed: sent again for that
  // version (the window timed out), it gets the first one's answer instead of the service's
  // version conflict
  repeat: {
    key: (request) => {
      const version = request.payload?.expected_version
      if (typeof version !== 'number') return ''
      if (request.action === 'finalize') return `finalize\n${request.orderID}\n${version}`
      return request.action === 'revise' && nonEmpty(request.settlementID) ? `revise\n${request.settlementID}\n${version}` : ''
    },
    values: (request) => ({ orderID: request.orderID, settlementID: request.settlementID ?? '', payload: request.payload ?? {} }),
  },
})

export interface SettlementRevisionRequest extends Record<string, unknown> {
  orderID: string
  reason: string
  remark: string
  replyTo: string
}

export interface SettlementRevisionResult extends Record<string, unknown> {
  orderID: string
  success: boolean
  message: string
  replyTo: string
}

export const TEXT_REVISION_UNSENDABLE = '无法提交结算修订，请检查桌面端连接后重试'

export const settlementRevisionTopic = defineBridgeTopic<SettlementRevisionRequest, SettlementRevisionResult>({
  topic: 'order-settlement:revision',
  owner: 'orders',
  answeredBy: 'opener',
  from: ['settlement-revision'],
  correlation: null,
  timeoutMs: null,
  sendFailureMessage: TEXT_REVISION_UNSENDABLE,
  unavailableMessage: TEXT_REVISION_UNSENDABLE,
  failureMessage: '结算修订失败',
  answerStyle: 'success',
  isRequest: (v): v is SettlementRevisionRequest =>
    isRecord(v) && nonEmpty(v.orderID) && isText(v.reason) && isText(v.remark) && nonEmpty(v.replyTo),
  isResult: (v): v is SettlementRevisionResult =>
    isRecord(v) && nonEmpty(v.orderID) && typeof v.success === 'boolean' && isText(v.message) && nonEmpty(v.replyTo),
  matchesRequest: (request, result) => request.orderID === result.orderID,
  echo: (request) => ({ orderID: request.orderID }),
})

// The order detail in a window (and in the main window itself, in the desktop) reads the
// order and the enterprise information through the main window's shell.
export const ORDER_DETAIL_TIMEOUT_MS = 30000
export const TEXT_DETAIL_UNAVAILABLE = '当前窗口不支持主窗口订单详情请求'
export const TEXT_DETAIL_TIMEOUT = '主窗口未返回订单详情，请关闭后重新打开页面'
export const TEXT_DETAIL_UNSENDABLE = '无法连接主窗口，请关闭后重新打开页面'
export const TEXT_DETAIL_FAILED = '订单详情加载失败'

export interface OrderDetailRequest extends Record<string, unknown> {
  orderID: string
  requestID: string
  replyTo: string
}

export interface OrderDetailResult extends Record<string, unknown> {
  requestID: string
  replyTo: string
  success: boolean
  message: string
  detail?: Record<string, unknown>
  enterpriseInfo?: Record<string, unknown>
}

const absentOrRecord = (v: unknown) => v === undefined || isRecord(v)

export const orderDetailTopic = defineBridgeTopic<OrderDetailRequest, OrderDetailResult>({
  topic: 'order-detail',
  owner: 'orders',
  answeredBy: 'shell',
  // the main window reads the same way when it shows an order's detail itself
  from: ['main', ...ORDER_DETAIL_WINDOWS],
  correlation: 'requestID',
  newCorrelationId: () => prefixedRequestId('order-detail'),
  timeoutMs: ORDER_DETAIL_TIMEOUT_MS,
  timeoutMessage: TEXT_DETAIL_TIMEOUT,
  sendFailureMessage: TEXT_DETAIL_UNSENDABLE,
  unavailableMessage: TEXT_DETAIL_UNAVAILABLE,
  failureMessage: TEXT_DETAIL_FAILED,
  answerStyle: 'success',
  isRequest: (v): v is OrderDetailRequest => isRecord(v) && nonEmpty(v.orderID) && nonEmpty(v.requestID) && nonEmpty(v.replyTo),
  isResult: (v): v is OrderDetailResult =>
    isRecord(v) && nonEmpty(v.requestID) && nonEmpty(v.replyTo) && typeof v.success === 'boolean' && isText(v.message) &&
    absentOrRecord(v.detail) && absentOrRecord(v.enterpriseInfo),
})
