// `merchant-sensitive-access`: the second-confirmation window hands the typed login password
// and the reason to the onboarding page in the main window, which asks the server and answers
// the window by its label. No time limit: an unanswered request keeps the window busy.
import { useBridgeAnswerer, type BridgeAnswerBody } from '../shell/bridge/answerer'
import { BridgeRequestError, requestOverBridge } from '../shell/bridge/requester'
import { defineBridgeTopic, isRecord, isText } from '../shell/bridge/topics'

export interface SensitiveAccessRequest extends Record<string, unknown> {
  applicationID: string
  /** The login password as typed; it lives in this one request only. */
  password: string
  reason: string
  purpose?: string
  fileID?: string
  replyTo: string
}
export interface SensitiveAccessResult extends Record<string, unknown> {
  success: boolean
  message: string
  replyTo: string
}
export type SensitiveAccessBody = Omit<SensitiveAccessRequest, 'replyTo'>

const nonEmpty = (v: unknown): v is string => isText(v) && v.trim() !== ''

export const isSensitiveAccessRequest = (v: unknown): v is SensitiveAccessRequest =>
  isRecord(v) && nonEmpty(v.applicationID) && nonEmpty(v.password) && nonEmpty(v.reason) && nonEmpty(v.replyTo)
export const isSensitiveAccessResult = (v: unknown): v is SensitiveAccessResult =>
  isRecord(v) && typeof v.success === 'boolean' && isText(v.message) && nonEmpty(v.replyTo)

export const TEXT_CANNOT_SEND = '无法提交二次确认，请检查桌面端连接后重试'

export const merchantSensitiveAccessTopic = defineBridgeTopic<SensitiveAccessRequest, SensitiveAccessResult>({
  topic: 'merchant-sensitive-access',
  owner: 'payments',
  answeredBy: 'page',
  from: ['merchant-sensitive-access'],
  correlation: null,
  timeoutMs: null,
  sendFailureMessage: TEXT_CANNOT_SEND,
  unavailableMessage: TEXT_CANNOT_SEND,
  failureMessage: '二次确认失败',
  answerStyle: 'success',
  isRequest: isSensitiveAccessRequest,
  isResult: isSensitiveAccessResult,
  // one request per window at a time: an answer addressed to this window is its answer
  matchesRequest: (request, result) => result.replyTo === request.replyTo,
  echo: (r) => ({ replyTo: r.replyTo }),
})

/**
 * Window side: sends the request and waits for the page's answer to this window. Never
 * throws; a request that could not be sent answers "无法提交二次确认…". `signal` ends the wait
 * when the window goes away.
 */
export async function requestSensitiveAccess(body: SensitiveAccessBody, signal?: AbortSignal): Promise<SensitiveAccessResult> {
  try {
    return await requestOverBridge(merchantSensitiveAccessTopic, body, { signal })
  } catch (error) {
    const cancelled = error instanceof BridgeRequestError && error.kind === 'cancelled'
    return { success: false, message: cancelled ? '' : TEXT_CANNOT_SEND, replyTo: '' }
  }
}

export type SensitiveAccessAnswer = BridgeAnswerBody<SensitiveAccessResult>

/**
 * Main side (the onboarding page): answers only requests for `applicationID()`; the handler
 * runs the access and gives its outcome. Requests for another application are left alone.
 */
export function useMerchantSensitiveAccessAnswerer(applicationID: () => string, handler: (request: SensitiveAccessRequest) => Promise<{ success: boolean; message: string }>) {
  return useBridgeAnswerer(
    merchantSensitiveAccessTopic,
    async (request) => {
      const outcome = await handler(request)
      return { success: outcome.success, message: outcome.message || (outcome.success ? '敏感访问已授权' : '二次确认失败') } as SensitiveAccessAnswer
    },
    { accepts: (request) => !!applicationID() && request.applicationID === applicationID() },
  )
}
