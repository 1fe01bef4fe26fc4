// The stores page: list with overview and cards, the store form, status, primary mark,
// transfer-delete, and the shown store's team and manager. Forms open in action windows and the
// detail in a record-detail window; without windows the page's own dialogs and drawer.
import { latestOnly } from '../../core/utils/latest'
import { errorText } from '../../core/utils/errorText'
import { businessDateOf } from '../../core/utils/dates'
import { computed, onBeforeUnmount, onMounted, reactive, ref, watch } from 'vue'
import { isDesktopRuntime } from '../../core/desktop/bridge'
import { isAdmin } from '../../core/permissions'
import type { ActionDialogModel } from '../../engine/actionField'
import { moduleDetailActionNotice, newFormKey, type ModuleActionSubmission } from '../../engine/moduleActionBridge'
import { useModuleActionAnswerer } from '../../engine/moduleActionAnswerer'
import type { ModuleDetailPayload } from '../../engine/moduleDetail'
import { openModuleDetail } from '../../engine/moduleDetailBridge'
import { listenBridgeNotice } from '../../shell/bridge/answerer'
import { rangeText } from '../../shell/pageChrome'
import { openWindowOrDialog } from '../../shell/windows/openDialogWindow'
import { workbenchApi } from '../../shell/workbench/api'
import { toast } from '../../shell/workbench/toast'
import { saveEditorInPage, usePageAccess } from '../managementPage'
import { confirmAsk } from '../confirmAsk'
import { enterpriseApi } from '../api'
import { useEmployeeDirectory } from '../useEmployeeDirectory'
import {
  dataScopeLabel,
  filterStores,
  isStoreDisabled,
  joinCandidates,
  managerCandidates,
  managerState,
  memberName,
  memberStatusLabel,
  offeredPosts,
  roleInStoreLabel,
  storeId,
  storeName,
  storeStatusLabel,
  storeWriteBody,
  TEXT_DISABLED_JOIN,
  TEXT_DISABLED_PRIMARY,
  type StoreForm,
  type StoreMember,
  type StoreRecord,
} from './storeRules'
import { numberRefusal } from '../../core/ui/numberField'

export const PAGE_KEY = 'enterprise-stores'
export const SAVE_LABEL = '保存门店'
export const TRANSFER_LABEL = '迁移并删除门店'
export const MEMBER_LABELS = { add: '添加门店成员', post: '调整成员岗位', primary: '设为成员主门店', remove: '移出门店成员', manager: '任命门店负责人' } as const
export const FORM_WINDOW = { width: 700, height: 640, minWidth: 560, minHeight: 500 } as const
export const TRANSFER_WINDOW = { width: 640, height: 520, minWidth: 500, minHeight: 400 } as const
export const MEMBER_WINDOW = { width: 620, height: 520, minWidth: 500, minHeight: 400 } as const
export const DETAIL_WINDOW = { width: 1040, height: 820, minWidth: 800, minHeight: 620 } as const
export const VIEW_CODES = ['store.view', 'store.create', 'store.update', 'store.profile.update', 'store.member.manage', 'store.member.view', 'employee.view'] as const
export const TEXT_NO_VIEW = '当前账号暂无查看门店权限。'

type Answer = { success: boolean; message: string }
const text = (v: unknown) => (typeof v === 'string' || typeof v === 'number' ? String(v).trim() : '')
const orDash = (v: unknown) => text(v) || '-'
const emptyForm = (sort = 1): StoreForm => ({ name: '', code: '', status: 'active', sort, is_primary: false, phone: '', address: '' })

