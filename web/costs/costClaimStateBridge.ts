// `cost-claim`: the departure cost-claim window asks the departure page in the main window
// to list, read, upload, create, update, submit and withdraw. No correlation value: one
// request at a time per window, matched by its label and action, each waited for
// `departureCostClaimMs`; a create sent again after that gets the first one's claim.
import { emitEventTo, listenEvent, type Unlisten } from '../core/desktop/events'
import { isDesktopRuntime } from '../core/desktop/bridge'
import { limits } from '../core/limits'
import { defineBridgeNotice, defineBridgeTopic, isRecord, isText } from '../shell/bridge/topics'
import { MAIN_WINDOW_LABEL } from '../shell/windows/labels'
import type { CostClaimRights } from './rules'

type Doc = Record<string, unknown>

export const COST_CLAIM_ACTIONS = ['list', 'get', 'load-context', 'upload-attachment', 'issue-attachment-ticket', 'create', 'update', 'submit', 'withdraw'] as const
export type CostClaimAction = (typeof COST_CLAIM_ACTIONS)[number]

export interface CostClaimUpload {
  fileName: string
  contentType: string
  base64: string
}

export interface CostClaimRequest extends Record<string, unknown> {
  action: CostClaimAction
  departureID: string
  replyTo: string
  claimID?: string
  payload?: Doc
  upload?: CostClaimUpload
}

export interface CostClaimContext {
  stores: Doc[]
  payables: Doc[]
  suppliers: Doc[]
  /** The notes of the lists the main window could not load, by key. */
  notes?: Partial<Record<'stores' | 'payables' | 'suppliers', string>>
}

export interface CostClaimResult extends Record<string, unknown> {
  action: CostClaimAction
  departureID: string
  replyTo: string
  claims?: Doc[]
  /** With `claims`: what the user may do. */
  rights?: CostClaimRights
  claim?: Doc
  context?: CostClaimContext
  attachment?: Doc
  ticket?: Doc
  error?: string
}

const nonEmpty = (v: unknown): v is string => isText(v) && v.trim() !== ''
const isAction = (v: unknown): v is CostClaimAction => (COST_CLAIM_ACTIONS as readonly unknown[]).includes(v)

export function isCostClaimRequest(v: unknown): v is CostClaimRequest {
  return isRecord(v) && isAction(v.action) && nonEmpty(v.departureID) && nonEmpty(v.replyTo)
}

export function isCostClaimResult(v: unknown): v is CostClaimResult {
  if (!isRecord(v) || !isAction(v.action) || !nonEmpty(v.departureID) || !nonEmpty(v.replyTo)) return false
  return Array.isArray(v.claims) || isRecord(v.claim) || isRecord(v.context) || isRecord(v.attachment) || isRecord(v.ticket) || isText(v.error)
}

export const TEXT_BUSY = '成本报账操作正在处理中，请稍后重试'
export const TEXT_TIMEOUT = '主窗口未完成本次成本报账操作，请稍后核对报账记录'

export const costClaimTopic = defineBridgeTopic<CostClaimRequest, CostClaimResult>({
  topic: 'cost-claim',
  owner: 'costs',
  answeredBy: 'page',
  from: ['tour-cost-claim'],
  correlation: null,
  timeoutMs: limits.departureCostClaimMs,
  timeoutMessage: TEXT_TIMEOUT,
  failureMessage: '成本报账操作失败',
  answerStyle: 'error',
  isRequest: isCostClaimRequest,
  isResult: isCostClaimResult,
  matchesRequest: (request, result) => request.action === result.action && request.departureID === result.departureID,
  echo: (request) => ({ action: request.action, departureID: request.departureID, replyTo: request.replyTo }),
  // a create sent again after the window gave up waiting gets the first one's claim, or waits for it
  repeat: {
    key: (request) => {
      const key = request.action === 'create' && isRecord(request.payload) ? request.payload.idempotency_key : ''
      return nonEmpty(key) ? `${request.departureID}\n${key}` : ''
    },
    values: (request) => ({ payload: request.payload ?? null }),
  },
})

export const costClaimUpdatedNotice = defineBridgeNotice<{ departureID: string }>({
  event: 'larkspan:cost-claim:updated',
  owner: 'costs',
  from: ['tour-cost-claim'],
  isPayload: (v): v is { departureID: string } => isRecord(v) && nonEmpty(v.departureID),
})


