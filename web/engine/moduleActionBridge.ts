// Action forms sent from a secondary window to the page in the main window
// that owns them, and the notices of record-detail windows.
import { isDesktopRuntime } from '../core/desktop/bridge'
import { emitEventTo } from '../core/desktop/events'
import { prefixedRequestId, randomRequestId } from '../shell/bridge/ids'
import { requestOverBridge } from '../shell/bridge/requester'
import { defineBridgeNotice, defineBridgeTopic, isRecord } from '../shell/bridge/topics'
import { isDialogWindowLabel, MAIN_WINDOW_LABEL } from '../shell/windows/labels'
import type { ActionDialogModel, ActionValues } from './actionField'
import { limits } from '../core/limits'

export const MODULE_ACTION_DEFAULT_TIMEOUT_MS = 5000

/** The windows that send action forms; each answering page names the ones it takes. */
export const MODULE_ACTION_WINDOWS = [
  'action', 'module-detail', 'scattered-tour-plan', 'payment-integration', 'payment-callback-url', 'office-approval', 'attendance-settings', 'leave-quota',
] as const
export const MODULE_ACTION_MIN_TIMEOUT_MS = 1000
/** The limit of the action window's own submissions. */
export const ACTION_WINDOW_TIMEOUT_MS = limits.actionWindowMs
/** How long the action window shows a success before it closes. */
export const ACTION_WINDOW_CLOSE_DELAY_MS = 800

export const MODULE_ACTION_TIMEOUT_MESSAGE = '主窗口未完成本次保存，请关闭后重新打开页面核对数据'
export const MODULE_ACTION_SEND_FAILURE_MESSAGE = '操作未能同步到主窗口，请关闭后重新打开页面'
export const MODULE_ACTION_UNAVAILABLE_MESSAGE = '当前窗口不支持独立提交'

export interface ModuleActionRequest {
  dialog: ActionDialogModel
  values: Record<string, unknown>
}

export interface ModuleActionSubmission extends ModuleActionRequest {
  submissionId: string
  sourceWindowLabel: string
  [field: string]: unknown
}

/** An answer: success and message, plus whatever the answering page adds (`data`, `rows`, `summary`, `total`, ...). */
export interface ModuleActionResult {
  submissionId: string
  success: boolean
  message: string
  [field: string]: unknown
}

export interface ModuleDetailAction {
  pageKey: string
  recordId: string
  actionLabel: string
  [field: string]: unknown
}

export interface ActivityRecordUpdate {
  recordId: string
  patch: Record<string, unknown>
  [field: string]: unknown
}

/** A submission as pages check it: a dialog with text page key and action label, and a value map. */
export function isModuleActionRequest(value: unknown): value is ModuleActionRequest {
  if (!isRecord(value)) return false
  const dialog = value.dialog
  return isRecord(dialog) && typeof dialog.pageKey === 'string' && typeof dialog.actionLabel === 'string' && isRecord(value.values)
}

/** A submission with its address and correlation value, as it travels. */
export function isModuleActionSubmission(value: unknown): value is ModuleActionSubmission {
  if (!isModuleActionRequest(value)) return false
  const payload = value as unknown as Record<string, unknown>
  return typeof payload.submissionId === 'string' && typeof payload.sourceWindowLabel === 'string'
}

export function isModuleActionResult(value: unknown): value is ModuleActionResult {
  return isRecord(value) && typeof value.submissionId === 'string' && typeof value.success === 'boolean' && typeof value.message === 'string'
}

export function isModuleDetailAction(value: unknown): value is ModuleDetailAction {
  return isRecord(value) && typeof value.pageKey === 'string' && typeof value.recordId === 'string' && typeof value.actionLabel === 'string'
}

export function isActivityRecordUpdate(value: unknown): value is ActivityRecordUpdate {
  return isRecord(value) && typeof value.recordId === 'string' && value.recordId !== '' && isRecord(value.patch)
}

export function newSubmissionId(now = Date.now()): string {
  return prefixedRequestId('module-action', now)
}

/** An idempotency key for one opened form: sent again with every retry of it. */
export function newFormKey(pageKey: string): string {
  return `${pageKey || 'form'}:${randomRequestId()}`
}

/**
 * What one opened form sends with every press of its submit: one submission
 * id and one idempotency key for as long as it is open (a time-out, a failure,
 * a retry and a change of the values keep them), so the page answers a
 * repeat with its first answer and the service writes once.
 */
export interface FormSubmission {
  readonly submissionId: string
  readonly idempotencyKey: string
  /** The model with the form's key (the one the page gave, else a new one). */
  dialog(model: ActionDialogModel): ActionDialogModel
}

export function holdFormSubmission(model?: Pick<ActionDialogModel, 'pageKey' | 'idempotencyKey'> | null): FormSubmission {
  const given = typeof model?.idempotencyKey === 'string' ? model.idempotencyKey.trim() : ''
  const idempotencyKey = given || newFormKey(model?.pageKey ?? '')
  const submissionId = newSubmissionId()
  return { submissionId, idempotencyKey, dialog: (dialog) => ({ ...dialog, idempotencyKey }) }
}

