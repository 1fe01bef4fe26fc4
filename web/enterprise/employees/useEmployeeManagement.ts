// The employees page: lists, filters, cards, the forms (action windows or in-page dialogs),
// account actions, confirmations and the export. Window submissions are answered here.
import { latestOnly } from '../../core/utils/latest'
import { errorText } from '../../core/utils/errorText'
import { computed, onMounted, reactive, ref, watch } from 'vue'
import type { ApiQuery } from '../../core/api/types'
import { saveExportFile } from '../../core/utils/exportFile'
import type { ActionDialogModel } from '../../engine/actionField'
import { useModuleActionAnswerer } from '../../engine/moduleActionAnswerer'
import { newFormKey, type ModuleActionSubmission } from '../../engine/moduleActionBridge'
import { readAllPages } from '../../core/api/pages'
import { useListFilters } from '../../shell/listFilters'
import { rangeText } from '../../shell/pageChrome'
import { openWindowOrDialog } from '../../shell/windows/openDialogWindow'
import { toast } from '../../shell/workbench/toast'
import { saveEditorInPage, usePageAccess } from '../managementPage'
import { confirmAsk } from '../confirmAsk'
import { enterpriseApi, type EmployeeAccountAnswer, type ServerDepartmentRecord, type ServerEmployeeRecord, type ServerRoleRecord, type ServerStoreRecord } from '../api'
import { employeeExportName, normalizeAccountStatus, isEmployeeAdmin } from './employeeDisplay'
import {
  employeeSaveProblem,
  employeeWriteBody,
  fillFromIdCard,
  impactLines,
  EMPLOYEE_MENU_CODES,
  TEXT_IMPACT_NONE,
  type EmployeeForm,
  type EmployeeMenuCommand,
} from './employeeForm'
import { activeRoles, departmentChoices, employeeCards, employeeRows, isActiveStore, roleChoices, storeChoices, type Choice } from './pageRows'
import { resetPasswordProblem } from './passwordRules'
import { importWindowPayload, TEXT_NO_IMPORT } from './importRules'
import { answerDetailQuery, DETAIL_LABEL } from './employeeDetail'
import { TASK_LABELS, useEmployeeDetail } from './useEmployeeDetail'
import { answerImportRequest, employeeImportTopic } from './importTopic'
import { useBridgeAnswerer } from '../../shell/bridge/answerer'

export const PAGE_KEY = 'enterprise-employees'
export const SAVE_LABEL = '保存员工'
export const RESET_LABEL = '重置员工密码'
export const EMPLOYEE_FORM_WINDOW = { width: 980, height: 840, minWidth: 760, minHeight: 620 } as const
export const IMPORT_WINDOW = { kind: 'employee-import', title: '导入员工', width: 980, height: 760, minWidth: 760, minHeight: 560 } as const
export const RESET_WINDOW = { width: 520, height: 430, minWidth: 420, minHeight: 350 } as const
export const VIEW_CODES = ['employee.view', 'employee.update', 'employee.delete', 'employee.sales_statistics_view', 'employee.sales_task'] as const
export const TEXT_NO_VIEW = '当前账号暂无查看员工权限。'

const STATUS_CHOICES = [
  { label: '在职', value: 'active' },
  { label: '试用期', value: 'probation' },
  { label: '离职', value: 'resigned' },
  { label: '停职', value: 'suspended' },
]

const text = (value: unknown) => (typeof value === 'string' || typeof value === 'number' ? String(value).trim() : '')

type Answer = { success: boolean; message: string }

function emptyForm(): EmployeeForm {
  return {
    avatar: '', name: '', gender: '', phone: '', email: '', birthday: '', id_card: '', department_id: '', store_ids: [],
    primary_store_id: '', role_id: '', status: 'active', entry_date: '', education: '', address: '', emergency_contact: '',
    emergency_phone: '', username: '', account_status: '',
  }
}

function formOf(e: ServerEmployeeRecord): EmployeeForm {
  const form = emptyForm()
  for (const key of Object.keys(form) as (keyof EmployeeForm)[]) {
    if (key === 'store_ids') form.store_ids = (Array.isArray(e.store_ids) ? e.store_ids : []).map(text).filter(Boolean)
    else (form[key] as string) = text(e[key])
  }
  form.status = form.status || 'active'
  form.account_status = normalizeAccountStatus(e) === 'disabled' ? 'disabled' : e.user_id ? 'active' : ''
  return form
}