export const TEXT_UNSENDABLE = '无法提交成本报账操作，请检查桌面端连接后重试'
export const TEXT_WINDOW_CLOSED = '成本报账窗口已关闭'

export type CostClaimBody = Omit<CostClaimRequest, 'departureID' | 'replyTo'>

export interface CostClaimClient {
  /** Resolves once results are heard. */
  ready: Promise<void>
  request(body: CostClaimBody): Promise<CostClaimResult>
  readonly busy: boolean
  close(): void
}

/**
 * The window's side: one request at a time; a result from `main` for this label settles it
 * (`error` rejects with its text). A request is refused at once while one is pending, or
 * without a departure or a label of its own.
 */
export function createCostClaimClient(options: { label: string; departureID: string; send?: (request: CostClaimRequest) => Promise<boolean>; timeoutMs?: number }): CostClaimClient {
  const timeoutMs = options.timeoutMs ?? limits.departureCostClaimMs
  const send =
    options.send ??
    (async (request: CostClaimRequest) => {
      if (!isDesktopRuntime()) return false
      await emitEventTo(MAIN_WINDOW_LABEL, costClaimTopic.requestEvent, request)
      return true
    })
  let pending: { action: CostClaimAction; resolve: (r: CostClaimResult) => void; reject: (e: Error) => void } | null = null
  let timer: ReturnType<typeof setTimeout> | null = null
  const settle = () => {
    if (timer) clearTimeout(timer)
    timer = null
    const waiting = pending
    pending = null
    return waiting
  }
  let closed = false
  let unlisten: Unlisten | null = null

  const onResult = (payload: unknown, source: string) => {
    if (closed || !isCostClaimResult(payload) || payload.replyTo !== options.label || payload.departureID !== options.departureID) return
    if (source !== MAIN_WINDOW_LABEL) return
    // a late answer to another request (one given up at its time-out) settles nothing
    if (!pending || pending.action !== payload.action) return
    const waiting = settle()
    if (!waiting) return
    if (typeof payload.error === 'string') waiting.reject(new Error(payload.error || '成本报账操作失败'))
    else waiting.resolve(payload)
  }

  const ready =
    options.label && isDesktopRuntime()
      ? listenEvent<unknown>(costClaimTopic.resultEvent, ({ payload, source }) => onResult(payload, source))
          .then((stop) => {
            if (closed) void stop().catch(() => undefined)
            else unlisten = stop
          })
          .catch(() => undefined)
      : Promise.resolve()

  async function request(body: CostClaimBody): Promise<CostClaimResult> {
    if (pending || closed || !options.label || !options.departureID) throw new Error(closed ? TEXT_WINDOW_CLOSED : TEXT_BUSY)
    const answer = new Promise<CostClaimResult>((resolve, reject) => (pending = { action: body.action as CostClaimAction, resolve, reject }))
    const mine = pending
    await ready
    const sent = !closed && (await send({ ...body, departureID: options.departureID, replyTo: options.label } as CostClaimRequest).catch(() => false))
    if (!sent && pending === mine) {
      settle()
      throw new Error(closed ? TEXT_WINDOW_CLOSED : TEXT_UNSENDABLE)
    }
    // no answer in time: the window may ask again (a create's repeat gets the first one's claim)
    if (pending === mine && !timer) {
      timer = setTimeout(() => {
        if (pending === mine) settle()?.reject(new Error(TEXT_TIMEOUT))
      }, timeoutMs)
    }
    return answer
  }

  return {
    ready,
    request,
    get busy() {
      return pending !== null
    },
    close() {
      if (closed) return
      closed = true
      if (unlisten) void unlisten().catch(() => undefined)
      settle()?.reject(new Error(TEXT_WINDOW_CLOSED))
    },
  }
}

/** Tells the window that opened this one (the ledger) that a claim of the departure changed. */
export async function sendCostClaimUpdated(departureID: string, originWindowLabel: string): Promise<void> {
  if (!isDesktopRuntime() || !originWindowLabel) return
  await emitEventTo(originWindowLabel, costClaimUpdatedNotice.event, { departureID }).catch(() => undefined)
}
