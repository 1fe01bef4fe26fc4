// The answerer side of the window bridge: the main window (or the window
// named by `originWindowLabel`) checks a request, does the work and answers
// the requesting window.
import { errorText } from '../../core/utils/errorText'
import { getCurrentInstance, onBeforeUnmount } from 'vue'
import { currentWindowLabel, isDesktopRuntime } from '../../core/desktop/bridge'
import { emitEventTo, scopedListener } from '../../core/desktop/events'
import { MAIN_WINDOW_LABEL, windowKindOf } from '../windows/labels'
import { ANSWERED_FOR_OTHER_VALUES, createAnswerMemory, fingerprintDigest, REPEAT_OTHER_VALUES_MESSAGE, withoutSecrets } from './answerMemory'
import type { BridgeNotice, BridgePayload, BridgeTopic, SenderKinds } from './topics'

export interface BridgeRequestContext {
  /** Label the answer goes to (the request's address, checked). */
  replyTo: string
  /** Real label of the sending window as the host reports it (always the address: others are not answered). */
  source: string
}

/** What a handler gives back: the answer without its correlation value. */
export type BridgeAnswerBody<Res> = Omit<Res, 'requestID' | 'requestId' | 'submissionId' | 'uploadId'> & Partial<Res>

export type BridgeHandler<Req, Res> = (request: Req, context: BridgeRequestContext) => BridgeAnswerBody<Res> | Promise<BridgeAnswerBody<Res>>

export interface AnswerOptions<Req> {
  /** Page handlers: whether the request is for this page (page key, record id). Others are left alone. */
  accepts?: (request: Req) => boolean
  /**
   * Narrows the topic's window kinds for this answerer (a generic topic that
   * many kinds send, each page taking its own windows), or per request (the
   * kinds that may ask for this action). Requests of other kinds are left alone.
   */
  from?: SenderKinds | ((request: Req) => SenderKinds)
  /** Told when the host would not register the listener: no request will be answered. */
  onListenFailed?: () => void
}

/**
 * Whether a window of the label the host reports may send what `from` lists
 * (and `narrowed`, when given). A missing sender or one of another kind is
 * refused: the host always reports who sent an event.
 */
export function senderAllowed(from: SenderKinds, source: unknown, narrowed?: SenderKinds): boolean {
  const kind = windowKindOf(source)
  return kind !== null && from.includes(kind) && (!narrowed || narrowed.includes(kind))
}

/**
 * The sender check of every answerer, before anything else is done: the
 * request names as its address the very window that sent it, that window is
 * of a kind the topic (and the answerer) takes, and the main window asks only
 * itself, where the topic allows it.
 */
export function requestSenderAllowed(topic: Pick<BridgeTopic<never, never>, 'from'>, address: unknown, source: unknown, narrowed?: SenderKinds): boolean {
  if (typeof source !== 'string' || !source || source !== address) return false
  if (!senderAllowed(topic.from, source, narrowed)) return false
  return source !== MAIN_WINDOW_LABEL || currentWindowLabel() === MAIN_WINDOW_LABEL
}

const errorMessage = (error: unknown): string => errorText(error, '')

/** The failure answer of a topic for an error of the work. */
export function failureAnswer(topic: BridgeTopic<never, never>, error: unknown): BridgePayload {
  const message = topic.fixedFailureMessage ? topic.failureMessage : errorMessage(error) || topic.failureMessage
  return topic.answerStyle === 'success' ? { success: false, message } : { error: message }
}

/** Whether an answer says the work was done (a kept answer is given to repeats). */
function succeeded(topic: BridgeTopic<never, never>, answer: BridgePayload): boolean {
  return topic.answerStyle === 'success' ? answer.success === true : !answer.error
}

/**
 * Answers the topic's requests until the returned function is called.
 * A request is ignored (no answer, no work) unless it passes the guard and
 * was sent by the window it names as its address, a window of a kind the
 * topic (and `options.from`) takes; the main window counts only on topics
 * that list it, asking itself. Payloads are never logged: they may carry
 * passwords or files.
 */
