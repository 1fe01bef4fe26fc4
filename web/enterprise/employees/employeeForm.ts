// Rules of the employee form: the store list as sent, filling from the ID card, the save
// checks, the impact lines of an organisation change and the row menu "更多".
import type { EmployeeWriteBody, ServerEmployeeRecord } from '../api'
import { isEmployeeAdmin, isRootFlag, normalizeAccountStatus } from './employeeDisplay'

export const TEXT_CHOOSE_GENDER = '请选择性别'
export const TEXT_FORM_INCOMPLETE = '请完整填写员工姓名、手机号、部门、角色和主门店'
export const TEXT_IMPACT_NONE = '本次仅保存基础资料、账号或角色信息，不调整部门归属和门店成员关系。'

const text = (value: unknown) => (typeof value === 'string' || typeof value === 'number' ? String(value).trim() : '')

/** The chosen ids as text, empty ones dropped, each once; the primary store first when it is not among them. */
export function normalizeStoreIds(ids: unknown, primary: unknown): string[] {
  const list = [...new Set((Array.isArray(ids) ? ids : []).map(text).filter(Boolean))]
  const first = text(primary)
  return first && !list.includes(first) ? [first, ...list] : list
}

/** The store set an employee belongs to now: `store_ids` plus the primary store, each once. */
export function currentStoreSet(employee: ServerEmployeeRecord): string[] {
  const list = (Array.isArray(employee.store_ids) ? employee.store_ids : []).map(text).filter(Boolean)
  const primary = text(employee.primary_store_id)
  return [...new Set(primary ? [...list, primary] : list)]
}

export interface IdCardFields {
  id_card: string
  birthday: string
  gender: string
}

/** Trims and upper-cases the ID card; a valid 18-character one fills an empty birthday and gender. */
export function fillFromIdCard<T extends IdCardFields>(form: T): T {
  const idCard = form.id_card.trim().toUpperCase()
  const out = { ...form, id_card: idCard }
  if (!/^\d{17}[\dX]$/.test(idCard)) return out
  if (!out.birthday) out.birthday = `${idCard.slice(6, 10)}-${idCard.slice(10, 12)}-${idCard.slice(12, 14)}`
  if (!out.gender) out.gender = Number(idCard[16]) % 2 === 1 ? 'male' : 'female'
  return out
}

export interface EmployeeFormValues {
  name: string
  gender: string
  phone: string
  department_id: string
  role_id: string
  primary_store_id: string
}

/** The save checks in their order; empty when the form may be sent. */
export function employeeSaveProblem(values: EmployeeFormValues): string {
  if (!text(values.gender)) return TEXT_CHOOSE_GENDER
  const required = [values.name, values.phone, values.department_id, values.role_id, values.primary_store_id]
  return required.some((v) => !text(v)) ? TEXT_FORM_INCOMPLETE : ''
}

export interface OrganisationChoice {
  department_id: string
  store_ids: readonly string[]
  primary_store_id: string
}

/** Names by id for the impact lines. */
export interface ImpactNames {
  department(id: string): string
  store(id: string): string
}

/** What a save changes in the organisation: all of it for a new employee, only the changes for an existing one. */
export function impactLines(existing: ServerEmployeeRecord | undefined, next: OrganisationChoice, names: ImpactNames): string[] {
  const name = (fn: (id: string) => string, id: string, empty: string) => (id ? fn(id) || id : '') || empty
  const stores = (ids: readonly string[]) => ids.map((id) => name(names.store, id, '')).join('、')
  const chosen = normalizeStoreIds(next.store_ids, '')
  if (!existing) {
    return [
      `部门归属：${name(names.department, next.department_id, '未选择')}`,
      `门店成员关系：${stores(chosen) || '未选择'}`,
      `主门店：${name(names.store, next.primary_store_id, '未选择')}`,
    ]
  }
  const lines: string[] = []
  const oldDepartment = text(existing.department_id)
  if (oldDepartment !== next.department_id) {
    lines.push(`部门归属：${name(names.department, oldDepartment, '未设置')} -> ${name(names.department, next.department_id, '未选择')}`)
  }
  const before = currentStoreSet(existing)
  const after = normalizeStoreIds(chosen, next.primary_store_id)
  const joined = after.filter((id) => !before.includes(id))
  const left = before.filter((id) => !after.includes(id))
  if (joined.length) lines.push(`加入门店：${stores(joined)}`)
  if (left.length) lines.push(`移出门店：${stores(left)}`)
  const oldPrimary = text(existing.primary_store_id)
  if (oldPrimary !== next.primary_store_id) {
    lines.push(`主门店：${name(names.store, oldPrimary, '未设置')} -> ${name(names.store, next.primary_store_id, '未选择')}`)
  }
  return lines
}

