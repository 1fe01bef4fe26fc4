// Employee code sets, display rules and the reset-password checks.
import { describe, expect, test } from 'vitest'
import {
  accountStatusLabel,
  employeeRoleLabel,
  employeeStatusLabel,
  formatDateOnly,
  genderLabel,
  isEmployeeAdmin,
  normalizeAccountStatus,
  normalizeEmployeeStatus,
  normalizeRoleStatus,
} from '../../../enterprise/employees/employeeDisplay'
import { resetPasswordProblem } from '../../../enterprise/employees/passwordRules'

describe('employee display rules', () => {
  test.each([
    [{ status: '试用期' }, 'probation', '试用期'],
    [{ status: 'PROBATION' }, 'probation', '试用期'],
    [{ employee_status: 'leave', status: 'active' }, 'resigned', '离职'],
    [{ status: '离职' }, 'resigned', '离职'],
    [{ status: ' Suspended ' }, 'suspended', '停职'],
    [{ status: '停职' }, 'suspended', '停职'],
    [{ status: 'whatever' }, 'active', '在职'],
    [{}, 'active', '在职'],
  ])('employee status of %j', (record, status, label) => {
    expect(normalizeEmployeeStatus(record)).toBe(status)
    expect(employeeStatusLabel(normalizeEmployeeStatus(record))).toBe(label)
  })

  test.each([
    [{ user_id: '  ', account_status: 'active' }, '未开通'],
    [{ user_id: 'u1', account_status: 'DISABLED' }, '不可用'],
    [{ user_id: 'u1', account_status: 'inactive' }, '不可用'],
    [{ user_id: 'u1', account_status: '不可用' }, '不可用'],
    [{ user_id: 'u1' }, '已激活'],
  ])('account status of %j', (record, label) => expect(accountStatusLabel(normalizeAccountStatus(record))).toBe(label))

  test.each([
    [{ role_status: '禁用', status: 'active' }, 'inactive'],
    [{ status: 'INACTIVE' }, 'inactive'],
    [{ status: 'paused' }, 'active'],
  ])('role status of %j', (record, status) => expect(normalizeRoleStatus(record)).toBe(status))

  test('gender, administrator, role label and dates', () => {
    expect(['male', 'MALE', '男', 'female', '女', 'x', undefined].map(genderLabel)).toEqual(['男', '男', '男', '女', '女', '-', '-'])
    expect(isEmployeeAdmin({ role_code: 'staff', is_root: 'TRUE' })).toBe(true)
    expect(isEmployeeAdmin({ role_code: ' Admin ' })).toBe(true)
    expect(isEmployeeAdmin({ role_code: 'staff', is_root: false })).toBe(false)
    expect(employeeRoleLabel({ role_code: 'finance', role_name: '会计' })).toBe('财务')
    expect(employeeRoleLabel({ code: 'c1', title: '前台' })).toBe('前台')
    expect(employeeRoleLabel({})).toBe('自定义角色')
    expect(formatDateOnly('2026-03-01T10:00:00+08:00')).toBe('2026-03-01')
    expect(formatDateOnly('')).toBe('-')
  })
})

describe('reset-password checks, in their order', () => {
  test.each([
    ['different entries before any length check', 'abc', 'abd', '两次输入的密码不一致'],
    ['four characters', 'Ab1x', 'Ab1x', '新密码至少需要 8 位'],
    ['eight with upper, lower and digit', 'Abcdefg1', 'Abcdefg1', ''],
    ['eight without an upper-case letter', 'abcdefg1', 'abcdefg1', '新密码需为 8-72 位，并包含大小写字母和数字。'],
    ['eight without a digit', 'Abcdefgh', 'Abcdefgh', '新密码需为 8-72 位，并包含大小写字母和数字。'],
    ['72 that meet the rule', 'Aa1' + 'x'.repeat(69), 'Aa1' + 'x'.repeat(69), ''],
    ['73', 'Aa1' + 'x'.repeat(70), 'Aa1' + 'x'.repeat(70), '新密码需为 8-72 位，并包含大小写字母和数字。'],
  ])('%s', (_name, password, confirm, problem) => expect(resetPasswordProblem(password, confirm)).toBe(problem))
})
