// The tour product page: filters, paging on the server (loads wait 250 ms and
// replace one still waiting), the route form, detail, share link and route
// types (in a window in the desktop, else in the page), a product's
// departures and base cost, delete and export.
import { latestOnly } from '../core/utils/latest'
import { ElMessage } from 'element-plus'
import { computed, onBeforeUnmount, reactive, ref, watch } from 'vue'
import { isDesktopRuntime } from '../core/desktop/bridge'
import { downloadCsv } from '../core/utils/exportFile'
import { askToConfirm } from '../shell/confirm'
import { useDepartureStore } from '../departures/store'
import { useEnterpriseStore } from '../enterprise/store'
import { failureText } from '../shell/pickers/remoteSearch'
import { useAccess } from '../shell/useAccess'
import { openWindowOrDialog } from '../shell/windows/openDialogWindow'
import { PRODUCT_LIST_SIZE } from '../departures/windowRules'
import type { EmployeeOption, ProductOption } from '../departures/types'
import { askProductDepartureInPage, type ProductDepartureBody } from '../departures/productDepartureWindowBridge'
import { engineSlot } from '../engine/slots'
import { productsApi } from './api'
import { shareLink } from './detail/rules'
import { useProductPageAnswerers } from './pageAnswerers'
import { BASE_COST_SIZE, baseCostPayload, fitsWindowPayload, TOUR_PRODUCT_WINDOW_SIZES } from './windows'
import { defaultPrice, emptyProductFilters, lastPage, productCsvName, productCsvRows, productListQuery } from './page'
import { text } from './rules'
import { PRODUCT_PAGE_KEY, useProductStore } from './store'
import type { ProductRecord, TourType } from './types'

const LOAD_DELAY_MS = 250

function formKey(): string {
  return `tour-product-${Date.now()}-${Math.floor(Math.random() * 0xffffffff).toString(16)}`
}

