// Confirmations in a window of their own. The helpers give null when no
// window can be used (browser mode, not opened, an error): the caller then
// asks inside the page.
import { ElMessageBox } from 'element-plus/es'
import 'element-plus/es/components/message-box/style/css'
import { currentWindowLabel, isDesktopRuntime } from '../core/desktop/bridge'
import { listenEvent, type Unlisten } from '../core/desktop/events'
import { getAllWindows } from '../core/desktop/windows'
import { prefixedRequestId } from './bridge/ids'
import { defineBridgeNotice, isRecord, isText } from './bridge/topics'
import { isDialogWindowLabel } from './windows/labels'
import { nextDialogWindowLabel, openDesktopDialogWindow } from './windows/openDialogWindow'

export interface ConfirmationRequest {
  title: string
  message: string
  confirmText?: string
  cancelText?: string
  danger?: boolean
  inputPlaceholder?: string
  maxLength?: number
}

export interface ConfirmationPayload extends ConfirmationRequest {
  requestID: string
  /** The window that asked and hears the answer (`main` when absent). */
  replyTo?: string
}

/** Where a confirmation window answers: the asking window when it is `main` or a secondary window, else `main`. */
export function confirmationReplyTo(payload: Pick<ConfirmationPayload, 'replyTo'> | null | undefined): string {
  const asked = payload?.replyTo
  return asked && (asked === 'main' || isDialogWindowLabel(asked)) ? asked : 'main'
}

export interface ConfirmationAnswer extends Record<string, unknown> {
  requestID: string
  confirmed: boolean
  value?: string
}

export const CONFIRMATION_KIND = 'confirmation'
export const CONFIRMATION_SIZE = { width: 520, height: 330, minWidth: 420, minHeight: 280 } as const
export const CONFIRMATION_TIMEOUT_MS = 300 * 1000
export const DEFAULT_CONFIRM_TEXT = '确定'
export const DEFAULT_CANCEL_TEXT = '取消'
export const DEFAULT_REASON_PLACEHOLDER = '请输入原因（选填）'
export const DEFAULT_REASON_MAX_LENGTH = 200
/** How often the helper checks that the window is still there (closing it counts as no). */
export const CONFIRMATION_WATCH_MS = 500
/** After the window went, how long an answer it sent on its way out may still arrive. */
export const CONFIRMATION_CLOSE_GRACE_MS = 400

export const desktopConfirmResult = defineBridgeNotice<ConfirmationAnswer>({
  event: 'larkspan:desktop-confirm:result',
  owner: 'shell',
  from: ['confirmation'],
  isPayload: (v): v is ConfirmationAnswer =>
    isRecord(v) && isText(v.requestID) && typeof v.confirmed === 'boolean' && (v.value === undefined || isText(v.value)),
})

/** Opens the window and waits for its answer; null when that is not possible. */
async function askInWindow(request: ConfirmationRequest): Promise<ConfirmationAnswer | null> {
  if (!isDesktopRuntime()) return null
  const requestID = prefixedRequestId('confirm')
  const label = nextDialogWindowLabel(CONFIRMATION_KIND)
  let unlisten: Unlisten | null = null
  let timer: ReturnType<typeof setTimeout> | undefined
  let watcher: ReturnType<typeof setInterval> | undefined
  let grace: ReturnType<typeof setTimeout> | undefined
  let answer!: (value: ConfirmationAnswer) => void
  const answered = new Promise<ConfirmationAnswer>((resolve) => (answer = resolve))
  try {
    unlisten = await listenEvent<unknown>(desktopConfirmResult.event, ({ payload, source }) => {
      // only the window opened for this question may answer it
      if (source !== label) return
      if (desktopConfirmResult.isPayload(payload) && payload.requestID === requestID) answer(payload)
    })
    const payload: ConfirmationPayload = {
      ...request,
      confirmText: request.confirmText || DEFAULT_CONFIRM_TEXT,
      cancelText: request.cancelText || DEFAULT_CANCEL_TEXT,
      danger: request.danger === true,
      requestID,
      // a secondary window asking hears the answer itself
      replyTo: currentWindowLabel() || 'main',
    }
    const opened = await openDesktopDialogWindow({
      kind: CONFIRMATION_KIND,
      label,
      title: request.title,
      payload,
      ...CONFIRMATION_SIZE,
    })
    if (!opened) return null
    const notConfirmed: ConfirmationAnswer = { requestID, confirmed: false }
    timer = setTimeout(() => answer(notConfirmed), CONFIRMATION_TIMEOUT_MS)
    // a window closed by its frame cannot always say so itself
    watcher = setInterval(() => {
      void getAllWindows()
        .then((labels) => {
          if (!labels.includes(label) && grace === undefined) {
            grace = setTimeout(() => answer(notConfirmed), CONFIRMATION_CLOSE_GRACE_MS)
          }
        })
        .catch(() => undefined)
    }, CONFIRMATION_WATCH_MS)
    return await answered
  } catch {
    return null
  } finally {
    clearTimeout(timer)
    clearTimeout(grace)
    clearInterval(watcher)
    if (unlisten) void (unlisten as Unlisten)().catch(() => undefined)
  }
}

