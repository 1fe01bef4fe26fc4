// The main window's answers to customer requests from secondary windows share
// their checks: the bridge kit's sender checks, a signed-in session holding the
// permission when the request arrives, a well-formed customer id before any id
// reaches a path, and no answer from a session that changed meanwhile.
import { isUuid } from '../core/utils/ids'
import { getAuthToken } from '../core/api/client'
import { useSessionStore } from '../core/session/store'
import { answerBridgeRequests, type BridgeAnswerBody } from '../shell/bridge/answerer'
import type { BridgePayload, BridgeTopic } from '../shell/bridge/topics'
import { useAccess } from '../shell/useAccess'
import { TEXT_INVALID_CUSTOMER, TEXT_SESSION_CHANGED } from './topics'

export interface GuardedAnswer<Req, Res> {
  permission: string
  denied: string
  /** The customer the request names, checked before `work` runs. */
  customerId?: (request: Req) => unknown
  work: (request: Req, customerId: string) => Promise<BridgeAnswerBody<Res>>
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
    let customerId = ''
    if (answer.customerId) {
      const id = answer.customerId(request)
      customerId = typeof id === 'string' ? id.trim() : ''
      if (!isUuid(customerId)) throw new Error(TEXT_INVALID_CUSTOMER)
    }
    const changed = () => !active || getAuthToken() !== token
    const result = await answer.work(request, customerId).catch((error: unknown) => {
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
