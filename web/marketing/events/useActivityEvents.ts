// The events page: the list with its filters and pager, the detail (window or
// drawer), the page dialog's save (only the difference of the products) and delete.
import { latestOnly } from '../../core/utils/latest'
import { errorText } from '../../core/utils/errorText'
import { loadReferenceLists } from '../../core/api/references'
import { businessDate } from '../../core/utils/dates'
import { computed, reactive, ref } from 'vue'
import { useSessionStore } from '../../core/session/store'
import { askToConfirm } from '../../shell/confirm'
import { useModuleActionAnswerer } from '../../engine/moduleActionAnswerer'
import type { ModuleActionSubmission } from '../../engine/moduleActionBridge'
import { openModuleDetail } from '../../engine/moduleDetailBridge'
import { useAccess } from '../../shell/useAccess'
import { openWindowOrDialog } from '../../shell/windows/openDialogWindow'
import { orderListReloadNotice } from '../../orders/topics'
import { productsApi } from '../../products/api'
import { listenBridgeNotice } from '../../shell/bridge/answerer'
import { toast } from '../../shell/workbench/toast'
import { marketingEventsApi } from '../api'
import { readWholeList } from '../../core/api/pages'
import {
  DETAIL_WINDOW, eventActionModel, eventDetail, eventDetailPayload, eventRow, eventSaveRequest, FORM_WINDOW, PAGE_KEY, productChoice,
  productDifference, SAVE_LABEL, windowEventRequest,
  type EventDetail, type EventForm, type EventRow, type ProductChoice,
} from './rules'

type Row = Record<string, unknown>
const rowsOf = (v: unknown): Row[] => (Array.isArray(v) ? (v as Row[]) : Array.isArray((v as { data?: unknown })?.data) ? ((v as { data: Row[] }).data) : [])

