// The salary register's rules, and the bodies it sends as the stand-in takes them.
import { beforeAll, beforeEach, describe, expect, test } from 'vitest'
import { configureApiClient } from '../../core/api/client'
import { financeApi } from '../../finance/api'
import {
  amountModeOf,
  calculatedAmount,
  currentMonth,
  defaultFilters,
  deleteQuestion,
  editRefusal,
  emptySalaryForm,
  exportFileName,
  formFromValues,
  pageSummary,
  payQuestion,
  rangeProblem,
  rowOperations,
  salaryDetailPayload,
  salaryFormModel,
  salaryFormOf,
  salaryQuery,
  saveRequest,
  submissionProblem,
  type Salary,
  type SalaryForm,
} from '../../finance/payroll'
import { expectConsole, notOkAnswer } from '../helpers/console'
import { signInAs } from '../helpers/signIn'
import { standIn, standInAvailable, useStandIn } from '../helpers/standIn'

const parts = (base: number, perf: number, tour: number, op: number, social: number, deduction: number) => ({
  base_salary: base, performance_salary: perf, group_tour_allowance: tour, operation_fee: op, social_security: social, deduction,
})
const form = (change: Partial<SalaryForm> = {}): SalaryForm => ({ ...emptySalaryForm(new Date(2026, 2, 5)), employee_id: 'e1', ...parts(5000, 1000, 0, 0, 800, 200), ...change })
const options = { employees: [{ value: 'e1', label: '王海燕' }], departments: [{ value: 'd1', label: '财务部' }, { value: 'd2', label: '计调部' }] }
const stored: Salary = { salary_id: 's1', employee_id: 'e1', employee_name: '王海燕', department_id: 'd9', department_name: '旧部门', salary_month: '2026-02', ...parts(5000, 0, 0, 0, 0, 0), actual_amount: 5000, status: 'pending' }

describe('salary amounts', () => {
  test.each<[string, Record<string, unknown>, number]>([
    ['the six components with their signs', parts(5000, 1000, 0, 0, 800, 200), 5000],
    ['deductions above the additions give 0', parts(1000, 0, 0, 0, 800, 500), 0],
    ['cents add exactly', parts(0.1, 0.2, 0, 0, 0, 0), 0.3],
    ['values that are not finite count as 0', { base_salary: Number.NaN, performance_salary: '12.5', deduction: Infinity, operation_fee: 'x' }, 12.5],
    ['nothing', {}, 0],
  ])('%s', (_name, values, amount) => expect(calculatedAmount(values)).toBe(amount))

  test.each<[string, Salary, string]>([
    ['the same amount', { ...parts(5000, 0, 0, 0, 0, 0), actual_amount: 5000 }, 'calculated'],
    ['0.001 apart stays calculated', { ...parts(5000, 0, 0, 0, 0, 0), actual_amount: 5000.001 }, 'calculated'],
    ['0.002 apart opens manual', { ...parts(5000, 0, 0, 0, 0, 0), actual_amount: 5000.002 }, 'manual'],
    ['0.002 below opens manual', { ...parts(5000, 0, 0, 0, 0, 0), actual_amount: 4999.998 }, 'manual'],
    ['the older net_salary counts without actual_amount', { ...parts(5000, 0, 0, 0, 0, 0), net_salary: 4000 }, 'manual'],
    ['float noise in the parts stays calculated', { ...parts(0.1, 0.2, 0, 0, 0, 0), actual_amount: 0.3 }, 'calculated'],
  ])('mode: %s', (_name, record, mode) => expect(amountModeOf(record)).toBe(mode))

  test('page summary sums in cents; pending counts the rows not paid', () => {
    expect(pageSummary([{ actual_amount: 1234.5, status: 'paid' }, { net_salary: 0.1 }, { actual_amount: 0.2, status: 'pending' }])).toEqual({ amount: '￥1,234.80', pending: 2 })
    expect(pageSummary([])).toEqual({ amount: '￥0.00', pending: 0 })
  })
})

