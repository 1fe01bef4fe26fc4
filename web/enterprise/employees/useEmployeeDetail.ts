// The employee detail inside the employees page: the current employee, the drawer with its
// orders, customers and tasks, the task form (action window or in-page dialog), the task
// choice windows and the detail window's task actions. Loads for an employee who is no
// longer the current one, or superseded loads, are dropped.
import { latestOnly } from '../../core/utils/latest'
import { errorText } from '../../core/utils/errorText'
import { computed, onBeforeUnmount, reactive, ref, type Ref } from 'vue'
import { isDesktopRuntime } from '../../core/desktop/bridge'
import type { ApiPage, ApiQuery } from '../../core/api/types'
import type { ActionDialogModel } from '../../engine/actionField'
import { moduleDetailActionNotice, newFormKey, type ModuleActionSubmission } from '../../engine/moduleActionBridge'
import { openModuleDetail } from '../../engine/moduleDetailBridge'
import { listenBridgeNotice } from '../../shell/bridge/answerer'
import { openWindowOrDialog } from '../../shell/windows/openDialogWindow'
import { toast } from '../../shell/workbench/toast'
import { enterpriseApi, type ServerEmployeeRecord } from '../api'
import { DETAIL_WINDOW, drawerTabs, employeeDetailPayload, type DrawerTab } from './employeeDetail'
import {
  followupSummary,
  loadTaskProgress,
  maySeeSales,
  salesSummary,
  taskChoiceLabel,
  taskFormOf,
  taskSaveProblem,
  taskWriteBody,
  TEXT_NO_TASK_RIGHT,
  type ServerSalesTask,
  type TaskForm,
  type TaskWithProgress,
} from './salesTasks'

export const TASK_SAVE_LABEL = '保存销售任务'
export const TASK_PICK_EDIT_LABEL = '选择编辑销售任务'
export const TASK_DELETE_LABEL = '删除销售任务'
export const TASK_LABELS = [TASK_SAVE_LABEL, TASK_PICK_EDIT_LABEL, TASK_DELETE_LABEL] as const
export const TASK_FORM_WINDOW = { width: 700, height: 620, minWidth: 560, minHeight: 500 } as const
export const TASK_CHOICE_WINDOW = { width: 580, height: 420, minWidth: 460, minHeight: 340 } as const
export const TEXT_EMPLOYEE_GONE = '未找到员工资料，请刷新列表后重试'

type Answer = { success: boolean; message: string }
type Product = { id: string; name: string }

const text = (v: unknown) => (typeof v === 'string' || typeof v === 'number' ? String(v).trim() : '')

function subList<S>(emptySummary: S) {
  return reactive({
    page: 1,
    pageSize: 20,
    dates: null as [string, string] | null,
    rows: [] as Record<string, unknown>[],
    total: 0,
    summary: emptySummary,
    loading: false,
  })
}

export interface EmployeeDetailDeps {
  can: (code: string) => boolean
  mayView: Ref<boolean>
  pageKey: string
  records: Ref<ServerEmployeeRecord[]>
  products: Ref<Product[]>
  storeName: (id: string) => string
  confirm: (title: string, message: string, confirmText: string, danger: boolean) => Promise<boolean>
}

