// The main window's side of the tour-product window's uploads: one session
// per upload id, fed in order by the window that began it, checked chunk by
// chunk, then joined into a file and uploaded through the files service.
import { errorText } from '../../core/utils/errorText'
import { isDialogWindowLabel } from '../../shell/windows/labels'
import { MAX_CHUNK_CHARS, UPLOAD_TIMEOUT_MS, type AssetKind, type AssetResultBody, type AssetUploadMessage, type AssetUploadResult } from './windowTopic'

export const IMAGE_UPLOAD_LIMIT = 5 * 1024 * 1024
export const PDF_UPLOAD_LIMIT = 50 * 1024 * 1024
export const TEXT_PDF_REFUSED = '仅支持不超过 50MB 的 PDF 文件'
export const TEXT_IMAGE_REFUSED = '仅支持不超过 5MB 的描述图片'
export const TEXT_INVALID = '文件传输数据无效，请重新选择文件'
export const TEXT_SIZE = '文件传输大小异常，请重新选择文件'
export const TEXT_INCOMPLETE = '文件传输不完整，请重新选择文件'
export const TEXT_NO_ADDRESS = '文件上传成功，但未返回可用地址'
export const TEXT_NO_RIGHT = '当前账号暂无上传文件权限'

const IMAGE_NAME = /\.(jpe?g|jfif|png|gif|webp|bmp)$/i
const BASE64 = /^[A-Za-z0-9+/]*={0,2}$/

/** Bytes a base64 text stands for, or -1 when it is no whole base64 text. */
export function base64Bytes(text: string): number {
  if (!BASE64.test(text) || text.length % 4 !== 0) return -1
  const padding = text.endsWith('==') ? 2 : text.endsWith('=') ? 1 : 0
  return (text.length / 4) * 3 - padding
}

/** Why a begin is refused at once, or ''. */
export function beginProblem(kind: AssetKind, fileName: string, size: number): string {
  if (kind === 'pdf') return size <= PDF_UPLOAD_LIMIT && /\.pdf$/i.test(fileName) ? '' : TEXT_PDF_REFUSED
  return size <= IMAGE_UPLOAD_LIMIT && IMAGE_NAME.test(fileName) ? '' : TEXT_IMAGE_REFUSED
}

function decode(chunks: readonly string[]): Uint8Array<ArrayBuffer> {
  const parts = chunks.map((c) => Uint8Array.from(atob(c), (ch) => ch.charCodeAt(0)))
  const joined = new Uint8Array(parts.reduce((n, p) => n + p.length, 0))
  let at = 0
  for (const p of parts) {
    joined.set(p, at)
    at += p.length
  }
  return joined
}

export interface AssetReceiverParts {
  /** The addresses of the uploaded file (a PDF's pages as images). */
  upload(file: File, kind: AssetKind): Promise<string[]>
  /** Whether the signed-in user may upload files now. */
  mayUpload(): boolean
  send(result: AssetUploadResult, label: string): void
  timeoutMs?: number
}

interface Session {
  label: string
  kind: AssetKind
  fileName: string
  mimeType: string
  size: number
  chunks: string[]
  received: number
  timer: ReturnType<typeof setTimeout>
}

export function createAssetReceiver(parts: AssetReceiverParts) {
  const sessions = new Map<string, Session>()
  const timeoutMs = parts.timeoutMs ?? UPLOAD_TIMEOUT_MS

  function drop(uploadId: string): Session | undefined {
    const session = sessions.get(uploadId)
    if (!session) return undefined
    clearTimeout(session.timer)
    sessions.delete(uploadId)
    return session
  }

  function end(uploadId: string, label: string, result: AssetResultBody): void {
    drop(uploadId)
    parts.send({ uploadId, ...result }, label)
  }

  async function finish(uploadId: string, session: Session): Promise<void> {
    drop(uploadId)
    if (session.chunks.length === 0 || session.received !== session.size) {
      parts.send({ uploadId, success: false, message: TEXT_INCOMPLETE }, session.label)
      return
    }
    try {
      const file = new File([decode(session.chunks)], session.fileName, { type: session.mimeType })
      const urls = (await parts.upload(file, session.kind)).map((u) => u.trim()).filter((u, i, all) => u && all.indexOf(u) === i)
      parts.send(
        urls.length
          ? { uploadId, success: true, message: session.kind === 'pdf' ? 'PDF 已转换为图片' : '图片上传成功', urls }
          : { uploadId, success: false, message: TEXT_NO_ADDRESS },
        session.label,
      )
    } catch (error) {
      parts.send({ uploadId, success: false, message: errorText(error, '文件上传失败') }, session.label)
    }
  }

  /** One valid phase; `source` is the sender the host reports, which must be the window named. */
  function receive(message: AssetUploadMessage, source: string): void {
    const { uploadId, sourceWindowLabel: label } = message
    if (!isDialogWindowLabel(label) || source !== label) return
    if (message.phase === 'begin') {
      // a window's new upload ends the one it began before
      for (const [id, s] of sessions) if (s.label === label) drop(id)
      drop(uploadId)
      if (!parts.mayUpload()) return parts.send({ uploadId, success: false, message: TEXT_NO_RIGHT }, label)
      const problem = beginProblem(message.kind, message.fileName, message.size)
      if (problem) return parts.send({ uploadId, success: false, message: problem }, label)
      sessions.set(uploadId, {
        label,
        kind: message.kind,
        fileName: message.fileName,
        mimeType: message.mimeType,
        size: message.size,
        chunks: [],
        received: 0,
        timer: setTimeout(() => drop(uploadId), timeoutMs),
      })
      return
    }
    const session = sessions.get(uploadId)
    // only the window that began an upload feeds it
    if (!session || session.label !== label) return
    if (message.phase === 'complete') {
      void finish(uploadId, session)
      return
    }
    const bytes = message.contentBase64.length <= MAX_CHUNK_CHARS ? base64Bytes(message.contentBase64) : -1
    if (message.index !== session.chunks.length || bytes <= 0) return end(uploadId, label, { success: false, message: TEXT_INVALID })
    if (session.received + bytes > session.size) return end(uploadId, label, { success: false, message: TEXT_SIZE })
    session.chunks.push(message.contentBase64)
    session.received += bytes
  }

  function clear(): void {
    for (const id of [...sessions.keys()]) drop(id)
  }

  return { receive, clear, get size() { return sessions.size } }
}
