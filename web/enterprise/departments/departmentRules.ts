// Departments page rules: rows from a flat or nested answer, the texts of status, parent,
// leader and head count, the local filter with the ancestors of every match, the parent
// choices of a form, and the write body.
import type { ServerDepartmentRecord, ServerEmployeeRecord } from '../api'

export interface DepartmentRow {
  id: string
  name: string
  description: string
  parent_id: string
  leader_id: string
  sort: number
  status: 'active' | 'inactive'
  employee_count: number
  record: ServerDepartmentRecord
}

export interface DepartmentTreeRow extends DepartmentRow {
  children?: DepartmentTreeRow[]
}

const text = (v: unknown) => (typeof v === 'string' || typeof v === 'number' ? String(v).trim() : '')
const num = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? v : typeof v === 'string' && v.trim() !== '' && Number.isFinite(Number(v)) ? Number(v) : Number.NaN)

export function departmentStatus(d: ServerDepartmentRecord): 'active' | 'inactive' {
  const raw = text(d.department_status) || text(d.status)
  return raw === 'inactive' || raw === '停用' ? 'inactive' : 'active'
}
export const departmentStatusLabel = (s: 'active' | 'inactive') => (s === 'inactive' ? '禁用' : '启用')

/** Every department of the answer, children right after their parent, then ordered by sort. */
export function departmentRows(answer: readonly ServerDepartmentRecord[]): DepartmentRow[] {
  const out: DepartmentRow[] = []
  const seen = new Set<string>()
  const walk = (nodes: readonly unknown[], depth: number) => {
    if (depth > 50) return
    for (const node of nodes) {
      if (!node || typeof node !== 'object') continue
      const d = node as ServerDepartmentRecord
      const id = text(d.department_id ?? d.id)
      if (id && !seen.has(id)) {
        seen.add(id)
        const sort = num(d.sort)
        const count = num(d.employee_count)
        out.push({
          id,
          name: text(d.name) || text(d.department_name) || '未命名部门',
          description: text(d.description),
          parent_id: text(d.parent_id),
          leader_id: text(d.leader_id),
          sort: Number.isFinite(sort) ? sort : 0,
          status: departmentStatus(d),
          employee_count: Number.isFinite(count) ? count : 0,
          record: d,
        })
      }
      if (Array.isArray(d.children)) walk(d.children, depth + 1)
    }
  }
  walk(answer, 0)
  // a stable sort keeps children after their parent among equal sorts
  return out.map((r, i) => [r, i] as const).sort(([a, i], [b, j]) => a.sort - b.sort || i - j).map(([r]) => r)
}

export function parentText(row: DepartmentRow, rows: readonly DepartmentRow[]): string {
  if (!row.parent_id) return '顶级部门'
  return text(row.record.parent_name) || rows.find((r) => r.id === row.parent_id)?.name || '已移除部门'
}

export function leaderText(row: DepartmentRow, profiles: readonly ServerEmployeeRecord[], canViewEmployees: boolean): string {
  if (!row.leader_id) return '-'
  const name = text(profiles.find((p) => text(p.employee_id) === row.leader_id)?.name)
  if (name) return name
  return canViewEmployees ? '负责人资料暂不可用' : '无员工资料查看权限'
}

/** `employee_count` when it is a number of at least 0, else the known employees of the department. */
export function headCount(row: DepartmentRow, employees: readonly ServerEmployeeRecord[] = []): number {
  const count = num(row.record.employee_count)
  if (Number.isFinite(count) && count >= 0) return count
  return employees.filter((e) => text(e.department_id) === row.id).length
}

/** The department and every department below it. */
export function descendantIds(id: string, rows: readonly DepartmentRow[]): Set<string> {
  const out = new Set([id])
  for (let grown = true; grown; ) {
    grown = false
    for (const r of rows) {
      if (r.parent_id && out.has(r.parent_id) && !out.has(r.id)) {
        out.add(r.id)
        grown = true
      }
    }
  }
  return out
}

