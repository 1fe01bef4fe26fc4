// The submission pattern the three lead windows share: a submission id, the
// sender's label, a limit on the sender's side; every failure is an answer
// with `success` false, never a rejection.
import { isDesktopRuntime } from '../../core/desktop/bridge'
import { emitEventTo } from '../../core/desktop/events'
import { prefixedRequestId } from '../../shell/bridge/ids'
import { BridgeRequestError, requestOverBridge, type BridgeRequestBody } from '../../shell/bridge/requester'
import { defineBridgeTopic, isRecord, isText, type BridgePayload, type BridgeRepeat, type BridgeTopic } from '../../shell/bridge/topics'
import { isDialogWindowLabel } from '../../shell/windows/labels'

export interface LeadSubmission extends BridgePayload {
  submissionId: string
  sourceWindowLabel: string
}

export interface LeadResult extends BridgePayload {
  submissionId: string
  success: boolean
  message: string
}

export const nonEmptyText = (v: unknown): v is string => isText(v) && v.trim() !== ''

export function isLeadResult(v: unknown): v is LeadResult {
  return isRecord(v) && nonEmptyText(v.submissionId) && typeof v.success === 'boolean' && isText(v.message)
}

export interface LeadBridgeTexts {
  unavailable: string
  timeout: string
  unsendable: string
}

export interface LeadBridge<Req extends LeadSubmission, Res extends LeadResult> {
  topic: BridgeTopic<Req, Res>
  timeoutMs: number
  texts: LeadBridgeTexts
  newSubmissionId(): string
  /** `submissionId`: one made beforehand and kept for retries of the same form. */
  request(body: BridgeRequestBody<Req>, submissionId?: string): Promise<Res>
  answer(request: Partial<LeadSubmission> | null | undefined, result: Omit<Res, 'submissionId'>): Promise<boolean>
}

export function defineLeadBridge<Req extends LeadSubmission, Res extends LeadResult>(options: {
  kind: string
  requestVerb: string
  timeoutMs: number
  texts: LeadBridgeTexts
  isRequest: (v: unknown) => v is Req
  /** A write a window may send again with its form's key (see the topic's `repeat`). */
  repeat?: BridgeRepeat<Req>
}): LeadBridge<Req, Res> {
  const { kind, timeoutMs, texts } = options
  const failed = (submissionId: string, message: string) => ({ submissionId, success: false, message }) as Res
  const topic = defineBridgeTopic<Req, Res>({
    topic: kind,
    owner: 'customers',
    answeredBy: 'page',
    from: [kind],
    requestVerb: options.requestVerb,
    address: 'sourceWindowLabel',
    correlation: 'submissionId',
    newCorrelationId: () => prefixedRequestId(kind),
    timeoutMs,
    timeoutMessage: texts.timeout,
    sendFailureMessage: texts.unsendable,
    unavailableMessage: texts.unavailable,
    answerStyle: 'success',
    isRequest: options.isRequest,
    isResult: isLeadResult as (v: unknown) => v is Res,
    timeoutResult: (request) => failed(request.submissionId, texts.timeout),
    ...(options.repeat ? { repeat: options.repeat } : {}),
  })
  return {
    topic,
    timeoutMs,
    texts,
    newSubmissionId: () => prefixedRequestId(kind),
    async request(body, given) {
      if (!isDesktopRuntime()) return failed('', texts.unavailable)
      const submissionId = given || prefixedRequestId(kind)
      try {
        return await requestOverBridge(topic, body, { timeoutMs, correlationId: submissionId })
      } catch (error) {
        return failed(submissionId, error instanceof BridgeRequestError && error.kind === 'timeout' ? texts.timeout : texts.unsendable)
      }
    },
    async answer(request, result) {
      const submissionId = request?.submissionId
      const target = request?.sourceWindowLabel
      if (!isDesktopRuntime() || !nonEmptyText(submissionId) || !isDialogWindowLabel(target)) return false
      try {
        await emitEventTo(target, topic.resultEvent, { ...result, submissionId })
        return true
      } catch {
        return false
      }
    },
  }
}