export function answerBridgeRequests<Req extends BridgePayload, Res extends BridgePayload>(
  topic: BridgeTopic<Req, Res>,
  handler: BridgeHandler<Req, Res>,
  options: AnswerOptions<Req> = {},
): () => void {
  const narrow = options.from
  if (Array.isArray(narrow) && narrow.some((kind) => !topic.from.includes(kind))) {
    throw new Error(`answerer of ${topic.topic} takes a window kind the topic does not: ${narrow.join(', ')}`)
  }
  if (!isDesktopRuntime()) return () => undefined
  const anyTopic = topic as unknown as BridgeTopic<never, never>
  // one memory per answerer: a repeat of a keyed write gets the first success, or waits for it
  const memory = topic.repeat ? createAnswerMemory<BridgePayload>({ keep: (answer) => succeeded(anyTopic, answer), stored: (answer) => withoutSecrets(answer) as BridgePayload }) : null
  const work = async (request: Req, context: BridgeRequestContext): Promise<BridgePayload> => {
    try {
      return { ...(await handler(request, context)) }
    } catch (error) {
      return failureAnswer(anyTopic, error)
    }
  }
  const answerOnce = async (request: Req, context: BridgeRequestContext): Promise<BridgePayload> => {
    const key = memory && topic.repeat ? topic.repeat.key(request) : ''
    if (!memory || !key) return work(request, context)
    const answer = await memory.answer(key, await fingerprintDigest(topic.repeat!.values(request)), () => work(request, context))
    return answer === ANSWERED_FOR_OTHER_VALUES ? failureAnswer({ ...anyTopic, fixedFailureMessage: true, failureMessage: REPEAT_OTHER_VALUES_MESSAGE }, null) : answer
  }
  return scopedListener<unknown>(topic.requestEvent, ({ payload, source }) => {
    if (!topic.isRequest(payload)) return
    const request = payload
    const narrowed = typeof narrow === 'function' ? narrow(request) : narrow
    if (!requestSenderAllowed(topic as unknown as BridgeTopic<never, never>, request[topic.address], source, narrowed)) return
    if (options.accepts && !options.accepts(request)) return
    // the sender is the address
    const replyTo = source
    void (async () => {
      const answer = await answerOnce(request, { replyTo, source })
      const echoed = topic.echo ? topic.echo(request) : {}
      const message: BridgePayload = { ...answer, ...echoed }
      if (topic.correlation) message[topic.correlation] = request[topic.correlation]
      await emitEventTo(replyTo, topic.resultEvent, message).catch(() => undefined)
    })()
  }, options.onListenFailed)
}

/** In a component: answers while the component is mounted (page handlers). */
export function useBridgeAnswerer<Req extends BridgePayload, Res extends BridgePayload>(
  topic: BridgeTopic<Req, Res>,
  handler: BridgeHandler<Req, Res>,
  options: AnswerOptions<Req> = {},
): () => void {
  const stop = answerBridgeRequests(topic, handler, options)
  if (getCurrentInstance()) onBeforeUnmount(stop)
  return stop
}

// ---- notices without an answer ----

/** Sends a notice to one window (default `main`); failures are ignored, nobody waits for a notice. */
export async function sendBridgeNotice<P extends BridgePayload>(notice: BridgeNotice<P>, payload: P, target = 'main'): Promise<void> {
  if (!isDesktopRuntime()) return
  await emitEventTo(target, notice.event, payload).catch(() => undefined)
}

/**
 * Hears a notice while the returned function is not called: only from a
 * window of a kind the notice lists (and `from` narrows to, when given),
 * checked against the sender the host reports.
 */
export function listenBridgeNotice<P extends BridgePayload>(
  notice: BridgeNotice<P>,
  handler: (payload: P, source: string) => void,
  from?: SenderKinds,
): () => void {
  if (from && from.some((kind) => !notice.from.includes(kind))) {
    throw new Error(`listener of ${notice.event} takes a window kind the notice does not: ${from.join(', ')}`)
  }
  if (!isDesktopRuntime()) return () => undefined
  return scopedListener<unknown>(notice.event, ({ payload, source }) => {
    if (!notice.isPayload(payload)) return
    if (!senderAllowed(notice.from, source, from)) return
    handler(payload, source)
  })
}