describe('salary list', () => {
  const now = new Date('2026-01-31T15:30:00Z') // 23:30 on 31 January in Shanghai
  test('the default month is the agency\'s calendar month', () => {
    expect(currentMonth(now)).toBe('2026-01')
    expect(currentMonth(new Date('2026-01-31T16:30:00Z'))).toBe('2026-02')
    expect(defaultFilters(now)).toMatchObject({ month: '2026-01', employee: 'all', status: 'all', min: null })
  })

  test.each<[string, Partial<ReturnType<typeof defaultFilters>>, Record<string, unknown>]>([
    ['defaults', {}, { page: 1, per_page: 20, salary_month: '2026-01' }],
    ['all left out', { month: null, keyword: '  ', employee: '', department: 'all', status: 'all' }, { page: 1, per_page: 20 }],
    ['every filter', { keyword: ' 王 ', employee: 'e1', department: 'd1', status: 'paid', min: 0, max: 3000.5 }, { page: 1, per_page: 20, salary_month: '2026-01', keyword: '王', employee_id: 'e1', department_id: 'd1', status: 'paid', min_salary: 0, max_salary: 3000.5 }],
  ])('query: %s', (_name, change, query) => expect(salaryQuery({ ...defaultFilters(now), ...change }, 1, 20)).toEqual(query))

  test('the export query has no page; its file is named by the month', () => {
    expect(salaryQuery(defaultFilters(now))).toEqual({ salary_month: '2026-01' })
    expect([exportFileName('2026-01'), exportFileName(null)]).toEqual(['薪资明细-2026-01.csv', '薪资明细-全部月份.csv'])
  })

  test.each<[number | null, number | null, string]>([
    [5000, 3000, '最低薪资不能大于最高薪资'],
    [3000, 3000, ''],
    [3000.01, 3000, '最低薪资不能大于最高薪资'],
    [null, 3000, ''],
    [5000, null, ''],
  ])('range %s..%s', (min, max, problem) => expect(rangeProblem({ min, max })).toBe(problem))

  const all = () => true
  test.each<[string, Salary, (c: string) => boolean, string[], string]>([
    ['a pending manual record', { status: 'pending' }, all, ['detail', 'edit', 'pay', 'delete'], ''],
    ['a paid record', { status: 'paid' }, all, ['detail'], '已发放记录不能修改'],
    ['a payroll-run record', { status: 'pending', payroll_run_id: 'run-1' }, all, ['detail'], '历史核算记录仅供查看，不能在明细页直接修改'],
    ['without delete and pay rights', { status: 'pending' }, (c) => c === 'salary.update', ['detail', 'edit'], ''],
  ])('operations: %s', (_name, record, can, ops, refusal) => {
    expect(rowOperations(record, can)).toEqual(ops)
    expect(editRefusal(record)).toBe(refusal)
  })
})

describe('salary form', () => {
  test.each<[string, Partial<SalaryForm>, string]>([
    ['a negative component', { deduction: -1 }, '扣除必须是非负且最多两位小数的金额'],
    ['three decimals', { base_salary: 1.005 }, '基本工资必须是非负且最多两位小数的金额'],
    ['an empty component', { operation_fee: null }, '计调操作费必须是非负且最多两位小数的金额'],
    ['a bad manual amount', { amount_mode: 'manual', actual_amount: Number.NaN }, '手工实发金额必须是非负且最多两位小数的金额'],
    ['a bad amount is ignored in calculated mode', { actual_amount: Number.NaN, salary_month: '2026-13' }, '薪资月份格式应为 YYYY-MM'],
    ['no employee', { employee_id: '' }, '请选择员工'],
    ['month 13', { salary_month: '2026-13' }, '薪资月份格式应为 YYYY-MM'],
    ['a one-digit month', { salary_month: '2026-3' }, '薪资月份格式应为 YYYY-MM'],
  ])('refused: %s', (_name, change, message) => expect(saveRequest(form(change), options)).toEqual({ kind: 'problem', message }))

  test('a new record sends the calculated amount, registered alike, pending, with the labels', () => {
    expect(saveRequest(form({ department_id: 'd2', remark: ' 三月 ' }), options)).toEqual({
      kind: 'create',
      body: { employee_id: 'e1', employee_name: '王海燕', department_id: 'd2', department_name: '计调部', salary_month: '2026-03', ...parts(5000, 1000, 0, 0, 800, 200), actual_amount: 5000, registered_amount: 5000, status: 'pending', remark: '三月' },
    })
    expect(saveRequest(form({ amount_mode: 'manual', actual_amount: 4321.5 }), options)).toMatchObject({ body: { actual_amount: 4321.5, registered_amount: 4321.5 } })
  })

  test('an edit sends amounts, department and remark; the stored department name stays while unchanged', () => {
    const edit = saveRequest(salaryFormOf(stored), options, stored)
    expect(edit).toEqual({ kind: 'update', id: 's1', body: { ...parts(5000, 0, 0, 0, 0, 0), actual_amount: 5000, department_id: 'd9', department_name: '旧部门', remark: '' } })
    expect(saveRequest({ ...salaryFormOf(stored), department_id: 'd1' }, options, stored)).toMatchObject({ body: { department_name: '财务部' } })
    expect(saveRequest({ ...salaryFormOf(stored), department_id: 'gone' }, options, stored)).toMatchObject({ body: { department_name: '' } })
  })

  test('the window form: employee and month fixed when editing, manual amount only in manual mode; its values come back with the stored ones', () => {
    const model = salaryFormModel(salaryFormOf({ ...stored, actual_amount: 4800 }), options, stored)
    expect([model.actionLabel, model.title, model.primaryText, model.recordId]).toEqual(['编辑薪资明细', '编辑薪资明细：王海燕', '保存修改', 's1'])
    const byKey = Object.fromEntries(model.fields.map((f) => [f.key, f]))
    expect([byKey.employee_id!.disabled, byKey.salary_month!.disabled, byKey.amount_mode!.value]).toEqual([true, true, 'manual'])
    expect(byKey.actual_amount!.visibleWhen).toEqual({ key: 'amount_mode', value: 'manual' })
    const fresh = salaryFormModel(emptySalaryForm(), options)
    expect([fresh.actionLabel, fresh.title, fresh.primaryText, fresh.fields.find((f) => f.key === 'employee_id')!.disabled]).toEqual(['新增薪资明细', '新增薪资明细', '保存薪资', false])

    const values = formFromValues({ employee_id: 'other', salary_month: '2030-01', base_salary: '12', deduction: '', amount_mode: 'manual', actual_amount: 11 }, stored)
    expect(values).toMatchObject({ employee_id: 'e1', salary_month: '2026-02', base_salary: 12, deduction: 0, amount_mode: 'manual', actual_amount: 11 })
    expect(formFromValues({ base_salary: 'abc' }).base_salary).toBeNaN()
  })

  test.each([
    ['finance-salaries', '新增薪资明细', ''],
    ['finance-salaries', '编辑薪资明细', ''],
    ['finance-salaries', '删除薪资', '不支持的薪资明细操作'],
    ['finance-records', '新增薪资明细', '薪资明细操作参数无效'],
  ])('submission %s / %s', (pageKey, label, problem) => expect(submissionProblem(pageKey, label)).toBe(problem))

  test('questions and the detail name the employee, else a general word', () => {
    expect(payQuestion({ employee_name: '王海燕', salary_month: '2026-02', actual_amount: 5000 })).toBe(
      '确认 王海燕 2026-02 的薪资 ￥5,000.00 已发放？确认后将同步一笔薪资支出记录，且不能再修改或删除。',
    )
    expect(deleteQuestion({ salary_month: '2026-02' })).toBe('确定删除 该员工 2026-02 的薪资记录吗？')
    const detail = salaryDetailPayload({ ...stored, payroll_run_id: 'r1', status: 'paid', department_name: '', remark: '<b>x</b>' })
    expect([detail.title, detail.subtitle, detail.tags]).toEqual(['王海燕 · 2026-02', '历史自动核算数据仅作只读留存。', ['已发放', '历史核算记录']])
    expect(detail.sections.map((s) => s.title)).toEqual(['员工与发放信息', '薪资构成', '备注与时间'])
    expect(detail.sections[0]!.fields.find((f) => f.key === 'department')!.value).toBe('未设置')
    expect(detail.sections[2]!.fields[0]!.value).toBe('<b>x</b>')
    expect(salaryDetailPayload({}).title).toBe('员工 · 薪资明细')
  })
})