/** The matching departments with all their ancestors, as a tree ordered by sort. */
export function filteredTree(rows: readonly DepartmentRow[], filter: { name: string; status: 'all' | 'active' | 'inactive' }): { tree: DepartmentTreeRow[]; matches: number } {
  const needle = filter.name.trim().toLowerCase()
  const byId = new Map(rows.map((r) => [r.id, r]))
  const matching = rows.filter((r) => (!needle || r.name.toLowerCase().includes(needle)) && (filter.status === 'all' || r.status === filter.status))
  const shown = new Set<string>()
  for (const m of matching) {
    let id: string | undefined = m.id
    while (id && !shown.has(id) && byId.has(id)) {
      shown.add(id)
      id = byId.get(id)?.parent_id || undefined
    }
  }
  const nodes = new Map<string, DepartmentTreeRow>()
  for (const r of rows) if (shown.has(r.id)) nodes.set(r.id, { ...r })
  const roots: DepartmentTreeRow[] = []
  for (const node of nodes.values()) {
    const parent = node.parent_id ? nodes.get(node.parent_id) : undefined
    if (parent && parent !== node) (parent.children ??= []).push(node)
    else roots.push(node)
  }
  const order = (list: DepartmentTreeRow[]) => {
    list.sort((a, b) => a.sort - b.sort)
    for (const n of list) if (n.children) order(n.children)
  }
  order(roots)
  return { tree: roots, matches: matching.length }
}

export const footerText = (matches: number, total: number) => (matches === 0 ? '显示 0-0 条，共 0 条' : `显示 ${matches} 个匹配部门，共 ${total} 个部门`)

/** Parent choices of a form: 顶级部门 and every department except the edited one and those below it. */
export function parentChoices(rows: readonly DepartmentRow[], editingId = ''): { label: string; value: string }[] {
  const excluded = editingId ? descendantIds(editingId, rows) : new Set<string>()
  return [{ label: '顶级部门', value: '' }, ...rows.filter((r) => !excluded.has(r.id)).map((r) => ({ label: r.name, value: r.id }))]
}

/** The tree choice of the in-page dialog, with the same departments. */
export function parentTree(rows: readonly DepartmentRow[], editingId = ''): { value: string; label: string; children?: unknown[] }[] {
  const excluded = editingId ? descendantIds(editingId, rows) : new Set<string>()
  return filteredTree(rows.filter((r) => !excluded.has(r.id)), { name: '', status: 'all' }).tree.map(function node(n: DepartmentTreeRow): { value: string; label: string; children?: unknown[] } {
    return { value: n.id, label: n.name, ...(n.children?.length ? { children: n.children.map(node) } : {}) }
  })
}

const INACTIVE_PEOPLE = ['resigned', 'suspended', 'inactive', '离职', '停职', '停用']
/** Leaders offered by the window form: known profiles that are not gone or suspended. */
export const leaderCandidates = (profiles: readonly ServerEmployeeRecord[]) =>
  profiles.filter((p) => !INACTIVE_PEOPLE.includes(text(p.status))).map((p) => ({ label: text(p.name) || '未命名员工', value: text(p.employee_id) })).filter((o) => o.value)

export interface DepartmentForm {
  name: string
  parent_id: string
  leader_id: string
  status: string
  sort: unknown
  description: string
}

export function departmentWriteBody(form: DepartmentForm) {
  const sort = typeof form.sort === 'number' ? form.sort : typeof form.sort === 'string' && form.sort.trim() !== '' ? Number(form.sort) : Number.NaN
  return {
    name: form.name.trim(),
    description: form.description.trim(),
    status: form.status === 'inactive' ? 'inactive' : 'active',
    parent_id: form.parent_id || '',
    leader_id: form.leader_id || '',
    sort: Number.isFinite(sort) ? Math.max(0, Math.trunc(sort)) : 0,
  }
}

