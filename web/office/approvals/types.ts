// Approval types: the server's record read one way, the code rule, the
// fresh form and the write body.
import { numberRefusal } from '../../core/ui/numberField'

export interface ApprovalType {
  id: string
  name: string
  code: string
  sort: number
  enabled: boolean
  isSystem: boolean
}

export interface ApprovalTypeDraft {
  id: string
  name: string
  code: string
  sort: number
  enabled: boolean
}

export interface ApprovalTypeBody {
  name: string
  code: string
  sort: number
  is_enabled: boolean
}

export const TYPE_CODE_RULE = /^[a-z][a-z0-9_-]{1,49}$/
export const TYPE_NAME_MISSING = '请输入审批类型名称'
export const TYPE_CODE_INVALID = '类型编码请使用 2-50 位小写字母、数字、中划线或下划线'
export const SYSTEM_TYPE_UNDELETABLE = '系统审批类型不能删除'
export const TYPE_NOT_FOUND = '未找到审批类型'

const text = (v: unknown): string => (typeof v === 'string' ? v : typeof v === 'number' && Number.isFinite(v) ? String(v) : '')

/** One server type, or null without an id. */
export function approvalType(raw: unknown): ApprovalType | null {
  if (!raw || typeof raw !== 'object') return null
  const r = raw as Record<string, unknown>
  const id = text(r.type_id).trim() || text(r.id).trim()
  if (!id) return null
  const sort = typeof r.sort === 'number' && Number.isFinite(r.sort) ? r.sort : Number.isFinite(Number(r.sort)) && text(r.sort).trim() ? Number(r.sort) : 0
  return {
    id,
    name: text(r.name).trim() || text(r.type_name).trim() || '未命名类型',
    code: text(r.code),
    sort,
    enabled: r.is_enabled !== false && r.is_active !== false,
    isSystem: r.is_system === true,
  }
}

export function approvalTypes(list: unknown): ApprovalType[] {
  return (Array.isArray(list) ? list : []).map(approvalType).filter((t): t is ApprovalType => t !== null)
}

/** A type already normalised (a window's payload, a page's answer), read back; null when it is none. */
export function keptType(raw: unknown): ApprovalType | null {
  if (!raw || typeof raw !== 'object') return null
  const r = raw as Record<string, unknown>
  const id = text(r.id).trim()
  if (!id) return null
  return {
    id,
    name: text(r.name).trim() || '未命名类型',
    code: text(r.code),
    sort: typeof r.sort === 'number' && Number.isFinite(r.sort) ? r.sort : 0,
    enabled: r.enabled !== false,
    isSystem: r.isSystem === true,
  }
}

export const keptTypes = (list: unknown): ApprovalType[] =>
  (Array.isArray(list) ? list : []).map(keptType).filter((t): t is ApprovalType => t !== null)

/** The types a new request may use: enabled ones by sort. */
export function creatableTypes(types: readonly ApprovalType[]): ApprovalType[] {
  return types.filter((t) => t.enabled).sort((a, b) => a.sort - b.sort)
}

/** A fresh form: enabled, sorted after the highest sort. */
export function freshTypeDraft(types: readonly ApprovalType[]): ApprovalTypeDraft {
  const top = types.reduce((max, t) => Math.max(max, t.sort), 0)
  return { id: '', name: '', code: '', sort: top + 10, enabled: true }
}

export const draftOf = (t: ApprovalType): ApprovalTypeDraft => ({ id: t.id, name: t.name, code: t.code, sort: t.sort, enabled: t.enabled })

/** The write body, or the refusal text. */
export function approvalTypeBody(draft: Partial<ApprovalTypeDraft>): ApprovalTypeBody | string {
  const name = text(draft.name).trim()
  if (!name) return TYPE_NAME_MISSING
  const code = text(draft.code).trim().toLowerCase()
  if (code && !TYPE_CODE_RULE.test(code)) return TYPE_CODE_INVALID
  // a sort that is not a number is 0; one out of 0..9999 is refused, not brought into range
  const sort = Number(draft.sort ?? 0)
  const sortRefusal = Number.isFinite(sort) ? numberRefusal(sort, { label: '排序', min: 0, max: 9999 }) : null
  if (sortRefusal) return sortRefusal
  return { name, code, sort: Number.isFinite(sort) ? sort : 0, is_enabled: draft.enabled !== false }
}

/** The saved type in a reloaded list: by id, or for a new one by code and name. */
export function savedType(types: readonly ApprovalType[], id: string, body: ApprovalTypeBody): ApprovalType | undefined {
  return id ? types.find((t) => t.id === id) : types.find((t) => t.code === body.code && t.name === body.name)
}
