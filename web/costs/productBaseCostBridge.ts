// `product-base-cost`: the base-cost window sends each of the twelve pool operations to the
// main window's shell, which calls the server and answers with its data or its failure and the
// HTTP status (a 409 means: preview again). 30 s per request.
import { isDesktopRuntime } from '../core/desktop/bridge'
import { BridgeRequestError, requestOverBridge } from '../shell/bridge/requester'
import { defineBridgeTopic, isRecord, isText } from '../shell/bridge/topics'

type Doc = Record<string, unknown>

export const BASE_COST_ACTIONS = [
  'list-pools', 'get-pool', 'create-pool', 'update-draft', 'preview', 'preview-allocations', 'confirm',
  'list-allocations', 'reallocation-preview', 'reallocate', 'void', 'settlement-impact',
] as const
export type BaseCostAction = (typeof BASE_COST_ACTIONS)[number]

export interface BaseCostRequest extends Record<string, unknown> {
  action: BaseCostAction
  requestID: string
  replyTo: string
  payload: Doc
}
export interface BaseCostResult extends Record<string, unknown> {
  action: BaseCostAction
  requestID: string
  replyTo: string
  success: boolean
  message: string
  data?: unknown
  status?: number
}

export const TEXT_BASE_COST_UNAVAILABLE = '当前窗口不支持主窗口线路基础成本请求'
export const TEXT_BASE_COST_TIMEOUT = '主窗口未返回线路基础成本结果，请关闭后重新打开页面'
export const TEXT_BASE_COST_UNSENDABLE = '无法连接主窗口，请关闭后重新打开线路基础成本'
export const TEXT_BASE_COST_FAILED = '线路基础成本操作失败'

const nonEmpty = (v: unknown): v is string => isText(v) && v.trim() !== ''
const isAction = (v: unknown): v is BaseCostAction => (BASE_COST_ACTIONS as readonly unknown[]).includes(v)
const random36 = (n: number) => Array.from({ length: n }, () => Math.floor(Math.random() * 36).toString(36)).join('')
export const baseCostRequestId = () => `product-base-cost-${Date.now().toString(36)}-${random36(6)}`

export const isBaseCostRequest = (v: unknown): v is BaseCostRequest =>
  isRecord(v) && isAction(v.action) && nonEmpty(v.requestID) && nonEmpty(v.replyTo) && isRecord(v.payload)
export const isBaseCostResult = (v: unknown): v is BaseCostResult =>
  isRecord(v) && isAction(v.action) && nonEmpty(v.requestID) && nonEmpty(v.replyTo) && typeof v.success === 'boolean' && isText(v.message) &&
  (v.status === undefined || Number.isInteger(v.status))

export const productBaseCostTopic = defineBridgeTopic<BaseCostRequest, BaseCostResult>({
  topic: 'product-base-cost',
  owner: 'costs',
  answeredBy: 'shell',
  from: ['tour-product', 'product-base-cost'],
  correlation: 'requestID',
  newCorrelationId: baseCostRequestId,
  timeoutMs: 30_000,
  timeoutMessage: TEXT_BASE_COST_TIMEOUT,
  sendFailureMessage: TEXT_BASE_COST_UNSENDABLE,
  unavailableMessage: TEXT_BASE_COST_UNAVAILABLE,
  failureMessage: TEXT_BASE_COST_FAILED,
  answerStyle: 'success',
  isRequest: isBaseCostRequest,
  isResult: isBaseCostResult,
  echo: (r) => ({ action: r.action, replyTo: r.replyTo }),
  timeoutResult: (r) => ({ action: r.action, requestID: r.requestID, replyTo: r.replyTo, success: false, message: TEXT_BASE_COST_TIMEOUT }),
  // a new draft's creation sent again after the window gave up waiting (its draft's key) gets
  // the first one's pool, or waits for it: one pool
  repeat: {
    key: (r) => (r.action === 'create-pool' && isRecord(r.payload) && nonEmpty(r.payload.idempotencyKey) ? `create-pool\n${r.payload.idempotencyKey}` : ''),
    values: (r) => ({ draft: isRecord(r.payload) ? (r.payload.draft ?? null) : null }),
  },
})

export class ProductBaseCostBridgeError extends Error {
  readonly status: number
  constructor(message: string, status = 0) {
    super(message || TEXT_BASE_COST_FAILED)
    this.name = 'ProductBaseCostBridgeError'
    this.status = status
  }
}

type Send = (body: { action: BaseCostAction; payload: Doc }) => Promise<BaseCostResult>
const send: Send = (body) => requestOverBridge(productBaseCostTopic, body as never)

/** Window side: the operation's data; an unsuccessful answer throws `ProductBaseCostBridgeError`. */
export async function requestProductBaseCost(action: BaseCostAction, payload: Doc, deps: { desktop?: () => boolean; send?: Send } = {}): Promise<unknown> {
  if (!(deps.desktop ?? isDesktopRuntime)()) throw new ProductBaseCostBridgeError(TEXT_BASE_COST_UNAVAILABLE)
  let result: BaseCostResult
  try {
    result = await (deps.send ?? send)({ action, payload })
  } catch (error) {
    throw new ProductBaseCostBridgeError(error instanceof BridgeRequestError && error.message ? error.message : TEXT_BASE_COST_UNSENDABLE)
  }
  if (!result.success) throw new ProductBaseCostBridgeError(result.message || TEXT_BASE_COST_FAILED, Number(result.status) || 0)
  return result.data
}
