// Stores page rules: reading a store, the local filter and paging, the write bodies, the posts
// a user may give, the manager state of a store and the manager candidates.
import type { ServerEmployeeRecord } from '../api'

export interface StoreRecord {
  store_id?: string
  id?: string
  store_name?: string
  store_code?: string
  phone?: string
  status?: string
  sort?: number | string
  is_primary?: boolean
  address?: string
  manager_employee_id?: string
  manager_user_id?: string
  employee_count?: number | string
  created_at?: string
  [field: string]: unknown
}

export interface StoreMember {
  employee_id?: string
  user_id?: string
  role_in_store?: string
  data_scope?: string
  is_primary?: boolean
  status?: string
  effective_from?: string
  [field: string]: unknown
}

const text = (v: unknown) => (typeof v === 'string' || typeof v === 'number' ? String(v).trim() : '')
const num = (v: unknown) => {
  const n = typeof v === 'number' ? v : typeof v === 'string' && v.trim() !== '' ? Number(v) : Number.NaN
  return Number.isFinite(n) ? n : 0
}

export const storeId = (s: StoreRecord) => text(s.store_id ?? s.id)
export const isStoreDisabled = (s: StoreRecord) => s.status === 'inactive' || s.status === 'merged'
export const storeStatusLabel = (s: StoreRecord) => (isStoreDisabled(s) ? '停用' : '启用')
export const storeName = (s: StoreRecord) => text(s.store_name) || '未命名门店'
/** The service's refusals on a disabled store: it is made primary and takes members only once enabled again. */
export const TEXT_DISABLED_PRIMARY = '停用门店不能设为主门店'
export const TEXT_DISABLED_JOIN = '停用门店不能添加成员'

/** Stores by sort, filtered by keyword (name, code, phone, manager name) and status. */
export function filterStores(stores: readonly StoreRecord[], filter: { keyword: string; status: 'all' | 'active' | 'inactive' }, managerName: (s: StoreRecord) => string): StoreRecord[] {
  const needle = filter.keyword.trim().toLowerCase()
  return [...stores]
    .sort((a, b) => num(a.sort) - num(b.sort))
    .filter((s) => filter.status === 'all' || (filter.status === 'inactive') === isStoreDisabled(s))
    .filter((s) => !needle || [text(s.store_name), text(s.store_code), text(s.phone), managerName(s)].some((v) => v.toLowerCase().includes(needle)))
}

export interface StoreForm {
  name: string
  code: string
  status: string
  sort: unknown
  is_primary: boolean
  phone: string
  address: string
}

const sortOf = (v: unknown) => {
  const n = typeof v === 'number' ? v : typeof v === 'string' && v.trim() !== '' ? Number(v) : Number.NaN
  return Number.isFinite(n) ? Math.max(0, Math.trunc(n)) : 0
}

/** The body of a create (with `is_primary`) or an update; an empty code is left out. */
export function storeWriteBody(form: StoreForm, creating: boolean): Record<string, unknown> {
  const code = form.code.trim()
  return {
    store_name: form.name.trim(),
    ...(code ? { store_code: code } : {}),
    phone: form.phone.trim(),
    status: form.status === 'inactive' ? 'inactive' : 'active',
    address: form.address.trim(),
    sort: sortOf(form.sort),
    ...(creating ? { is_primary: form.is_primary === true } : {}),
  }
}

export const ROLE_IN_STORE: readonly { value: string; label: string; headOffice: boolean; others: boolean }[] = [
  { value: 'manager', label: '负责人', headOffice: false, others: false },
  { value: 'member', label: '普通成员', headOffice: true, others: true },
  { value: 'sales', label: '销售', headOffice: true, others: true },
  { value: 'planner', label: '计调', headOffice: true, others: false },
  { value: 'finance', label: '财务', headOffice: true, others: false },
  { value: 'customer_service', label: '客服', headOffice: true, others: true },
  { value: 'other', label: '其他', headOffice: true, others: true },
]
export const roleInStoreLabel = (code: unknown) => ROLE_IN_STORE.find((r) => r.value === code)?.label ?? '普通成员'
/** The posts a user may give: with `store.update` all but 负责人, else not 计调 and 财务 either. */
export const offeredPosts = (can: (code: string) => boolean) =>
  ROLE_IN_STORE.filter((r) => (can('store.update') ? r.headOffice : r.others)).map((r) => ({ label: r.label, value: r.value }))
