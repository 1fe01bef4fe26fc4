// Employee import: file checks, the texts of a preview and of an import, the window payload and
// the form sent to the server. The client never reads the workbook itself.
import { isRecord, isText } from '../../shell/bridge/topics'
import type { ServerStoreRecord } from '../api'
import { isActiveStore } from './pageRows'

export const XLSX_TYPE = 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet'
export const IMPORT_MAX_BYTES = 10 * 1024 * 1024
/** The base64 text of a file of IMPORT_MAX_BYTES: anything longer is refused before decoding. */
export const IMPORT_MAX_BASE64 = Math.ceil(IMPORT_MAX_BYTES / 3) * 4

export const TEXT_NO_IMPORT = '当前账号暂无导入员工权限'
export const TEXT_NOT_XLSX = '员工导入仅支持后端模板生成的 XLSX 文件'
export const TEXT_TOO_LARGE = '导入文件不能超过 10MB'
export const TEXT_READ_FAILED = '读取导入文件失败'
export const TEXT_NO_FILE = '请先选择员工 XLSX 文件'
export const TEXT_FIX_ERRORS = '请先处理预校验错误'
export const TEXT_IMPORT_FAILED = '员工导入失败'
export const TEXT_PREVIEW_FAILED = '员工导入预校验失败'

export interface ImportPreviewRow {
  row: number
  employee_no: string
  name: string
  primary_store_name: string
  valid: boolean
  errors: string[]
}
export interface ImportIssue {
  row: number
  field: string
  message: string
}
export interface ImportPreview {
  total: number
  valid: number
  errors: number
  rows: ImportPreviewRow[]
  issues: ImportIssue[]
}
export interface ImportResult {
  imported: number
  message: string
}

export const isXlsxName = (name: string) => name.toLowerCase().endsWith('.xlsx')

/** Why a chosen file is refused before it is read ('' when it may be read). */
export function importFileProblem(file: { name: string; size: number }): string {
  if (!isXlsxName(file.name)) return TEXT_NOT_XLSX
  if (file.size > IMPORT_MAX_BYTES) return TEXT_TOO_LARGE
  return ''
}

/** The base64 part of a `data:` URL (after the first comma); null when there is none. */
export function base64OfDataUrl(url: unknown): string | null {
  if (typeof url !== 'string' || !url.startsWith('data:')) return null
  const comma = url.indexOf(',')
  return comma < 0 ? null : url.slice(comma + 1)
}

const num = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? v : typeof v === 'string' && v.trim() && Number.isFinite(Number(v)) ? Number(v) : 0)
const str = (v: unknown) => (typeof v === 'string' ? v : typeof v === 'number' ? String(v) : '')

/** The server's preview in a fixed shape (missing parts empty). */
export function normalizePreview(raw: unknown): ImportPreview {
  const r = isRecord(raw) ? raw : {}
  const rows = (Array.isArray(r.rows) ? r.rows : []).filter(isRecord).map((x) => ({
    row: num(x.row),
    employee_no: str(x.employee_no),
    name: str(x.name),
    primary_store_name: str(x.primary_store_name),
    valid: x.valid === true,
    errors: (Array.isArray(x.errors) ? x.errors : []).map(str).filter(Boolean),
  }))
  const issues = (Array.isArray(r.issues) ? r.issues : []).filter(isRecord).map((x) => ({ row: num(x.row), field: str(x.field), message: str(x.message) }))
  return { total: num(r.total), valid: num(r.valid), errors: num(r.errors), rows, issues }
}

export const previewMessage = (p: ImportPreview) => (p.errors > 0 ? `预校验发现 ${p.errors} 个问题` : `预校验通过，共 ${p.valid} 条员工记录`)
export const previewSummary = (p: ImportPreview) => `预校验：共 ${p.total} 行，有效 ${p.valid} 行，错误 ${p.errors} 行`
/** 校验结果 of a row: passed, its errors, or a bare refusal. */
export const rowVerdict = (row: ImportPreviewRow) => (row.valid ? '通过' : row.errors.length ? row.errors.join('；') : '不通过')
/** The toast of an import. */
export const importMessage = (r: { imported?: unknown; message?: unknown }) => str(r.message).trim() || `员工导入完成，共 ${num(r.imported)} 条`
/** The result line under the tables. */
export const importResultLine = (r: ImportResult) => r.message.trim() || `导入完成：${r.imported} 条`

/** The form fields beside the file: the default store is the primary and the only default one. */
export function importFormFields(defaultStoreID: string): [string, string][] {
  return defaultStoreID ? [['default_primary_store_id', defaultStoreID], ['default_store_ids', defaultStoreID]] : []
}

export interface ImportWindowPayload {
  stores: { id: string; name: string }[]
  defaultStoreID: string
}

/** The window's stores: the active ones, the primary preselected, else the first. */
export function importWindowPayload(stores: ServerStoreRecord[]): ImportWindowPayload {
  const active = stores.filter(isActiveStore)
  const list = active.map((s) => ({ id: str(s.store_id ?? s.id), name: str(s.store_name ?? s.name) })).filter((s) => s.id)
  const primary = active.find((s) => s.is_primary === true)
  const primaryId = primary ? str(primary.store_id ?? primary.id) : ''
  return { stores: list, defaultStoreID: list.some((s) => s.id === primaryId) ? primaryId : (list[0]?.id ?? '') }
}

export function readImportWindowPayload(raw: unknown): ImportWindowPayload {
  const r = isRecord(raw) ? raw : {}
  const stores = (Array.isArray(r.stores) ? r.stores : []).filter((s): s is { id: string; name: string } => isRecord(s) && isText(s.id) && isText(s.name))
  const defaultStoreID = isText(r.defaultStoreID) && stores.some((s) => s.id === r.defaultStoreID) ? r.defaultStoreID : ''
  return { stores, defaultStoreID }
}

/** Decodes the window's base64 into the file sent on; null when it is too long or broken. */
export function decodeImportFile(fileName: string, base64: string): File | null {
  if (base64.length > IMPORT_MAX_BASE64) return null
  try {
    const binary = atob(base64)
    const bytes = new Uint8Array(binary.length)
    for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i)
    return new File([bytes], fileName, { type: XLSX_TYPE })
  } catch {
    return null
  }
}
