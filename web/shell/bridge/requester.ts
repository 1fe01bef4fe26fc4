// The requester side of the window bridge (any window, desktop only).
import { currentWindowLabel, isDesktopRuntime } from '../../core/desktop/bridge'
import { emitEventTo, listenEvent, type Unlisten } from '../../core/desktop/events'
import { MAIN_WINDOW_LABEL } from '../windows/labels'
import { randomRequestId } from './ids'
import { MAX_BRIDGE_TIMEOUT_MS, type AddressField, type BridgePayload, type BridgeTopic, type CorrelationField } from './topics'

export type BridgeFailureKind = 'unavailable' | 'send' | 'timeout' | 'cancelled'

/** Why a request got no answer; `message` is the topic's text for that case. */
export class BridgeRequestError extends Error {
  readonly kind: BridgeFailureKind
  readonly topic: string
  constructor(kind: BridgeFailureKind, topic: string, message: string) {
    super(message)
    this.name = 'BridgeRequestError'
    this.kind = kind
    this.topic = topic
  }
}

/** What the caller gives: the payload without its address and correlation value (the requester adds them). */
export type BridgeRequestBody<Req> = Omit<Req, CorrelationField | AddressField> & {
  [K in Extract<keyof Req, AddressField>]?: Req[K]
}

export interface BridgeRequestOptions {
  /** Window that answers (default `main`; `originWindowLabel` on some topics). */
  target?: string
  /** Overrides the topic's limit (null: no limit); at most 310 s. */
  timeoutMs?: number | null
  /** Use this correlation value instead of a fresh one (a submission id made once per form). */
  correlationId?: string
  signal?: AbortSignal
}

function limitOf(topic: BridgeTopic<never, never>, options: BridgeRequestOptions): number | null {
  const limit = options.timeoutMs === undefined ? topic.timeoutMs : options.timeoutMs
  if (limit === null) return null
  return Math.min(Math.max(1, limit), MAX_BRIDGE_TIMEOUT_MS)
}

/**
 * Sends one request and resolves to the first answer that passes the topic's
 * guard and belongs to it: same correlation value (or, on topics without one,
 * the same record), addressed to this window, sent by the window asked.
 * Listening is confirmed before the request goes out; the listener and the
 * timer end on every path. Nothing is retried.
 */
export function requestOverBridge<Req extends BridgePayload, Res extends BridgePayload>(
  topic: BridgeTopic<Req, Res>,
  body: BridgeRequestBody<Req>,
  options: BridgeRequestOptions = {},
): Promise<Res> {
  const fail = (kind: BridgeFailureKind, message: string) => new BridgeRequestError(kind, topic.topic, message)
  if (!isDesktopRuntime()) return Promise.reject(fail('unavailable', topic.unavailableMessage))
  if (options.signal?.aborted) return Promise.reject(fail('cancelled', '请求已取消'))

  const own = currentWindowLabel()
  const target = options.target ?? MAIN_WINDOW_LABEL
  const limit = limitOf(topic as unknown as BridgeTopic<never, never>, options)
  const correlationValue = topic.correlation ? (options.correlationId ?? topic.newCorrelationId?.() ?? randomRequestId()) : undefined
  const request = { ...body, [topic.address]: own } as BridgePayload
  if (topic.correlation) request[topic.correlation] = correlationValue
  const typedRequest = request as Req

  return new Promise<Res>((resolve, reject) => {
    let done = false
    let unlisten: Unlisten | null = null
    let timer: ReturnType<typeof setTimeout> | undefined

    const onAbort = () => finish(() => reject(fail('cancelled', '请求已取消')))
    const finish = (settle: () => void) => {
      if (done) return
      done = true
      clearTimeout(timer)
      options.signal?.removeEventListener('abort', onAbort)
      if (unlisten) void unlisten().catch(() => undefined)
      settle()
    }
    options.signal?.addEventListener('abort', onAbort, { once: true })

    const belongs = (payload: unknown, source: string): payload is Res => {
      // the host always names the sender: an answer without one is not the asked window's
      if (source !== target) return false
      if (!topic.isResult(payload)) return false
      const answer = payload as BridgePayload
      if (topic.address in answer && answer[topic.address] !== own) return false
      if (topic.correlation) return answer[topic.correlation] === correlationValue
      return topic.matchesRequest ? topic.matchesRequest(typedRequest, payload) : false
    }

    listenEvent<unknown>(topic.resultEvent, ({ payload, source }) => {
      if (done || !belongs(payload, source)) return
      finish(() => resolve(payload))
    })
      .then((stop) => {
        if (done) {
          void stop().catch(() => undefined)
          return
        }
        unlisten = stop
        if (limit !== null) {
          timer = setTimeout(() => {
            finish(() => {
              if (topic.timeoutResult) resolve(topic.timeoutResult(typedRequest))
              else reject(fail('timeout', topic.timeoutMessage))
            })
          }, limit)
        }
        emitEventTo(target, topic.requestEvent, request).catch(() =>
          finish(() => reject(fail('send', topic.sendFailureMessage))),
        )
      })
      .catch(() => finish(() => reject(fail('send', topic.listenFailureMessage))))
  })
}
