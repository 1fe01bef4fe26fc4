// The customer list's state and actions: the numbered page and figure loads,
// the filters, the detail (window or page), the create form (window or page
// dialog, answered here), quick follow-up, quick order, delete, export, and
// the import and batch operations (useCustomerBatch).
import { latestOnly } from '../../core/utils/latest'
import { errorText } from '../../core/utils/errorText'
import { computed, reactive, ref, watch } from 'vue'
import { useRoute } from 'vue-router'
import { readListForExport } from '../../core/api/pages'
import { useExportProgress } from '../../shell/exports/exportProgress'
import { isDesktopRuntime } from '../../core/desktop/bridge'
import { useSessionStore } from '../../core/session/store'
import { saveExportFile } from '../../core/utils/exportFile'
import type { ActionDialogModel, ActionValues } from '../../engine/actionField'
import { initialValues } from '../../engine/actionField'
import { customerFormFields } from '../../engine/customerFormFields'
import { createIdCardFiller, type IdCardFiller } from '../../engine/idCardFill'
import { useModuleActionAnswerer } from '../../engine/moduleActionAnswerer'
import { newFormKey, newSubmissionId } from '../../engine/moduleActionBridge'
import { useAccess } from '../../shell/useAccess'
import { openWindowOrDialog } from '../../shell/windows/openDialogWindow'
import { MAIN_WINDOW_LABEL } from '../../shell/windows/labels'
import { toast } from '../../shell/workbench/toast'
import { askToConfirm } from '../../shell/confirm'
import { customerContribution } from '../contributions'
import { copyCustomerRecord, customerUpdateBody, exportInParts } from '../rules'
import { useCustomerStore } from '../store'
import { useCustomerBatch } from './useCustomerBatch'
import { useCustomerDetail } from './useCustomerDetail'
import { usePagedCustomers } from './usePagedCustomers'
import type { CustomerRecord } from '../types'
import {
  CREATE_ACTION_LABEL,
  CREATE_PAGE_KEY,
  CREATE_WINDOW,
  FOLLOW_RESULTS,
  FOLLOW_WAYS,
  emptyFilters,
  listQuery,
  ownerChoices,
  quickOrderDefaults,
  quickOrderRecord,
  rangeText,
  statusConditions,
  summaryCards,
  createCustomerBody,
  customerExportName,
  type CustomerListStatus,
  type CustomerSummary,
  type QuickOrderValues,
} from './rules'

const routeText = (v: unknown) => (Array.isArray(v) ? String(v[0] ?? '') : typeof v === 'string' ? v : '')