/** true confirmed, false declined, closed or timed out, null when no window could ask. */
export async function confirmInWindow(request: ConfirmationRequest): Promise<boolean | null> {
  const plain: ConfirmationRequest = { ...request }
  delete plain.inputPlaceholder
  delete plain.maxLength
  const answer = await askInWindow(plain)
  return answer ? answer.confirmed : null
}

/**
 * The one yes/no question: its own window in the desktop host, else (browser
 * mode, or no window could ask) a message box in the page. Names and server
 * texts stay text. true only when confirmed.
 */
export async function askToConfirm(request: ConfirmationRequest, options: { icon?: 'warning' | 'info' } = {}): Promise<boolean> {
  const full = { ...request, confirmText: request.confirmText || DEFAULT_CONFIRM_TEXT, cancelText: request.cancelText || DEFAULT_CANCEL_TEXT }
  const inWindow = await confirmInWindow(full)
  if (inWindow !== null) return inWindow
  return ElMessageBox.confirm(full.message, full.title, {
    type: options.icon ?? 'warning',
    confirmButtonText: full.confirmText,
    cancelButtonText: full.cancelText,
    confirmButtonClass: full.danger ? 'el-button--danger' : undefined,
    dangerouslyUseHTMLString: false,
  }).then(
    () => true,
    () => false,
  )
}

/** The same with a text box for a reason; confirmed only when the text fits the maximum length. */
export async function confirmWithReasonInWindow(
  request: ConfirmationRequest,
): Promise<{ confirmed: boolean; value: string } | null> {
  const maxLength = request.maxLength && request.maxLength > 0 ? Math.floor(request.maxLength) : DEFAULT_REASON_MAX_LENGTH
  const answer = await askInWindow({
    ...request,
    inputPlaceholder: request.inputPlaceholder || DEFAULT_REASON_PLACEHOLDER,
    maxLength,
  })
  if (!answer) return null
  const value = answer.value ?? ''
  return { confirmed: answer.confirmed && value.length <= maxLength, value }
}

/** The window's reading of its payload: null unless it is a confirmation request with its identifier. */
export function readConfirmationPayload(value: unknown): ConfirmationPayload | null {
  if (!isRecord(value)) return null
  const text = (v: unknown, fallback = '') => (typeof v === 'string' ? v : fallback)
  const maxLength = typeof value.maxLength === 'number' && value.maxLength > 0 ? Math.floor(value.maxLength) : DEFAULT_REASON_MAX_LENGTH
  return {
    title: text(value.title),
    message: text(value.message),
    confirmText: text(value.confirmText) || DEFAULT_CONFIRM_TEXT,
    cancelText: text(value.cancelText) || DEFAULT_CANCEL_TEXT,
    danger: value.danger === true,
    ...(typeof value.inputPlaceholder === 'string' ? { inputPlaceholder: value.inputPlaceholder, maxLength } : {}),
    requestID: text(value.requestID),
    ...(typeof value.replyTo === 'string' ? { replyTo: value.replyTo } : {}),
  }
}