export type EmployeeMenuCommand = 'open-account' | 'reset-password' | 'toggle-account' | 'toggle-admin' | 'delete'

export interface EmployeeMenuItem {
  command: EmployeeMenuCommand
  label: string
  disabled: boolean
}

/** The items of the row menu "更多" for the user's rights; an empty list shows no menu. */
export function employeeMenuItems(employee: ServerEmployeeRecord, can: (code: string) => boolean): EmployeeMenuItem[] {
  const root = isRootFlag(employee.is_root)
  const account = normalizeAccountStatus(employee)
  const items: EmployeeMenuItem[] = []
  const mayOpen = can('account.create') || can('account.create_store')
  if (account === 'none' && mayOpen) items.push({ command: 'open-account', label: '开通账号', disabled: false })
  else if (can('account.reset_password')) items.push({ command: 'reset-password', label: '重置密码', disabled: false })
  if (can('account.update')) {
    if (account !== 'none' && !root) {
      items.push({ command: 'toggle-account', label: account === 'active' ? '停用账号' : '启用账号', disabled: false })
    }
    items.push({ command: 'toggle-admin', label: isEmployeeAdmin(employee) ? '解除管理员' : '设置管理员', disabled: root })
  }
  if (can('employee.delete')) items.push({ command: 'delete', label: '删除员工', disabled: root })
  return items
}

/** The "更多" menu is shown to a user holding any of these. */
export const EMPLOYEE_MENU_CODES = ['employee.delete', 'account.create', 'account.create_store', 'account.reset_password', 'account.update'] as const

export interface EmployeeForm extends EmployeeFormValues, IdCardFields {
  email: string
  store_ids: string[]
  status: string
  entry_date: string
  education: string
  address: string
  emergency_contact: string
  emergency_phone: string
  avatar: string
  username: string
  account_status: string
}

/**
 * The body a save sends: texts trimmed, the store list normalised, empty dates, department,
 * primary store and role left out; the account fields only when `withAccount` (an employee with
 * an account and a user who may change it), each left out when empty.
 */
export function employeeWriteBody(form: EmployeeForm, withAccount: boolean): EmployeeWriteBody {
  const t = (key: keyof EmployeeForm) => text(form[key])
  const optional = (key: 'birthday' | 'entry_date' | 'department_id' | 'primary_store_id' | 'role_id' | 'username' | 'account_status') =>
    t(key) ? { [key]: t(key) } : {}
  return {
    name: t('name'),
    gender: t('gender'),
    phone: t('phone'),
    email: t('email'),
    ...optional('birthday'),
    id_card: t('id_card'),
    ...optional('department_id'),
    store_ids: normalizeStoreIds(form.store_ids, form.primary_store_id),
    ...optional('primary_store_id'),
    ...optional('role_id'),
    status: t('status') || 'active',
    ...optional('entry_date'),
    education: t('education'),
    address: t('address'),
    emergency_contact: t('emergency_contact'),
    emergency_phone: t('emergency_phone'),
    avatar: t('avatar'),
    ...(withAccount ? { ...optional('username'), ...optional('account_status') } : {}),
  }
}
