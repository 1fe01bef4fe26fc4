// The salary register: six signed components, the amount they give, the amount mode a stored
// record opens in, the list query, the form's checks and bodies, the action-window fields and
// the read-only detail. Amounts are compared in whole cents or thousandths, never as floats.
import type { ActionField, SelectOption } from '../engine/actionField'
import type { DetailField, ModuleDetailPayload } from '../engine/moduleDetail'
import { text } from './rows'
import { businessDate, businessDateTime } from '../core/utils/dates'
import { formatYuan } from '../core/utils/money'

export const PAYROLL_PAGE_KEY = 'finance-salaries'
export const NEW_SALARY_LABEL = '新增薪资明细'
export const EDIT_SALARY_LABEL = '编辑薪资明细'
export const SALARY_PAGE_SIZES = [20, 50, 100]
export const SALARY_FORM_WINDOW = { width: 820, height: 780, minWidth: 640, minHeight: 560 } as const
export const SALARY_DETAIL_WINDOW = { width: 760, height: 700, minWidth: 620, minHeight: 520 } as const

export const SALARY_COMPONENTS = [
  { key: 'base_salary', label: '基本工资', sign: 1 },
  { key: 'performance_salary', label: '绩效奖金', sign: 1 },
  { key: 'group_tour_allowance', label: '带团补助', sign: 1 },
  { key: 'operation_fee', label: '计调操作费', sign: 1 },
  { key: 'social_security', label: '社保缴纳', sign: -1 },
  { key: 'deduction', label: '扣除', sign: -1 },
] as const
export type ComponentKey = (typeof SALARY_COMPONENTS)[number]['key']
export type AmountMode = 'calculated' | 'manual'
export type Salary = Record<string, unknown>

const finite = (v: unknown): number => {
  const n = typeof v === 'number' ? v : typeof v === 'string' && v.trim() !== '' ? Number(v) : Number.NaN
  return Number.isFinite(n) ? n : 0
}

/** The amount the components give: whole cents with their signs, never below 0. */
export function calculatedAmount(values: Partial<Record<ComponentKey, unknown>>): number {
  const cents = SALARY_COMPONENTS.reduce((sum, c) => sum + Math.round(finite(values[c.key]) * 100) * c.sign, 0)
  return Math.max(0, cents) / 100
}

/** What was paid: `actual_amount`, else the older `net_salary`. */
export function actualAmountOf(s: Salary): number {
  const actual = s.actual_amount
  return finite(actual !== undefined && actual !== null && actual !== '' ? actual : s.net_salary)
}

/** A stored record is `manual` when its amount lies more than 0.001 from the calculated one (in thousandths). */
export function amountModeOf(s: Salary): AmountMode {
  const diff = Math.abs(Math.round(actualAmountOf(s) * 1000) - Math.round(calculatedAmount(s) * 1000))
  return diff > 1 ? 'manual' : 'calculated'
}

export const isPaid = (s: Salary) => text(s.status) === 'paid'
export const fromPayrollRun = (s: Salary) => text(s.payroll_run_id) !== ''
export const isEditable = (s: Salary) => !fromPayrollRun(s) && !isPaid(s)
export const salaryId = (s: Salary) => text(s.salary_id) || text(s.id)
export const employeeOf = (s: Salary) => text(s.employee_name) || '员工'

/** Why a record cannot be edited ('' when it can). */
export function editRefusal(s: Salary): string {
  if (fromPayrollRun(s)) return '历史核算记录仅供查看，不能在明细页直接修改'
  if (isPaid(s)) return '已发放记录不能修改'
  return ''
}

export type SalaryOperation = 'detail' | 'edit' | 'pay' | 'delete'
/** The operations a row offers: 详情 always, the rest on editable records with their right. */
export function rowOperations(s: Salary, can: (code: string) => boolean): SalaryOperation[] {
  const out: SalaryOperation[] = ['detail']
  if (!isEditable(s)) return out
  if (can('salary.update')) out.push('edit')
  if (can('salary.pay')) out.push('pay')
  if (can('salary.delete')) out.push('delete')
  return out
}