export function useProductPage() {
  const store = useProductStore()
  const { can } = useAccess()
  const departures = useDepartureStore()
  const enterprise = useEnterpriseStore()

  const filters = reactive(emptyProductFilters())
  const page = ref(1)
  const pageSize = ref(20)
  const rows = computed(() => store.rows(PRODUCT_PAGE_KEY) as ProductRecord[])
  const form = reactive<{ open: boolean; record: Record<string, unknown> | null; key: string }>({ open: false, record: null, key: '' })
  const detail = reactive<{ open: boolean; record: ProductRecord | null }>({ open: false, record: null })
  const share = reactive<{ open: boolean; record: Record<string, unknown> | null }>({ open: false, record: null })
  const typeSettings = ref(false)
  const baseCost = reactive({ open: false, payload: baseCostPayload('', '', false, false, false) })
  // a product's departures in the page, when their window does not open
  const departureList = reactive({ open: false, product: null as ProductOption | null, employeeOptions: [] as EmployeeOption[], canCreate: false })
  const askDeparture = (body: ProductDepartureBody) => askProductDepartureInPage(body, { store: departures, can })
  const canManageTypes = computed(() => can('product.create') || can('product.update'))
  const canOpenBaseCost = computed(() => can('finance.product_base_cost.view') && engineSlot('ProductBaseCostWorkspace') !== null)
  let timer: ReturnType<typeof setTimeout> | null = null
  const latest = latestOnly()

  async function load(): Promise<void> {
    const mine = latest.begin()
    try {
      await store.loadTourProducts(productListQuery(filters, page.value, pageSize.value))
      if (!mine()) return
      const last = lastPage(store.tourProductTotal, pageSize.value)
      if (page.value > last) page.value = last
    } catch (error) {
      if (mine()) ElMessage.error(failureText(error, '加载旅游线路失败'))
    }
  }

  function schedule(): void {
    if (timer) clearTimeout(timer)
    timer = setTimeout(() => {
      timer = null
      void load()
    }, LOAD_DELAY_MS)
  }

  watch(() => [filters.keyword, filters.type, filters.destination, filters.status, pageSize.value], () => {
    if (page.value !== 1) page.value = 1
    else schedule()
  })
  watch(page, schedule)
  onBeforeUnmount(() => {
    if (timer) clearTimeout(timer)
    latest.drop()
  })

  function start(): void {
    void load()
    store.loadTourTypes().catch(() => undefined)
  }

  function reset(): void {
    Object.assign(filters, emptyProductFilters())
  }

  const departureCount = (row: Record<string, unknown>): number => {
    const id = text(row.id) || text(row.product_id)
    const name = text(row.title) || text(row.product_name)
    return departures.items.filter((d) => (id && d.productId === id) || (name && d.productName === name)).length
  }
  async function openCreate(): Promise<void> {
    if (!can('product.create')) {
      ElMessage.warning('当前账号暂无新增旅游线路权限')
      return
    }
    await openForm(null)
  }

  function employeeRecords(): Record<string, unknown>[] {
    return enterprise.rows('enterprise-employees') as Record<string, unknown>[]
  }

  /** The route form: in its window in the desktop, else (or when that fails) in the page. */
  async function openForm(record: ProductRecord | null): Promise<void> {
    const inPage = () => Object.assign(form, { open: true, record, key: record ? '' : formKey() })
    if (!isDesktopRuntime()) return void inPage()
    await Promise.allSettled([store.loadTourTypes(), enterprise.loadEmployees()])
    const payload = { mode: 'form', ...(record ? { record } : {}), tourTypes: store.sortedTourTypes, employeeRecords: employeeRecords() }
    // a record too large for a window address (an old data-URL cover) is edited in the page
    if (fitsWindowPayload(payload)) await openWindowOrDialog({ kind: 'tour-product', title: record ? '编辑旅游线路' : '新增旅游线路', payload, ...TOUR_PRODUCT_WINDOW_SIZES.form }, inPage)
    else inPage()
  }

  async function openEdit(row: ProductRecord): Promise<void> {
    if (!can('product.update')) {
      ElMessage.warning('当前账号暂无编辑旅游线路权限')
      return
    }
    try {
      const record = await store.getTourProduct(row.id)
      await openForm(record)
    } catch (error) {
      ElMessage.error(failureText(error, '加载旅游线路详情失败'))
    }
  }

  async function openDetail(row: ProductRecord): Promise<void> {
    let record: ProductRecord
    try {
      record = await store.getTourProduct(row.id)
    } catch (error) {
      ElMessage.error(failureText(error, '加载线路详情失败'))
      return
    }
    const payload = {
      mode: 'detail',
      record,
      tourTypes: store.sortedTourTypes,
      departuresCount: departureCount(record),
      canOpenBaseCost: canOpenBaseCost.value,
      canManageBaseCost: can('finance.product_base_cost.manage'),
      canReallocateBaseCost: can('finance.product_base_cost.reallocate'),
      canVoidBaseCost: can('finance.product_base_cost.void'),
    }
    const inPage = () => Object.assign(detail, { open: true, record })
    // a record too large for a window address is shown in the page
    if (fitsWindowPayload(payload)) await openWindowOrDialog({ kind: 'tour-product', title: '旅游线路详情', payload, ...TOUR_PRODUCT_WINDOW_SIZES.detail }, inPage)
    else inPage()
  }

  async function openShare(row: ProductRecord): Promise<void> {
    if (!can('product.view')) {
      ElMessage.warning('当前账号暂无查看线路分享权限')
      return
    }
    try {
      const shared = await store.createTourProductShareAPI(row.id)
      const link = shareLink(shared.share_url)
      if (!link) throw new Error('分享链接地址无效')
      const record = { ...shared, share_url: link }
      await openWindowOrDialog({ kind: 'tour-product', title: '线路分享', payload: { mode: 'share', record }, ...TOUR_PRODUCT_WINDOW_SIZES.share }, () => Object.assign(share, { open: true, record }))
    } catch (error) {
      ElMessage.error(failureText(error, '生成分享链接失败'))
    }
  }

  async function openTypeSettings(): Promise<void> {
    if (!canManageTypes.value) {
      ElMessage.warning('当前账号暂无线路类型管理权限')
      return
    }
    try {
      await store.loadTourTypes()
    } catch (error) {
      ElMessage.error(failureText(error, '加载线路类型失败'))
      return
    }
    await openWindowOrDialog({ kind: 'tour-product', title: '线路类型设置', payload: { mode: 'type-settings', tourTypes: store.sortedTourTypes }, ...TOUR_PRODUCT_WINDOW_SIZES['type-settings'] }, () => (typeSettings.value = true))
  }

  const saveType = (type: Partial<TourType>, idempotencyKey = ''): Promise<TourType> => store.saveTourTypeAPI(type, idempotencyKey)

  /** Removes a type; the filter and nothing else forgets it. */
  async function removeType(type: TourType): Promise<void> {
    await store.removeTourTypeAPI(type.id)
    if (filters.type === type.code) filters.type = 'all'
  }

  async function openDepartures(row: ProductRecord): Promise<void> {
    if (!can('tour_departure.view')) {
      ElMessage.warning('当前账号暂无查看团期权限')
      return
    }
    const id = text(row.id) || text(row.product_id)
    if (!id) {
      ElMessage.warning('未找到线路编号，无法加载团期')
      return
    }
    await departures.ensureReferences()
    const name = text(row.title) || text(row.product_name)
    const product: ProductOption = departures.productOptions.find((o) => o.value === id) ?? {
      value: id,
      label: name || '当前线路',
      departureCity: text(row.departure_city),
      days: Math.max(1, Number(row.duration_days ?? row.duration) || 1),
      price: defaultPrice(row) ?? (Number(row.adult_price ?? row.amount) || 0),
    }
    // the page has no list of its own: it says where to go on
    await openWindowOrDialog(
      {
        kind: 'tour-departure',
        title: `${name || '当前线路'} - 团期`,
        payload: { mode: 'product-list', product, productOptions: [product], employeeOptions: departures.employeeOptions, canCreate: can('tour_departure.create') },
        ...PRODUCT_LIST_SIZE,
      },
      () => Object.assign(departureList, { open: true, product, employeeOptions: [...departures.employeeOptions], canCreate: can('tour_departure.create') }),
    )
  }

  async function openBaseCost(row: Record<string, unknown>): Promise<void> {
    if (!can('finance.product_base_cost.view')) {
      ElMessage.warning('当前账号暂无查看线路基础成本权限')
      return
    }
    const id = text(row.id) || text(row.product_id)
    if (!id) {
      ElMessage.warning('未找到线路编号，无法打开基础成本')
      return
    }
    const name = text(row.title) || text(row.product_name) || '当前线路'
    const payload = baseCostPayload(id, name, can('finance.product_base_cost.manage'), can('finance.product_base_cost.reallocate'), can('finance.product_base_cost.void'))
    await openWindowOrDialog({ kind: 'product-base-cost', title: `${name} - 线路基础成本`, payload, ...BASE_COST_SIZE }, (shown) => Object.assign(baseCost, { open: true, payload: shown }))
  }

  /** Saves a product (from the page's form or a window), then page 1 is loaded again; throws on failure. */
  async function saveProduct(record: Record<string, unknown>, id: string, idempotencyKey: string): Promise<string> {
    if (id) await store.updateTourProductAPI(id, record)
    else await store.createTourProductAPI(record, idempotencyKey)
    if (page.value !== 1) page.value = 1
    else await load()
    return id ? '线路已更新' : '线路已创建'
  }

  /** The in-page form's save: throws so the form stays open with the message. */
  async function submitRecord(record: Record<string, unknown>): Promise<void> {
    ElMessage.success(await saveProduct(record, text(record.id), form.key))
  }

  async function remove(row: ProductRecord): Promise<void> {
    if (!can('product.delete')) {
      ElMessage.warning('当前账号暂无删除旅游线路权限')
      return
    }
    // the service's counts; one that cannot be read leaves the refusal to the service
    const use = await productsApi.productUse(row.id)
    if (use.departures) {
      ElMessage.warning(`该线路已关联 ${use.departures} 个团期，不能删除`)
      return
    }
    if (use.orders) {
      ElMessage.warning(`该线路已关联 ${use.orders} 个订单，不能删除`)
      return
    }
    const yes = await askToConfirm({ title: '删除旅游线路', message: `确认删除线路“${row.title}”吗？删除后无法恢复。`, confirmText: '删除', cancelText: '取消', danger: true })
    if (!yes) return
    try {
      await store.removeTourProductAPI(row.id)
      await load()
      ElMessage.success('线路已删除')
    } catch (error) {
      ElMessage.error(failureText(error, '删除线路失败'))
    }
  }

  async function exportRows(): Promise<void> {
    if (!can('product.export')) {
      ElMessage.warning('当前账号暂无导出旅游线路权限')
      return
    }
    try {
      if (await downloadCsv(productCsvName(), productCsvRows(rows.value, store.sortedTourTypes))) ElMessage.success('已导出当前页线路')
    } catch (error) {
      ElMessage.error(failureText(error, '导出旅游线路失败'))
    }
  }

  useProductPageAnswerers({ can, departures, saveProduct, saveType, removeType, types: () => store.sortedTourTypes })

  return {
    store, enterprise, filters, page, pageSize, rows, form, detail, share, typeSettings, baseCost, departureList, askDeparture, can, canManageTypes, canOpenBaseCost, start, reset, load,
    departureCount, saveProduct, openCreate, openEdit, openDetail, openShare, openTypeSettings, saveType, removeType, openDepartures, openBaseCost, submitRecord, remove, exportRows,
  }
}
