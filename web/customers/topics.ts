// The customers' window topics: secondary windows ask `main` to look up
// customers, to load a customer's relatives and balance, and (customer windows)
// to read a balance ledger and to adjust a balance.
import { defineBridgeTopic, isRecord, isText } from '../shell/bridge/topics'

export const LOOKUP_TIMEOUT_MS = 15000
export const LOADER_TIMEOUT_MS = 30000

export const TEXT_LOOKUP_TIMEOUT = '客户查询超时，请重试'
export const TEXT_LOOKUP_INVALID = '客户查询响应无效'
export const TEXT_LOOKUP_FAILED = '客户查询失败'
export const TEXT_LOOKUP_DENIED = '当前账号无权查询客户'
export const TEXT_SESSION_CHANGED = '登录状态已变更，请重新查询'
export const TEXT_INVALID_CUSTOMER = '客户标识无效'

export const TEXT_RELATIVES_TIMEOUT = '加载客户关系人超时，请稍后重试'
export const TEXT_RELATIVES_UNSENDABLE = '无法加载客户关系人，请检查桌面端连接后重试'
export const TEXT_RELATIVES_FAILED = '加载客户关系人失败'
export const TEXT_RELATIVES_DENIED = '当前账号无权查看客户关系人'
export const TEXT_BALANCE_TIMEOUT = '加载客户可用余额超时，请稍后重试'
export const TEXT_BALANCE_UNSENDABLE = '无法加载客户可用余额，请检查桌面端连接后重试'
export const TEXT_BALANCE_FAILED = '加载客户可用余额失败'
export const TEXT_BALANCE_DENIED = '当前账号无权查看客户余额'
export const TEXT_LEDGER_FAILED = '加载余额记录失败'
export const TEXT_ADJUST_DENIED = '当前账号无权调整客户余额'
export const TEXT_ADJUST_FAILED = '调整失败'
export const TEXT_NOT_READY = '桌面窗口通信尚未就绪，请稍后重试'
export const TEXT_WINDOW_CLOSED = '订单窗口已关闭'

export interface LookupRequest extends Record<string, unknown> {
  requestID: string
  replyTo: string
  query: Record<string, unknown>
}
export interface LookupResult extends Record<string, unknown> {
  requestID: string
  page?: unknown
  error?: unknown
}

export const customerLookupTopic = defineBridgeTopic<LookupRequest, LookupResult>({
  topic: 'customer:lookup',
  owner: 'customers',
  answeredBy: 'shell',
  correlation: 'requestID',
  timeoutMs: LOOKUP_TIMEOUT_MS,
  timeoutMessage: TEXT_LOOKUP_TIMEOUT,
  sendFailureMessage: '客户查询请求发送失败，请重试',
  failureMessage: TEXT_LOOKUP_FAILED,
  answerStyle: 'error',
  isRequest: (v): v is LookupRequest => isRecord(v) && isText(v.requestID) && v.requestID !== '' && isText(v.replyTo) && isRecord(v.query),
  isResult: (v): v is LookupResult => isRecord(v) && isText(v.requestID),
})

export interface CustomerLoadRequest extends Record<string, unknown> {
  customerID: string
  replyTo: string
}
export interface RelativesLoadResult extends Record<string, unknown> {
  customerID: string
  replyTo: string
  relatives?: unknown
  error?: unknown
}
export interface BalanceLoadResult extends Record<string, unknown> {
  customerID: string
  replyTo: string
  balance?: unknown
  error?: unknown
}

const isLoadRequest = (v: unknown): v is CustomerLoadRequest => isRecord(v) && isText(v.customerID) && v.customerID !== '' && isText(v.replyTo)
const isLoadResult = (v: unknown): v is CustomerLoadRequest & Record<string, unknown> => isRecord(v) && isText(v.customerID) && isText(v.replyTo)

