// Sensitive merchant data on the onboarding page: who may ask, the second confirmation (none for
// the admin role; a desktop window, else an in-page dialog), running the access, and what it
// shows: a material preview from a blob the page types itself, or the checked signing QR address.
// The password lives in the dialog or the window's one request only; previews and the QR address
// are forgotten on close.
import { errorText } from '../../core/utils/errorText'
import { reactive } from 'vue'
import { wechatMerchantApi } from '../api'
import { checkedSigningURL } from './materials'

type Doc = Record<string, unknown>
export const TEXT_ENABLED = '敏感访问已在当前窗口短时启用'
export const TEXT_BAD_SIGN_URL = '后端返回的签约二维码地址无效，请稍后刷新进件状态'
export const SENSITIVE_WINDOW = { kind: 'merchant-sensitive-access', width: 600, height: 460, minWidth: 520, minHeight: 400 } as const

const isDoc = (v: unknown): v is Doc => !!v && typeof v === 'object' && !Array.isArray(v)
const text = (v: unknown) => (typeof v === 'string' ? v.trim() : '')

/**
 * The type a preview is shown as, from its first bytes; the server's type must agree. Anything
 * but a JPEG, PNG, BMP image or a PDF is refused (null).
 */
export function previewType(head: Uint8Array, declared: string): 'image/jpeg' | 'image/png' | 'image/bmp' | 'application/pdf' | null {
  const at = (i: number) => head[i] ?? -1
  const ascii = (from: number, to: number) => String.fromCharCode(...head.subarray(from, to))
  let sniffed: 'image/jpeg' | 'image/png' | 'image/bmp' | 'application/pdf' | null = null
  if (at(0) === 0xff && at(1) === 0xd8 && at(2) === 0xff) sniffed = 'image/jpeg'
  else if (at(0) === 0x89 && ascii(1, 4) === 'PNG') sniffed = 'image/png'
  else if (ascii(0, 2) === 'BM') sniffed = 'image/bmp'
  else if (ascii(0, 5) === '%PDF-') sniffed = 'application/pdf'
  if (!sniffed) return null
  const type = (declared.split(';')[0] ?? '').trim().toLowerCase()
  if (sniffed === 'application/pdf') return type === 'application/pdf' ? sniffed : null
  return type.startsWith('image/') ? sniffed : null
}

export interface AccessRequest {
  password: string
  reason: string
  purpose?: string
  fileID?: string
}

export interface SensitiveAccessDeps {
  applicationID: () => string
  canSensitive: () => boolean
  isAdmin: () => boolean
  desktop: () => boolean
  /** The window, else `showInPage` (the page's dialog); true when the window opened. */
  openWindow: (title: string, payload: Doc, showInPage: () => void) => Promise<boolean>
  notices: { success: (t: string) => void; warning: (t: string) => void; error: (t: string) => void }
  api?: Pick<typeof wechatMerchantApi, 'issueSensitiveAccess' | 'previewFile'>
  objectURLs?: { create: (blob: Blob) => string; revoke: (url: string) => void }
}

