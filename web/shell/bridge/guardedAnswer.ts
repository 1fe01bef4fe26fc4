// The main window's answers to requests from secondary windows share their
// checks: the bridge kit's sender checks, a signed-in session holding the
// permission when the request arrives, a well-formed record id before any id
// reaches a path, and no answer from a session that changed meanwhile.
import { isUuid } from '../../core/utils/ids'
import { getAuthToken } from '../../core/api/client'
import { useSessionStore } from '../../core/session/store'
import { TEXT_SESSION_CHANGED } from '../catalog'
import { useAccess } from '../useAccess'
import { answerBridgeRequests, type BridgeAnswerBody } from './answerer'
import type { BridgePayload, BridgeTopic } from './topics'

export interface GuardedAnswer<Req, Res> {
  permission: string
  denied: string
  /** The record the request names and the refusal of an id that is none, checked before `work` runs. */
  recordId?: { of: (request: Req) => unknown; invalid: string }
  work: (request: Req, recordId: string) => Promise<BridgeAnswerBody<Res>>
}

export function answerGuarded<Req extends BridgePayload, Res extends BridgePayload>(
  topic: BridgeTopic<Req, Res>,
  answer: GuardedAnswer<Req, Res>,
): () => void {
  let active = true
  const session = useSessionStore()
  const { can } = useAccess()
  const stop = answerBridgeRequests(topic, async (request) => {
    const token = getAuthToken()
    if (!token || !session.authenticated || !can(answer.permission)) throw new Error(answer.denied)
    let recordId = ''
    if (answer.recordId) {
      const id = answer.recordId.of(request)
      recordId = typeof id === 'string' ? id.trim() : ''
      if (!isUuid(recordId)) throw new Error(answer.recordId.invalid)
    }
    const changed = () => !active || getAuthToken() !== token
    const result = await answer.work(request, recordId).catch((error: unknown) => {
      if (changed()) throw new Error(TEXT_SESSION_CHANGED)
      throw error
    })
    if (changed()) throw new Error(TEXT_SESSION_CHANGED)
    return result
  })
  return () => {
    active = false
    stop()
  }
}