// The two loaders carry no correlation value: one request per customer and window, matched by the id.
export const customerRelativesTopic = defineBridgeTopic<CustomerLoadRequest, RelativesLoadResult>({
  topic: 'customer:relatives:load',
  owner: 'customers',
  answeredBy: 'shell',
  correlation: null,
  timeoutMs: LOADER_TIMEOUT_MS,
  timeoutMessage: TEXT_RELATIVES_TIMEOUT,
  sendFailureMessage: TEXT_RELATIVES_UNSENDABLE,
  unavailableMessage: TEXT_RELATIVES_UNSENDABLE,
  failureMessage: TEXT_RELATIVES_FAILED,
  answerStyle: 'error',
  isRequest: isLoadRequest,
  isResult: (v): v is RelativesLoadResult => isLoadResult(v) && ('relatives' in v || 'error' in v),
  matchesRequest: (request, result) => request.customerID === result.customerID,
  echo: (request) => ({ customerID: request.customerID, replyTo: request.replyTo }),
})

export const customerBalanceTopic = defineBridgeTopic<CustomerLoadRequest, BalanceLoadResult>({
  topic: 'customer:balance:load',
  owner: 'customers',
  answeredBy: 'shell',
  correlation: null,
  timeoutMs: LOADER_TIMEOUT_MS,
  timeoutMessage: TEXT_BALANCE_TIMEOUT,
  sendFailureMessage: TEXT_BALANCE_UNSENDABLE,
  unavailableMessage: TEXT_BALANCE_UNSENDABLE,
  failureMessage: TEXT_BALANCE_FAILED,
  answerStyle: 'error',
  isRequest: isLoadRequest,
  isResult: (v): v is BalanceLoadResult => isLoadResult(v) && ('balance' in v || 'error' in v),
  matchesRequest: (request, result) => request.customerID === result.customerID,
  echo: (request) => ({ customerID: request.customerID, replyTo: request.replyTo }),
})

export interface LedgerRequest extends Record<string, unknown> {
  requestID: string
  replyTo: string
  customerID: string
  page: number
  perPage: number
}
export interface LedgerResult extends Record<string, unknown> {
  requestID: string
  ledger?: unknown
  error?: unknown
}

export const customerLedgerTopic = defineBridgeTopic<LedgerRequest, LedgerResult>({
  topic: 'customer:balance:ledgers',
  owner: 'customers',
  answeredBy: 'shell',
  correlation: 'requestID',
  timeoutMs: LOADER_TIMEOUT_MS,
  timeoutMessage: '加载余额记录超时，请稍后重试',
  sendFailureMessage: '无法加载余额记录，请检查桌面端连接后重试',
  failureMessage: TEXT_LEDGER_FAILED,
  answerStyle: 'error',
  isRequest: (v): v is LedgerRequest =>
    isRecord(v) && isText(v.requestID) && isText(v.replyTo) && isText(v.customerID) && typeof v.page === 'number' && typeof v.perPage === 'number',
  isResult: (v): v is LedgerResult => isRecord(v) && isText(v.requestID),
})

export interface AdjustRequest extends Record<string, unknown> {
  requestID: string
  replyTo: string
  customerID: string
  direction: string
  amount: string
  reason: string
  clientRequestID: string
}
export interface AdjustResult extends Record<string, unknown> {
  requestID: string
  available?: unknown
  error?: unknown
}

export const customerAdjustTopic = defineBridgeTopic<AdjustRequest, AdjustResult>({
  topic: 'customer:balance:adjust',
  owner: 'customers',
  answeredBy: 'shell',
  correlation: 'requestID',
  timeoutMs: LOADER_TIMEOUT_MS,
  timeoutMessage: '主窗口未完成本次调整，请稍后核对余额记录',
  sendFailureMessage: '无法提交余额调整，请检查桌面端连接后重试',
  failureMessage: TEXT_ADJUST_FAILED,
  answerStyle: 'error',
  isRequest: (v): v is AdjustRequest =>
    isRecord(v) &&
    isText(v.requestID) &&
    isText(v.replyTo) &&
    isText(v.customerID) &&
    isText(v.direction) &&
    isText(v.amount) &&
    isText(v.reason) &&
    isText(v.clientRequestID) &&
    v.clientRequestID !== '',
  isResult: (v): v is AdjustResult => isRecord(v) && isText(v.requestID),
})
