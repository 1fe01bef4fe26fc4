// The answerer side of the window bridge: the main window (or the window
// named by `originWindowLabel`) checks a request, does the work and answers
// the requesting window.
import { getCurrentInstance, onBeforeUnmount } from 'vue'
import { currentWindowLabel, isDesktopRuntime } from '../../core/desktop/bridge'
import { emitEventTo, scopedListener } from '../../core/desktop/events'
import { isDialogWindowLabel } from '../windows/labels'
import type { BridgeNotice, BridgePayload, BridgeTopic } from './topics'

export interface BridgeRequestContext {
  /** Label the answer goes to (the request's address, checked). */
  replyTo: string
  /** Real label of the sending window as the host reports it ('' when not reported). */
  source: string
}

/** What a handler gives back: the answer without its correlation value. */
export type BridgeAnswerBody<Res> = Omit<Res, 'requestID' | 'requestId' | 'submissionId' | 'uploadId'> & Partial<Res>

export type BridgeHandler<Req, Res> = (request: Req, context: BridgeRequestContext) => BridgeAnswerBody<Res> | Promise<BridgeAnswerBody<Res>>

export interface AnswerOptions<Req> {
  /** Page handlers: whether the request is for this page (page key, record id). Others are left alone. */
  accepts?: (request: Req) => boolean
}

function errorMessage(error: unknown): string {
  if (error instanceof Error && error.message) return error.message
  if (typeof error === 'string' && error) return error
  return ''
}

/** The failure answer of a topic for an error of the work. */
export function failureAnswer(topic: BridgeTopic<never, never>, error: unknown): BridgePayload {
  const message = topic.fixedFailureMessage ? topic.failureMessage : errorMessage(error) || topic.failureMessage
  return topic.answerStyle === 'success' ? { success: false, message } : { error: message }
}

/**
 * Answers the topic's requests until the returned function is called.
 * A request is ignored (no answer) unless it passes the guard, names as its
 * address a full secondary-window label (or, on topics that allow it, the
 * main window asking itself), and, where the host reports the
 * sender, was sent by that very window. Payloads are never logged: they may
 * carry passwords or files.
 */
export function answerBridgeRequests<Req extends BridgePayload, Res extends BridgePayload>(
  topic: BridgeTopic<Req, Res>,
  handler: BridgeHandler<Req, Res>,
  options: AnswerOptions<Req> = {},
): () => void {
  if (!isDesktopRuntime()) return () => undefined
  return scopedListener<unknown>(topic.requestEvent, ({ payload, source }) => {
    if (!topic.isRequest(payload)) return
    const request = payload
    const replyTo = request[topic.address]
    // the main window asks itself only on topics that allow it, and only when it did send the request
    const ownWindow = topic.answersOwnWindow === true && replyTo === 'main' && currentWindowLabel() === 'main'
    if (!isDialogWindowLabel(replyTo) && !ownWindow) return
    if (source && source !== replyTo) return
    if (options.accepts && !options.accepts(request)) return
    void (async () => {
      let answer: BridgePayload
      try {
        answer = { ...(await handler(request, { replyTo, source })) }
      } catch (error) {
        answer = failureAnswer(topic as unknown as BridgeTopic<never, never>, error)
      }
      const echoed = topic.echo ? topic.echo(request) : {}
      const message: BridgePayload = { ...answer, ...echoed }
      if (topic.correlation) message[topic.correlation] = request[topic.correlation]
      await emitEventTo(replyTo, topic.resultEvent, message).catch(() => undefined)
    })()
  })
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
 * Hears a notice while the returned function is not called. `from`, when
 * given, lists the windows whose notices count (checked against the sender
 * the host reports).
 */
export function listenBridgeNotice<P extends BridgePayload>(
  notice: BridgeNotice<P>,
  handler: (payload: P, source: string) => void,
  from?: (source: string) => boolean,
): () => void {
  if (!isDesktopRuntime()) return () => undefined
  return scopedListener<unknown>(notice.event, ({ payload, source }) => {
    if (!notice.isPayload(payload)) return
    if (from && source && !from(source)) return
    handler(payload, source)
  })
}

