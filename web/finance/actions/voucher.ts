// Payment vouchers: the four accepted types checked by their first bytes, the 10 MiB bound,
// the file as base64 for the window bridge, the upload's answer and the security-scan wait.
import { limits } from '../../core/limits'
import { realClock, type Clock } from '../../core/utils/clock'

export const VOUCHER_TYPES = ['image/jpeg', 'image/png', 'image/webp', 'application/pdf'] as const
export const VOUCHER_MAX_BYTES = 10 * 1024 * 1024
/** The longest base64 text a 10 MiB file gives. */
export const VOUCHER_MAX_BASE64 = Math.ceil(VOUCHER_MAX_BYTES / 3) * 4

export const TEXT_VOUCHER_TYPE = '付款凭证仅支持 JPG、PNG、WEBP 或 PDF'
export const TEXT_VOUCHER_SIZE = '付款凭证不能超过 10MB'
export const TEXT_VOUCHER_MISSING = '请上传付款凭证'
export const TEXT_VOUCHER_INCOMPLETE = '付款凭证上传返回不完整'
export const TEXT_SCAN_FAILED = '付款凭证未通过安全扫描'
export const TEXT_SCAN_TIMEOUT = '付款凭证安全扫描超时，请稍后重试'
export const TEXT_DATA_INCOMPLETE = '付款凭证数据不完整'
export const TEXT_DATA_INVALID = '付款凭证数据无效'

export interface VoucherAttachment {
  file_id: string
  file_name: string
  content_type: string
  size: number
}

/** The voucher type a file's first bytes show, or '' for anything else. */
export function signatureType(head: Uint8Array): string {
  const at = (i: number) => head[i] ?? -1
  const ascii = (from: number, to: number) => String.fromCharCode(...head.subarray(from, to))
  if (at(0) === 0xff && at(1) === 0xd8 && at(2) === 0xff) return 'image/jpeg'
  if ([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a].every((b, i) => at(i) === b)) return 'image/png'
  if (ascii(0, 4) === 'RIFF' && ascii(8, 12) === 'WEBP') return 'image/webp'
  if (ascii(0, 5) === '%PDF-') return 'application/pdf'
  return ''
}

const declaredType = (type: string) => type.trim().toLowerCase()

/** Why a chosen file cannot be a voucher ('' when it can): declared type, size, then its bytes. */
export async function voucherFileProblem(file: Blob): Promise<string> {
  if (!(VOUCHER_TYPES as readonly string[]).includes(declaredType(file.type))) return TEXT_VOUCHER_TYPE
  if (file.size > VOUCHER_MAX_BYTES) return TEXT_VOUCHER_SIZE
  const head = new Uint8Array(await file.slice(0, 16).arrayBuffer())
  return signatureType(head) === declaredType(file.type) ? '' : TEXT_VOUCHER_TYPE
}

/** The file for the bridge: {fileName, fileType, fileDataBase64}. */
export async function voucherForBridge(file: File): Promise<{ fileName: string; fileType: string; fileDataBase64: string }> {
  const bytes = new Uint8Array(await file.arrayBuffer())
  let binary = ''
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000))
  return { fileName: file.name, fileType: file.type, fileDataBase64: btoa(binary) }
}

const BASE64 = /^[A-Za-z0-9+/]*={0,2}$/

/**
 * The voucher a window sent, as a file again: the length is refused before anything is
 * decoded, then the decoded size and the declared type against the bytes.
 */
export function voucherFromBridge(value: unknown): File {
  const v = value && typeof value === 'object' ? (value as Record<string, unknown>) : {}
  const name = typeof v.fileName === 'string' ? v.fileName.trim() : ''
  const type = typeof v.fileType === 'string' ? declaredType(v.fileType) : ''
  const data = typeof v.fileDataBase64 === 'string' ? v.fileDataBase64 : ''
  if (!name || !type || !data) throw new Error(TEXT_DATA_INCOMPLETE)
  if (data.length > VOUCHER_MAX_BASE64) throw new Error(TEXT_VOUCHER_SIZE)
  if (data.length % 4 !== 0 || !BASE64.test(data)) throw new Error(TEXT_DATA_INVALID)
  let binary: string
  try {
    binary = atob(data)
  } catch {
    throw new Error(TEXT_DATA_INVALID)
  }
  if (binary.length > VOUCHER_MAX_BYTES) throw new Error(TEXT_VOUCHER_SIZE)
  const bytes = new Uint8Array(binary.length)
  for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i)
  if (!(VOUCHER_TYPES as readonly string[]).includes(type) || signatureType(bytes.subarray(0, 16)) !== type) throw new Error(TEXT_VOUCHER_TYPE)
  return new File([bytes], name, { type })
}

/** The attachment an upload answer gives for that file; anything missing is refused. */
export function attachmentOf(answer: unknown, file: { name: string; type: string; size: number }): VoucherAttachment {
  const a = answer && typeof answer === 'object' ? (answer as Record<string, unknown>) : {}
  const text = (v: unknown) => (typeof v === 'string' ? v.trim() : '')
  const id = text(a.file_id)
  const name = text(a.file_name) || text(a.original_name) || file.name
  const type = text(a.content_type) || file.type
  const size = typeof a.size === 'number' && Number.isFinite(a.size) ? a.size : file.size
  if (!id || !name || !type || !(size > 0)) throw new Error(TEXT_VOUCHER_INCOMPLETE)
  return { file_id: id, file_name: name, content_type: type, size }
}

const PASSED = ['passed', 'clean', 'approved', 'available']
const REFUSED = ['rejected', 'failed', 'infected', 'blocked']
export const SCAN_WAIT_MS = limits.voucherScanWaitMs
export const SCAN_POLL_MS = 1000

/** Reads the scan status every second until it passes, is refused, or 30 seconds have gone by. */
export async function waitForScan(
  read: () => Promise<unknown>,
  clock: Clock = realClock,
): Promise<void> {
  const start = clock.now()
  while (clock.now() - start < SCAN_WAIT_MS) {
    const answer = await read()
    const raw = answer && typeof answer === 'object' ? (answer as Record<string, unknown>).scan_status : undefined
    const status = typeof raw === 'string' ? raw.trim().toLowerCase() : ''
    if (PASSED.includes(status)) return
    if (REFUSED.includes(status)) throw new Error(TEXT_SCAN_FAILED)
    await clock.sleep(SCAN_POLL_MS)
  }
  throw new Error(TEXT_SCAN_TIMEOUT)
}
