// The refund window's submission to the order list page in the main window
// (8 s). It always resolves to an outcome: after the limit the refund may
// still have been registered, so the text asks the user to reopen and check.
import { isDesktopRuntime } from '../core/desktop/bridge'
import { BridgeRequestError, requestOverBridge } from '../shell/bridge/requester'
import type { RefundSubmission } from './refund/rules'
import { orderRefundSubmissionId, orderRefundTopic, TEXT_REFUND_FAILED, TEXT_REFUND_TIMEOUT, TEXT_REFUND_UNAVAILABLE, TEXT_REFUND_UNSENDABLE } from './topics'

export interface OrderRefundOutcome {
  submissionId: string
  success: boolean
  message: string
}

export async function submitOrderRefund(submission: RefundSubmission): Promise<OrderRefundOutcome> {
  if (!isDesktopRuntime()) return { submissionId: '', success: false, message: TEXT_REFUND_UNAVAILABLE }
  const submissionId = orderRefundSubmissionId()
  try {
    const result = await requestOverBridge(orderRefundTopic, { submission: { ...submission } } as never, { correlationId: submissionId })
    return { submissionId, success: result.success, message: result.message || (result.success ? '' : TEXT_REFUND_FAILED) }
  } catch (error) {
    const timedOut = error instanceof BridgeRequestError && error.kind === 'timeout'
    return { submissionId, success: false, message: timedOut ? TEXT_REFUND_TIMEOUT : TEXT_REFUND_UNSENDABLE }
  }
}
