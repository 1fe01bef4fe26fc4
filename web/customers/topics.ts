// The customers' window topics: secondary windows ask `main` to look up
// customers, to load a customer's relatives and balance, and (customer windows)
// to read a balance ledger and to adjust a balance.
import { defineBridgeTopic, isRecord, isText } from '../shell/bridge/topics'
import { limits } from '../core/limits'

export const LOOKUP_TIMEOUT_MS = limits.customerLookupMs
export const LOADER_TIMEOUT_MS = 30000
export const ADJUST_TIMEOUT_MS = limits.balanceAdjustMs

export const TEXT_LOOKUP_TIMEOUT = '客户查询超时，请重试'
export const TEXT_LOOKUP_INVALID = '客户查询响应无效'
export const TEXT_LOOKUP_FAILED = '客户查询失败'
export const TEXT_LOOKUP_DENIED = '当前账号无权查询客户'
export { TEXT_SESSION_CHANGED } from '../shell/catalog'
export const TEXT_INVALID_CUSTOMER = '客户标识无效'
/** The customer a window's request names, for the guarded answers. */
export const customerIdOf = <Req>(of: (request: Req) => unknown) => ({ of, invalid: TEXT_INVALID_CUSTOMER })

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
  from: ['customer-detail', 'customer-secondary', 'order-create', 'order-batch-create', 'intent-customer-order', 'action', 'module-detail'],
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
  from: ['order-create'],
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
  from: ['order-create'],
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
  from: ['customer-detail'],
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
  from: ['customer-detail'],
  correlation: 'requestID',
  timeoutMs: ADJUST_TIMEOUT_MS,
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
  // an adjustment form sent again after the window gave up waiting gets the first one's
  // answer, or waits for it: the adjustment reaches the service once
  repeat: {
    key: (request) => (isText(request.clientRequestID) ? request.clientRequestID : ''),
    values: ({ customerID, direction, amount, reason }) => ({ customerID, direction, amount, reason }),
  },
})

// ---- the customer-detail window and its small window ----
// None has a time limit; one request per kind and window, matched by the customer.

export const TEXT_DENIED = '当前账号无权执行此操作，请联系管理员开通权限'
export const TEXT_ASSOCIATIONS_FAILED = '客户关联数据加载失败'
export const TEXT_MUTATION_FAILED = '客户操作失败'
export const TEXT_SAVE_FAILED = '客户资料保存失败'
export const TEXT_NOT_UPDATED = '未找到已更新的客户资料'
export const TEXT_FOLLOW_UP_FAILED = '跟进保存失败'
export const TEXT_PLAYBACK_FAILED = '获取录音失败'
export const TEXT_RELATIVE_SAVE_FAILED = '关系人保存失败'
export const TEXT_RELATIVE_MISSING = '未找到待编辑的关系人'

// What a window says once a write is done; main builds its done-but-not-refreshed text from the same.
const MUTATION_DONE: Record<string, string> = { 'assign-owner': '负责人已分配', merge: '客户已合并', save: '资料已保存', 'redeem-gift': '礼品已领取' }
export const mutationDoneText = (action: string, name: string): string =>
  action === 'claim' ? `已领取${name}` : `${name}：${MUTATION_DONE[action] ?? '资料已保存'}`
export const followUpDoneText = (name: string): string => `${name}的跟进已保存`
export const RELATIVE_DONE = { create: '已添加', update: '已保存', delete: '已删除' } as const
export const relativeDoneText = (action: string): string => `关系人${RELATIVE_DONE[action as keyof typeof RELATIVE_DONE] ?? '已保存'}`
export const TEXT_RELATIVE_INCOMPLETE = '关系人操作参数不完整'
export const TEXT_DETAIL_CLOSED = '客户详情窗口已关闭'

const filled = (v: unknown): v is string => isText(v) && v.trim() !== ''

export interface AssociationsRequest extends Record<string, unknown> {
  customerID: string
  replyTo: string
}
export interface AssociationsResult extends Record<string, unknown> {
  customerID: string
  replyTo: string
  associations?: unknown
  error?: unknown
}

