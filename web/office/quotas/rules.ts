// Leave quotas: types and labels, rows, the form's payload and checks, the
// page's query and the save messages.
import { shanghaiCalendarDate } from '../../core/utils/dates'
import { numberRefusal } from '../../core/ui/numberField'

export const QUOTA_TYPES = [
  { value: 'annual', label: '年假' },
  { value: 'sick', label: '病假' },
  { value: 'personal', label: '事假' },
  { value: 'maternity', label: '产假' },
  { value: 'other', label: '其他' },
] as const
export type QuotaMode = 'create' | 'edit' | 'batch' | 'generate'
export const QUOTA_TITLES: Record<QuotaMode, string> = { create: '新增配额', edit: '编辑配额', batch: '批量设置', generate: '自动生成' }
export const ADMIN_ONLY = '仅管理员可维护请假配额'
export const SAVE_BUSY = '配额正在保存，请稍候'
export const UNSUPPORTED = '不支持的配额操作'

export const quotaTypeLabel = (code: unknown): string => QUOTA_TYPES.find((t) => t.value === code)?.label ?? '其他假期'

export interface QuotaUser {
  user_id: string
  real_name?: string
  employee_name?: string
  username?: string
}
const text = (v: unknown): string => (typeof v === 'string' ? v.trim() : '')
export const quotaUserName = (u: Partial<QuotaUser> | null | undefined): string =>
  text(u?.real_name) || text(u?.employee_name) || text(u?.username) || '未命名员工'

export interface QuotaRow {
  quota_id: string
  user_id: string
  user_name: string
  year: number
  type: string
  typeLabel: string
  total_days: number
  used_days: number
  reserved_days: number
  remaining_days: number
  deletable: boolean
}
const num = (v: unknown): number => {
  const n = typeof v === 'number' ? v : typeof v === 'string' && v.trim() ? Number(v) : NaN
  return Number.isFinite(n) ? Math.round(n * 10) / 10 : 0
}
/** A server quota as the table shows it; the signed-in user's own rows carry the own name. */
export function quotaRow(raw: Record<string, unknown>, me: { user_id?: unknown; real_name?: unknown }): QuotaRow {
  const userId = text(raw.user_id)
  const own = userId !== '' && userId === text(me.user_id)
  const used = num(raw.used_days)
  const reserved = num(raw.reserved_days)
  return {
    quota_id: text(raw.quota_id) || text(raw.id),
    user_id: userId,
    user_name: (own && text(me.real_name)) || text(raw.user_name) || '未命名员工',
    year: num(raw.year),
    type: text(raw.type),
    typeLabel: quotaTypeLabel(raw.type),
    total_days: num(raw.total_days),
    used_days: used,
    reserved_days: reserved,
    remaining_days: num(raw.remaining_days),
    deletable: used <= 0 && reserved <= 0,
  }
}

export const shanghaiYear = (now: Date | number = Date.now()): number => shanghaiCalendarDate(now).year

export interface QuotaDraft {
  user_ids: string[]
  year: number
  type: string
  total_days: number
}
export interface QuotaFormPayload {
  mode: QuotaMode
  title: string
  quota?: QuotaRow
  currentUser: { user_id: string; real_name: string }
  draft: QuotaDraft
}

/** What a save of the form sends, by mode; a refusal thrown. */
export function quotaSaveRequest(mode: QuotaMode | string, draft: QuotaDraft):
  | { kind: 'batch'; body: { user_ids: string[]; year: number; type: string; total_days: number } }
  | { kind: 'generate'; body: { user_id: string; year: number; days: number } }
  | { kind: 'save'; body: { user_id: string; year: number; type: string; total_days: number } } {
  const first = Array.isArray(draft?.user_ids) ? draft.user_ids.find((id) => typeof id === 'string' && id) : undefined
  if (!first) throw new Error('请选择员工')
  if (mode === 'batch') return { kind: 'batch', body: { user_ids: draft.user_ids, year: draft.year, type: draft.type, total_days: draft.total_days } }
  if (mode === 'generate') return { kind: 'generate', body: { user_id: first, year: draft.year, days: draft.total_days } }
  if (mode === 'create' || mode === 'edit') return { kind: 'save', body: { user_id: first, year: draft.year, type: draft.type, total_days: draft.total_days } }
  throw new Error(UNSUPPORTED)
}

export function quotaFormPayload(mode: QuotaMode, currentUser: { user_id: string; real_name: string }, year: number, quota?: QuotaRow): QuotaFormPayload {
  const draft: QuotaDraft = quota && mode === 'edit'
    ? { user_ids: [quota.user_id], year: quota.year, type: quota.type, total_days: quota.total_days }
    : { user_ids: mode === 'batch' || !currentUser.user_id ? [] : [currentUser.user_id], year, type: 'annual', total_days: 10 }
  return { mode, title: QUOTA_TITLES[mode], ...(quota && mode === 'edit' ? { quota } : {}), currentUser, draft }
}

/** The form's refusal, in its order, or null. */
export function quotaFormProblem(mode: QuotaMode, draft: Partial<QuotaDraft>, quota?: Pick<QuotaRow, 'used_days' | 'reserved_days'>): string | null {
  if (!Array.isArray(draft.user_ids) || !draft.user_ids.some((id) => typeof id === 'string' && id)) return '请选择员工'
  const year = draft.year
  if (typeof year !== 'number' || !Number.isInteger(year) || year < 1 || year > 9999) return '请输入有效年份'
  const total = draft.total_days
  const least = mode === 'generate' ? 0.1 : 0
  if (typeof total !== 'number' || !Number.isFinite(total) || total < least || total > 9999.9 || numberRefusal(total, { label: '总额度', decimals: 1 })) return '请输入有效的总额度'
  if (mode === 'edit' && quota && total < num(quota.used_days + quota.reserved_days)) return '总额度不能小于已用与预占天数之和'
  return null
}

export interface QuotaFilters {
  tab: 'my' | 'all'
  year: number
  type: string
  userId: string
}
/** The list query: the own user_id on 我的配额 and for anyone but an administrator. */
export function quotaQuery(filters: QuotaFilters, admin: boolean, me: string, page: number, perPage: number): Record<string, string | number> {
  const query: Record<string, string | number> = { page, per_page: perPage, year: filters.year }
  if (filters.type) query.type = filters.type
  const userId = !admin || filters.tab === 'my' ? me : filters.userId
  if (userId) query.user_id = userId
  return query
}

export const batchMessage = (answer: unknown): string => {
  const a = (answer && typeof answer === 'object' ? answer : {}) as Record<string, unknown>
  return `配额已保存：新增 ${Number(a.created) || 0} 项，更新 ${Number(a.updated) || 0} 项`
}