export const dataScopeLabel = (scope: unknown) => (scope === 'all_stores' ? '全部门店' : '所属门店')
export const memberStatusLabel = (m: StoreMember) => (m.status === 'active' ? '有效' : '已失效')

const INACTIVE_PEOPLE = ['resigned', 'suspended', 'inactive', '离职', '停职', '停用']
export const isActiveEmployee = (p: ServerEmployeeRecord) => !INACTIVE_PEOPLE.includes(text(p.status))
export const isAccountHolder = (p: ServerEmployeeRecord) =>
  isActiveEmployee(p) && Boolean(text(p.user_id)) && ['active', 'enabled', '启用'].includes(text(p.account_status))

export type Tone = 'success' | 'warning' | 'danger'
export interface ManagerState {
  label: string
  tone: Tone
}

/** The first of the eight rules that applies. */
export function managerState(
  store: StoreRecord,
  members: readonly StoreMember[],
  profiles: readonly ServerEmployeeRecord[],
  options: { can: (code: string) => boolean; unavailable?: readonly string[] },
): ManagerState {
  const managerId = text(store.manager_employee_id)
  if (!managerId) return { label: '待补负责人', tone: 'warning' }
  if (!options.can('store.member.view') && !options.can('employee.view')) return { label: '无成员资料查看权限', tone: 'warning' }
  const membership = members.find((m) => text(m.employee_id) === managerId)
  if (!membership || membership.status !== 'active') return { label: '成员关系异常', tone: 'danger' }
  if (membership.role_in_store !== 'manager' || membership.data_scope !== 'own_stores') return { label: '岗位或范围异常', tone: 'danger' }
  const storeUser = text(store.manager_user_id)
  const memberUser = text(membership.user_id)
  if (storeUser && memberUser && storeUser !== memberUser) return { label: '账号引用异常', tone: 'danger' }
  const profile = options.unavailable?.includes(managerId) ? undefined : profiles.find((p) => text(p.employee_id) === managerId)
  if (!profile) return { label: options.can('employee.view') ? '负责人资料暂不可用' : '无员工资料查看权限', tone: 'warning' }
  if (isAccountHolder(profile)) return { label: '有效成员', tone: 'success' }
  return { label: '负责人账号异常', tone: 'danger' }
}

const withPhone = (p: ServerEmployeeRecord) => `${text(p.name) || '未命名员工'}${text(p.phone) ? `（${text(p.phone)}）` : ''}`

/** Active memberships of known, valid account holders. */
export function managerCandidates(members: readonly StoreMember[], profiles: readonly ServerEmployeeRecord[], unavailable: readonly string[] = []) {
  return members
    .filter((m) => m.status === 'active' && !unavailable.includes(text(m.employee_id)))
    .map((m) => profiles.find((p) => text(p.employee_id) === text(m.employee_id)))
    .filter((p): p is ServerEmployeeRecord => Boolean(p) && isAccountHolder(p as ServerEmployeeRecord))
    .map((p) => ({ label: withPhone(p), value: text(p.employee_id) }))
}

/** Employees offered by "添加成员": known active ones not yet members. */
export function joinCandidates(members: readonly StoreMember[], profiles: readonly ServerEmployeeRecord[]) {
  const inside = new Set(members.map((m) => text(m.employee_id)))
  return profiles.filter((p) => isActiveEmployee(p) && !inside.has(text(p.employee_id))).map((p) => ({ label: withPhone(p), value: text(p.employee_id) }))
}

/** A member's name from the profiles. */
export function memberName(m: StoreMember, profiles: readonly ServerEmployeeRecord[], canViewEmployees: boolean): string {
  const name = text(profiles.find((p) => text(p.employee_id) === text(m.employee_id))?.name)
  return name || (canViewEmployees ? '员工资料暂不可用' : '无员工资料查看权限')
}