describe.skipIf(!standInAvailable)('salary bodies against the stand-in', () => {
  useStandIn((url) => configureApiClient({ baseUrl: `${url}/api`, origin: url }))
  beforeAll(() => standIn.reset())
  beforeEach(() => signInAs('finance'))

  test('a created and then edited record keeps what was sent; a paid one refuses the edit', async () => {
    const scope = await financeApi.getPayrollScopeOptions()
    const live = { employees: scope.employees ?? [], departments: scope.departments ?? [] }
    const employee = live.employees.at(-1)!.value
    const create = saveRequest(form({ employee_id: employee, salary_month: '2031-07', department_id: live.departments[0]!.value, amount_mode: 'manual', actual_amount: 4888.8 }), live)
    if (create.kind !== 'create') throw new Error(create.kind)
    const made = (await financeApi.createSalary(create.body)) as Salary
    expect(made).toMatchObject({ actual_amount: 4888.8, department_name: live.departments[0]!.label, status: 'pending' })
    expect(amountModeOf(made)).toBe('manual')

    const update = saveRequest({ ...salaryFormOf(made), amount_mode: 'calculated', base_salary: 6000 }, live, made)
    if (update.kind !== 'update') throw new Error(update.kind)
    const edited = (await financeApi.updateSalary(update.id, update.body)) as Salary
    expect([edited.actual_amount, edited.salary_month, edited.department_name, amountModeOf(edited)]).toEqual([6000, '2031-07', live.departments[0]!.label, 'calculated'])

    const listed = await financeApi.listSalaries(salaryQuery({ ...defaultFilters(), month: '2031-07', min: 5999.99, max: 6000 }, 1, 20))
    expect(listed.data.map((s) => s.salary_id)).toEqual([made.salary_id])

    await financeApi.paySalary(update.id)
    await expect(financeApi.updateSalary(update.id, update.body)).rejects.toMatchObject({ status: 409 })
    await expectConsole('error', notOkAnswer('PUT', `/api/salaries/${update.id}`, 409))
  })
})