export function useCustomerList(premiumOnly: () => boolean) {
  const store = useCustomerStore()
  const session = useSessionStore()
  const { fallback, can: may } = useAccess()
  const route = useRoute()

  const status = ref<CustomerListStatus>('all')
  const filters = reactive(emptyFilters())
  const paged = usePagedCustomers(
    (n, perPage) => store.queryCustomerPage({ ...listQuery(filters, status.value, premiumOnly()), page: n, per_page: perPage }),
    '加载客户列表失败',
  )
  const { page, pageSize, rows, total, loading, selection, loadPage, firstPage, allOnPage, selectPage, toggle } = paged
  const summary = reactive<CustomerSummary>({ total: 0, birthday: 0, pending: 0, ordered: 0 })
  const detail = useCustomerDetail(may, () => refresh())
  const { selected, detailOpen } = detail
  const deleting = ref('')
  const exporting = ref(false)
  const exportProgress = useExportProgress('客户', '位')

  const cards = computed(() => summaryCards(summary, rows.value.length))
  const range = computed(() => rangeText(page.value, pageSize.value, rows.value.length, total.value))
  const owners = computed(() => ownerChoices(store.owners, { id: session.user.user_id, name: session.user.name }))
  const canDelete = computed(() => may('customer.delete'))
  const canExport = computed(() => may('customer.export'))

  // ---- loading ----
  const statsLatest = latestOnly()

  async function loadStatistics(): Promise<void> {
    const mine = statsLatest.begin()
    const base = { premium_only: premiumOnly() }
    try {
      const [all, pending, birthday] = await Promise.all([
        store.getCustomerListStatistics({ ...base, include_consumption_statistics: true }),
        store.getCustomerListStatistics({ ...base, ...statusConditions('pending') }),
        store.getCustomerListStatistics({ ...base, ...statusConditions('birthday') }),
      ])
      if (!mine()) return
      Object.assign(summary, {
        total: Number(all.customer_count) || 0,
        ordered: Number(all.ordered_customer_count) || 0,
        pending: Number(pending.customer_count) || 0,
        birthday: Number(birthday.customer_count) || 0,
      })
    } catch (error) {
      if (mine()) toast('error', errorText(error, '加载客户统计失败'))
    }
  }

  function refresh(): void {
    firstPage()
    void loadStatistics()
  }

  // ticks survive a page change: a batch takes customers from several pages
  watch(page, () => void loadPage())
  watch([() => ({ ...filters }), status, pageSize], firstPage, { deep: true })
  watch(premiumOnly, () => {
    resetFilters()
    detailOpen.value = false
    selected.value = null
    void loadStatistics()
  })
  watch(() => store.listRevision, refresh)
  watch(
    () => store.items,
    () => {
      const held = selected.value && store.getByID(selected.value.customer_id)
      if (held) selected.value = copyCustomerRecord(held)
      refresh()
    },
  )

  function resetFilters(): void {
    Object.assign(filters, emptyFilters())
    status.value = 'all'
    firstPage()
  }

  function applyRoute(): void {
    if (routeText(route.query.workbench_context) !== 'customer-follow-ups') return
    status.value = 'pending'
    filters.store_id = routeText(route.query.store_id) || 'all'
  }
  watch(() => route.fullPath, applyRoute)

  // ---- detail ----
  const openDetail = (row: CustomerRecord) => detail.openDetail(row, '客户详情')

  async function saveDetail(record: CustomerRecord): Promise<void> {
    try {
      const saved = await store.updateRemoteCustomer(record.customer_id, customerUpdateBody(record))
      rows.value = rows.value.map((r) => (r.customer_id === saved.customer_id ? saved : r))
      selected.value = copyCustomerRecord(saved)
      refresh()
      toast('success', `${saved.customer_name} 的客户资料已保存`)
    } catch (error) {
      toast('error', errorText(error, '客户资料保存失败'))
    }
  }

  async function mergeDetail(record: CustomerRecord, sourceID: string): Promise<void> {
    if (may('customer.update')) await detail.mergeDetail(record, sourceID)
  }
  const { redeemGift } = detail

  // ---- create ----
  const create = reactive({ open: false, submitting: false, dialog: null as ActionDialogModel | null, values: {} as ActionValues })

  function createModel(): ActionDialogModel {
    const option = (o: { label: string; value: string }) => ({ label: o.label, value: o.value })
    return {
      pageKey: CREATE_PAGE_KEY,
      actionLabel: CREATE_ACTION_LABEL,
      actionKind: 'edit',
      title: '新增客户',
      width: '760px',
      primaryText: '保存',
      idempotencyKey: `customer-create:${newSubmissionId()}`,
      fields: customerFormFields({
        customerTypes: store.customerTypes.map(option),
        stores: store.stores.map(option),
        categories: store.categories.map(option),
        owners: owners.value,
        tags: store.tags.map(option),
      }),
    }
  }

  async function openCreate(): Promise<void> {
    await store.loadReferences(true).catch(() => undefined)
    if (may('customer.assign')) await store.loadOwners(true).catch((error) => console.warn('owners not loaded', errorText(error, '')))
    const model = createModel()
    create.dialog = model
    create.values = initialValues(model.fields)
    idCard = createIdCardFiller(create.values)
    await openWindowOrDialog({ kind: 'action', title: model.title, payload: model, ...CREATE_WINDOW }, () => (create.open = true))
  }

  // the page dialog fills gender, birthday and age from an 18-character card number
  let idCard: IdCardFiller | null = null
  watch(
    () => create.values.id_card,
    () => idCard?.onIdCardInput(),
  )

  /** Checks and posts the form; the message is the answer for a window and the toast for the page. */
  async function submitCreate(values: Record<string, unknown>, key: string | undefined): Promise<{ success: boolean; message: string }> {
    const checked = createCustomerBody(values, { stores: store.stores, tags: store.tags }, session.user.user_id)
    if (!checked.ok) return { success: false, message: checked.message }
    try {
      const created = await store.createRemoteCustomer(checked.body, key)
      refresh()
      return { success: true, message: `${created.customer_name}已新增到客户列表` }
    } catch (error) {
      return { success: false, message: errorText(error, '客户新增失败') }
    }
  }

  async function submitCreateInPage(): Promise<void> {
    if (create.submitting || !create.dialog) return
    create.submitting = true
    try {
      const answer = await submitCreate(create.values, create.dialog.idempotencyKey)
      if (answer.success) create.open = false
      toast(answer.success ? 'success' : 'error', answer.message)
    } finally {
      create.submitting = false
    }
  }

  useModuleActionAnswerer({
    pageKey: CREATE_PAGE_KEY,
    from: ['action'],
    actionLabels: [CREATE_ACTION_LABEL],
    user: () => session.user,
    roleCodes: () => fallback.value,
    permission: () => 'customer.create',
    handle: (s) => submitCreate(s.values ?? {}, typeof s.dialog.idempotencyKey === 'string' ? s.dialog.idempotencyKey : undefined),
    failureMessage: '客户新增失败',
  })

  // ---- quick follow-up ----
  const follow = reactive({ open: false, saving: false, customer: null as CustomerRecord | null, type: '电话', result: '继续跟进', content: '', next: '', key: '' })

  function openFollow(row: CustomerRecord): void {
    Object.assign(follow, { open: true, customer: copyCustomerRecord(row), type: FOLLOW_WAYS[0], result: FOLLOW_RESULTS[0], content: String(row.custom_fields?.next_action ?? '').slice(0, 1000), next: '', key: newFormKey('customer-follow-up') })
  }

  async function saveFollow(): Promise<void> {
    const customer = follow.customer
    if (!customer || follow.saving) return
    if (!follow.content.trim()) return void toast('warning', '请输入跟进内容')
    follow.saving = true
    try {
      await store.createRemoteFollowUp(customer.customer_id, {
        content: `${follow.result}：${follow.content.trim()}`,
        type: follow.type,
        ...(follow.next ? { next_follow_date: follow.next } : {}),
      }, false, follow.key)
      const held = store.getByID(customer.customer_id)
      if (held) {
        rows.value = rows.value.map((r) => (r.customer_id === held.customer_id ? copyCustomerRecord(held) : r))
        if (selected.value?.customer_id === held.customer_id) selected.value = copyCustomerRecord(held)
      }
      follow.open = false
      refresh()
      toast('success', `${customer.customer_name} 的跟进记录已保存`)
    } catch (error) {
      toast('error', errorText(error, '跟进记录保存失败'))
    } finally {
      follow.saving = false
    }
  }

  // ---- quick order ----
  const order = reactive({ open: false, saving: false, customer: null as CustomerRecord | null, values: null as QuickOrderValues | null, key: '' })

  async function openOrder(row: CustomerRecord): Promise<void> {
    if (isDesktopRuntime()) {
      const sent = await customerContribution('orders').openOrderWindow({
        initialCustomer: { id: row.customer_id, name: row.customer_name, phone: row.phone },
        originWindowLabel: MAIN_WINDOW_LABEL,
      }).catch(() => false)
      if (sent) return
    }
    Object.assign(order, {
      open: true,
      customer: copyCustomerRecord(row),
      values: quickOrderDefaults(row, owners.value.map((o) => o.label)),
      key: `customer-quick-order:${newSubmissionId()}`,
    })
  }

  async function saveOrder(): Promise<void> {
    const customer = order.customer
    if (!customer || !order.values || order.saving) return
    const checked = quickOrderRecord(customer, order.values)
    if (!checked.ok) return void toast('warning', checked.message)
    order.saving = true
    try {
      const created = await customerContribution('orders').createOrder({ ...checked.record, idempotency_key: order.key })
      order.open = false
      refresh()
      toast('success', `${customer.customer_name} 已快速下单：${String(created.order_no || created.title || '')}`)
    } catch (error) {
      toast('warning', errorText(error, '订单创建失败'))
    } finally {
      order.saving = false
    }
  }

  // ---- delete and export ----
  async function remove(row: CustomerRecord): Promise<void> {
    if (deleting.value) return
    const confirmed = await askToConfirm({
      title: '删除客户',
      message: `确认删除客户“${row.customer_name}”吗？关联资料将一并删除，且不可恢复。`,
      confirmText: '确认删除',
      cancelText: '取消',
      danger: true,
    })
    if (!confirmed) return
    deleting.value = row.customer_id
    try {
      await store.deleteCustomer(row.customer_id)
      refresh()
      if (selected.value?.customer_id === row.customer_id) {
        detailOpen.value = false
        selected.value = null
      }
      toast('success', `${row.customer_name} 已删除`)
    } catch (error) {
      toast('error', errorText(error, '删除客户失败，请稍后重试'))
    } finally {
      deleting.value = ''
    }
  }

  async function exportList(): Promise<void> {
    if (exporting.value) return
    if (!canExport.value) return void toast('warning', '当前账号暂无导出客户权限')
    if (rows.value.length === 0) return void toast('warning', '没有可导出的客户')
    exporting.value = true
    try {
      const query = listQuery(filters, status.value, premiumOnly())
      const file = await exportProgress.run(async ({ signal, onProgress }) => {
        const found = await readListForExport((page, perPage) => store.queryCustomerPage({ ...query, page, per_page: perPage }, signal), undefined, { signal, onProgress })
        return exportInParts(found.map((c) => c.customer_id), store.exportCustomers, signal)
      })
      if (!file) return void toast('info', '已取消导出')
      if (await saveExportFile(file, customerExportName())) toast('success', '客户档案已导出')
    } catch (error) {
      toast('error', errorText(error, '导出客户失败'))
    } finally {
      exporting.value = false
    }
  }

  const bulk = useCustomerBatch({ selection, selected, owners, stores: () => store.stores, may, refresh })

  function start(): void {
    applyRoute()
    void loadPage()
    void loadStatistics()
    void store.loadReferences().catch(() => undefined)
    if (may('customer.assign')) void store.loadOwners().catch((error) => console.warn('owners not loaded', errorText(error, '')))
  }

  return {
    store, status, filters, page, pageSize, rows, total, loading, selection, selected, detailOpen, deleting, exporting, exportProgress,
    cards, range, owners, canDelete, canExport, allOnPage, create, follow, order, bulk,
    start, refresh, resetFilters, selectPage, toggle, openDetail, saveDetail, mergeDetail, redeemGift,
    openCreate, submitCreateInPage, openFollow, saveFollow, openOrder, saveOrder, remove, exportList, may,
  }
}

export type CustomerList = ReturnType<typeof useCustomerList>
