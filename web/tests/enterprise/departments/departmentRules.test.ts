// Departments: rows from flat or nested answers, the reading rules, the local tree filter,
// the parent choices of a form and the write body.
import { describe, expect, test } from 'vitest'
import type { ServerDepartmentRecord } from '../../../enterprise/api'
import {
  departmentRows,
  departmentWriteBody,
  filteredTree,
  footerText,
  headCount,
  leaderText,
  parentChoices,
  parentText,
  type DepartmentTreeRow,
} from '../../../enterprise/departments/departmentRules'

// 总部 > 销售部 > 门店销售组; 财务部 (inactive); 孤儿 whose parent is gone
const flat: ServerDepartmentRecord[] = [
  { department_id: 'hq', name: '总部', sort: 0, employee_count: 2 },
  { department_id: 'sales', name: '销售部', parent_id: 'hq', sort: 2, description: '销售', leader_id: 'e1' },
  { department_id: 'store', name: '门店销售组', parent_id: 'sales', sort: 1, employee_count: 3 },
  { department_id: 'finance', name: '财务部', parent_id: 'hq', sort: 1, status: 'inactive', leader_id: 'e9' },
  { department_id: 'orphan', name: '孤儿组', parent_id: 'gone', sort: 9 },
]
const [hq, sales, store, finance, orphan] = flat as [ServerDepartmentRecord, ServerDepartmentRecord, ServerDepartmentRecord, ServerDepartmentRecord, ServerDepartmentRecord]
const nested = [{ ...hq, children: [{ ...sales, children: [store] }, finance] }, orphan]
const rows = departmentRows(flat)
const names = (tree: DepartmentTreeRow[]): unknown[] => tree.map((n) => (n.children?.length ? [n.name, names(n.children)] : n.name))

describe('rows', () => {
  test('a flat and a nested answer give the same rows, ordered by sort', () => {
    expect(departmentRows(nested).map((r) => r.id)).toEqual(rows.map((r) => r.id))
    expect(rows.map((r) => [r.id, r.sort, r.status])).toEqual([['hq', 0, 'active'], ['store', 1, 'active'], ['finance', 1, 'inactive'], ['sales', 2, 'active'], ['orphan', 9, 'active']])
  })

  test.each([
    ['top level', 'hq', '顶级部门'],
    ['parent by id', 'store', '销售部'],
    ['parent gone', 'orphan', '已移除部门'],
  ])('parent: %s', (_, id, expected) => {
    expect(parentText(rows.find((r) => r.id === id)!, rows)).toBe(expected)
  })

  test.each([
    ['no leader', 'hq', true, '-'],
    ['known profile', 'sales', true, '李雷'],
    ['profile missing', 'finance', true, '负责人资料暂不可用'],
    ['no right to view employees', 'finance', false, '无员工资料查看权限'],
  ])('leader: %s', (_, id, canView, expected) => {
    expect(leaderText(rows.find((r) => r.id === id)!, [{ employee_id: 'e1', name: '李雷' }], canView)).toBe(expected)
  })

  test('head count: the stored figure, else the known employees of the department', () => {
    const employees = [{ department_id: 'sales' }, { department_id: 'sales' }, { department_id: 'hq' }]
    expect(headCount(rows.find((r) => r.id === 'hq')!, employees)).toBe(2)
    expect(headCount(rows.find((r) => r.id === 'sales')!, employees)).toBe(2)
  })
})

describe('local filter', () => {
  test.each([
    ['nothing: the whole tree', '', 'all', [['总部', ['财务部', ['销售部', ['门店销售组']]]], '孤儿组'], 5],
    ["a child's name shows it under its ancestors", '门店', 'all', [['总部', [['销售部', ['门店销售组']]]]], 1],
    ['case-insensitive contains, status', '部', 'inactive', [['总部', ['财务部']]], 1],
    ['no match', 'x', 'all', [], 0],
  ])('%s', (_, name, status, tree, matches) => {
    const view = filteredTree(rows, { name, status: status as 'all' })
    expect(names(view.tree)).toEqual(tree)
    expect(view.matches).toBe(matches)
  })

  test('footer', () => {
    expect(footerText(2, 5)).toBe('显示 2 个匹配部门，共 5 个部门')
    expect(footerText(0, 5)).toBe('显示 0-0 条，共 0 条')
  })
})

describe('form', () => {
  test('editing offers neither the department nor anything below it as parent', () => {
    expect(parentChoices(rows, 'sales').map((c) => c.label)).toEqual(['顶级部门', '总部', '财务部', '孤儿组'])
    expect(parentChoices(rows).length).toBe(6)
  })

  test.each([
    [-5, 0],
    ['', 0],
    ['abc', 0],
    [7, 7],
    ['12', 12],
  ])('sort %j is saved as %j', (sort, expected) => {
    expect(departmentWriteBody({ name: ' 客服部 ', parent_id: '', leader_id: '', status: 'x', sort, description: ' 售后 ' })).toEqual({
      name: '客服部', description: '售后', status: 'active', parent_id: '', leader_id: '', sort: expected,
    })
  })
})