export function useActivityEvents() {
  const session = useSessionStore()
  const { fallback, can } = useAccess()
  const rights = computed(() => ({ create: can('huixiao.create'), update: can('huixiao.update'), remove: can('huixiao.delete') }))
  const filters = reactive({ keyword: '', status: 'all' })
  const state = reactive({ page: 1, pageSize: 20, total: 0, loading: false })
  const rows = ref<EventRow[]>([])
  const choices = ref<ProductChoice[]>([])
  const latest = latestOnly()

  async function load(): Promise<void> {
    const mine = latest.begin()
    state.loading = true
    rows.value = []
    try {
      const query: Record<string, string | number> = { page: state.page, per_page: state.pageSize }
      if (filters.keyword.trim()) query.keyword = filters.keyword.trim()
      if (filters.status !== 'all') query.status = filters.status
      // the product choices are a reference list: one the account may not read leaves them empty
      const [page, lists] = await Promise.all([marketingEventsApi.listHuixiaoEvents(query), loadReferenceLists({ products: () => readWholeList((page, perPage) => productsApi.listProducts({ page, per_page: perPage })) })])
      if (!mine()) return
      state.total = Number(page?.total) || 0
      choices.value = lists.products.ok ? rowsOf(lists.products.value).map(productChoice) : []
      rows.value = rowsOf(page).map(eventRow)
      const last = Math.max(1, Math.ceil(state.total / state.pageSize))
      if (state.page > last) {
        state.page = last
        return load()
      }
    } catch (error) {
      if (!mine()) return
      rows.value = []
      choices.value = []
      toast('error', errorText(error, '加载会销活动失败'))
    } finally {
      if (mine()) state.loading = false
    }
  }
  const search = () => {
    state.page = 1
    return load()
  }

  // the detail
  const detail = ref<EventDetail | null>(null)
  const drawerOpen = ref(false)
  const panelKey = ref(0)
  async function loadDetail(id: string): Promise<EventDetail> {
    const [event, products, invitations, stats] = await Promise.all([
      marketingEventsApi.getHuixiaoEvent(id),
      marketingEventsApi.listHuixiaoEventProducts(id),
      readWholeList((page, perPage) => marketingEventsApi.listHuixiaoInvitations(id, { page, per_page: perPage })),
      marketingEventsApi.getHuixiaoEventStats(id),
    ])
    const d = eventDetail(event, rowsOf(products), rowsOf(invitations), stats ?? {}, choices.value)
    const index = rows.value.findIndex((r) => r.event_id === id)
    if (index >= 0) rows.value[index] = { ...rows.value[index], ...d }
    detail.value = d
    return d
  }
  async function openDetail(row: EventRow): Promise<void> {
    try {
      const d = await loadDetail(row.event_id)
      await openModuleDetail(eventDetailPayload(d), () => (drawerOpen.value = true), DETAIL_WINDOW)
    } catch (error) {
      toast('error', errorText(error, '加载活动详情失败'))
    }
  }
  const reloadDetail = () => (detail.value ? loadDetail(detail.value.event_id).catch((e: unknown) => toast('error', errorText(e, '加载活动详情失败'))) : undefined)
  const stopReload = listenBridgeNotice(orderListReloadNotice, () => {
    if (drawerOpen.value) void reloadDetail()
  })

  // the page dialog
  const dialog = reactive({ open: false, editing: '', saving: false, key: '', createdId: '' })
  const form = ref<EventForm>({ name: '', startDate: '', endDate: '', location: '', description: '', rows: [] })
  async function openForm(target: EventDetail | null): Promise<void> {
    if (target ? !rights.value.update : !rights.value.create) return toast('warning', target ? '当前账号暂无编辑活动权限' : '当前账号暂无新建活动权限')
    const today = businessDate()
    const model = eventActionModel(target, choices.value, today, crypto.randomUUID())
    await openWindowOrDialog({ kind: 'action', title: model.title, payload: model, ...FORM_WINDOW }, (shown) => showFormInPage(target, today, String(shown.idempotencyKey)))
  }
  function showFormInPage(target: EventDetail | null, today: string, key: string): void {
    form.value = target
      ? {
          name: String(target.name ?? ''), startDate: String(target.start_date ?? '').slice(0, 10), endDate: String(target.end_date ?? '').slice(0, 10),
          location: String(target.location ?? ''), description: String(target.description ?? ''),
          rows: target.activity_products.length ? target.activity_products.map((p) => ({ productID: p.product_id, price: p.price })) : [{ productID: '', price: null }],
        }
      : { name: '', startDate: today, endDate: today, location: '', description: '', rows: [{ productID: '', price: null }] }
    // one key per opened form, the window's or the page's: a repeat after a failure continues with the event it made
    Object.assign(dialog, { open: true, editing: target?.event_id ?? '', key, createdId: '' })
  }
  async function saveForm(): Promise<void> {
    if (dialog.saving) return
    const request = eventSaveRequest(form.value, choices.value, String(session.user.user_id ?? ''))
    if (typeof request === 'string') return toast('warning', request)
    const { event: body, products: wanted } = request
    dialog.saving = true
    const existing = dialog.editing || dialog.createdId
    let id = existing
    const done = existing && !dialog.createdId ? '活动已更新' : '活动已创建'
    let eventSaved = false
    try {
      if (existing) await marketingEventsApi.updateHuixiaoEvent(existing, body)
      else {
        const made = await marketingEventsApi.createHuixiaoEvent(body, dialog.key)
        id = String(made?.event_id ?? made?.id ?? '')
        dialog.createdId = id
      }
      eventSaved = true
      const current = rowsOf(await marketingEventsApi.listHuixiaoEventProducts(id))
      const diff = productDifference(current, wanted)
      await Promise.all(diff.remove.map((productId) => marketingEventsApi.deleteHuixiaoEventProduct(id, productId)))
      for (const p of diff.add) await marketingEventsApi.addHuixiaoEventProduct(id, p)
    } catch (error) {
      dialog.saving = false
      // the event itself went through: only its products are said as not saved
      toast('error', eventSaved ? `${done}，活动产品未全部保存：${errorText(error, '请重试')}` : errorText(error, '保存活动失败'))
      // the true state, not the form's hope
      if (id) {
        await loadDetail(id).catch(() => undefined)
        if (detail.value?.event_id === id) {
          panelKey.value += 1
          toast('warning', '活动产品未全部保存，已显示当前配置，请核对后重试')
        }
      }
      return
    }
    dialog.saving = false
    dialog.open = false
    state.page = 1
    await load()
    await loadDetail(id).catch(() => undefined)
    panelKey.value += 1
    drawerOpen.value = true
    toast('success', done)
  }

  // the form window's submissions; a repeat under the same opening continues
  // with the event it made and the products already added
  const windowSaves = new Map<string, { eventId: string; added: Set<string> }>()
  async function saveFromWindow(s: ModuleActionSubmission): Promise<{ success: boolean; message: string }> {
    const v = (s.values ?? {}) as Record<string, unknown>
    const recordId = typeof s.dialog.recordId === 'string' ? s.dialog.recordId.trim() : ''
    const request = windowEventRequest(v, choices.value, String(session.user.user_id ?? ''))
    if (typeof request === 'string') return { success: false, message: request }
    const body = request.event
    if (recordId) {
      await marketingEventsApi.updateHuixiaoEvent(recordId, body)
    } else {
      const key = typeof s.dialog.idempotencyKey === 'string' && s.dialog.idempotencyKey ? s.dialog.idempotencyKey : s.submissionId
      let saved = windowSaves.get(key)
      if (!saved) {
        const made = await marketingEventsApi.createHuixiaoEvent(body, key)
        saved = { eventId: String(made?.event_id ?? made?.id ?? ''), added: new Set() }
        windowSaves.set(key, saved)
      }
      try {
        for (const p of request.products) {
          if (saved.added.has(p.product_id)) continue
          await marketingEventsApi.addHuixiaoEventProduct(saved.eventId, p)
          saved.added.add(p.product_id)
        }
      } catch (error) {
        // the event is made: a repeat adds only the products still missing
        state.page = 1
        void load()
        const missing = request.products.filter((p) => !saved.added.has(p.product_id)).length
        return { success: false, message: `活动已创建，${missing} 个活动产品未添加：${errorText(error, '请重试')}` }
      }
    }
    state.page = 1
    void load()
    return { success: true, message: recordId ? '活动已更新' : '活动已创建' }
  }
  useModuleActionAnswerer({
    pageKey: PAGE_KEY,
    from: ['action'],
    actionLabels: [SAVE_LABEL],
    user: () => session.user,
    roleCodes: () => fallback.value,
    permission: (s) => (s.dialog.recordId ? 'huixiao.update' : 'huixiao.create'),
    deniedMessage: (s) => (s.dialog.recordId ? '当前账号暂无编辑活动权限' : '当前账号暂无新建活动权限'),
    failureMessage: '创建活动失败',
    handle: saveFromWindow,
  })

  async function remove(row: EventRow): Promise<void> {
    if (!rights.value.remove) return toast('warning', '当前账号暂无删除活动权限')
    const ok = await askToConfirm({ title: '删除活动', message: `确认删除活动“${row.title}”吗？`, confirmText: '删除', cancelText: '取消', danger: true })
    if (!ok) return
    try {
      await marketingEventsApi.deleteHuixiaoEvent(row.event_id)
      if (detail.value?.event_id === row.event_id) drawerOpen.value = false
      state.page = 1
      await load()
      toast('success', '活动已删除')
    } catch (error) {
      toast('error', errorText(error, '删除活动失败'))
    }
  }

  return { rights, filters, state, rows, choices, detail, drawerOpen, panelKey, dialog, form, load, search, openDetail, reloadDetail, openForm, saveForm, remove, stopReload }
}