export const customerAssociationsTopic = defineBridgeTopic<AssociationsRequest, AssociationsResult>({
  topic: 'customer:associations',
  owner: 'customers',
  answeredBy: 'shell',
  from: ['customer-detail'],
  correlation: null,
  timeoutMs: null,
  sendFailureMessage: '无法加载客户关联数据，请检查桌面端连接后重试',
  failureMessage: TEXT_ASSOCIATIONS_FAILED,
  answerStyle: 'error',
  isRequest: (v): v is AssociationsRequest => isRecord(v) && filled(v.customerID) && filled(v.replyTo),
  isResult: (v): v is AssociationsResult => isRecord(v) && isText(v.customerID) && isText(v.replyTo) && (isRecord(v.associations) || 'error' in v),
  matchesRequest: (request, result) => request.customerID === result.customerID,
  echo: (request) => ({ customerID: request.customerID, replyTo: request.replyTo }),
})

export type CustomerMutationAction = 'save' | 'claim' | 'assign-owner' | 'merge' | 'redeem-gift'
const MUTATIONS: readonly string[] = ['save', 'claim', 'assign-owner', 'merge', 'redeem-gift']

export interface MutationRequest extends Record<string, unknown> {
  action: CustomerMutationAction
  customer: Record<string, unknown> & { customer_id: string }
  ownerID?: string
  sourceCustomerID?: string
  recordID?: string
  replyTo: string
}
export interface MutationResult extends Record<string, unknown> {
  action: string
  customerID: string
  replyTo: string
  customer?: unknown
  error?: unknown
  /** The write went through, reading it back failed: what the window says instead of its success. */
  refreshFailed?: string
}

export function isMutationRequest(v: unknown): v is MutationRequest {
  if (!isRecord(v) || !isText(v.action) || !MUTATIONS.includes(v.action) || !filled(v.replyTo)) return false
  if (!isRecord(v.customer) || !filled(v.customer.customer_id)) return false
  if (v.action === 'assign-owner' && !filled(v.ownerID)) return false
  if (v.action === 'merge' && !filled(v.sourceCustomerID)) return false
  if (v.action === 'redeem-gift' && !filled(v.recordID)) return false
  return true
}

export const customerMutationTopic = defineBridgeTopic<MutationRequest, MutationResult>({
  topic: 'customer:mutation',
  owner: 'customers',
  answeredBy: 'shell',
  from: ['customer-detail', 'customer-secondary'],
  correlation: null,
  timeoutMs: null,
  sendFailureMessage: '无法提交客户操作，请检查桌面端连接后重试',
  failureMessage: TEXT_MUTATION_FAILED,
  answerStyle: 'error',
  isRequest: isMutationRequest,
  isResult: (v): v is MutationResult =>
    isRecord(v) && isText(v.action) && isText(v.customerID) && isText(v.replyTo) && (isRecord(v.customer) || 'error' in v || isText(v.refreshFailed)),
  matchesRequest: (request, result) => request.customer.customer_id === result.customerID && request.action === result.action,
  echo: (request) => ({ action: request.action, customerID: request.customer.customer_id, replyTo: request.replyTo }),
})

export interface FollowUpRequest extends Record<string, unknown> {
  customerID: string
  replyTo: string
  submission: { content: string; type?: string; next_follow_date?: string }
  /** The follow-up form's key, the same on every try of it. */
  idempotencyKey?: string
}
export interface FollowUpResult extends Record<string, unknown> {
  customerID: string
  replyTo: string
  customer?: unknown
  error?: unknown
  /** The write went through, reading it back failed: what the window says instead of its success. */
  refreshFailed?: string
}

export const customerFollowUpTopic = defineBridgeTopic<FollowUpRequest, FollowUpResult>({
  topic: 'customer:follow-up',
  owner: 'customers',
  answeredBy: 'shell',
  from: ['customer-detail'],
  requestVerb: 'create',
  correlation: null,
  timeoutMs: null,
  sendFailureMessage: '无法提交跟进，请检查桌面端连接后重试',
  failureMessage: TEXT_FOLLOW_UP_FAILED,
  answerStyle: 'error',
  isRequest: (v): v is FollowUpRequest =>
    isRecord(v) &&
    filled(v.customerID) &&
    filled(v.replyTo) &&
    isRecord(v.submission) &&
    filled(v.submission.content) &&
    (v.submission.type === undefined || isText(v.submission.type)) &&
    (v.submission.next_follow_date === undefined || isText(v.submission.next_follow_date)) &&
    (v.idempotencyKey === undefined || isText(v.idempotencyKey)),
  isResult: (v): v is FollowUpResult =>
    isRecord(v) && isText(v.customerID) && isText(v.replyTo) && (isRecord(v.customer) || 'error' in v || isText(v.refreshFailed)),
  matchesRequest: (request, result) => request.customerID === result.customerID,
  echo: (request) => ({ customerID: request.customerID, replyTo: request.replyTo }),
  // a follow-up form sent again is one follow-up
  repeat: {
    key: (request) => (isText(request.idempotencyKey) ? request.idempotencyKey : ''),
    values: (request) => ({ customerID: request.customerID, submission: request.submission }),
  },
})