export function useEmployeeManagement() {
  const { session, fallback, can, mayView } = usePageAccess(VIEW_CODES)
  const mayMenu = computed(() => EMPLOYEE_MENU_CODES.some(can))

  const { filters, reset } = useListFilters(
    () => ({ name: '', department_id: '', role_id: '', store_id: '', status: 'all', dates: null as [string, string] | null }),
    () => search(),
    { onSearch: ['name'] },
  )
  const page = ref(1)
  const pageSize = ref(20)
  const records = ref<ServerEmployeeRecord[]>([])
  const total = ref(0)
  const allTotal = ref(0)
  const activeTotal = ref(0)
  const stores = ref<ServerStoreRecord[]>([])
  const departments = ref<ServerDepartmentRecord[]>([])
  const roles = ref<ServerRoleRecord[]>([])
  const products = ref<{ id: string; name: string }[]>([])
  const loading = ref(false)

  const rows = computed(() => employeeRows(records.value))
  const cards = computed(() => employeeCards(records.value, allTotal.value, activeTotal.value))
  const range = computed(() => rangeText(page.value, pageSize.value, records.value.length, total.value))
  const departmentList = computed<Choice[]>(() => departmentChoices(departments.value))
  const storeList = computed<Choice[]>(() => storeChoices(stores.value.filter(isActiveStore)))
  const roleList = computed<Choice[]>(() => roleChoices(activeRoles(roles.value)))
  const nameOf = (list: Choice[], id: string) => list.find((c) => c.id === id)?.title ?? ''
  const allStoreNames = computed(() => storeChoices(stores.value))

  function listQuery(): ApiQuery {
    const q: ApiQuery = { name: filters.name.trim(), department_id: filters.department_id, role_id: filters.role_id, store_id: filters.store_id }
    if (filters.status !== 'all') q.status = filters.status
    if (filters.dates) {
      q.start_date = filters.dates[0]
      q.end_date = filters.dates[1]
    }
    return q
  }

  const latest = latestOnly()
  async function load(): Promise<void> {
    if (!mayView.value) return
    const mine = latest.begin()
    loading.value = true
    try {
      const [list, all, active, storeRows, departmentRows, roleRows, productRows] = await Promise.all([
        enterpriseApi.listEmployees({ ...listQuery(), page: page.value, per_page: pageSize.value }),
        enterpriseApi.listEmployees({ page: 1, per_page: 1 }),
        enterpriseApi.listEmployees({ page: 1, per_page: 1, status: 'active' }),
        can('store.view') ? enterpriseApi.listStores() : Promise.resolve([]),
        can('department.view') ? enterpriseApi.listDepartments({ include_inactive: true }) : Promise.resolve([]),
        can('role.view') ? readAllPages((p, size) => enterpriseApi.listRoles({ page: p, per_page: size })).then((r) => r.rows) : Promise.resolve([]),
        can('product.view') ? readAllPages((p, size) => enterpriseApi.listSalesProducts({ page: p, per_page: size })).then((r) => r.rows) : Promise.resolve([]),
      ])
      if (!mine()) return
      const data = Array.isArray(list?.data) ? list.data : []
      records.value = data
      total.value = typeof list?.total === 'number' ? list.total : data.length
      allTotal.value = typeof all?.total === 'number' ? all.total : 0
      activeTotal.value = typeof active?.total === 'number' ? active.total : 0
      stores.value = storeRows
      departments.value = departmentRows
      roles.value = roleRows
      products.value = productRows.map((p) => ({ id: text(p.product_id ?? p.id), name: text(p.product_name ?? p.name) || '未命名线路' })).filter((p) => p.id)
      const last = Math.max(1, Math.ceil(total.value / pageSize.value))
      if (page.value > last) page.value = last
    } catch (error) {
      if (!mine()) return
      records.value = []
      stores.value = []
      departments.value = []
      roles.value = []
      products.value = []
      total.value = allTotal.value = activeTotal.value = 0
      toast('error', errorText(error, '加载员工数据失败'))
    } finally {
      if (mine()) loading.value = false
    }
  }

  function search(): void {
    if (page.value === 1) void load()
    else page.value = 1
  }
  watch([page, pageSize], () => void load())
  onMounted(() => void load())


  const findEmployee = (id: string) => records.value.find((r) => text(r.employee_id) === id)
  const withAccountFields = (e: ServerEmployeeRecord | undefined) => Boolean(e && text(e.user_id) && can('account.update'))

  // The account dialog: the initial password lives only here and is dropped on closing.
  const account = reactive({ open: false, username: '', password: '', status: '' })
  function showAccount(answer: EmployeeAccountAnswer | undefined): void {
    if (!answer) return
    Object.assign(account, { open: true, username: text(answer.username), password: text(answer.password), status: text(answer.status) === 'active' ? '已激活' : '不可用' })
  }
  function closeAccount(): void {
    Object.assign(account, { open: false, username: '', password: '', status: '' })
  }

  /** The save both the window and the in-page dialog hand in. */
  /** `key`: the opened form's idempotency key, sent with a creation. */
  async function save(id: string, raw: EmployeeForm, key = ''): Promise<Answer> {
    if (id ? !can('employee.update') : !can('employee.create')) {
      return { success: false, message: id ? '当前账号暂无编辑员工权限' : '当前账号暂无新增员工权限' }
    }
    const form = fillFromIdCard(raw)
    const problem = employeeSaveProblem(form)
    if (problem) return { success: false, message: problem }
    const body = employeeWriteBody(form, withAccountFields(id ? findEmployee(id) : undefined))
    if (id) {
      await enterpriseApi.updateEmployee(id, body)
    } else {
      const created = await enterpriseApi.createEmployee(body, key)
      // An account opened with the creation is shown here, in the main window, whoever asked.
      if (created && typeof created.account === 'object' && created.account) showAccount(created.account as EmployeeAccountAnswer)
    }
    void load()
    return { success: true, message: id ? '员工信息更新成功' : '员工创建成功' }
  }

  function formFields(e: ServerEmployeeRecord | undefined): ActionDialogModel['fields'] {
    const f = e ? formOf(e) : emptyForm()
    const options = (list: Choice[]) => list.map((c) => ({ label: c.title, value: c.id }))
    const fields: ActionDialogModel['fields'] = [
      { key: 'avatar', label: '员工头像', type: 'image', value: f.avatar },
      { key: 'name', label: '员工姓名', type: 'text', placeholder: '请输入员工姓名', value: f.name },
      { key: 'gender', label: '性别', type: 'select', options: [{ label: '男', value: 'male' }, { label: '女', value: 'female' }], value: f.gender },
      { key: 'phone', label: '手机号', type: 'text', placeholder: '请输入手机号', value: f.phone },
      { key: 'email', label: '电子邮箱', type: 'text', placeholder: '请输入电子邮箱', value: f.email },
      { key: 'birthday', label: '出生日期', type: 'date', value: f.birthday },
      { key: 'id_card', label: '身份证号', type: 'text', placeholder: '请输入身份证号', value: f.id_card },
      { key: 'department_id', label: '所属部门', type: 'select', options: options(departmentList.value), value: f.department_id },
      { key: 'store_ids', label: '可访问门店', type: 'multi-select', options: options(storeList.value), value: f.store_ids },
      { key: 'primary_store_id', label: '主门店', type: 'select', options: options(storeList.value), value: f.primary_store_id },
      { key: 'role_id', label: '角色', type: 'select', options: options(roleList.value), value: f.role_id },
      { key: 'status', label: '员工状态', type: 'select', options: STATUS_CHOICES, value: f.status || 'active' },
      { key: 'entry_date', label: '入职日期', type: 'date', value: f.entry_date },
      { key: 'education', label: '学历', type: 'text', placeholder: '请输入学历', value: f.education },
      { key: 'address', label: '联系地址', type: 'textarea', rows: 3, placeholder: '请输入联系地址', value: f.address },
      { key: 'emergency_contact', label: '紧急联系人', type: 'text', placeholder: '请输入紧急联系人', value: f.emergency_contact },
      { key: 'emergency_phone', label: '紧急联系电话', type: 'text', placeholder: '请输入紧急联系电话', value: f.emergency_phone },
    ]
    if (withAccountFields(e)) {
      fields.push(
        { key: 'username', label: '登录账号', type: 'text', placeholder: '请输入登录账号', value: f.username },
        { key: 'account_status', label: '账号状态', type: 'select', options: [{ label: '已激活', value: 'active' }, { label: '不可用', value: 'disabled' }], value: f.account_status },
      )
    }
    return fields
  }

  // The in-page editor (when no window can be opened).
  const editor = reactive({ open: false, id: '', form: emptyForm(), original: undefined as ServerEmployeeRecord | undefined, saving: false, key: '' })
  const editorImpact = computed(() => {
    const lines = impactLines(editor.original, editor.form, { department: (id) => nameOf(departmentList.value, id), store: (id) => nameOf(allStoreNames.value, id) })
    return editor.original && lines.length === 0 ? TEXT_IMPACT_NONE : lines.join('；')
  })
  const storesLocked = computed(() => Boolean(editor.id) && !can('store.assign_employee'))

  async function openEditor(e: ServerEmployeeRecord | null): Promise<void> {
    const id = e ? text(e.employee_id) : ''
    if (id ? !can('employee.update') : !can('employee.create')) {
      toast('warning', id ? '当前账号暂无编辑员工权限' : '当前账号暂无新增员工权限')
      return
    }
    const model: ActionDialogModel = {
      title: id ? '编辑员工' : '添加员工',
      subtitle: '员工的组织归属、门店范围和登录账号由服务端统一校验。',
      width: '880px',
      primaryText: '保存',
      fields: formFields(e ?? undefined),
      pageKey: PAGE_KEY,
      actionLabel: SAVE_LABEL,
      actionKind: 'edit',
      ...(id ? { recordId: id } : {}),
    }
    await openWindowOrDialog({ kind: 'action', title: model.title, payload: model, ...EMPLOYEE_FORM_WINDOW }, () => Object.assign(editor, { open: true, id, form: e ? formOf(e) : emptyForm(), original: e ?? undefined, saving: false, key: newFormKey(PAGE_KEY) }))
  }

  /** The avatar as a `data:` URL: PNG, JPG or WEBP up to 5 MB. */
  function chooseAvatar(file: File | undefined): void {
    if (!file) return
    if (!['image/jpeg', 'image/png', 'image/webp'].includes(file.type)) return void toast('warning', '仅支持 PNG、JPG、WEBP 格式头像')
    if (file.size > 5 * 1024 * 1024) return void toast('warning', '头像文件不能超过 5MB')
    const reader = new FileReader()
    reader.onload = () => {
      if (typeof reader.result === 'string') editor.form.avatar = reader.result
    }
    reader.onerror = () => toast('error', '头像读取失败')
    reader.readAsDataURL(file)
  }

  function idCardBlur(): void {
    editor.form = fillFromIdCard(editor.form)
  }
  function storesChanged(ids: string[]): void {
    editor.form.store_ids = ids
    if (!ids.includes(editor.form.primary_store_id)) editor.form.primary_store_id = ids[0] ?? ''
  }

  async function saveInPage(): Promise<void> {
    if (editor.saving) return
    const form = fillFromIdCard(editor.form)
    editor.form = form
    const refusal = (editor.id ? !can('employee.update') : !can('employee.create'))
      ? editor.id ? '当前账号暂无编辑员工权限' : '当前账号暂无新增员工权限'
      : employeeSaveProblem(form)
    if (refusal) {
      toast('warning', refusal)
      return
    }
    if (editor.original) {
      const lines = impactLines(editor.original, form, { department: (id) => nameOf(departmentList.value, id), store: (id) => nameOf(allStoreNames.value, id) })
      if (lines.length && !(await confirmAsk('确认组织关系变更', lines.join('\n'), '确认保存', true, '返回修改'))) return
    }
    await saveEditorInPage(editor, () => save(editor.id, form, editor.key), '保存员工失败')
  }

  // Reset password: the window, else the in-page dialog.
  const resetForm = reactive({ open: false, employee: null as ServerEmployeeRecord | null, password: '', confirm: '', saving: false })

  async function runReset(userId: string, password: string, confirm: string): Promise<Answer> {
    const problem = resetPasswordProblem(password, confirm)
    if (problem) return { success: false, message: problem }
    await enterpriseApi.resetUserPassword(userId, password)
    return { success: true, message: '密码已重置' }
  }

  async function openReset(e: ServerEmployeeRecord): Promise<void> {
    if (!can('account.reset_password')) {
      toast('warning', '当前账号暂无重置密码权限')
      return
    }
    const id = text(e.employee_id)
    const model: ActionDialogModel = {
      title: `重置密码 · ${text(e.name)}`,
      subtitle: '新密码需为 8-72 位，并包含大小写字母和数字。',
      width: '500px',
      primaryText: '确认重置',
      fields: [
        { key: 'password', label: '新密码', type: 'password', placeholder: '请输入新密码' },
        { key: 'confirm_password', label: '确认新密码', type: 'password', placeholder: '请再次输入新密码' },
      ],
      pageKey: PAGE_KEY,
      actionLabel: RESET_LABEL,
      actionKind: 'edit',
      recordId: id,
    }
    await openWindowOrDialog({ kind: 'action', title: '重置密码', payload: model, ...RESET_WINDOW }, () => Object.assign(resetForm, { open: true, employee: e, password: '', confirm: '', saving: false }))
  }

  async function resetInPage(): Promise<void> {
    if (resetForm.saving || !resetForm.employee) return
    resetForm.saving = true
    try {
      const answer = await runReset(text(resetForm.employee.user_id), resetForm.password, resetForm.confirm)
      if (!answer.success) {
        toast('warning', answer.message)
        return
      }
      Object.assign(resetForm, { open: false, employee: null, password: '', confirm: '' })
      toast('success', answer.message)
    } catch (error) {
      toast('error', errorText(error, '重置密码失败'))
    } finally {
      resetForm.saving = false
    }
  }
  function closeReset(): void {
    Object.assign(resetForm, { open: false, employee: null, password: '', confirm: '' })
  }

  useModuleActionAnswerer({
    pageKey: PAGE_KEY,
    // the detail table reads from the record-detail window; the forms come from action windows
    from: (s) => (s.dialog.actionLabel === DETAIL_LABEL ? ['module-detail'] : ['action']),
    actionLabels: [SAVE_LABEL, RESET_LABEL, DETAIL_LABEL, ...TASK_LABELS],
    unknownLabelMessage: '不支持的员工窗口操作',
    user: () => session.user,
    roleCodes: () => fallback.value,
    singleFlight: false,
    failureMessage: '员工操作失败',
    handle: async (s: ModuleActionSubmission) => {
      const values = (s.values ?? {}) as Record<string, unknown>
      const id = text(s.dialog.recordId)
      if (s.dialog.actionLabel === DETAIL_LABEL) {
        return answerDetailQuery(id, values, {
          can, viewCodes: VIEW_CODES,
          getEmployee: enterpriseApi.getEmployee,
          orders: enterpriseApi.handledOrders,
          orderStatistics: enterpriseApi.handledOrderStatistics,
          customers: enterpriseApi.ownedCustomers,
          customerStatistics: enterpriseApi.ownedCustomerStatistics,
        })
      }
      if ((TASK_LABELS as readonly string[]).includes(s.dialog.actionLabel)) return detail.answerTaskSubmission(s)
      if (s.dialog.actionLabel === RESET_LABEL) {
        const e = findEmployee(id)
        if (!e || !text(e.user_id)) return { success: false, message: '员工账号不存在' }
        if (!can('account.reset_password')) return { success: false, message: '当前账号暂无重置密码权限' }
        const password = typeof values.password === 'string' ? values.password : ''
        const confirm = typeof values.confirm_password === 'string' ? values.confirm_password : ''
        return runReset(text(e.user_id), password, confirm)
      }
      const form = emptyForm()
      for (const key of Object.keys(form) as (keyof EmployeeForm)[]) {
        if (key === 'store_ids') form.store_ids = (Array.isArray(values.store_ids) ? values.store_ids : []).map(text).filter(Boolean)
        else (form[key] as string) = text(values[key])
      }
      return save(id, form, text(s.dialog.idempotencyKey))
    },
  })

  async function openAccount(e: ServerEmployeeRecord): Promise<void> {
    if (!can('account.create') && !can('account.create_store')) {
      toast('warning', '当前账号暂无开通账号权限')
      return
    }
    try {
      showAccount(await enterpriseApi.createEmployeeAccount(text(e.employee_id)))
      void load()
      toast('success', '员工账号已开通')
    } catch (error) {
      toast('error', errorText(error, '开通员工账号失败'))
    }
  }

  async function toggleAccount(e: ServerEmployeeRecord): Promise<void> {
    if (!can('account.update')) return void toast('warning', '当前账号暂无启停员工账号权限')
    const disable = normalizeAccountStatus(e) === 'active'
    const verb = disable ? '停用' : '启用'
    const message = `${disable ? '停用后员工将无法登录' : '启用后员工可重新登录'}，确定继续吗？`
    if (!(await confirmAsk(`${verb}员工账号`, message, '确定', disable))) return
    try {
      await enterpriseApi.updateEmployee(text(e.employee_id), { account_status: disable ? 'disabled' : 'active' })
      void load()
      toast('success', `员工账号已${verb}`)
    } catch (error) {
      toast('error', errorText(error, '更新员工账号状态失败'))
    }
  }

  async function toggleAdmin(e: ServerEmployeeRecord): Promise<void> {
    if (!can('account.update')) return void toast('warning', '当前账号暂无管理员授权权限')
    const revoke = isEmployeeAdmin(e)
    const name = text(e.name)
    const title = revoke ? '解除管理员' : '设置管理员'
    const message = revoke ? `确定解除员工“${name}”的管理员权限吗？` : `确定将员工“${name}”设置为管理员吗？`
    if (!(await confirmAsk(title, message, '确定', revoke))) return
    try {
      await enterpriseApi.setEmployeeAdmin(text(e.employee_id), !revoke)
      void load()
      toast('success', revoke ? '已解除管理员' : '已设置管理员')
    } catch (error) {
      toast('error', errorText(error, '更新管理员权限失败'))
    }
  }

  async function remove(e: ServerEmployeeRecord): Promise<void> {
    if (!can('employee.delete')) return void toast('warning', '当前账号暂无删除员工权限')
    if (!(await confirmAsk('删除员工', `确定删除员工“${text(e.name)}”吗？`, '删除', true))) return
    try {
      await enterpriseApi.deleteEmployee(text(e.employee_id))
      void load()
      toast('success', '员工已删除')
    } catch (error) {
      toast('error', errorText(error, '删除员工失败'))
    }
  }

  function runCommand(command: EmployeeMenuCommand, e: ServerEmployeeRecord): void {
    if (command === 'open-account') void openAccount(e)
    // Without an account the reset runs the opening (and its right).
    else if (command === 'reset-password') void (text(e.user_id) ? openReset(e) : openAccount(e))
    else if (command === 'toggle-account') void toggleAccount(e)
    else if (command === 'toggle-admin') void toggleAdmin(e)
    else void remove(e)
  }

  // Detail: a record-detail window whose sub-tables ask this page, else the drawer.
  const detail = useEmployeeDetail({
    can, mayView, pageKey: PAGE_KEY, records, products,
    storeName: (sid) => nameOf(allStoreNames.value, sid),
    confirm: (title, message, confirmText, danger) => confirmAsk(title, message, confirmText, danger),
  })

  // Import: the window hands its file to this page; without a window the in-page dialog.
  const importDialog = ref(false)
  async function openImport(): Promise<void> {
    if (!can('employee.import')) return void toast('warning', TEXT_NO_IMPORT)
    await openWindowOrDialog({ ...IMPORT_WINDOW, payload: importWindowPayload(stores.value) }, () => (importDialog.value = true))
  }
  useBridgeAnswerer(employeeImportTopic, (request) =>
    answerImportRequest(request, { can, send: enterpriseApi.sendEmployeeImport, imported: () => void load() }),
  )

  async function exportList(): Promise<void> {
    if (!can('employee.export')) return void toast('warning', '当前账号暂无导出员工权限')
    try {
      const blob = await enterpriseApi.exportEmployees(listQuery())
      const saved = await saveExportFile(blob, employeeExportName())
      if (saved) toast('success', '员工列表导出成功')
    } catch (error) {
      toast('error', errorText(error, '导出员工失败'))
    }
  }

  return {
    can, mayView, mayMenu, filters, page, pageSize, rows, cards, range, total, loading, statusChoices: STATUS_CHOICES,
    departmentList, storeList, roleList, allStoreNames, load, search, reset, openEditor, editor, editorImpact, storesLocked,
    idCardBlur, chooseAvatar, storesChanged, saveInPage, resetForm, resetInPage, closeReset, account, closeAccount, runCommand, exportList,
    importDialog, openImport, detail, products,
  }
}
