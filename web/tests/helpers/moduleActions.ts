// Module actions as a secondary window sends them, delivered through the fake
// host to the page in `main`; each ask waits for its own answer.
import { expect, vi } from 'vitest'
import { moduleActionTopic } from '../../engine/moduleActionBridge'
import type { FakeHost } from './fakeHost'

let sequence = 0

export function moduleActionAsker(host: () => FakeHost, windowLabel: string, pageKey: string) {
  const answers = () => host().sent.filter((s) => s.event === moduleActionTopic.resultEvent).map((s) => s.payload as Record<string, unknown>)
  const send = (actionLabel: string, values: Record<string, unknown>, dialog: Record<string, unknown> = {}) => {
    const submissionId = `module-action-test-${++sequence}`
    host().deliver(moduleActionTopic.requestEvent, {
      submissionId, sourceWindowLabel: windowLabel,
      dialog: { pageKey, actionLabel, actionKind: 'edit', title: actionLabel, width: '560px', primaryText: actionLabel, fields: [], ...dialog },
      values,
    }, windowLabel)
    return submissionId
  }
  const answerOf = async (submissionId: string) => {
    await vi.waitFor(() => expect(answers().some((a) => a.submissionId === submissionId)).toBe(true), { timeout: 10000 })
    return answers().find((a) => a.submissionId === submissionId)!
  }
  const ask = (actionLabel: string, values: Record<string, unknown>, dialog: Record<string, unknown> = {}) => answerOf(send(actionLabel, values, dialog))
  return { ask, send, answerOf }
}
