// How the employees page reads its lists: rows for the table, the stores, departments and
// roles its filters and forms offer, and the cards above the table.
import type { ServerDepartmentRecord, ServerEmployeeRecord, ServerRoleRecord, ServerStoreRecord } from '../api'
import { employeeRoleLabel, isRootFlag, normalizeRoleStatus } from './employeeDisplay'

export interface Choice {
  id: string
  title: string
}

const text = (value: unknown) => (typeof value === 'string' || typeof value === 'number' ? String(value).trim() : '')

export interface EmployeeRow {
  id: string
  employee_name: string
  role_name: string
  title: string
  subtitle: string
  status: string
  is_root: 'true' | 'false'
  record: ServerEmployeeRecord
}

export function employeeRows(records: readonly ServerEmployeeRecord[]): EmployeeRow[] {
  return records.map((record) => ({
    id: text(record.employee_id),
    employee_name: text(record.name),
    role_name: employeeRoleLabel(record),
    title: text(record.name) || '未命名员工',
    subtitle: text(record.department_name),
    status: text(record.status) || 'active',
    is_root: isRootFlag(record.is_root) ? 'true' : 'false',
    record,
  }))
}

const INACTIVE_STORE = ['inactive', '停用', 'merged', '已合并']
export const isActiveStore = (store: ServerStoreRecord) => !INACTIVE_STORE.includes(text(store.status).toLowerCase())

export const storeChoices = (stores: readonly ServerStoreRecord[]): Choice[] =>
  stores.map((s) => ({ id: text(s.store_id ?? s.id), title: text(s.store_name) || '未命名门店' })).filter((c) => c.id)

/** The department tree flattened, parents before children. */
export function departmentChoices(tree: readonly ServerDepartmentRecord[]): Choice[] {
  const out: Choice[] = []
  const walk = (nodes: readonly unknown[], depth: number) => {
    if (depth > 50) return
    for (const node of nodes) {
      if (!node || typeof node !== 'object') continue
      const d = node as ServerDepartmentRecord
      const id = text(d.department_id ?? d.id)
      if (id) out.push({ id, title: text(d.name) || '未命名部门' })
      if (Array.isArray(d.children)) walk(d.children, depth + 1)
    }
  }
  walk(tree, 0)
  return out
}

export const roleChoices = (roles: readonly ServerRoleRecord[]): Choice[] =>
  roles.map((r) => ({ id: text(r.role_id ?? r.id), title: employeeRoleLabel(r) })).filter((c) => c.id)

export const activeRoles = (roles: readonly ServerRoleRecord[]) => roles.filter((r) => normalizeRoleStatus(r) === 'active')

export interface EmployeeCards {
  total: number
  activeNote: string
  accountsOnPage: number
  incompleteOnPage: number
}

export function employeeCards(records: readonly ServerEmployeeRecord[], total: number, activeTotal: number): EmployeeCards {
  return {
    total,
    activeNote: `在职 ${activeTotal} 人`,
    accountsOnPage: records.filter((r) => text(r.user_id)).length,
    incompleteOnPage: records.filter((r) => !text(r.id_card) || !text(r.phone)).length,
  }
}
