// The revision window and the panel that opened it. The panel remembers the labels of the
// revision windows it opened and answers only those, only for its own order.
import { currentWindowLabel } from '../../core/desktop/bridge'
import { answerBridgeRequests } from '../../shell/bridge/answerer'
import { requestOverBridge } from '../../shell/bridge/requester'
import { nextDialogWindowLabel, openWindowOrDialog } from '../../shell/windows/openDialogWindow'
import { settlementRevisionTopic, type SettlementRevisionResult } from './topics'
import type { RevisionOutcome } from './useOrderSettlement'

export const SETTLEMENT_REVISION_WINDOW = { kind: 'settlement-revision', width: 620, height: 500, minWidth: 480, minHeight: 400 } as const

export interface RevisionWindows {
  /** Opens a revision window for the order, else `showInPage` shows the panel's dialog; true when the window opened. */
  open(showInPage: () => unknown): Promise<boolean>
  stop(): void
}

export function revisionWindows(orderId: () => string, revise: (reason: string, remark: string) => Promise<RevisionOutcome>): RevisionWindows {
  const opened = new Set<string>()
  const stop = answerBridgeRequests(settlementRevisionTopic, async (request) => ({ ...(await revise(request.reason, request.remark)), replyTo: request.replyTo }), {
    accepts: (request) => request.orderID === orderId() && opened.has(request.replyTo),
  })
  return {
    async open(showInPage) {
      const own = currentWindowLabel()
      if (!own) {
        await showInPage()
        return false
      }
      const label = nextDialogWindowLabel(SETTLEMENT_REVISION_WINDOW.kind)
      opened.add(label)
      const request = { ...SETTLEMENT_REVISION_WINDOW, label, title: '创建结算修订', payload: { orderID: orderId(), originWindowLabel: own } }
      return openWindowOrDialog(request, () => {
        opened.delete(label)
        return showInPage()
      })
    },
    stop,
  }
}

/** The window's submission to the window that opened it; waits without a time limit. */
export function submitRevision(originWindowLabel: string, orderID: string, reason: string, remark: string): Promise<SettlementRevisionResult> {
  return requestOverBridge(settlementRevisionTopic, { orderID, reason, remark }, { target: originWindowLabel, timeoutMs: null })
}
