// The lead page: filters and the owner-keyword query, the numbered loads of the
// store, the form (one submission key per opened form), delete, batch assign,
// sources, export, import and the drawer (follow-ups, follow-up, convert).
import { errorText } from '../../core/utils/errorText'
import { computed, reactive, ref, watch } from 'vue'
import { useSessionStore } from '../../core/session/store'
import { saveExportFile } from '../../core/utils/exportFile'
import { newFormKey, newSubmissionId } from '../../engine/moduleActionBridge'
import { useAccess } from '../../shell/useAccess'
import { toast } from '../../shell/workbench/toast'
import { askToConfirm } from '../../shell/confirm'
import { ownerChoices } from '../list/rules'
import { useCustomerStore } from '../store'
import { omit, type LeadAnswer, type LeadFollowUp } from './leadState'
import { useLeadWindows } from './useLeadWindows'
import { emptyLeadForm, leadFormFrom, leadRangeText, ownerKeywordQuery, readLeadImport, type LeadForm, type LeadRecord } from './rules'

const FOLLOW_KEY = 'intent-customer-follow-up'

export function useLeadPage() {
  const store = useCustomerStore()
  const session = useSessionStore()
  const { can } = useAccess()
  const may = (code: string) => can(code) && (code === 'intent_customer.export' || code === 'order.create' || can('intent_customer.view'))

  const filters = reactive({ keyword: '', source: 'all', status: 'all', destination: '', dates: [] as string[] })
  const page = ref(1)
  const pageSize = ref(20)
  const ticks = ref<string[]>([])
  const range = computed(() => leadRangeText(page.value, pageSize.value, store.leadItems.length, store.leadItemsTotal))
  const owners = computed(() => ownerChoices(store.owners, { id: session.user.user_id, name: session.user.name }))

  function query(): Record<string, unknown> | null {
    const owner = ownerKeywordQuery(filters.keyword, store.owners)
    if (!owner.ok) {
      store.invalidateLeadQuery()
      toast('warning', owner.message)
      return null
    }
    return {
      ...owner.query,
      source: filters.source === 'all' ? '' : filters.source,
      status: filters.status === 'all' ? '' : filters.status,
      intended_destination: filters.destination.trim(),
      travel_start_date: filters.dates?.[0] ?? '',
      travel_end_date: filters.dates?.[1] ?? '',
      page: page.value,
      per_page: pageSize.value,
    }
  }

  async function load(reset = false): Promise<void> {
    const q = query()
    if (!q) return
    ticks.value = []
    try {
      await store.loadLeads(reset, q)
    } catch (error) {
      toast('warning', errorText(error, '意向客户数据加载失败'))
    }
  }

  function firstPage(): void {
    if (page.value !== 1) page.value = 1
    else void load(true)
  }
  watch([() => filters.source, () => filters.status, () => filters.destination, () => filters.dates, pageSize], firstPage, { deep: true })
  watch(page, () => void load())

  function resetFilters(): void {
    Object.assign(filters, { keyword: '', source: 'all', status: 'all', destination: '', dates: [] })
    firstPage()
  }

  const canTick = (lead: LeadRecord) => may('intent_customer.assign') && lead.status_code !== 'converted'
  function toggle(lead: LeadRecord, on: boolean): void {
    ticks.value = on ? [...new Set([...ticks.value, lead.id])] : ticks.value.filter((id) => id !== lead.id)
  }

  const show = (answer: LeadAnswer) => toast(answer.success ? 'success' : 'warning', answer.message)

  // ---- form ----
  const form = reactive({ open: false, busy: false, editing: '' as string, values: emptyLeadForm() as LeadForm, key: '' })

  async function openCreate(): Promise<void> {
    if (!may('intent_customer.create')) return void toast('warning', '当前账号暂无新增意向客户权限')
    await store.loadLeadSources().catch(() => undefined)
    await windows.openFormWindow(null, () => Object.assign(form, { open: true, editing: '', values: emptyLeadForm(), key: `intent-customer:${newSubmissionId()}` }))
  }

  async function openEdit(lead: LeadRecord): Promise<void> {
    if (!may('intent_customer.update')) return void toast('warning', '当前账号暂无编辑意向客户权限')
    if (lead.status_code === 'converted') return void toast('warning', '已转化意向客户不能编辑')
    await store.loadLeadSources().catch(() => undefined)
    await windows.openFormWindow(store.getLeadByID(lead.id) ?? lead, () => Object.assign(form, { open: true, editing: lead.id, values: leadFormFrom(lead), key: '' }))
  }

  async function saveForm(): Promise<void> {
    if (form.busy) return
    form.busy = true
    try {
      // a retried registration reuses the form's key: the server answers with the first lead
      const answer = form.editing ? await store.updateLead(form.editing, form.values) : await store.createLead(form.values, form.key)
      if (!answer.success) return void toast('warning', answer.message)
      form.open = false
      page.value = 1
      toast('success', answer.message)
    } finally {
      form.busy = false
    }
  }

  // ---- delete ----
  async function remove(lead: LeadRecord): Promise<void> {
    if (!may('intent_customer.delete')) return void toast('warning', '当前账号暂无删除意向客户权限')
    if (lead.status_code === 'converted') return void toast('warning', '已转化意向客户不能删除')
    const confirmed = await askToConfirm({ title: '删除意向客户', message: `确认删除意向客户“${lead.customer_name}”吗？`, confirmText: '删除', cancelText: '取消', danger: true })
    if (!confirmed) return
    const answer = await store.deleteLead(lead.id)
    if (answer.success) {
      ticks.value = ticks.value.filter((id) => id !== lead.id)
      page.value = 1
    }
    show(answer)
  }

  // ---- batch assign ----
  const assign = reactive({ open: false, busy: false, ownerId: '' })
  async function openAssign(): Promise<void> {
    if (ticks.value.length === 0) return void toast('warning', '请先选择意向客户')
    await store.loadOwners().catch(() => undefined)
    Object.assign(assign, { open: true, ownerId: '' })
  }
  async function confirmAssign(): Promise<void> {
    if (assign.busy) return
    assign.busy = true
    try {
      const answer = await store.assignManyLeads([...ticks.value], assign.ownerId)
      if (answer.success) {
        ticks.value = []
        assign.open = false
      }
      show(answer)
    } finally {
      assign.busy = false
    }
  }

  // ---- sources ----
  // `key`: one per opened source form
  const sources = reactive({ open: false, busy: false, name: '', key: '' })
  async function openSources(): Promise<void> {
    await store.loadLeadSources().catch(() => undefined)
    Object.assign(sources, { open: true, name: '', key: newFormKey('intent-customer-sources') })
  }
  async function addSource(): Promise<void> {
    if (sources.busy) return
    sources.busy = true
    try {
      const name = sources.name.trim()
      const answer = await store.addLeadSource(sources.name, sources.key)
      if (!answer.success) return void toast('warning', answer.message)
      if (form.open) form.values.source = name
      Object.assign(sources, { open: false, name: '' })
      toast('success', answer.message)
    } finally {
      sources.busy = false
    }
  }

  // ---- export and import ----
  async function exportLeads(): Promise<void> {
    if (!may('intent_customer.export')) return void toast('warning', '当前账号暂无导出意向客户权限')
    const q = query()
    if (!q) return
    const filtersOnly = omit(q, ['page', 'per_page'])
    try {
      const file = await store.exportLeads(filtersOnly as Record<string, string>)
      if (await saveExportFile(file, '意向客户.csv')) toast('success', '已导出当前筛选结果')
    } catch (error) {
      toast('warning', errorText(error, '导出意向客户失败'))
    }
  }

  const report = reactive({ open: false, data: null as LeadAnswer['report'] | null })
  async function importFile(file: { name: string; text(): Promise<string> }): Promise<void> {
    if (!may('intent_customer.import')) return void toast('warning', '当前账号暂无批量导入意向客户权限')
    if (!/\.csv$/i.test(file.name)) return void toast('warning', '当前桌面端支持导入 CSV 文件，请按导出模板填写后再导入')
    let read
    try {
      read = readLeadImport(await file.text())
    } catch {
      return void toast('warning', '导入文件读取失败，请检查 CSV 编码和列格式')
    }
    if (!read.ok) return void toast('warning', read.message)
    const answer = await store.importLeads(read.items)
    if (!answer.success || !answer.report) return void toast('warning', answer.message)
    if (answer.message) toast('warning', answer.message.replace(/^，/, ''))
    Object.assign(report, { open: true, data: answer.report })
    page.value = 1
  }

  // ---- drawer ----
  // `key`: the follow-up form's, renewed once a follow-up is saved
  const drawer = reactive({ open: false, lead: null as LeadRecord | null, followUps: [] as LeadFollowUp[], content: '', type: '电话', next: '', busy: false, key: '', owner: '' })
  async function openDetail(row: LeadRecord): Promise<void> {
    await windows.openDetailWindow(row, () => showDrawer(row))
  }
  async function showDrawer(row: LeadRecord): Promise<void> {
    const lead = store.getLeadByID(row.id) ?? row
    Object.assign(drawer, { open: true, lead, followUps: store.leadFollowUpsByID(lead.id), content: '', type: '电话', next: '', key: newFormKey(FOLLOW_KEY), owner: lead.owner_id ?? '' })
    try {
      drawer.followUps = await store.loadLeadFollowUps(lead.id, true)
    } catch {
      toast('warning', '跟进记录加载失败')
    }
  }
  async function follow(): Promise<void> {
    const lead = drawer.lead
    if (!lead || drawer.busy) return
    drawer.busy = true
    try {
      const answer = await store.followLead(lead.id, { content: drawer.content, type: drawer.type, next_follow_at: drawer.next }, drawer.key)
      show(answer)
      if (answer.success) {
        Object.assign(drawer, { content: '', key: newFormKey(FOLLOW_KEY) })
        drawer.followUps = store.leadFollowUpsByID(lead.id)
        drawer.lead = store.leadDetails[lead.id] ?? lead
      }
    } finally {
      drawer.busy = false
    }
  }
  async function assignInDrawer(): Promise<void> {
    const lead = drawer.lead
    if (!lead || drawer.busy) return
    if (!may('intent_customer.assign')) return void toast('warning', '当前账号暂无分配负责人权限')
    if (!drawer.owner) return void toast('warning', '请选择负责人')
    drawer.busy = true
    try {
      const answer = await store.assignLead(lead.id, drawer.owner)
      show(answer)
      if (answer.success) drawer.lead = store.leadDetails[lead.id] ?? lead
    } catch (error) {
      toast('warning', errorText(error, '分配负责人失败'))
    } finally {
      drawer.busy = false
    }
  }
  async function convert(): Promise<void> {
    const lead = drawer.lead
    if (!lead || drawer.busy) return
    if (!may('intent_customer.convert')) return void toast('warning', '当前账号暂无转化意向客户权限')
    const confirmed = await askToConfirm({ title: '转正式客户', message: `确认将“${lead.customer_name}”转为正式客户吗？转化后原始线索将保留为已转客户。`, confirmText: '确认转化', cancelText: '取消' })
    if (!confirmed || drawer.busy) return
    drawer.busy = true
    try {
      const answer = await store.convertLead(lead.id)
      show(answer)
      if (answer.success) drawer.lead = store.leadDetails[lead.id] ?? lead
    } finally {
      drawer.busy = false
    }
  }

  const windows = useLeadWindows({
    store,
    may,
    page,
    owners,
    drawerLead: () => (drawer.open ? drawer.lead : null),
    refreshDrawer: (lead) => {
      drawer.lead = lead
      drawer.followUps = store.leadFollowUpsByID(lead.id)
    },
  })

  async function start(): Promise<void> {
    if (may('intent_customer.assign')) await store.loadOwners().catch(() => undefined)
    await Promise.all([load(true), store.loadLeadSources().catch((error) => toast('warning', errorText(error, '意向客户数据加载失败')))])
  }

  return {
    store, filters, page, pageSize, ticks, range, owners, form, assign, sources, report, drawer, may, ordering: windows.ordering,
    openOrder: windows.openOrder, submitOrderInPage: windows.submitOrderInPage,
    start, load, firstPage, resetFilters, canTick, toggle, openCreate, openEdit, saveForm, remove, openAssign, confirmAssign,
    openSources, addSource, exportLeads, importFile, openDetail, follow, convert, assignInDrawer,
  }
}
