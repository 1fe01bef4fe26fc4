// Module actions as a secondary window sends them, delivered through the fake
// host to the page in `main`; each ask waits for its own answer. settled()
// waits for every answer still owed, so a case that ends (or times out) with
// a submission in flight leaves no request running into the next case.
import { moduleActionTopic } from '../../engine/moduleActionBridge'
import type { FakeHost } from './fakeHost'
import { waitUntil } from './wait'

let sequence = 0

export function moduleActionAsker(host: () => FakeHost, windowLabel: string, pageKey: string) {
  const owed = new Set<string>()
  const answers = () => host().sent.filter((s) => s.event === moduleActionTopic.resultEvent).map((s) => s.payload as Record<string, unknown>)
  const send = (actionLabel: string, values: Record<string, unknown>, dialog: Record<string, unknown> = {}) => {
    const submissionId = `module-action-test-${++sequence}`
    owed.add(submissionId)
    host().deliver(moduleActionTopic.requestEvent, {
      submissionId, sourceWindowLabel: windowLabel,
      dialog: { pageKey, actionLabel, actionKind: 'edit', title: actionLabel, width: '560px', primaryText: actionLabel, fields: [], ...dialog },
      values,
    }, windowLabel)
    return submissionId
  }
  const answerOf = async (submissionId: string) => {
    const sent = await host().next(moduleActionTopic.resultEvent, (p) => (p as { submissionId?: unknown }).submissionId === submissionId)
    owed.delete(submissionId)
    return sent.payload as Record<string, unknown>
  }
  const ask = (actionLabel: string, values: Record<string, unknown>, dialog: Record<string, unknown> = {}) => answerOf(send(actionLabel, values, dialog))
  const settled = async () => {
    const answered = () => new Set(answers().map((a) => a.submissionId))
    await waitUntil('the submissions still in flight to be answered', () => {
      const missing = [...owed].filter((id) => !answered().has(id))
      if (missing.length > 0) throw new Error(`unanswered: ${missing.join(', ')}`)
    })
    owed.clear()
  }
  return { ask, send, answerOf, settled }
}
