// Sales tasks of an employee and the employee detail's queries: progress from the sales
// statistics, the target texts, the write body, the save checks, and the checks of a
// detail-table query before anything is asked.
import { businessDate } from '../../core/utils/dates'
import { formatYuan } from '../../core/utils/money'
import { numberRefusal } from '../../core/ui/numberField'

export type TargetType = 'amount' | 'product_order_count'

export interface ServerSalesTask {
  task_id?: string
  task_name?: string
  target_type?: string
  target_amount?: number | string
  target_order_count?: number | string
  product_id?: string
  product_name?: string
  start_date?: string
  end_date?: string
  remark?: string
  [field: string]: unknown
}

export interface SalesStatistics {
  total_amount?: unknown
  order_count?: unknown
}

export interface TaskWithProgress {
  task: ServerSalesTask
  type: TargetType
  current: number
  target: number
  completion: number
}

export const TEXT_TASK_INCOMPLETE = '销售任务缺少完整日期范围或指定线路，请编辑任务后重试'
export const TEXT_NO_TASK_RIGHT = '当前账号暂无维护销售任务权限'

const num = (v: unknown) => {
  const n = typeof v === 'number' ? v : typeof v === 'string' && v.trim() !== '' ? Number(v) : Number.NaN
  return Number.isFinite(n) ? n : 0
}
const str = (v: unknown) => (typeof v === 'string' ? v.trim() : '')

export const targetTypeOf = (task: ServerSalesTask): TargetType => (task.target_type === 'product_order_count' ? 'product_order_count' : 'amount')

/** 0 when the target is not above 0; else min(100, current / target × 100) to two decimals. */
export function completion(current: number, target: number): number {
  if (!(target > 0)) return 0
  return Math.min(100, Math.round((current / target) * 100 * 100) / 100)
}

export function taskProgress(task: ServerSalesTask, stats: SalesStatistics): TaskWithProgress {
  const type = targetTypeOf(task)
  const current = type === 'amount' ? num(stats.total_amount) : num(stats.order_count)
  const target = type === 'amount' ? num(task.target_amount) : num(task.target_order_count)
  return { task, type, current, target, completion: completion(current, target) }
}

/** The product's name, else the page's product list by id. */
export function productNameOf(task: ServerSalesTask, products: { id: string; name: string }[]): string {
  return str(task.product_name) || products.find((p) => p.id === str(task.product_id))?.name || ''
}

/** 考核目标: "销售额 ￥1,000.00" or "<product> 100 单". */
export function targetText(task: ServerSalesTask, products: { id: string; name: string }[] = []): string {
  if (targetTypeOf(task) === 'amount') return `销售额 ${formatYuan(task.target_amount)}`
  return `${productNameOf(task, products) || '指定线路'} ${num(task.target_order_count)} 单`
}

/** The drawer's progress text; the window's table shows plain "<current> / <target>". */
export const progressText = (p: TaskWithProgress) =>
  p.type === 'amount' ? `${formatYuan(p.current)} / ${formatYuan(p.target)}` : `${p.current} / ${p.target} 单`

/** The statistics query of a task; null when its dates or product are missing. */
export function taskStatisticsQuery(employeeId: string, task: ServerSalesTask): Record<string, string> | null {
  const start = str(task.start_date)
  const end = str(task.end_date)
  const type = targetTypeOf(task)
  if (!start || !end || (type === 'product_order_count' && !str(task.product_id))) return null
  const query: Record<string, string> = { handler_id: employeeId, start_date: start, end_date: end }
  if (type === 'product_order_count') query.product_id = str(task.product_id)
  return query
}

/** Every task with its progress; one task without dates or product fails the whole load. */
export async function loadTaskProgress(
  employeeId: string,
  tasks: ServerSalesTask[],
  statistics: (query: Record<string, string>) => Promise<SalesStatistics>,
): Promise<TaskWithProgress[]> {
  const queries = tasks.map((t) => taskStatisticsQuery(employeeId, t))
  if (queries.some((q) => q === null)) throw new Error(TEXT_TASK_INCOMPLETE)
  const stats = await Promise.all(queries.map((q) => statistics(q as Record<string, string>)))
  return tasks.map((t, i) => taskProgress(t, stats[i] ?? {}))
}

export interface TaskForm {
  task_id: string
  task_name: string
  target_type: TargetType
  target_value: number | null
  product_id: string
  start_date: string
  end_date: string
}

