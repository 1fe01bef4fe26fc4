// The finance windows' line to the main window: `finance-action` requests (answered by the
// finance centre page while it is shown) and the `larkspan:finance:update` notice that tells
// the page to reload. A finance window holds no token and never calls the server itself.
import { isDesktopRuntime } from '../../core/desktop/bridge'
import { limits } from '../../core/limits'
import { prefixedRequestId } from '../../shell/bridge/ids'
import { emitEventTo } from '../../core/desktop/events'
import { BridgeRequestError, requestOverBridge } from '../../shell/bridge/requester'
import { defineBridgeNotice, defineBridgeTopic, isRecord, type BridgePayload } from '../../shell/bridge/topics'

/** The finance centre's windows. */
export const FINANCE_WINDOW_KINDS = ['finance-detail', 'finance-create', 'finance-action', 'finance-order-correction'] as const

export const FINANCE_ACTIONS = [
  'list-receiving-accounts',
  'list-tour-departures',
  'list-ground-agents',
  'list-ground-agent-bank-accounts',
  'list-goods-suppliers',
  'list-goods-supplier-bank-accounts',
  'get-goods-purchase',
  'get-controlled-file-scan-status',
  'upload-controlled-file',
  'create-financial-record',
  'get-financial-record',
  'get-reconciliation-order',
  'update-reconciliation-order',
  'create-order-payment',
  'create-payable-bill',
  'create-payable-bill-payment',
  'confirm-financial-refund',
  'create-invoice-application',
  'approve-invoice-application',
  'issue-invoice-application',
  'void-invoice-application',
] as const
export type FinanceAction = (typeof FINANCE_ACTIONS)[number]

export const TEXT_NOT_DESKTOP = '当前窗口不支持主窗口财务操作'
export const TEXT_TIMEOUT = '主窗口未完成本次财务操作，请关闭后重新打开页面核对数据'
export const TEXT_UNREACHABLE = '无法连接主窗口，请关闭后重新打开页面'
export const TEXT_FAILED = '财务操作失败'
export const FINANCE_ACTION_TIMEOUT_MS = limits.financeActionMs

export interface FinanceActionRequest extends BridgePayload {
  action: FinanceAction
  requestID: string
  replyTo: string
  payload: Record<string, unknown>
}
export interface FinanceActionResult extends BridgePayload {
  action: FinanceAction
  requestID: string
  replyTo: string
  success: boolean
  message: string
  data?: unknown
}

const isAction = (v: unknown): v is FinanceAction => typeof v === 'string' && (FINANCE_ACTIONS as readonly string[]).includes(v)
const filled = (v: unknown) => typeof v === 'string' && v !== ''
const plain = (v: unknown) => isRecord(v) && Object.getPrototypeOf(v) === Object.prototype

export const isFinanceActionRequest = (v: unknown): v is FinanceActionRequest =>
  isRecord(v) && isAction(v.action) && filled(v.requestID) && filled(v.replyTo) && plain(v.payload)
export const isFinanceActionResult = (v: unknown): v is FinanceActionResult =>
  isRecord(v) && isAction(v.action) && filled(v.requestID) && filled(v.replyTo) && typeof v.success === 'boolean' && typeof v.message === 'string'
export const isFinanceUpdate = (v: unknown): v is BridgePayload & { id: string } => isRecord(v) && typeof v.id === 'string'

export const financeActionTopic = defineBridgeTopic<FinanceActionRequest, FinanceActionResult>({
  topic: 'finance-action',
  owner: 'finance',
  answeredBy: 'page',
  from: FINANCE_WINDOW_KINDS,
  correlation: 'requestID',
  newCorrelationId: () => prefixedRequestId('finance-action'),
  timeoutMs: FINANCE_ACTION_TIMEOUT_MS,
  timeoutMessage: TEXT_TIMEOUT,
  sendFailureMessage: TEXT_UNREACHABLE,
  unavailableMessage: TEXT_NOT_DESKTOP,
  failureMessage: TEXT_FAILED,
  answerStyle: 'success',
  isRequest: isFinanceActionRequest,
  isResult: isFinanceActionResult,
  echo: (request) => ({ action: request.action, replyTo: request.replyTo }),
})

export const financeUpdateNotice = defineBridgeNotice<BridgePayload & { id: string }>({
  event: 'larkspan:finance:update',
  owner: 'finance',
  from: FINANCE_WINDOW_KINDS,
  isPayload: isFinanceUpdate,
})

/** One finance action through the main window; resolves to the answer's data. */
export async function requestFinanceAction(action: FinanceAction, payload: Record<string, unknown>): Promise<unknown> {
  if (!isDesktopRuntime()) throw new Error(TEXT_NOT_DESKTOP)
  let answer: FinanceActionResult
  try {
    answer = await requestOverBridge(financeActionTopic, { action, payload })
  } catch (caught) {
    if (caught instanceof BridgeRequestError || caught instanceof Error) throw new Error(caught.message || TEXT_UNREACHABLE)
    throw new Error(TEXT_UNREACHABLE)
  }
  if (!answer.success) throw new Error(answer.message || TEXT_FAILED)
  return answer.data
}

/** Tells the main window's finance page to reload; false outside the desktop or when it could not be sent. */
export async function sendFinanceUpdate(record: BridgePayload & { id: string }): Promise<boolean> {
  if (!isDesktopRuntime() || !isFinanceUpdate(record)) return false
  try {
    await emitEventTo('main', financeUpdateNotice.event, record)
    return true
  } catch {
    return false
  }
}
