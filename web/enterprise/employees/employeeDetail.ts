// The employee detail: the record-detail description a `module-detail` window shows, and the
// main window's answer to its sub-table queries ("查询员工明细").
import type { ApiPage, ApiQuery } from '../../core/api/types'
import { formatYuan } from '../../core/utils/money'
import type { DetailTab, ModuleDetailPayload } from '../../engine/moduleDetail'
import type { ServerEmployeeRecord } from '../api'
import { accountStatusLabel, formatDateOnly, genderLabel, normalizeAccountStatus, normalizeEmployeeStatus, employeeStatusLabel } from './employeeDisplay'
import { detailQueryProblem, followupSummary, maySeeSales, salesSummary, targetText, type DetailKind, type TaskWithProgress } from './salesTasks'

export const DETAIL_LABEL = '查询员工明细'
export const DETAIL_WINDOW = { width: 980, height: 820, minWidth: 780, minHeight: 620 } as const
export const TASK_ACTIONS = ['发布销售任务', '编辑销售任务', '删除销售任务'] as const

const text = (v: unknown) => (typeof v === 'string' || typeof v === 'number' ? String(v).trim() : '')
const orDash = (v: unknown) => text(v) || '-'

export type DrawerTab = 'basic' | 'sales' | 'followup' | 'tasks'

/** The drawer's tabs by right; 基础信息 always. */
export function drawerTabs(can: (code: string) => boolean): { key: DrawerTab; title: string }[] {
  const tabs: { key: DrawerTab; title: string }[] = [{ key: 'basic', title: '基础信息' }]
  if (maySeeSales(can)) tabs.push({ key: 'sales', title: '工作内容统计' })
  if (can('customer.view')) tabs.push({ key: 'followup', title: '跟进统计' })
  if (can('employee.sales_task')) tabs.push({ key: 'tasks', title: '任务分配' })
  return tabs
}

export function employeeDetailTitle(e: ServerEmployeeRecord): string {
  return `${text(e.name) || '未命名员工'} · 员工详情`
}

/** 所属门店: the store names joined, else the primary store's name. */
export function storeNamesOf(e: ServerEmployeeRecord, nameOf: (id: string) => string): string {
  const ids = Array.isArray(e.store_ids) ? e.store_ids.map(text).filter(Boolean) : []
  const names = ids.map(nameOf).filter(Boolean)
  return names.length ? names.join('、') : orDash(e.primary_store_name)
}

export function employeeDetailPayload(
  e: ServerEmployeeRecord,
  options: {
    can: (code: string) => boolean
    storeName: (id: string) => string
    tasks: TaskWithProgress[]
    products: { id: string; name: string }[]
    /** Whether the page answers the window's task actions. */
    taskActions: boolean
  },
): ModuleDetailPayload {
  const { can } = options
  const status = normalizeEmployeeStatus(e)
  const mayTasks = can('employee.sales_task')
  const withActions = mayTasks && options.taskActions
  const tabs: DetailTab[] = []
  if (maySeeSales(can)) tabs.push({ key: 'sales', title: '工作内容统计', employeeDataKind: 'sales' })
  if (can('customer.view')) tabs.push({ key: 'followup', title: '跟进统计', employeeDataKind: 'followup' })
  tabs.push({
    key: 'tasks',
    title: '任务分配',
    description: withActions ? '可通过下方“发布销售任务”新增任务。' : mayTasks ? '' : '当前账号暂无维护销售任务权限。',
    tables: [{
      title: '销售任务',
      columns: [{ key: 'task', label: '任务' }, { key: 'target', label: '考核目标' }, { key: 'progress', label: '进度' }, { key: 'end', label: '截止日期' }],
      rows: options.tasks.map((p) => ({ task: text(p.task.task_name), target: targetText(p.task, options.products), progress: `${p.current} / ${p.target}`, end: orDash(p.task.end_date) })),
    }],
  })
  const field = (key: string, label: string, value: string) => ({ key, label, value })
  return {
    pageKey: 'enterprise-employees',
    pageTitle: '员工管理',
    actionLabel: '查看详情',
    recordId: text(e.employee_id),
    title: employeeDetailTitle(e),
    subtitle: `${text(e.department_name) || text(e.department) || '未分配部门'} · ${text(e.role_name) || text(e.role) || '-'}`,
    tone: status === 'active' ? 'success' : 'info',
    tags: [employeeStatusLabel(status), accountStatusLabel(normalizeAccountStatus(e))],
    primaryText: '关闭',
    readOnly: true,
    secondaryActions: withActions ? [...TASK_ACTIONS] : [],
    sections: [{
      title: '基础资料',
      fields: [
        field('employee_no', '员工编号', text(e.employee_no) || text(e.employee_id)),
        field('username', '登录账号', text(e.username) || '未开通'),
        field('gender', '性别', genderLabel(e.gender) || '-'),
        field('phone', '手机号', orDash(e.phone)),
        field('email', '电子邮箱', orDash(e.email)),
        field('id_card', '身份证号', orDash(e.id_card)),
        field('department', '部门', text(e.department_name) || text(e.department) || '-'),
        field('stores', '所属门店', storeNamesOf(e, options.storeName)),
        field('entry_date', '入职日期', orDash(e.entry_date)),
        field('education', '学历', orDash(e.education)),
        field('address', '地址', orDash(e.address)),
        field('emergency_contact', '紧急联系人', orDash(e.emergency_contact)),
        field('emergency_phone', '紧急联系电话', orDash(e.emergency_phone)),
      ],
    }],
    tabs,
  }
}