export const statusLabel = (s: Salary) => (isPaid(s) ? '已发放' : '待发放')
export const statusTag = (s: Salary): 'success' | 'warning' => (isPaid(s) ? 'success' : 'warning')
export const sourceLabel = (s: Salary) => (fromPayrollRun(s) ? '历史核算记录' : '手工录入')


/** 本页实发工资 and 本页待发放 of the rows shown. */
export function pageSummary(rows: readonly Salary[]): { amount: string; pending: number } {
  const cents = rows.reduce((sum, r) => sum + Math.round(actualAmountOf(r) * 100), 0)
  return { amount: formatYuan(cents / 100), pending: rows.filter((r) => !isPaid(r)).length }
}

/** This month on the agency's calendar, YYYY-MM. */
export function currentMonth(now: Date = new Date()): string {
  return businessDate(now).slice(0, 7)
}
export const validMonth = (v: unknown) => typeof v === 'string' && /^\d{4}-(0[1-9]|1[0-2])$/.test(v)

export interface SalaryFilters {
  month: string | null
  keyword: string
  employee: string
  department: string
  status: string
  min: number | null | undefined
  max: number | null | undefined
}
export const defaultFilters = (now: Date = new Date()): SalaryFilters => ({
  month: currentMonth(now),
  keyword: '',
  employee: 'all',
  department: 'all',
  status: 'all',
  min: null,
  max: null,
})

const present = (v: number | null | undefined): v is number => typeof v === 'number' && Number.isFinite(v)
/** '' or the warning that keeps the filters from applying. */
export function rangeProblem(f: Pick<SalaryFilters, 'min' | 'max'>): string {
  return present(f.min) && present(f.max) && Math.round(f.min * 100) > Math.round(f.max * 100) ? '最低薪资不能大于最高薪资' : ''
}

/** The filters as the list query (without page when `paged` is false: the export). */
export function salaryQuery(f: SalaryFilters, page?: number, perPage?: number): Record<string, string | number> {
  const q: Record<string, string | number> = {}
  if (page !== undefined) q.page = page
  if (perPage !== undefined) q.per_page = perPage
  if (f.month) q.salary_month = f.month
  if (f.keyword.trim()) q.keyword = f.keyword.trim()
  for (const [name, value] of [['employee_id', f.employee], ['department_id', f.department], ['status', f.status]] as const) {
    if (value && value !== 'all') q[name] = value
  }
  if (present(f.min)) q.min_salary = f.min
  if (present(f.max)) q.max_salary = f.max
  return q
}

export const exportFileName = (month: string | null) => `薪资明细-${month || '全部月份'}.csv`

export interface SalaryForm {
  employee_id: string
  department_id: string
  salary_month: string
  amount_mode: AmountMode
  actual_amount: number | null
  base_salary: number | null
  performance_salary: number | null
  group_tour_allowance: number | null
  operation_fee: number | null
  social_security: number | null
  deduction: number | null
  remark: string
}

export const emptySalaryForm = (now: Date = new Date()): SalaryForm => ({
  employee_id: '',
  department_id: '',
  salary_month: currentMonth(now),
  amount_mode: 'calculated',
  actual_amount: 0,
  base_salary: 0,
  performance_salary: 0,
  group_tour_allowance: 0,
  operation_fee: 0,
  social_security: 0,
  deduction: 0,
  remark: '',
})

export function salaryFormOf(s: Salary): SalaryForm {
  const form: SalaryForm = {
    ...emptySalaryForm(),
    employee_id: text(s.employee_id),
    department_id: text(s.department_id),
    salary_month: text(s.salary_month),
    amount_mode: amountModeOf(s),
    actual_amount: actualAmountOf(s),
    remark: text(s.remark),
  }
  for (const c of SALARY_COMPONENTS) form[c.key] = finite(s[c.key])
  return form
}

/** A finite number ≥ 0 with at most two decimals. */
export function isMoney(v: unknown): v is number {
  return typeof v === 'number' && Number.isFinite(v) && v >= 0 && Math.abs(v * 100 - Math.round(v * 100)) < 1e-7
}