export const moduleActionTopic = defineBridgeTopic<ModuleActionSubmission, ModuleActionResult>({
  topic: 'module-action',
  owner: 'engine',
  answeredBy: 'page',
  from: MODULE_ACTION_WINDOWS,
  requestVerb: 'submit',
  address: 'sourceWindowLabel',
  correlation: 'submissionId',
  newCorrelationId: () => newSubmissionId(),
  timeoutMs: MODULE_ACTION_DEFAULT_TIMEOUT_MS,
  timeoutMessage: MODULE_ACTION_TIMEOUT_MESSAGE,
  sendFailureMessage: MODULE_ACTION_SEND_FAILURE_MESSAGE,
  unavailableMessage: MODULE_ACTION_UNAVAILABLE_MESSAGE,
  failureMessage: '操作失败',
  answerStyle: 'success',
  isRequest: isModuleActionSubmission,
  isResult: isModuleActionResult,
  timeoutResult: (request) => ({ submissionId: request.submissionId, success: false, message: MODULE_ACTION_TIMEOUT_MESSAGE }),
})

export const moduleDetailActionNotice = defineBridgeNotice<ModuleDetailAction>({
  event: 'larkspan:module-detail:action',
  owner: 'engine',
  from: ['module-detail'],
  isPayload: isModuleDetailAction,
})

export const activityRecordUpdateNotice = defineBridgeNotice<ActivityRecordUpdate>({
  event: 'larkspan:activity-record:update',
  owner: 'engine',
  from: ['module-detail'],
  isPayload: isActivityRecordUpdate,
})

/** The limit a caller gets: the given one, 5000 ms when none, never below 1000 ms. */
export function moduleActionTimeout(timeoutMs?: number | null): number {
  const limit = typeof timeoutMs === 'number' && Number.isFinite(timeoutMs) ? timeoutMs : MODULE_ACTION_DEFAULT_TIMEOUT_MS
  return Math.max(MODULE_ACTION_MIN_TIMEOUT_MS, limit)
}

/**
 * Sends a form to the main window and yields the answer of the page that owns
 * it. Never fails: a time-out, a failed send or a plain browser each yield
 * `success` false with their text.
 */
export async function requestModuleAction(
  request: ModuleActionRequest,
  options: { timeoutMs?: number | null; /** the form's own (see holdFormSubmission); else a new one */ submissionId?: string } = {},
): Promise<ModuleActionResult> {
  if (!isDesktopRuntime()) return { submissionId: '', success: false, message: MODULE_ACTION_UNAVAILABLE_MESSAGE }
  const submissionId = options.submissionId || newSubmissionId()
  try {
    return await requestOverBridge(
      moduleActionTopic,
      { dialog: request.dialog, values: request.values },
      { target: MAIN_WINDOW_LABEL, timeoutMs: moduleActionTimeout(options.timeoutMs), correlationId: submissionId },
    )
  } catch {
    return { submissionId, success: false, message: MODULE_ACTION_SEND_FAILURE_MESSAGE }
  }
}

/**
 * Answers a submission to the window that sent it; true when sent. Only a
 * full secondary-window label is ever answered.
 */
export async function sendModuleActionResult(
  submission: Partial<Pick<ModuleActionSubmission, 'submissionId' | 'sourceWindowLabel'>> | null | undefined,
  result: { success: boolean; message: string; [field: string]: unknown },
): Promise<boolean> {
  const submissionId = submission?.submissionId
  const target = submission?.sourceWindowLabel
  if (typeof submissionId !== 'string' || !submissionId || !isDialogWindowLabel(target) || !isDesktopRuntime()) return false
  try {
    await emitEventTo(target, moduleActionTopic.resultEvent, { ...result, submissionId })
    return true
  } catch {
    return false
  }
}

/** Hands an action chosen in a record-detail window to the page in the main window; true when sent. */
export async function sendModuleDetailAction(action: { pageKey: string; recordId: string; actionLabel: string }): Promise<boolean> {
  if (!isDesktopRuntime()) return false
  try {
    await emitEventTo(MAIN_WINDOW_LABEL, moduleDetailActionNotice.event, {
      pageKey: String(action.pageKey ?? ''),
      recordId: String(action.recordId ?? ''),
      actionLabel: String(action.actionLabel ?? ''),
    })
    return true
  } catch {
    return false
  }
}

/** The marketing panel's change notice from a record-detail window; no page acts on it. */
export async function sendActivityRecordUpdate(update: { recordId: string; patch: Record<string, unknown> }): Promise<boolean> {
  if (!isDesktopRuntime() || !isActivityRecordUpdate(update)) return false
  try {
    await emitEventTo(MAIN_WINDOW_LABEL, activityRecordUpdateNotice.event, { recordId: update.recordId, patch: update.patch })
    return true
  } catch {
    return false
  }
}

export type { ActionValues }
