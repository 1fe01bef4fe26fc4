// What the connection and callback-address windows send to the payment configuration page in
// the main window, and how they read its answers.
import type { ActionDialogModel } from '../../engine/actionField'
import { requestModuleAction, type FormSubmission, type ModuleActionRequest, type ModuleActionResult } from '../../engine/moduleActionBridge'
import { limits } from '../../core/limits'

type Doc = Record<string, unknown>
type Send = (request: ModuleActionRequest, options: { timeoutMs: number; submissionId?: string }) => Promise<ModuleActionResult>

export const SAVE_TIMEOUT_MS = 300_000
export const CALLBACK_TIMEOUT_MS = limits.paymentCallbackLookupMs
const NOT_FOUND = '未找到支付接入配置'

const text = (v: unknown) => (typeof v === 'string' ? v.trim() : typeof v === 'number' ? String(v) : '')
const isDoc = (v: unknown): v is Doc => !!v && typeof v === 'object' && !Array.isArray(v)

/** The payload's dialog as a submission carries it, or null when it has none. */
export function windowDialog(payload: unknown): ActionDialogModel | null {
  const dialog = isDoc(payload) && isDoc(payload.dialog) ? payload.dialog : null
  if (!dialog || !text(dialog.pageKey) || !text(dialog.actionLabel)) return null
  return { ...dialog, title: text(dialog.title), fields: [], pageKey: text(dialog.pageKey), actionLabel: text(dialog.actionLabel) } as ActionDialogModel
}

/** Hands the form's values to the page (300 s); the outcome to show. `held`: the window's one submission, sent by every press. */
export async function saveThroughPage(payload: unknown, values: Doc, send: Send = requestModuleAction, held?: FormSubmission): Promise<{ success: boolean; message: string }> {
  const dialog = windowDialog(payload)
  if (!dialog) return { success: false, message: NOT_FOUND }
  const answer = await send({ dialog: held ? held.dialog(dialog) : dialog, values }, { timeoutMs: SAVE_TIMEOUT_MS, ...(held ? { submissionId: held.submissionId } : {}) })
  return answer.success ? { success: true, message: text(answer.message) || '支付接入已保存' } : { success: false, message: text(answer.message) || '保存支付接入失败' }
}

export interface CallbackAddress {
  callbackURL: string
  status: string
  versionId: string
}

/** Asks the page for the connection's callback address (15 s); the address or the error to show. */
export async function callbackThroughPage(payload: unknown, send: Send = requestModuleAction): Promise<{ address: CallbackAddress | null; error: string }> {
  const dialog = windowDialog(payload)
  const id = isDoc(payload) ? text(payload.integration_account_id) : ''
  if (!dialog || !id) return { address: null, error: NOT_FOUND }
  const answer = await send({ dialog, values: { integration_account_id: id } }, { timeoutMs: CALLBACK_TIMEOUT_MS })
  if (!answer.success) return { address: null, error: text(answer.message) || '加载账户专属回调地址失败' }
  const data = isDoc(answer.data) ? answer.data : {}
  const url = text(data.callback_url)
  if (!url) return { address: null, error: '回调地址响应无效' }
  return { address: { callbackURL: url, status: text(data.status), versionId: text(data.callback_url_version_id) }, error: '' }
}

/** Copies a text: the clipboard API, else a hidden text area and the copy command; true when copied. */
export async function copyText(value: string, doc: Document = document): Promise<boolean> {
  try {
    if (typeof navigator !== 'undefined' && navigator.clipboard?.writeText) {
      await navigator.clipboard.writeText(value)
      return true
    }
  } catch {
    // falls back below (no permission, insecure context)
  }
  const area = doc.createElement('textarea')
  area.value = value
  area.setAttribute('readonly', '')
  area.style.position = 'fixed'
  area.style.opacity = '0'
  doc.body.appendChild(area)
  area.select()
  try {
    return doc.execCommand('copy')
  } catch {
    return false
  } finally {
    area.remove()
  }
}

export function callbackStatusTag(status: string): { text: string; tone: 'success' | 'muted' | 'info' } {
  const code = status.trim().toLowerCase()
  if (code === 'active') return { text: '已启用', tone: 'success' }
  if (code === 'disabled') return { text: '已停用', tone: 'muted' }
  return { text: status.trim() || '未知', tone: 'info' }
}