export function useEmployeeDetail(deps: EmployeeDetailDeps) {
  const { can } = deps
  const current = ref<ServerEmployeeRecord | null>(null)
  const currentId = computed(() => text(current.value?.employee_id))
  const drawer = reactive({ open: false, tab: 'basic' as DrawerTab })
  const orders = subList(salesSummary({}))
  const customers = subList(followupSummary({}))
  const orderLoads = latestOnly()
  const customerLoads = latestOnly()
  const tasks = ref<TaskWithProgress[]>([])
  const tasksLoading = ref(false)
  const tasksError = ref('')
  const taskLoads = latestOnly()

  const findEmployee = (id: string) => deps.records.value.find((r) => text(r.employee_id) === id)

  async function loadTasks(id: string): Promise<void> {
    const mine = taskLoads.begin()
    tasksLoading.value = true
    tasksError.value = ''
    try {
      const list = await enterpriseApi.listSalesTasks(id)
      const progress = await loadTaskProgress(id, list, (q) => enterpriseApi.employeeSalesStatistics(q))
      if (!mine() || currentId.value !== id) return
      tasks.value = progress
    } catch (error) {
      if (!mine() || currentId.value !== id) return
      tasks.value = []
      tasksError.value = errorText(error, '加载销售任务失败')
      toast('error', tasksError.value)
    } finally {
      if (mine()) tasksLoading.value = false
    }
  }

  const dateQuery = (dates: [string, string] | null, from: string, to: string): ApiQuery =>
    dates ? { ...(dates[0] ? { [from]: dates[0] } : {}), ...(dates[1] ? { [to]: dates[1] } : {}) } : {}

  async function loadOrders(): Promise<void> {
    const id = currentId.value
    if (!id || !maySeeSales(can)) return
    const mine = orderLoads.begin()
    orders.loading = true
    try {
      const q = { handler_id: id, ...dateQuery(orders.dates, 'date_from', 'date_to') }
      const [list, stats] = await Promise.all([
        enterpriseApi.handledOrders({ ...q, page: orders.page, per_page: orders.pageSize }),
        enterpriseApi.handledOrderStatistics(q),
      ])
      if (!mine() || currentId.value !== id) return
      Object.assign(orders, pageOf(list), { summary: salesSummary(stats ?? {}) })
    } catch (error) {
      if (!mine() || currentId.value !== id) return
      Object.assign(orders, { rows: [], total: 0, summary: salesSummary({}) })
      toast('error', errorText(error, '加载员工订单统计失败'))
    } finally {
      if (mine()) orders.loading = false
    }
  }

  async function loadCustomers(): Promise<void> {
    const e = current.value
    const id = currentId.value
    if (!e || !id || !can('customer.view')) return
    const mine = customerLoads.begin()
    const owner = text(e.user_id)
    // Without a login account nobody owns customers: zeros, no request.
    if (!owner) {
      Object.assign(customers, { rows: [], total: 0, summary: followupSummary({}), loading: false })
      return
    }
    customers.loading = true
    try {
      const q = { owner_id: owner, ...dateQuery(customers.dates, 'last_follow_up_start', 'last_follow_up_end') }
      const [list, stats] = await Promise.all([
        enterpriseApi.ownedCustomers({ ...q, page: customers.page, per_page: customers.pageSize }),
        enterpriseApi.ownedCustomerStatistics(q),
      ])
      if (!mine() || currentId.value !== id) return
      Object.assign(customers, pageOf(list), { summary: followupSummary(stats ?? {}) })
    } catch (error) {
      if (!mine() || currentId.value !== id) return
      Object.assign(customers, { rows: [], total: 0, summary: followupSummary({}) })
      toast('error', errorText(error, '加载员工跟进统计失败'))
    } finally {
      if (mine()) customers.loading = false
    }
  }

  /** A change of dates or size goes back to page 1 (and loads once). */
  function subListChanged(which: 'orders' | 'customers', change: 'page' | 'filter'): void {
    const list = which === 'orders' ? orders : customers
    if (change === 'filter') list.page = 1
    void (which === 'orders' ? loadOrders() : loadCustomers())
  }

  async function openDetail(e: ServerEmployeeRecord): Promise<void> {
    if (!deps.mayView.value) return void toast('warning', '当前账号暂无查看员工权限')
    const id = text(e.employee_id)
    current.value = e
    orders.page = 1
    customers.page = 1
    drawer.tab = 'basic'
    tasks.value = []
    tasksError.value = ''
    try {
      const fresh = await enterpriseApi.getEmployee(id)
      if (currentId.value !== id) return
      current.value = fresh
      deps.records.value = deps.records.value.map((r) => (text(r.employee_id) === id ? fresh : r))
      if (can('employee.sales_task')) await loadTasks(id)
      if (currentId.value !== id) return
      if (isDesktopRuntime()) {
        const payload = employeeDetailPayload(fresh, { can, storeName: deps.storeName, tasks: tasks.value, products: deps.products.value, taskActions: true })
        if (await openModuleDetail(payload, () => undefined, DETAIL_WINDOW)) return
      }
      // the page's drawer, filled from the page's own lists
      drawer.open = true
      void loadOrders()
      void loadCustomers()
    } catch (error) {
      toast('error', errorText(error, '加载员工详情失败'))
    }
  }

  // Task form: the action window, else the in-page dialog.
  // `key`: one per opened form, sent with a new task
  const taskDialog = reactive({ open: false, employeeId: '', form: taskFormOf(null), saving: false, key: '' })

  function taskFormModel(employeeId: string, task: ServerSalesTask | null): ActionDialogModel {
    const f = taskFormOf(task)
    return {
      title: f.task_id ? '编辑销售任务' : '发布销售任务',
      subtitle: '销售任务的进度按员工订单实时计算。',
      width: '680px',
      primaryText: '保存',
      pageKey: deps.pageKey,
      actionLabel: TASK_SAVE_LABEL,
      actionKind: 'edit',
      recordId: employeeId,
      fields: [
        { key: 'task_id', label: '任务ID', type: 'text', disabled: true, value: f.task_id },
        { key: 'task_name', label: '任务名称', type: 'text', placeholder: '请输入任务名称', value: f.task_name },
        { key: 'target_type', label: '考核方式', type: 'select', options: [{ label: '销售额', value: 'amount' }, { label: '指定线路订单数', value: 'product_order_count' }], value: f.target_type },
        { key: 'target_value', label: '目标值', type: 'number', min: 1, precision: f.target_type === 'amount' ? 2 : 0, message: '请完整填写任务名称、目标值和考核日期', value: f.target_value ?? undefined },
        { key: 'product_id', label: '指定线路', type: 'select', options: deps.products.value.map((p) => ({ label: p.name, value: p.id })), visibleWhen: { key: 'target_type', value: 'product_order_count' }, value: f.product_id },
        { key: 'start_date', label: '开始日期', type: 'date', value: f.start_date },
        { key: 'end_date', label: '结束日期', type: 'date', value: f.end_date },
      ],
    }
  }

  /** Opens the form; true when it shows (window or dialog). */
  async function openTaskForm(employeeId: string, task: ServerSalesTask | null, allowDialog = true): Promise<boolean> {
    if (!can('employee.sales_task')) {
      toast('warning', TEXT_NO_TASK_RIGHT)
      return false
    }
    const model = taskFormModel(employeeId, task)
    // asked from a choice window, a form that did not open is that window's failure, not a page dialog
    const opened = await openWindowOrDialog({ kind: 'action', title: model.title, payload: model, ...TASK_FORM_WINDOW }, () => {
      if (allowDialog) Object.assign(taskDialog, { open: true, employeeId, form: taskFormOf(task), saving: false, key: newFormKey(deps.pageKey) })
    })
    return opened || allowDialog
  }

  async function saveTask(employeeId: string, form: TaskForm, from: 'window' | 'dialog', key = ''): Promise<Answer> {
    if (!can('employee.sales_task')) return { success: false, message: TEXT_NO_TASK_RIGHT }
    const problem = taskSaveProblem(form, from)
    if (problem) return { success: false, message: problem }
    await enterpriseApi.saveSalesTask(employeeId, form.task_id, taskWriteBody(form, deps.products.value), key)
    if (currentId.value === employeeId) await loadTasks(employeeId)
    return { success: true, message: form.task_id ? '销售任务更新成功' : '销售任务发布成功' }
  }

  async function saveTaskInPage(): Promise<void> {
    if (taskDialog.saving) return
    taskDialog.saving = true
    try {
      const answer = await saveTask(taskDialog.employeeId, taskDialog.form, 'dialog', taskDialog.key)
      if (!answer.success) return void toast('warning', answer.message)
      taskDialog.open = false
      toast('success', answer.message)
    } catch (error) {
      toast('error', errorText(error, '保存销售任务失败'))
    } finally {
      taskDialog.saving = false
    }
  }

  async function removeTaskInPage(task: ServerSalesTask): Promise<void> {
    const id = currentId.value
    if (!can('employee.sales_task')) return void toast('warning', TEXT_NO_TASK_RIGHT)
    if (!id || !(await deps.confirm('删除销售任务', `确定删除任务“${text(task.task_name)}”吗？`, '删除', true))) return
    try {
      await enterpriseApi.deleteSalesTask(id, text(task.task_id))
      if (currentId.value === id) await loadTasks(id)
      toast('success', '销售任务已删除')
    } catch (error) {
      toast('error', errorText(error, '删除销售任务失败'))
    }
  }

  // The detail window's task actions arrive here; the choice windows answer below.
  async function chooseTask(employeeId: string, mode: 'edit' | 'delete'): Promise<void> {
    if (!can('employee.sales_task')) return void toast('warning', TEXT_NO_TASK_RIGHT)
    const e = findEmployee(employeeId)
    if (!e) return void toast('warning', TEXT_EMPLOYEE_GONE)
    if (currentId.value !== employeeId) {
      current.value = e
      await loadTasks(employeeId)
    }
    if (tasks.value.length === 0) return void toast('info', '当前员工暂无销售任务')
    const edit = mode === 'edit'
    const model: ActionDialogModel = {
      title: edit ? '编辑销售任务' : '删除销售任务',
      subtitle: edit ? '请选择需要编辑的销售任务。' : '删除后不可恢复，请确认需要删除的销售任务。',
      width: '560px',
      primaryText: edit ? '下一步' : '删除',
      danger: !edit,
      pageKey: deps.pageKey,
      actionLabel: edit ? TASK_PICK_EDIT_LABEL : TASK_DELETE_LABEL,
      actionKind: edit ? 'edit' : 'delete',
      recordId: employeeId,
      fields: [{ key: 'task_id', label: '销售任务', type: 'select', options: tasks.value.map((p) => ({ label: taskChoiceLabel(p.task), value: text(p.task.task_id) })) }],
    }
    // asked from the detail window only: no page dialog offers this choice
    await openWindowOrDialog({ kind: 'action', title: model.title, payload: model, ...TASK_CHOICE_WINDOW }, () => toast('error', '无法打开销售任务操作窗口'))
  }

  async function detailAction(employeeId: string, label: string): Promise<void> {
    if (label === '发布销售任务') {
      if (!findEmployee(employeeId)) return void toast('warning', TEXT_EMPLOYEE_GONE)
      await openTaskForm(employeeId, null)
    } else if (label === '编辑销售任务') await chooseTask(employeeId, 'edit')
    else if (label === '删除销售任务') await chooseTask(employeeId, 'delete')
  }
  const stopDetailActions = listenBridgeNotice(
    moduleDetailActionNotice,
    (notice) => {
      if (notice.pageKey === deps.pageKey) void detailAction(notice.recordId, notice.actionLabel)
    },
  )
  onBeforeUnmount(stopDetailActions)

  /** The page's answer to the task labels sent by the windows. */
  async function answerTaskSubmission(s: ModuleActionSubmission): Promise<Answer> {
    const values = (s.values ?? {}) as Record<string, unknown>
    const employeeId = text(s.dialog.recordId)
    if (!can('employee.sales_task')) return { success: false, message: TEXT_NO_TASK_RIGHT }
    if (s.dialog.actionLabel === TASK_SAVE_LABEL) {
      const target = values.target_value
      const form: TaskForm = {
        task_id: text(values.task_id),
        task_name: text(values.task_name),
        target_type: values.target_type === 'product_order_count' ? 'product_order_count' : 'amount',
        target_value: typeof target === 'number' ? target : typeof target === 'string' && target.trim() ? Number(target) : null,
        product_id: text(values.product_id),
        start_date: text(values.start_date),
        end_date: text(values.end_date),
      }
      return saveTask(employeeId, form, 'window', text(s.dialog.idempotencyKey))
    }
    const taskId = text(values.task_id)
    if (s.dialog.actionLabel === TASK_PICK_EDIT_LABEL) {
      const chosen = currentId.value === employeeId ? tasks.value.find((p) => text(p.task.task_id) === taskId) : undefined
      if (!chosen) return { success: false, message: '请选择有效的销售任务' }
      const opened = await openTaskForm(employeeId, chosen.task, false)
      return opened ? { success: true, message: '已打开销售任务编辑窗口' } : { success: false, message: '无法打开销售任务编辑窗口' }
    }
    if (!taskId) return { success: false, message: '请选择需要删除的销售任务' }
    await enterpriseApi.deleteSalesTask(employeeId, taskId)
    if (currentId.value === employeeId) await loadTasks(employeeId)
    return { success: true, message: '销售任务已删除' }
  }

  const tabs = computed(() => drawerTabs(can))

  return {
    current, drawer, drawerTabs: tabs, orders, customers, tasks, tasksLoading, tasksError, taskDialog,
    openDetail, loadTasks, subListChanged, openTaskForm, saveTaskInPage, removeTaskInPage, answerTaskSubmission,
  }
}

function pageOf(list: ApiPage<Record<string, unknown>> | null) {
  const rows = Array.isArray(list?.data) ? list.data : []
  return { rows, total: typeof list?.total === 'number' && Number.isFinite(list.total) ? list.total : rows.length }
}
