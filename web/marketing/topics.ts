// The marketing topics. A secondary window holds no token: the event panel in
// a record-detail window and the invitation windows ask `main` for one of a
// fixed list of operations, and the shell answers there.
import { defineBridgeTopic, isRecord, isText } from '../shell/bridge/topics'
import { prefixedRequestId } from '../shell/bridge/ids'

export const ACTIVITY_DATA_TIMEOUT_MS = 30000

export const ACTIVITY_OPERATIONS = [
  'getEvent', 'listEventProducts', 'getEventStats', 'listInvitations', 'createInvitations', 'createTemporaryInvitation', 'updateInvitation',
  'deleteInvitation', 'listTourProducts', 'listActiveEmployees', 'listEventOrders', 'listDepartures', 'listCustomers', 'listCustomerTags',
  'listCustomerCategories', 'listCurrentStores',
] as const
export type ActivityOperation = (typeof ACTIVITY_OPERATIONS)[number]

export interface ActivityDataRequest extends Record<string, unknown> {
  requestID: string
  replyTo: string
  operation: ActivityOperation
  /** The operation's arguments, in order (ids, a query or a body). */
  args: unknown[]
}
export interface ActivityDataResult extends Record<string, unknown> {
  requestID: string
  replyTo: string
  data?: unknown
  error?: string
}

const nonEmpty = (v: unknown): v is string => isText(v) && v.trim() !== ''

export const activityDataTopic = defineBridgeTopic<ActivityDataRequest, ActivityDataResult>({
  topic: 'marketing-activity',
  owner: 'marketing',
  answeredBy: 'shell',
  from: ['module-detail', 'activity-invitations', 'activity-temporary-invitation'],
  correlation: 'requestID',
  newCorrelationId: () => prefixedRequestId('marketing-activity'),
  timeoutMs: ACTIVITY_DATA_TIMEOUT_MS,
  timeoutMessage: '主窗口响应超时，请稍后重试',
  sendFailureMessage: '无法连接主窗口，请稍后重试',
  unavailableMessage: '当前窗口无法读取活动数据',
  failureMessage: '活动数据读取失败',
  answerStyle: 'error',
  // the window's guard wants its own label back on every answer
  echo: (request) => ({ replyTo: request.replyTo }),
  isRequest: (v): v is ActivityDataRequest =>
    isRecord(v) && nonEmpty(v.requestID) && nonEmpty(v.replyTo) && (ACTIVITY_OPERATIONS as readonly unknown[]).includes(v.operation) && Array.isArray(v.args) && v.args.length <= 3,
  isResult: (v): v is ActivityDataResult => isRecord(v) && nonEmpty(v.requestID) && nonEmpty(v.replyTo) && (v.error === undefined || isText(v.error)),
  // invitations sent again with their form's key (after the window gave up waiting) get the
  // first answer, or wait for it: the invitations are made once
  repeat: {
    key: ({ operation, args }) =>
      (operation === 'createInvitations' || operation === 'createTemporaryInvitation') && Array.isArray(args) && nonEmpty(args[2]) ? `${operation}\n${String(args[0])}\n${args[2]}` : '',
    values: ({ args }) => (Array.isArray(args) ? { event: args[0] ?? null, body: args[1] ?? null } : {}),
  },
})