export interface DetailData {
  rows: Record<string, unknown>[]
  total: number
  summary: { label: string; value: string }[]
}

export interface DetailDeps {
  can: (code: string) => boolean
  viewCodes: readonly string[]
  getEmployee: (id: string) => Promise<ServerEmployeeRecord>
  orders: (q: ApiQuery) => Promise<ApiPage<Record<string, unknown>> | null>
  orderStatistics: (q: ApiQuery) => Promise<Record<string, unknown> | null>
  customers: (q: ApiQuery) => Promise<ApiPage<Record<string, unknown>> | null>
  customerStatistics: (q: ApiQuery) => Promise<Record<string, unknown> | null>
}

const pageRows = (p: ApiPage<Record<string, unknown>> | null) => ({
  rows: Array.isArray(p?.data) ? p.data : [],
  total: typeof p?.total === 'number' && Number.isFinite(p.total) ? p.total : 0,
})

/** The page's answer to a sub-table query; refusals come before any request. */
export async function answerDetailQuery(employeeId: string, values: Record<string, unknown>, deps: DetailDeps): Promise<{ success: boolean; message: string } & Partial<DetailData>> {
  const problem = detailQueryProblem(values, deps.can, deps.viewCodes)
  if (problem) return { success: false, message: problem }
  const kind = values.kind as DetailKind
  const paging = { page: values.page as number, per_page: values.pageSize as number }
  const dates = (from: string, to: string): ApiQuery => ({
    ...(values.startDate ? { [from]: values.startDate as string } : {}),
    ...(values.endDate ? { [to]: values.endDate as string } : {}),
  })
  const e = await deps.getEmployee(employeeId)
  if (kind === 'sales') {
    const q = { handler_id: employeeId, ...dates('date_from', 'date_to') }
    const [list, stats] = await Promise.all([deps.orders({ ...q, ...paging }), deps.orderStatistics(q)])
    return { success: true, message: '员工明细已加载', ...pageRows(list), summary: salesSummary(stats ?? {}) }
  }
  const owner = text(e.user_id)
  if (!owner) return { success: true, message: '员工明细已加载', rows: [], total: 0, summary: followupSummary({}) }
  const q = { owner_id: owner, ...dates('last_follow_up_start', 'last_follow_up_end') }
  const [list, stats] = await Promise.all([deps.customers({ ...q, ...paging }), deps.customerStatistics(q)])
  return { success: true, message: '员工明细已加载', ...pageRows(list), summary: followupSummary(stats ?? {}) }
}

/** The rows of the sub-table by kind. */
export function detailRows(kind: DetailKind, rows: Record<string, unknown>[]): Record<string, string>[] {
  if (kind === 'sales') {
    return rows.map((r) => ({ order_no: orDash(r.order_no), product_name: orDash(r.product_name), amount: formatYuan(r.total_amount ?? r.amount), order_date: formatDateOnly(r.order_date) }))
  }
  return rows.map((r) => ({ customer_name: orDash(r.customer_name ?? r.name), phone: orDash(r.phone), follow_up_count: text(r.follow_up_count) || '0', last_follow_up_at: formatDateOnly(r.last_follow_up_at) }))
}
