// The table of window-bridge topics. Every topic is defined once, with
// defineBridgeTopic / defineBridgeNotice, in the folder of the subsystem that
// owns its view; the definition carries its events, addressing, correlation,
// time limit, texts, the window kinds that may send it and the type guards
// both sides use.
import { windowKinds } from '../../core/pages/table'
import { MAIN_WINDOW_LABEL } from '../windows/labels'

export type CorrelationField = 'requestID' | 'requestId' | 'submissionId' | 'uploadId'
export type AddressField = 'replyTo' | 'sourceWindowLabel' | 'resultReplyTo'
export type AnsweredBy = 'app' | 'shell' | 'page' | 'requester' | 'opener'

export type BridgePayload = Record<string, unknown>

/**
 * The windows that may send a topic's requests or a notice: window kinds
 * (`customer-detail`, `action`, ...) and `main` for the main window itself.
 * A request from any other window is never answered.
 */
export type SenderKinds = readonly string[]

export const EVENT_PREFIX = 'larkspan'
/** The longest limit a requester may set (the goods window's risk confirmation). */
export const MAX_BRIDGE_TIMEOUT_MS = 310_000
export const DEFAULT_BRIDGE_TIMEOUT_MS = 5000

const TOPIC_PATTERN = /^[a-z]+(?:-[a-z]+)*(?::[a-z]+(?:-[a-z]+)*){0,2}$/
const VERB_PATTERN = /^[a-z]+(?:-[a-z]+)*$/
// a folder name under web/
const OWNER_PATTERN = /^[a-z]+(?:-[a-z]+)*$/

export interface BridgeTopicDefinition<Req extends BridgePayload, Res extends BridgePayload> {
  /** `catalog:lookup`, `order-settlement:revision`, ... */
  topic: string
  /** Folder of the subsystem that owns the view and the payloads (`shell`, `engine`, `customers`). */
  owner: string
  answeredBy: AnsweredBy
  /** Window kinds whose requests are answered; `main` lets the main window ask itself. */
  from: SenderKinds
  /** Verb of the request (default `request`) and of the answer (default `result`). */
  requestVerb?: string
  resultVerb?: string
  /** Field naming the requester's label (default `replyTo`). */
  address?: AddressField
  /** Correlation field; null on the older topics matched by label and record id. */
  correlation: CorrelationField | null
  /** Makes a correlation value (default a random UUID). */
  newCorrelationId?: () => string
  /** Time limit in ms; null waits without one. */
  timeoutMs: number | null
  timeoutMessage?: string
  sendFailureMessage?: string
  /** When the answer's listener cannot be registered (default: the send failure text). */
  listenFailureMessage?: string
  /** What a window says when it cannot ask (browser mode). */
  unavailableMessage?: string
  /** Fixed failure text when the work's error has no message of its own. */
  failureMessage?: string
  /** Answer with this text always, not the error's own message. */
  fixedFailureMessage?: boolean
  /** `success`: {success, message, ...}; `error`: data fields or {error}. */
  answerStyle: 'success' | 'error'
  /** Guards of the full payloads (address and correlation included). */
  isRequest: (value: unknown) => value is Req
  isResult: (value: unknown) => value is Res
  /** Older topics: whether an answer is for this request (the record id). */
  matchesRequest?: (request: Req, result: Res) => boolean
  /** Fields an answer repeats from its request besides the correlation value (e.g. the record id). */
  echo?: (request: Req) => BridgePayload
  /** Some topics end in a failure answer rather than an error at the limit. */
  timeoutResult?: (request: Req) => Res
  /**
   * Writes a window may send again (after its own time-out, a lost answer, a
   * second press): the key one opened form keeps ('' for none) and the values
   * that must match. The answerer gives a repeat the first success, or waits
   * for the first while it runs, so the work is done once.
   */
  repeat?: BridgeRepeat<Req>
}

export interface BridgeRepeat<Req> {
  key: (request: Req) => string
  values: (request: Req) => Record<string, unknown>
}

export interface BridgeTopic<Req extends BridgePayload = BridgePayload, Res extends BridgePayload = BridgePayload>
  extends Readonly<
    Required<Omit<BridgeTopicDefinition<Req, Res>, 'matchesRequest' | 'echo' | 'timeoutResult' | 'newCorrelationId' | 'repeat'>>
  > {
  readonly repeat?: BridgeRepeat<Req>
  readonly kind: 'topic'
  readonly requestEvent: string
  readonly resultEvent: string
  readonly newCorrelationId?: () => string
  readonly matchesRequest?: (request: Req, result: Res) => boolean
  readonly echo?: (request: Req) => BridgePayload
  readonly timeoutResult?: (request: Req) => Res
}

export interface BridgeNoticeDefinition<P extends BridgePayload> {
  /** Full event name, `larkspan:<topic>:<verb>`. */
  event: string
  /** As on a topic: the owning folder's name. */
  owner: string
  /** As on a topic: the windows whose notices are heard (`main` included when it sends one). */
  from: SenderKinds
  isPayload: (value: unknown) => value is P
}

export interface BridgeNotice<P extends BridgePayload = BridgePayload> extends Readonly<BridgeNoticeDefinition<P>> {
  readonly kind: 'notice'
}

type TableEntry = BridgeTopic<never, never> | BridgeNotice<never>

const table = new Map<string, TableEntry>()