/** The first problem of the amounts ('' when none). */
export function amountProblem(form: SalaryForm): string {
  for (const c of SALARY_COMPONENTS) if (!isMoney(form[c.key])) return `${c.label}必须是非负且最多两位小数的金额`
  if (form.amount_mode === 'manual' && !isMoney(form.actual_amount)) return '手工实发金额必须是非负且最多两位小数的金额'
  return ''
}

/** The six components and the amount paid, as sent. */
export function amountsOf(form: SalaryForm): Record<ComponentKey | 'actual_amount', number> {
  const out = {} as Record<ComponentKey | 'actual_amount', number>
  for (const c of SALARY_COMPONENTS) out[c.key] = Number(form[c.key])
  out.actual_amount = form.amount_mode === 'manual' ? Number(form.actual_amount) : calculatedAmount(form)
  return out
}

const labelOf = (options: readonly SelectOption[], value: string) => options.find((o) => o.value === value)?.label ?? ''

/** The department name sent: the chosen option's label, else the stored one while unchanged. */
export function departmentNameOf(form: SalaryForm, departments: readonly SelectOption[], stored?: Salary): string {
  const label = form.department_id ? labelOf(departments, form.department_id) : ''
  if (label) return label
  if (stored && form.department_id === text(stored.department_id)) return text(stored.department_name)
  return ''
}

export type SaveRequest =
  | { kind: 'problem'; message: string }
  | { kind: 'update'; id: string; body: Record<string, unknown> }
  | { kind: 'create'; body: Record<string, unknown> }

/** The request a save makes, or the problem that stops it. */
export function saveRequest(
  form: SalaryForm,
  options: { employees: readonly SelectOption[]; departments: readonly SelectOption[] },
  stored?: Salary,
): SaveRequest {
  const problem = amountProblem(form)
  if (problem) return { kind: 'problem', message: problem }
  const amounts = amountsOf(form)
  const department = { department_id: form.department_id, department_name: departmentNameOf(form, options.departments, stored) }
  if (stored) return { kind: 'update', id: salaryId(stored), body: { ...amounts, ...department, remark: form.remark.trim() } }
  if (!form.employee_id) return { kind: 'problem', message: '请选择员工' }
  if (!validMonth(form.salary_month)) return { kind: 'problem', message: '薪资月份格式应为 YYYY-MM' }
  return {
    kind: 'create',
    body: {
      employee_id: form.employee_id,
      employee_name: labelOf(options.employees, form.employee_id),
      ...department,
      salary_month: form.salary_month,
      ...amounts,
      registered_amount: amounts.actual_amount,
      status: 'pending',
      remark: form.remark.trim(),
    },
  }
}

/** The refusal of a window submission this panel does not take ('' when it takes it). */
export function submissionProblem(pageKey: unknown, actionLabel: unknown): string {
  if (pageKey !== PAYROLL_PAGE_KEY) return '薪资明细操作参数无效'
  if (actionLabel !== NEW_SALARY_LABEL && actionLabel !== EDIT_SALARY_LABEL) return '不支持的薪资明细操作'
  return ''
}

/** The action-window form (employee and month fixed when editing). */
export function salaryFormModel(form: SalaryForm, options: { employees: SelectOption[]; departments: SelectOption[] }, stored?: Salary) {
  const editing = Boolean(stored)
  const money = (key: ComponentKey | 'actual_amount', label: string): ActionField => ({ key, label, type: 'number', value: form[key] ?? 0, min: 0, precision: 2, step: 100, message: `${label}必须是非负且最多两位小数的金额` })
  const fields: ActionField[] = [
    { key: 'employee_id', label: '员工', type: 'select', placeholder: '请选择员工', options: options.employees, value: form.employee_id, disabled: editing, required: true },
    { key: 'department_id', label: '部门', type: 'select', placeholder: '可选择员工所属部门', options: options.departments, value: form.department_id },
    { key: 'salary_month', label: '薪资月份', type: 'text', placeholder: '格式：YYYY-MM', value: form.salary_month, disabled: editing, required: true },
    ...SALARY_COMPONENTS.map((c) => money(c.key, c.label)),
    {
      key: 'amount_mode',
      label: '实发方式',
      type: 'select',
      options: [
        { label: '按明细汇总', value: 'calculated' },
        { label: '手工指定', value: 'manual' },
      ],
      value: form.amount_mode,
    },
    { ...money('actual_amount', '手工实发金额'), visibleWhen: { key: 'amount_mode', value: 'manual' } },
    { key: 'remark', label: '备注', type: 'textarea', rows: 3, placeholder: '请输入薪资备注', value: form.remark },
  ]
  return {
    pageKey: PAYROLL_PAGE_KEY,
    actionLabel: editing ? EDIT_SALARY_LABEL : NEW_SALARY_LABEL,
    actionKind: 'edit',
    ...(stored ? { recordId: salaryId(stored) } : {}),
    title: stored ? `编辑薪资明细：${employeeOf(stored)}` : NEW_SALARY_LABEL,
    subtitle: '实发工资默认由下列明细汇总；特殊情况可选手工指定。保存后仍需单独确认发放。',
    width: '760px',
    primaryText: editing ? '保存修改' : '保存薪资',
    fields,
  }
}