export function useSensitiveAccess(deps: SensitiveAccessDeps) {
  const api = deps.api ?? wechatMerchantApi
  const urls = deps.objectURLs ?? { create: (b: Blob) => URL.createObjectURL(b), revoke: (u: string) => URL.revokeObjectURL(u) }
  const state = reactive({
    dialog: { visible: false, title: '', purpose: '', fileID: '', password: '', reason: '', busy: false },
    preview: { visible: false, url: '', type: '', name: '' },
    qr: { visible: false, url: '', failed: false },
  })

  /** Asks the server and shows what the answer releases; the outcome for the asker. */
  async function run(request: AccessRequest, fileName = ''): Promise<{ success: boolean; message: string }> {
    const id = deps.applicationID()
    if (!id) return { success: false, message: '请先保存商户申请' }
    let answer: Doc
    try {
      answer = await api.issueSensitiveAccess(id, {
        password: request.password,
        reason: request.reason.trim(),
        ...(request.purpose ? { purpose: request.purpose } : {}),
        ...(request.fileID ? { file_id: request.fileID } : {}),
      })
    } catch (error) {
      return { success: false, message: errorText(error, '二次确认失败') }
    }
    const ticket = isDoc(answer) ? text(answer.ticket) : ''
    if (request.purpose === 'file_preview' && request.fileID && ticket) {
      try {
        const blob = await api.previewFile(id, request.fileID, ticket)
        const type = previewType(new Uint8Array(await blob.slice(0, 8).arrayBuffer()), blob.type)
        if (!type) return { success: false, message: '该材料类型不支持预览' }
        closePreview()
        state.preview.url = urls.create(new Blob([blob], { type }))
        state.preview.type = type
        state.preview.name = fileName
        state.preview.visible = true
      } catch (error) {
        return { success: false, message: errorText(error, '材料预览加载失败') }
      }
      return { success: true, message: '' }
    }
    const signing = isDoc(answer) && isDoc(answer.application) && isDoc(answer.application.signing) ? answer.application.signing : {}
    const url = checkedSigningURL(signing.sign_url)
    if (!url) deps.notices.warning(TEXT_BAD_SIGN_URL)
    else {
      state.qr.url = url
      state.qr.failed = false
      state.qr.visible = true
    }
    return { success: true, message: '' }
  }

  /** "查看签约二维码" (no purpose) or "预览受控材料" (purpose file_preview, a file). */
  async function start(title: string, purpose = '', file: Doc | null = null): Promise<void> {
    if (!deps.canSensitive()) return deps.notices.error('当前账号暂无查看敏感进件资料权限')
    const applicationID = deps.applicationID()
    if (!applicationID) return deps.notices.error('请先保存商户申请')
    const fileID = file ? text(file.id) : ''
    if (deps.isAdmin()) {
      const outcome = await run({ password: '', reason: '', purpose, fileID }, file ? text(file.file_name) : '')
      if (outcome.success) deps.notices.success(TEXT_ENABLED)
      else deps.notices.error(outcome.message || '敏感访问失败')
      return
    }
    pendingName = file ? text(file.file_name) : ''
    const showDialog = () => void Object.assign(state.dialog, { visible: true, title, purpose, fileID, password: '', reason: '', busy: false })
    if (!deps.desktop()) return showDialog()
    const payload: Doc = { applicationID, title, ...(purpose ? { purpose } : {}), ...(fileID ? { fileID } : {}) }
    await deps.openWindow(title, payload, showDialog)
  }
  let pendingName = ''

  /** The in-page dialog's 确认授权. */
  async function confirmDialog(): Promise<void> {
    const d = state.dialog
    if (d.busy) return
    if (!d.password || !d.reason.trim()) return deps.notices.warning('请填写登录密码和访问原因')
    d.busy = true
    const password = d.password
    d.password = ''
    try {
      const outcome = await run({ password, reason: d.reason, purpose: d.purpose, fileID: d.fileID }, pendingName)
      if (outcome.success) {
        closeDialog()
        deps.notices.success(TEXT_ENABLED)
      } else deps.notices.error(outcome.message || '二次确认失败')
    } finally {
      d.busy = false
    }
  }

  /** A request from the second-confirmation window, for the current application only. */
  async function answerWindow(request: AccessRequest): Promise<{ success: boolean; message: string }> {
    if (!deps.canSensitive()) return { success: false, message: '当前账号暂无查看敏感进件资料权限' }
    const outcome = await run(request, pendingName)
    return outcome.success ? { success: true, message: '敏感访问已授权' } : { success: false, message: outcome.message || '二次确认失败' }
  }

  function closeDialog(): void {
    Object.assign(state.dialog, { visible: false, password: '', reason: '' })
  }
  function closePreview(): void {
    if (state.preview.url) urls.revoke(state.preview.url)
    Object.assign(state.preview, { visible: false, url: '', type: '', name: '' })
  }
  function closeQR(): void {
    Object.assign(state.qr, { visible: false, url: '', failed: false })
  }
  /** Leaving the page forgets every released item. */
  function forgetAll(): void {
    closeDialog()
    closePreview()
    closeQR()
  }

  return { state, start, run, confirmDialog, answerWindow, closeDialog, closePreview, closeQR, forgetAll }
}