export function taskFormOf(task: ServerSalesTask | null, now = new Date()): TaskForm {
  if (!task) return { task_id: '', task_name: '', target_type: 'amount', target_value: null, product_id: '', start_date: businessDate(now), end_date: businessDate(now) }
  const type = targetTypeOf(task)
  return {
    task_id: str(task.task_id),
    task_name: str(task.task_name),
    target_type: type,
    target_value: type === 'amount' ? num(task.target_amount) : num(task.target_order_count),
    product_id: str(task.product_id),
    start_date: str(task.start_date),
    end_date: str(task.end_date),
  }
}

/** Why a task form cannot be saved; the window and the dialog word the gaps differently. */
export function taskSaveProblem(form: TaskForm, from: 'window' | 'dialog'): string {
  const target = form.target_value
  if (from === 'window') {
    if (!form.task_name.trim() || !form.start_date || !form.end_date || typeof target !== 'number' || !(target > 0)) return '请完整填写任务名称、目标值和考核日期'
  } else {
    if (typeof target !== 'number' || !Number.isFinite(target)) return '请填写任务目标'
    const refusal = numberRefusal(target, { label: '目标值', min: 1, decimals: form.target_type === 'amount' ? 2 : 0 })
    if (refusal) return refusal
    if (!form.task_name.trim() || !form.start_date || !form.end_date) return '请完整填写任务名称和考核日期'
  }
  if (form.target_type === 'product_order_count' && !form.product_id) return '请选择指定线路'
  return ''
}

export function taskWriteBody(form: TaskForm, products: { id: string; name: string }[]) {
  const amount = form.target_type === 'amount'
  const target = typeof form.target_value === 'number' ? form.target_value : 0
  return {
    task_name: form.task_name.trim(),
    start_date: form.start_date,
    end_date: form.end_date,
    target_type: form.target_type,
    target_amount: amount ? Math.round(target * 100) / 100 : 0,
    product_id: amount ? '' : form.product_id,
    product_name: amount ? '' : (products.find((p) => p.id === form.product_id)?.name ?? ''),
    target_order_count: amount ? 0 : Math.round(target),
    remark: '',
  }
}

/** The choice list of the task-choice window. */
export const taskChoiceLabel = (task: ServerSalesTask) => `${str(task.task_name)}（截止 ${str(task.end_date)}）`

export type DetailKind = 'sales' | 'followup'
export interface DetailQuery {
  kind: DetailKind
  page: number
  pageSize: number
  startDate: string
  endDate: string
}

const DATE = /^\d{4}-\d{2}-\d{2}$/
export const DETAIL_PAGE_SIZES = [10, 20, 50]

/** The sales tab lists the employee's orders: it needs the order list as well as the statistics right. */
export const maySeeSales = (can: (code: string) => boolean): boolean => can('employee.sales_statistics_view') && can('order.view')

/** Checks a detail-table query in the page's order; '' when it may be asked. */
export function detailQueryProblem(values: Record<string, unknown>, can: (code: string) => boolean, viewCodes: readonly string[]): string {
  const kind = values.kind
  const allowed = kind === 'sales' ? maySeeSales(can) : kind === 'followup' ? can('customer.view') : true
  if (!viewCodes.some(can) || !allowed) return '当前账号暂无查看此员工明细权限'
  if (kind !== 'sales' && kind !== 'followup') return '无效的员工明细类型'
  const page = values.page
  if (typeof page !== 'number' || !Number.isSafeInteger(page) || page < 1 || !DETAIL_PAGE_SIZES.includes(values.pageSize as number)) return '无效的分页参数'
  const start = values.startDate ?? ''
  const end = values.endDate ?? ''
  const okDate = (d: unknown) => d === '' || (typeof d === 'string' && DATE.test(d))
  if (!okDate(start) || !okDate(end) || (start && end && (start as string) > (end as string))) return '请选择有效的日期范围'
  return ''
}

export const salesSummary = (s: { total_count?: unknown; total_amount?: unknown; paid_amount?: unknown }) => [
  { label: '订单数', value: String(num(s.total_count)) },
  { label: '订单金额', value: formatYuan(s.total_amount) },
  { label: '已登记收款', value: formatYuan(s.paid_amount) },
]
export const followupSummary = (s: { customer_count?: unknown; follow_up_count?: unknown; pending_count?: unknown }) => [
  { label: '负责客户', value: String(num(s.customer_count)) },
  { label: '跟进次数', value: String(num(s.follow_up_count)) },
  { label: '待跟进客户', value: String(num(s.pending_count)) },
]