const numberOr = (v: unknown, fallback: number | null): number | null => {
  if (v === undefined || v === null || v === '') return fallback
  const n = typeof v === 'number' ? v : Number(v)
  return Number.isFinite(n) ? n : Number.NaN
}

/** A window's submitted values as the form; fixed fields come from the stored record when editing. */
export function formFromValues(values: Record<string, unknown>, stored?: Salary): SalaryForm {
  const form: SalaryForm = {
    ...emptySalaryForm(),
    employee_id: stored ? text(stored.employee_id) : text(values.employee_id),
    department_id: text(values.department_id),
    salary_month: stored ? text(stored.salary_month) : text(values.salary_month),
    amount_mode: values.amount_mode === 'manual' ? 'manual' : 'calculated',
    actual_amount: numberOr(values.actual_amount, 0),
    remark: text(values.remark),
  }
  for (const c of SALARY_COMPONENTS) form[c.key] = numberOr(values[c.key], 0)
  return form
}

export const payQuestion = (s: Salary) =>
  `确认 ${text(s.employee_name) || '该员工'} ${text(s.salary_month)} 的薪资 ${formatYuan(actualAmountOf(s))} 已发放？确认后将同步一笔薪资支出记录，且不能再修改或删除。`
export const deleteQuestion = (s: Salary) => `确定删除 ${text(s.employee_name) || '该员工'} ${text(s.salary_month)} 的薪资记录吗？`

export const dateTimeText = (v: unknown) => businessDateTime(v)

/** The read-only description of a record (window or in-page dialog). */
export function salaryDetailPayload(s: Salary): ModuleDetailPayload {
  const field = (key: string, label: string, value: string): DetailField => ({ key, label, value })
  return {
    pageKey: PAYROLL_PAGE_KEY,
    pageTitle: '薪资管理',
    actionLabel: '详情',
    recordId: salaryId(s),
    showRecordId: false,
    title: `${employeeOf(s)} · ${text(s.salary_month) || '薪资明细'}`,
    subtitle: fromPayrollRun(s) ? '历史自动核算数据仅作只读留存。' : '此处展示已保存的薪资明细和实发金额。',
    tone: isPaid(s) ? 'success' : 'warn',
    tags: [statusLabel(s), sourceLabel(s)],
    primaryText: '关闭',
    readOnly: true,
    sections: [
      {
        title: '员工与发放信息',
        fields: [
          field('employee', '员工', employeeOf(s)),
          field('department', '部门', text(s.department_name) || '未设置'),
          field('salary_month', '薪资月份', text(s.salary_month) || '-'),
          field('actual_amount', '实发工资', formatYuan(actualAmountOf(s))),
          field('status', '发放状态', statusLabel(s)),
          field('source', '记录来源', sourceLabel(s)),
        ],
      },
      { title: '薪资构成', fields: SALARY_COMPONENTS.map((c) => field(c.key, c.label, formatYuan(s[c.key]))) },
      {
        title: '备注与时间',
        fields: [field('remark', '备注', text(s.remark) || '无'), field('created_at', '创建时间', dateTimeText(s.created_at)), field('updated_at', '最后更新', dateTimeText(s.updated_at))],
      },
    ],
  }
}
