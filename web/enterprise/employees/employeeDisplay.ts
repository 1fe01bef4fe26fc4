// Code sets and display rules of employee records; every rule reads codes
// case-insensitively.
import { businessDate, businessDateOf } from '../../core/utils/dates'
import { isAdmin, roleLabel } from '../../core/permissions'

export type EmployeeStatus = 'active' | 'probation' | 'resigned' | 'suspended'
export type AccountStatus = 'active' | 'disabled' | 'none'

const code = (value: unknown) => (typeof value === 'string' || typeof value === 'number' || typeof value === 'boolean' ? String(value).trim().toLowerCase() : '')

export function normalizeEmployeeStatus(record: { employee_status?: unknown; status?: unknown }): EmployeeStatus {
  const value = code(record.employee_status) || code(record.status)
  if (value === '试用期' || value === 'probation') return 'probation'
  if (value === '离职' || value === 'resigned' || value === 'leave') return 'resigned'
  if (value === '停职' || value === 'suspended') return 'suspended'
  return 'active'
}

const STATUS_LABELS: Record<EmployeeStatus, string> = { active: '在职', probation: '试用期', resigned: '离职', suspended: '停职' }
export const employeeStatusLabel = (status: EmployeeStatus): string => STATUS_LABELS[status]

export function normalizeAccountStatus(record: { user_id?: unknown; account_status?: unknown }): AccountStatus {
  if (!code(record.user_id)) return 'none'
  const value = code(record.account_status)
  return value === 'disabled' || value === 'inactive' || value === '不可用' ? 'disabled' : 'active'
}

const ACCOUNT_LABELS: Record<AccountStatus, string> = { active: '已激活', disabled: '不可用', none: '未开通' }
export const accountStatusLabel = (status: AccountStatus): string => ACCOUNT_LABELS[status]

export function normalizeRoleStatus(record: { role_status?: unknown; status?: unknown }): 'active' | 'inactive' {
  const value = code(record.role_status) || code(record.status)
  return value === 'inactive' || value === '禁用' ? 'inactive' : 'active'
}

export function genderLabel(gender: unknown): string {
  const value = code(gender)
  if (value === 'male' || value === '男') return '男'
  if (value === 'female' || value === '女') return '女'
  return '-'
}

export const isRootFlag = (value: unknown): boolean => code(value) === 'true'

export function isEmployeeAdmin(record: { role_code?: unknown; is_root?: unknown }): boolean {
  return isAdmin({ role_code: typeof record.role_code === 'string' ? record.role_code : '', is_root: isRootFlag(record.is_root) })
}

export function employeeRoleLabel(record: { role_code?: unknown; code?: unknown; role_name?: unknown; name?: unknown; title?: unknown }): string {
  const roleCode = record.role_code ?? record.code
  const name = record.role_name ?? record.name ?? record.title
  return roleLabel(roleCode, name)
}

export const formatDateOnly = (value: unknown): string => businessDateOf(value)

/** The employee export's file name, dated by the agency's calendar. */
export const employeeExportName = (now: Date = new Date()) => `员工列表-${businessDate(now)}.xlsx`