export function useStoreManagement() {
  const { session, fallback, can, mayView } = usePageAccess(VIEW_CODES)
  const mayEmployees = computed(() => can('employee.view'))
  const mayMembers = computed(() => can('store.member.view') || can('employee.view'))

  const stores = ref<StoreRecord[]>([])
  // The stores the user may write: every store for administrators, else the ones the user acts
  // for (GET stores/current); the service refuses a write to any other.
  const acting = ref<ReadonlySet<string>>(new Set())
  const mayWrite = (s: StoreRecord | null | undefined) => Boolean(s) && (isAdmin(session.user) || acting.value.has(storeId(s!)))
  const loading = ref(false)
  const filters = reactive({ keyword: '', status: 'all' as 'all' | 'active' | 'inactive' })
  const page = ref(1)
  const pageSize = ref(20)
  const directory = useEmployeeDirectory(() => mayEmployees.value)
  const profiles = computed(() => directory.employees.value)
  const nameOfEmployee = (id: unknown) => text(profiles.value.find((p) => text(p.employee_id) === text(id))?.name)
  const managerName = (s: StoreRecord) => nameOfEmployee(s.manager_employee_id)

  const filtered = computed(() => filterStores(stores.value, filters, managerName))
  const shownRows = computed(() => filtered.value.slice((page.value - 1) * pageSize.value, page.value * pageSize.value))
  const range = computed(() => (filtered.value.length ? rangeText(page.value, pageSize.value, shownRows.value.length, filtered.value.length) : '显示 0-0 条，共 0 条'))
  const primary = computed(() => stores.value.find((s) => s.is_primary === true))
  const cards = computed(() => ({
    total: stores.value.length,
    primaryName: primary.value ? storeName(primary.value) : '-',
    open: stores.value.filter((s) => !isStoreDisabled(s)).length,
    members: stores.value.reduce((sum, s) => sum + (Number(s.employee_count) || 0), 0),
    noManager: stores.value.filter((s) => !text(s.manager_employee_id)).length,
  }))
  watch(() => [filters.keyword, filters.status], () => (page.value = 1))

  // Overview of one store.
  const overview = reactive({ storeId: '', data: null as Record<string, unknown> | null, error: '' })
  const overviewLoads = latestOnly()
  let overviewOf = ''
  async function loadOverview(): Promise<void> {
    if (!can('store.statistics.view') || !overview.storeId) {
      // nothing to ask: an answer still on its way is another store's
      overviewLoads.drop()
      overviewOf = ''
      Object.assign(overview, { data: null, error: '' })
      return
    }
    const mine = overviewLoads.begin()
    const asked = overview.storeId
    // another store's figures never stand under this one's name while it loads
    if (overviewOf !== asked) Object.assign(overview, { data: null, error: '' })
    try {
      const answer = await enterpriseApi.storeSummary(asked)
      if (!mine()) return
      overviewOf = asked
      Object.assign(overview, { data: answer ?? null, error: '' })
    } catch (error) {
      if (!mine()) return
      Object.assign(overview, { data: null, error: errorText(error, '加载门店经营数据失败') })
    }
  }
  const figure = (group: string, key: string) => {
    const v = (overview.data?.[group] as Record<string, unknown> | undefined)?.[key]
    return v === undefined || v === null || v === '' ? '-' : String(v)
  }

  const latest = latestOnly()
  async function load(): Promise<void> {
    if (!mayView.value) return
    const mine = latest.begin()
    loading.value = true
    try {
      // without the own stores nothing is offered for writing, and the list still shows
      const own = isAdmin(session.user) ? Promise.resolve([]) : workbenchApi.listCurrentStores().catch(() => [])
      const [list, mineToAct] = await Promise.all([enterpriseApi.listStores(), own])
      if (!mine()) return
      stores.value = list as StoreRecord[]
      acting.value = new Set(mineToAct.map((s) => text(s.store_id ?? s.id)).filter(Boolean))
      void directory.ensure(stores.value.map((s) => s.manager_employee_id).filter(Boolean), true)
      const kept = stores.value.find((s) => storeId(s) === overview.storeId)
      if (kept) void loadOverview()
      else {
        overview.storeId = storeId(primary.value ?? stores.value[0] ?? {})
        void loadOverview()
      }
      const last = Math.max(1, Math.ceil(filtered.value.length / pageSize.value))
      if (page.value > last) page.value = last
    } catch (error) {
      if (!mine()) return
      stores.value = []
      Object.assign(overview, { storeId: '', data: null, error: '' })
      toast('error', errorText(error, '加载门店数据失败'))
    } finally {
      if (mine()) loading.value = false
    }
  }
  onMounted(() => void load())


  // Store form.
  const profileOnly = (id: string) => Boolean(id) && can('store.profile.update') && !can('store.update')
  // `key`: one per opened form, sent with a creation
  const editor = reactive({ open: false, id: '', form: emptyForm(), saving: false, key: '' })
  const editorProfileOnly = computed(() => profileOnly(editor.id))

  async function saveStore(id: string, form: StoreForm, key = ''): Promise<Answer> {
    const onlyProfile = profileOnly(id)
    if (!id && !can('store.create')) return { success: false, message: '当前账号暂无创建门店权限' }
    if (onlyProfile && !can('store.profile.update')) return { success: false, message: '当前账号暂无维护门店运营资料权限' }
    if (id && !onlyProfile && !can('store.update')) return { success: false, message: '当前账号暂无维护门店权限' }
    if (!onlyProfile && !form.name.trim()) return { success: false, message: '请输入门店名称' }
    const sortRefusal = onlyProfile ? null : numberRefusal(form.sort === '' ? null : form.sort, { label: '排序', min: 0, decimals: 0 })
    if (sortRefusal) return { success: false, message: sortRefusal }
    if (onlyProfile) await enterpriseApi.saveStoreProfile(id, { phone: form.phone.trim(), address: form.address.trim() })
    else await enterpriseApi.saveStore(id, storeWriteBody(form, !id), key)
    void load()
    return { success: true, message: id ? '门店资料已更新' : '门店创建成功，请先添加成员后任命负责人' }
  }

  function formOf(s: StoreRecord | null): StoreForm {
    if (!s) return emptyForm(stores.value.length + 1)
    return { name: text(s.store_name), code: text(s.store_code), status: isStoreDisabled(s) ? 'inactive' : 'active', sort: Number(s.sort) || 0, is_primary: s.is_primary === true, phone: text(s.phone), address: text(s.address) }
  }

  async function openEditor(s: StoreRecord | null): Promise<void> {
    const id = s ? storeId(s) : ''
    if (!id && !can('store.create')) return void toast('warning', '当前账号暂无创建门店权限')
    if (id && !can('store.update') && !can('store.profile.update')) return void toast('warning', '当前账号暂无维护门店权限')
    const f = formOf(s)
    const onlyProfile = profileOnly(id)
    const fields: ActionDialogModel['fields'] = []
    if (!onlyProfile) {
      fields.push(
        { key: 'name', label: '门店名称', type: 'text', placeholder: '例如：城东门店', value: f.name },
        { key: 'code', label: '门店编码', type: 'text', placeholder: '例如：CD001', value: f.code },
        { key: 'status', label: '状态', type: 'select', options: [{ label: '启用', value: 'active' }, { label: '停用', value: 'inactive' }], value: f.status },
        { key: 'sort', label: '排序', type: 'number', min: 0, precision: 0, value: f.sort },
      )
      if (!id) fields.push({ key: 'is_primary', label: '创建后设为主门店', type: 'switch', value: false })
    }
    fields.push(
      { key: 'phone', label: '联系电话', type: 'text', placeholder: '请输入门店电话', value: f.phone },
      { key: 'address', label: '门店地址', type: 'textarea', rows: 3, placeholder: '请输入门店地址', value: f.address },
    )
    const title = !id ? '创建门店' : onlyProfile ? '维护门店运营资料' : '编辑门店'
    const model: ActionDialogModel = {
      title, subtitle: '门店资料与成员、负责人范围将由服务端统一校验。', width: '640px', primaryText: '保存',
      pageKey: PAGE_KEY, actionLabel: SAVE_LABEL, actionKind: 'edit', ...(id ? { recordId: id } : {}), fields,
    }
    await openWindowOrDialog({ kind: 'action', title, payload: model, ...FORM_WINDOW }, () => Object.assign(editor, { open: true, id, form: f, saving: false, key: newFormKey(PAGE_KEY) }))
  }

  async function saveInPage(): Promise<void> {
    if (editor.saving) return
    await saveEditorInPage(editor, () => saveStore(editor.id, editor.form, editor.key), '保存门店失败')
  }

  async function toggleStatus(s: StoreRecord): Promise<void> {
    if (!can('store.update')) return void toast('warning', '当前账号暂无启停门店权限')
    const disable = !isStoreDisabled(s)
    const name = storeName(s)
    if (!(await confirmAsk(disable ? '停用门店' : '启用门店', disable ? `停用后“${name}”不能再作为新增员工或客户归属，确定继续吗？` : `确定启用“${name}”吗？`, '确定', disable))) return
    try {
      await enterpriseApi.setStoreStatus(storeId(s), disable ? 'inactive' : 'active')
      void load()
      toast('success', disable ? '门店已停用' : '门店已启用')
    } catch (error) {
      toast('error', errorText(error, '更新门店状态失败'))
    }
  }

  async function makePrimary(s: StoreRecord): Promise<void> {
    if (!can('store.update')) return void toast('warning', '当前账号暂无设置主门店权限')
    if (isStoreDisabled(s)) return void toast('warning', TEXT_DISABLED_PRIMARY)
    if (!(await confirmAsk('设为主门店', `确定将“${storeName(s)}”设为主门店吗？系统会自动取消其它主门店标记。`, '确定', false))) return
    try {
      await enterpriseApi.makeStorePrimary(storeId(s))
      void load()
      toast('success', '主门店已更新')
    } catch (error) {
      toast('error', errorText(error, '设置主门店失败'))
    }
  }

  // Transfer-delete: the window, else the in-page dialog.
  const transfer = reactive({ open: false, store: null as StoreRecord | null, items: '', targets: [] as { label: string; value: string }[], target: '', busy: false })
  const impactText = (items: { asset_label?: string; count?: number }[] | undefined) =>
    (items ?? []).map((i) => `${text(i.asset_label)} ${Number(i.count) || 0} 项`).join('，') || '关联资产'

  async function openTransfer(s: StoreRecord): Promise<void> {
    if (!can('store.delete')) return void toast('warning', '当前账号暂无删除门店权限')
    if (s.is_primary === true) return void toast('warning', '主门店不能删除')
    const id = storeId(s)
    let impact
    try {
      impact = await enterpriseApi.storeDeleteImpact(id)
    } catch (error) {
      return void toast('error', errorText(error, '加载门店迁移信息失败'))
    }
    const items = impactText(impact?.items)
    const targets = (impact?.target_candidates ?? []).map((c) => ({ label: text(c.store_name) || '未命名门店', value: text(c.store_id) })).filter((c) => c.value)
    const model: ActionDialogModel = {
      title: '迁移并删除门店', subtitle: `删除前需将${items}迁移到其它启用门店。`, width: '600px', primaryText: '迁移并删除', danger: true,
      pageKey: PAGE_KEY, actionLabel: TRANSFER_LABEL, actionKind: 'edit', recordId: id,
      fields: [{ key: 'target_store_id', label: '资产转入门店', type: 'select', options: targets }],
    }
    await openWindowOrDialog({ kind: 'action', title: model.title, payload: model, ...TRANSFER_WINDOW }, () =>
      Object.assign(transfer, { open: true, store: s, items, targets, target: '', busy: false }),
    )
  }

  async function runTransfer(id: string, target: string): Promise<Answer> {
    if (!can('store.delete')) return { success: false, message: '当前账号暂无删除门店权限' }
    if (!target) return { success: false, message: '请选择资产转入门店' }
    await enterpriseApi.transferDeleteStore(id, target)
    if (detail.store && storeId(detail.store) === id) drawer.value = false
    void load()
    return { success: true, message: '门店资产已迁移并删除' }
  }

  async function transferInPage(): Promise<void> {
    if (transfer.busy || !transfer.store) return
    if (!transfer.target) return void toast('warning', '请选择资产转入门店')
    if (!(await confirmAsk('迁移并删除门店', '删除后员工和客户归属会迁移到所选门店，确定继续吗？', '迁移并删除', true))) return
    transfer.busy = true
    try {
      const answer = await runTransfer(storeId(transfer.store), transfer.target)
      if (!answer.success) return void toast('warning', answer.message)
      transfer.open = false
      toast('success', answer.message)
    } catch (error) {
      toast('error', errorText(error, '迁移并删除门店失败'))
    } finally {
      transfer.busy = false
    }
  }

  // The shown store: detail, team and manager.
  const drawer = ref(false)
  const detail = reactive({ store: null as StoreRecord | null, members: [] as StoreMember[], loading: false })
  const join = reactive({ employeeId: '', role: 'member', busy: false })
  const appoint = reactive({ open: false, employeeId: '', busy: false })
  const detailLoads = latestOnly()
  async function loadDetail(id: string): Promise<void> {
    const mine = detailLoads.begin()
    detail.loading = true
    try {
      const store = await enterpriseApi.getStore(id)
      const members = mayMembers.value ? await enterpriseApi.storeMembers(id) : []
      if (!mine()) return
      Object.assign(detail, { store, members })
      await directory.ensure([store?.manager_employee_id, ...members.map((m) => m.employee_id)].filter(Boolean), true)
    } catch (error) {
      if (mine()) toast('error', errorText(error, '加载门店详情失败'))
    } finally {
      if (mine()) detail.loading = false
    }
  }
  const state = computed(() => (detail.store ? managerState(detail.store, detail.members, profiles.value, { can, unavailable: directory.unavailable.value }) : null))
  const candidates = computed(() => managerCandidates(detail.members, profiles.value, directory.unavailable.value))
  const posts = computed(() => offeredPosts(can))
  const memberRows = computed(() => detail.members.map((m) => ({
    member: m,
    id: text(m.employee_id),
    name: memberName(m, profiles.value, mayEmployees.value),
    department: orDash(profiles.value.find((p) => text(p.employee_id) === text(m.employee_id))?.department_name),
    status: memberStatusLabel(m),
    post: roleInStoreLabel(m.role_in_store),
    scope: dataScopeLabel(m.data_scope),
    primary: m.is_primary === true ? '是' : '否',
    since: orDash(m.effective_from),
    isManager: Boolean(detail.store) && text(detail.store?.manager_employee_id) === text(m.employee_id),
  })))

  function detailPayload(): ModuleDetailPayload | null {
    const s = detail.store
    if (!s) return null
    const field = (key: string, label: string, value: string) => ({ key, label, value })
    const actions: string[] = []
    const writable = mayWrite(s)
    if (writable && can('store.member.manage')) actions.push(...(isStoreDisabled(s) ? [] : ['添加成员']), '调整成员岗位', '设为成员主门店', '移出成员')
    if (writable && can('store.update')) actions.push('任命负责人')
    if (writable && can('store.delete') && s.is_primary !== true) actions.push('迁移并删除')
    return {
      pageKey: PAGE_KEY, pageTitle: '门店管理', actionLabel: '查看详情', recordId: storeId(s), title: `${storeName(s)} · 门店详情`,
      subtitle: '门店成员、负责人和数据范围均由服务端统一校验。', tone: isStoreDisabled(s) ? 'info' : 'success',
      tags: [storeStatusLabel(s), s.is_primary === true ? '主门店' : '普通门店', state.value?.label ?? ''], primaryText: '关闭', readOnly: true,
      secondaryActions: actions,
      sections: [{
        title: '门店资料',
        fields: [
          field('name', '门店名称', storeName(s)), field('code', '门店编码', orDash(s.store_code)), field('status', '营业状态', storeStatusLabel(s)),
          field('primary', '主门店', s.is_primary === true ? '是' : '否'), field('manager', '负责人', managerName(s) || '-'),
          { ...field('manager_state', '负责人状态', state.value?.label ?? '-'), tone: state.value?.tone ?? 'info' },
          field('phone', '联系电话', orDash(s.phone)), field('employee_count', '员工数', String(Number(s.employee_count) || 0)),
          field('created_at', '创建时间', businessDateOf(text(s.created_at))), field('address', '地址', orDash(s.address)),
        ],
      }],
      tabs: [{
        key: 'members', title: '门店团队',
        description: writable && can('store.member.manage') ? '可使用下方操作维护成员关系、岗位与负责人。' : '当前账号只可查看门店成员。',
        tables: [{
          title: '成员列表',
          columns: [{ key: 'name', label: '姓名' }, { key: 'department', label: '部门' }, { key: 'status', label: '成员状态' }, { key: 'post', label: '本店岗位' }, { key: 'scope', label: '数据范围' }, { key: 'primary', label: '主门店' }, { key: 'since', label: '生效日期' }],
          rows: memberRows.value.map(({ name, department, status, post, scope, primary, since }) => ({ name, department, status, post, scope, primary, since })),
        }],
      }],
    }
  }

  async function openDetail(s: StoreRecord): Promise<void> {
    if (!mayView.value) return void toast('warning', '当前账号暂无查看门店权限')
    Object.assign(detail, { store: s, members: [] })
    Object.assign(join, { employeeId: '', role: 'member', busy: false })
    drawer.value = true
    await loadDetail(storeId(s))
    const payload = isDesktopRuntime() ? detailPayload() : null
    // the drawer already shows it: a window replaces it
    if (payload && (await openModuleDetail(payload, () => undefined, DETAIL_WINDOW))) drawer.value = false
  }

  // Member actions, shared by the windows and the drawer.
  async function memberAction(label: string, id: string, values: Record<string, unknown>): Promise<Answer> {
    const employeeId = text(values.employee_id)
    const refresh = async () => {
      void load()
      if (detail.store && storeId(detail.store) === id) await loadDetail(id)
    }
    if (label === MEMBER_LABELS.manager) {
      if (!can('store.update')) return { success: false, message: '当前账号暂无任命门店负责人权限' }
      if (!employeeId) return { success: false, message: '请选择本店在职且账号已启用的成员' }
      await enterpriseApi.appointStoreManager(id, employeeId)
      await refresh()
      return { success: true, message: '门店负责人已更新' }
    }
    if (!can('store.member.manage')) return { success: false, message: '当前账号暂无维护门店成员权限' }
    if (label === MEMBER_LABELS.add) {
      const store = detail.store && storeId(detail.store) === id ? detail.store : stores.value.find((s) => storeId(s) === id)
      if (store && isStoreDisabled(store)) return { success: false, message: TEXT_DISABLED_JOIN }
      if (!employeeId) return { success: false, message: '请选择员工' }
      await enterpriseApi.addStoreMember(id, employeeId, text(values.role_in_store) || 'member')
      await refresh()
      return { success: true, message: '员工已加入门店，其他门店关系未受影响' }
    }
    if (label === MEMBER_LABELS.post) {
      const role = text(values.role_in_store)
      if (!employeeId || !role) return { success: false, message: '请选择成员和岗位' }
      await enterpriseApi.changeStoreMember(id, employeeId, { role_in_store: role })
      await refresh()
      return { success: true, message: '门店内岗位已更新' }
    }
    if (!employeeId) return { success: false, message: '请选择成员' }
    if (label === MEMBER_LABELS.primary) {
      await enterpriseApi.changeStoreMember(id, employeeId, { is_primary: true })
      await refresh()
      return { success: true, message: '已设为当前门店主门店' }
    }
    await enterpriseApi.removeStoreMember(id, employeeId)
    await refresh()
    return { success: true, message: '员工已移出当前门店' }
  }

  const memberChoices = () => detail.members.map((m) => ({ label: `${memberName(m, profiles.value, mayEmployees.value)}${m.is_primary === true ? '（主门店）' : ''}`, value: text(m.employee_id) }))
  type MemberForm = { title: string; actionLabel: string; subtitle: string; primaryText: string; fields: ActionDialogModel['fields'] }
  const MEMBER_FORMS: Record<string, () => MemberForm> = {
    添加成员: () => ({
      title: '添加门店成员', actionLabel: MEMBER_LABELS.add, subtitle: '添加成员不会影响该员工在其它门店的归属。', primaryText: '保存',
      fields: [
        { key: 'employee_id', label: '员工', type: 'select', remoteSource: 'employees', disabled: !mayEmployees.value, options: joinCandidates(detail.members, profiles.value) },
        { key: 'role_in_store', label: '本店岗位', type: 'select', options: posts.value, value: 'member' },
      ],
    }),
    调整成员岗位: () => ({
      title: '调整成员岗位', actionLabel: MEMBER_LABELS.post, subtitle: '负责人岗位需通过“任命负责人”操作维护。', primaryText: '保存',
      fields: [{ key: 'employee_id', label: '成员', type: 'select', options: memberChoices() }, { key: 'role_in_store', label: '本店岗位', type: 'select', options: posts.value }],
    }),
    设为成员主门店: () => ({
      title: '设为成员主门店', actionLabel: MEMBER_LABELS.primary, subtitle: '员工原主门店会保留成员关系，仅取消主门店标记。', primaryText: '保存',
      fields: [{ key: 'employee_id', label: '成员', type: 'select', options: memberChoices() }],
    }),
    移出成员: () => ({
      title: '移出门店成员', actionLabel: MEMBER_LABELS.remove, subtitle: '移出不会影响该员工在其它门店的成员关系。', primaryText: '确认移出',
      fields: [{ key: 'employee_id', label: '成员', type: 'select', options: memberChoices() }],
    }),
    任命负责人: () => ({
      title: '任命门店负责人', actionLabel: MEMBER_LABELS.manager, subtitle: '负责人必须是本门店在职且账号已启用的成员。', primaryText: '确认任命',
      fields: [{ key: 'employee_id', label: '负责人', type: 'select', options: candidates.value, value: text(detail.store?.manager_employee_id) }],
    }),
  }

  async function detailAction(id: string, label: string): Promise<void> {
    if (!detail.store || storeId(detail.store) !== id) await loadDetail(id)
    if (!detail.store) return
    if (label === '迁移并删除') return openTransfer(detail.store)
    const form = MEMBER_FORMS[label]
    if (!form) return
    const model: ActionDialogModel = { ...form(), pageKey: PAGE_KEY, recordId: id, actionKind: 'edit', width: '560px' }
    await openWindowOrDialog({ kind: 'action', title: model.title, payload: model, ...MEMBER_WINDOW }, () => (drawer.value = true))
  }
  const stopDetailActions = listenBridgeNotice(
    moduleDetailActionNotice,
    (notice) => {
      if (notice.pageKey === PAGE_KEY) void detailAction(notice.recordId, notice.actionLabel)
    },
  )
  onBeforeUnmount(stopDetailActions)

  useModuleActionAnswerer({
    pageKey: PAGE_KEY,
    from: ['action'],
    user: () => session.user,
    roleCodes: () => fallback.value,
    singleFlight: true,
    failureMessage: '门店操作失败',
    handle: async (s: ModuleActionSubmission) => {
      const label = s.dialog.actionLabel
      const id = text(s.dialog.recordId)
      const values = (s.values ?? {}) as Record<string, unknown>
      const members = Object.values(MEMBER_LABELS) as string[]
      if (label !== SAVE_LABEL && label !== TRANSFER_LABEL && !members.includes(label)) return { success: false, message: '不支持的门店操作' }
      if (label !== SAVE_LABEL && !id) return { success: false, message: '未找到门店资料' }
      if (label === SAVE_LABEL) {
        const sort = values.sort
        return saveStore(id, {
          name: text(values.name), code: text(values.code), status: text(values.status), sort, is_primary: values.is_primary === true,
          phone: text(values.phone), address: text(values.address),
        }, text(s.dialog.idempotencyKey))
      }
      if (label === TRANSFER_LABEL) return runTransfer(id, text(values.target_store_id))
      return memberAction(label, id, values)
    },
  })

  // Drawer actions.
  async function joinInPage(): Promise<void> {
    if (!detail.store || join.busy) return
    if (!join.employeeId) return void toast('warning', '请选择员工')
    join.busy = true
    try {
      const answer = await memberAction(MEMBER_LABELS.add, storeId(detail.store), { employee_id: join.employeeId, role_in_store: join.role })
      if (!answer.success) return void toast('warning', answer.message)
      Object.assign(join, { employeeId: '', role: 'member' })
      toast('success', answer.message)
    } catch (error) {
      toast('error', errorText(error, '添加门店成员失败'))
    } finally {
      join.busy = false
    }
  }
  async function changePost(m: StoreMember, role: string): Promise<void> {
    if (!detail.store) return
    try {
      const answer = await memberAction(MEMBER_LABELS.post, storeId(detail.store), { employee_id: m.employee_id, role_in_store: role })
      toast(answer.success ? 'success' : 'warning', answer.message)
    } catch (error) {
      toast('error', errorText(error, '更新门店成员失败'))
    }
  }
  async function memberPrimary(row: { member: StoreMember; name: string }): Promise<void> {
    if (!detail.store) return
    if (!(await confirmAsk('设为主门店', `将“${row.name}”设为当前门店主门店后，其原主门店仍会保留成员关系，仅取消主门店标记。`, '确认设置', false))) return
    try {
      const answer = await memberAction(MEMBER_LABELS.primary, storeId(detail.store), { employee_id: row.member.employee_id })
      toast(answer.success ? 'success' : 'warning', answer.message)
    } catch (error) {
      toast('error', errorText(error, '设置主门店失败'))
    }
  }
  async function removeMember(row: { member: StoreMember; name: string }): Promise<void> {
    if (!detail.store) return
    if (!can('store.member.manage')) return void toast('warning', '当前账号暂无维护门店成员权限')
    if (!(await confirmAsk('移出门店', `确定将“${row.name}”移出当前门店吗？该员工的其他门店关系不会受影响。`, '移出', true))) return
    try {
      const answer = await memberAction(MEMBER_LABELS.remove, storeId(detail.store), { employee_id: row.member.employee_id })
      toast(answer.success ? 'success' : 'warning', answer.message)
    } catch (error) {
      toast('error', errorText(error, '移除门店成员失败'))
    }
  }
  function openAppoint(): void {
    if (!can('store.update')) return void toast('warning', '当前账号暂无任命门店负责人权限')
    Object.assign(appoint, { open: true, employeeId: text(detail.store?.manager_employee_id), busy: false })
  }
  async function appointInPage(): Promise<void> {
    if (!detail.store || appoint.busy) return
    if (!appoint.employeeId) return void toast('warning', '请选择已在本店的员工')
    appoint.busy = true
    try {
      const answer = await memberAction(MEMBER_LABELS.manager, storeId(detail.store), { employee_id: appoint.employeeId })
      if (!answer.success) return void toast('warning', answer.message)
      appoint.open = false
      toast('success', answer.message)
    } catch (error) {
      toast('error', errorText(error, '任命门店负责人失败'))
    } finally {
      appoint.busy = false
    }
  }

  return {
    can, mayWrite, mayView, stores, loading, filters, page, pageSize, filtered, shownRows, range, cards, overview, figure, loadOverview, directory, managerName,
    load, openEditor, editor, editorProfileOnly, saveInPage, toggleStatus, makePrimary, openTransfer, transfer, transferInPage,
    drawer, detail, state, candidates, posts, memberRows, join, appoint, openDetail, joinInPage, changePost, memberPrimary, removeMember, openAppoint, appointInPage,
  }
}