export function bridgeEventName(topic: string, verb: string): string {
  return `${EVENT_PREFIX}:${topic}:${verb}`
}

const KNOWN_SENDERS = new Set<string>([MAIN_WINDOW_LABEL, ...windowKinds.map((kind) => kind.kind)])

function checkSenders(name: string, from: unknown): SenderKinds {
  if (!Array.isArray(from) || from.length === 0 || from.some((kind) => typeof kind !== 'string' || !KNOWN_SENDERS.has(kind))) {
    throw new Error(`invalid senders on ${name}: ${JSON.stringify(from)}`)
  }
  return Object.freeze([...new Set(from as string[])])
}

function claim(event: string, entry: TableEntry): void {
  if (table.has(event)) throw new Error(`window event defined twice: ${event}`)
  table.set(event, entry)
}

/** Defines a request/answer topic and enters it in the table. */
export function defineBridgeTopic<Req extends BridgePayload, Res extends BridgePayload>(
  definition: BridgeTopicDefinition<Req, Res>,
): BridgeTopic<Req, Res> {
  const requestVerb = definition.requestVerb ?? 'request'
  const resultVerb = definition.resultVerb ?? 'result'
  if (!TOPIC_PATTERN.test(definition.topic)) throw new Error(`invalid window topic: ${definition.topic}`)
  if (!VERB_PATTERN.test(requestVerb) || !VERB_PATTERN.test(resultVerb)) throw new Error(`invalid verb on ${definition.topic}`)
  if (!OWNER_PATTERN.test(definition.owner)) throw new Error(`invalid owner on ${definition.topic}: ${String(definition.owner)}`)
  if (definition.timeoutMs !== null && !(definition.timeoutMs > 0 && definition.timeoutMs <= MAX_BRIDGE_TIMEOUT_MS)) {
    throw new Error(`invalid time limit on ${definition.topic}`)
  }
  const from = checkSenders(definition.topic, definition.from)
  const topic: BridgeTopic<Req, Res> = Object.freeze({
    ...definition,
    from,
    kind: 'topic' as const,
    requestVerb,
    resultVerb,
    address: definition.address ?? 'replyTo',
    timeoutMessage: definition.timeoutMessage ?? '主窗口响应超时，请重试',
    sendFailureMessage: definition.sendFailureMessage ?? '无法联系主窗口，请重试',
    listenFailureMessage: definition.listenFailureMessage ?? definition.sendFailureMessage ?? '无法联系主窗口，请重试',
    unavailableMessage: definition.unavailableMessage ?? '当前窗口无法单独提交，请在主窗口中操作',
    failureMessage: definition.failureMessage ?? '操作失败，请稍后重试',
    fixedFailureMessage: definition.fixedFailureMessage ?? false,
    requestEvent: bridgeEventName(definition.topic, requestVerb),
    resultEvent: bridgeEventName(definition.topic, resultVerb),
  })
  claim(topic.requestEvent, topic as unknown as TableEntry)
  if (topic.resultEvent !== topic.requestEvent) claim(topic.resultEvent, topic as unknown as TableEntry)
  return topic
}

/** Defines a notice without an answer (`larkspan:order-list:reload`, ...). */
export function defineBridgeNotice<P extends BridgePayload>(definition: BridgeNoticeDefinition<P>): BridgeNotice<P> {
  const parts = definition.event.split(':')
  if (parts[0] !== EVENT_PREFIX || parts.length < 3 || !TOPIC_PATTERN.test(parts.slice(1, -1).join(':'))) {
    throw new Error(`invalid window event: ${definition.event}`)
  }
  if (!OWNER_PATTERN.test(definition.owner)) throw new Error(`invalid owner on ${definition.event}: ${String(definition.owner)}`)
  const from = checkSenders(definition.event, definition.from)
  const notice: BridgeNotice<P> = Object.freeze({ ...definition, from, kind: 'notice' as const })
  claim(notice.event, notice as unknown as TableEntry)
  return notice
}

export interface BridgeTableRow {
  event: string
  kind: 'request' | 'result' | 'notice'
  owner: string
  from: SenderKinds
  answeredBy?: AnsweredBy
  timeoutMs?: number | null
}

/** The topics and notices defined so far, each once. */
export function bridgeDefinitions(): Array<BridgeTopic<never, never> | BridgeNotice<never>> {
  return [...new Set(table.values())]
}

/** Every event defined so far, for listings and checks. */
export function bridgeTable(): BridgeTableRow[] {
  return [...table.entries()].map(([event, entry]) =>
    entry.kind === 'notice'
      ? { event, kind: 'notice', owner: entry.owner, from: entry.from }
      : {
          event,
          kind: event === entry.requestEvent ? 'request' : 'result',
          owner: entry.owner,
          from: entry.from,
          answeredBy: entry.answeredBy,
          timeoutMs: entry.timeoutMs,
        },
  )
}

// ---- small guard helpers for topic owners ----

export function isRecord(value: unknown): value is BridgePayload {
  return !!value && typeof value === 'object' && !Array.isArray(value)
}

export function isText(value: unknown): value is string {
  return typeof value === 'string'
}

export function isOptionalText(value: unknown): value is string | undefined {
  return value === undefined || typeof value === 'string'
}

export function isTextList(value: unknown): value is string[] {
  return Array.isArray(value) && value.every((item) => typeof item === 'string')
}