export type RelativeMutationAction = 'create' | 'update' | 'delete'

export interface RelativeMutationRequest extends Record<string, unknown> {
  action: RelativeMutationAction
  customerID: string
  relative?: Record<string, unknown>
  relativeID?: string
  /** A creation's: the opened relative form's key. */
  idempotencyKey?: string
  replyTo: string
}
export interface RelativeMutationResult extends Record<string, unknown> {
  action: string
  customerID: string
  replyTo: string
  relatives?: unknown
  error?: unknown
  /** The write went through, reading it back failed: what the window says instead of its success. */
  refreshFailed?: string
}

export function isRelativeMutationRequest(v: unknown): v is RelativeMutationRequest {
  if (!isRecord(v) || !filled(v.customerID) || !filled(v.replyTo)) return false
  if (v.idempotencyKey !== undefined && !isText(v.idempotencyKey)) return false
  const relative = v.relative
  const named = isRecord(relative) && isText(relative.name) && isText(relative.relation)
  if (v.action === 'create' || v.action === 'update') return named
  if (v.action === 'delete') return filled(v.relativeID)
  return false
}

export const customerRelativeMutationTopic = defineBridgeTopic<RelativeMutationRequest, RelativeMutationResult>({
  topic: 'customer:relative:mutation',
  owner: 'customers',
  answeredBy: 'shell',
  from: ['customer-detail', 'customer-secondary'],
  correlation: null,
  timeoutMs: null,
  sendFailureMessage: '无法保存关系人，请检查桌面端连接后重试',
  failureMessage: TEXT_RELATIVE_SAVE_FAILED,
  answerStyle: 'error',
  isRequest: isRelativeMutationRequest,
  isResult: (v): v is RelativeMutationResult =>
    isRecord(v) && isText(v.action) && isText(v.customerID) && isText(v.replyTo) && (Array.isArray(v.relatives) || 'error' in v || isText(v.refreshFailed)),
  matchesRequest: (request, result) => request.customerID === result.customerID && request.action === result.action,
  echo: (request) => ({ action: request.action, customerID: request.customerID, replyTo: request.replyTo }),
  // a relative form's creation sent again is one relative
  repeat: {
    key: (request) => (request.action === 'create' && isText(request.idempotencyKey) ? request.idempotencyKey : ''),
    values: (request) => ({ customerID: request.customerID, relative: request.relative }),
  },
})

export interface PlaybackRequest extends Record<string, unknown> {
  customerID: string
  recordingID: string
  replyTo: string
}
export interface PlaybackResult extends Record<string, unknown> {
  customerID: string
  recordingID: string
  replyTo: string
  playback?: unknown
  error?: unknown
}

export const customerPlaybackTopic = defineBridgeTopic<PlaybackRequest, PlaybackResult>({
  topic: 'customer:call-recording:playback',
  owner: 'customers',
  answeredBy: 'shell',
  from: ['customer-detail'],
  correlation: null,
  timeoutMs: null,
  sendFailureMessage: '无法获取录音，请检查桌面端连接后重试',
  failureMessage: TEXT_PLAYBACK_FAILED,
  answerStyle: 'error',
  isRequest: (v): v is PlaybackRequest => isRecord(v) && filled(v.customerID) && filled(v.recordingID) && filled(v.replyTo),
  isResult: (v): v is PlaybackResult =>
    isRecord(v) && isText(v.customerID) && isText(v.recordingID) && isText(v.replyTo) && (isRecord(v.playback) || 'error' in v),
  matchesRequest: (request, result) => request.customerID === result.customerID && request.recordingID === result.recordingID,
  echo: (request) => ({ customerID: request.customerID, recordingID: request.recordingID, replyTo: request.replyTo }),
})
