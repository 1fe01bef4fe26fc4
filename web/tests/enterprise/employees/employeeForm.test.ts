// Employee form rules: the store list as sent, filling from the ID card, the save checks,
// the impact lines and the row menu "更多" per right and for the root.
import { describe, expect, test } from 'vitest'
import {
  employeeMenuItems,
  employeeSaveProblem,
  employeeWriteBody,
  fillFromIdCard,
  impactLines,
  normalizeStoreIds,
  TEXT_CHOOSE_GENDER,
  TEXT_FORM_INCOMPLETE,
  type EmployeeForm,
  type EmployeeFormValues,
} from '../../../enterprise/employees/employeeForm'

describe('store list as sent', () => {
  test.each([
    [['a', 'b'], 'c', ['c', 'a', 'b']],
    [['a', 'c'], 'c', ['a', 'c']],
    [[' a ', '', 'a', 7], '', ['a', '7']],
    [undefined, 'c', ['c']],
    [[], '', []],
  ])('%j with primary %j', (ids, primary, expected) => {
    expect(normalizeStoreIds(ids, primary)).toEqual(expected)
  })
})

describe('filling from the ID card', () => {
  test.each([
    // 17th digit 3: odd, so male; the birthday from characters 7 to 14.
    [{ id_card: ' 11010519900307123x ', birthday: '', gender: '' }, { id_card: '11010519900307123X', birthday: '1990-03-07', gender: 'male' }],
    [{ id_card: '110105199003071246', birthday: '', gender: '' }, { id_card: '110105199003071246', birthday: '1990-03-07', gender: 'female' }],
    // What is chosen already stays.
    [{ id_card: '110105199003071234', birthday: '2000-01-01', gender: 'female' }, { id_card: '110105199003071234', birthday: '2000-01-01', gender: 'female' }],
    // Not 17 digits and a check character: only trimmed and upper-cased.
    [{ id_card: '11010519900307123', birthday: '', gender: '' }, { id_card: '11010519900307123', birthday: '', gender: '' }],
    [{ id_card: '1101051990030712Y3', birthday: '', gender: '' }, { id_card: '1101051990030712Y3', birthday: '', gender: '' }],
  ])('%j', (form, expected) => {
    expect(fillFromIdCard(form)).toEqual(expected)
  })
})

describe('save checks', () => {
  const full = { name: '王芳', gender: 'female', phone: '13800000000', department_id: 'd', role_id: 'r', primary_store_id: 's' }
  const cases: [EmployeeFormValues, string][] = [
    [full, ''],
    [{ ...full, gender: '' }, TEXT_CHOOSE_GENDER],
    // The gender is asked for before the rest.
    [{ ...full, gender: '', name: '' }, TEXT_CHOOSE_GENDER],
    ...(['name', 'phone', 'department_id', 'role_id', 'primary_store_id'] as const).map((k): [EmployeeFormValues, string] => [{ ...full, [k]: '  ' }, TEXT_FORM_INCOMPLETE]),
  ]
  test.each(cases)('%j', (values, problem) => {
    expect(employeeSaveProblem(values)).toBe(problem)
  })

  const form: EmployeeForm = {
    ...full, name: ' 王芳 ', email: '', birthday: '', id_card: '', store_ids: ['t'], status: '', entry_date: '',
    education: '本科', address: ' 北京 ', emergency_contact: '', emergency_phone: '', avatar: '', username: 'wf', account_status: '',
  }
  test('the body trims, puts the primary store first and leaves empty optional fields out', () => {
    expect(employeeWriteBody(form, false)).toEqual({
      name: '王芳', gender: 'female', phone: '13800000000', email: '', id_card: '', department_id: 'd', store_ids: ['s', 't'],
      primary_store_id: 's', role_id: 'r', status: 'active', education: '本科', address: '北京', emergency_contact: '',
      emergency_phone: '', avatar: '',
    })
    expect(employeeWriteBody({ ...form, department_id: '', birthday: '1990-03-07' }, true)).toMatchObject({ username: 'wf', birthday: '1990-03-07' })
    expect(employeeWriteBody({ ...form, department_id: '' }, true)).not.toHaveProperty('department_id')
    expect(employeeWriteBody(form, true)).not.toHaveProperty('account_status')
  })
})

describe('impact lines', () => {
  const names = {
    department: (id: string) => ({ d1: '销售部', d2: '计调部' })[id] ?? '',
    store: (id: string) => ({ s1: '朝阳总店', s2: '海淀店', s3: '西城店' })[id] ?? '',
  }
  test.each([
    ['a new employee', undefined, { department_id: 'd1', store_ids: ['s1', 's2'], primary_store_id: 's1' }, ['部门归属：销售部', '门店成员关系：朝阳总店、海淀店', '主门店：朝阳总店']],
    ['a new employee with nothing chosen', undefined, { department_id: '', store_ids: [], primary_store_id: '' }, ['部门归属：未选择', '门店成员关系：未选择', '主门店：未选择']],
    ['only the phone changes', { department_id: 'd1', store_ids: ['s2'], primary_store_id: 's1' }, { department_id: 'd1', store_ids: ['s1', 's2'], primary_store_id: 's1' }, []],
    [
      'everything moves',
      { department_id: 'd1', store_ids: ['s1', 's2'], primary_store_id: 's1' },
      { department_id: 'd2', store_ids: ['s2', 's3'], primary_store_id: 's3' },
      ['部门归属：销售部 -> 计调部', '加入门店：西城店', '移出门店：朝阳总店', '主门店：朝阳总店 -> 西城店'],
    ],
    ['from nothing set', { department_id: '', store_ids: [], primary_store_id: '' }, { department_id: '', store_ids: ['s1'], primary_store_id: 's1' }, ['加入门店：朝阳总店', '主门店：未设置 -> 朝阳总店']],
  ])('%s', (_what, existing, next, lines) => {
    expect(impactLines(existing, next, names)).toEqual(lines)
  })
})

describe('the row menu "更多"', () => {
  const all = ['employee.delete', 'account.create', 'account.reset_password', 'account.update']
  const labels = (employee: Record<string, unknown>, codes: string[]) =>
    employeeMenuItems(employee, (c) => codes.includes(c)).map((i) => (i.disabled ? `(${i.label})` : i.label))
  const withAccount = { user_id: 'u1', account_status: 'active', role_code: 'staff' }
  test.each([
    ['no account, every right', { user_id: '' }, all, ['开通账号', '设置管理员', '删除员工']],
    ['no account, store accounts only', { user_id: '' }, ['account.create_store'], ['开通账号']],
    ['no account, only the reset right: the reset runs the opening', { user_id: '' }, ['account.reset_password'], ['重置密码']],
    ['account, every right', withAccount, all, ['重置密码', '停用账号', '设置管理员', '删除员工']],
    ['disabled administrator', { ...withAccount, account_status: 'disabled', role_code: 'ADMIN' }, ['account.update'], ['启用账号', '解除管理员']],
    ['the root', { ...withAccount, is_root: true, role_code: 'store_manager' }, all, ['重置密码', '(解除管理员)', '(删除员工)']],
    ['the root as text', { ...withAccount, is_root: 'true' }, ['account.update', 'employee.delete'], ['(解除管理员)', '(删除员工)']],
    ['no right', withAccount, ['employee.view'], []],
  ])('%s', (_what, employee, codes, expected) => {
    expect(labels(employee, codes)).toEqual(expected)
  })
})
