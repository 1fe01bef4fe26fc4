// The tour product page: filters, paging on the server (loads wait 250 ms and
// replace one still waiting), the route form in the page, delete and export.
import { ElMessage } from 'element-plus'
import { computed, onBeforeUnmount, reactive, ref, watch } from 'vue'
import { hasPermission } from '../core/permissions'
import { useSessionStore } from '../core/session/store'
import { downloadCsv } from '../core/utils/exportFile'
import { askToConfirm } from '../departures/confirm'
import { useDepartureStore } from '../departures/store'
import { useEnterpriseStore } from '../enterprise/store'
import { useOrderStore } from '../orders/store'
import { failureText } from '../shell/pickers/remoteSearch'
import { useShellPermissionFallback } from '../shell/permissionFallback'
import { emptyProductFilters, lastPage, productCsvName, productCsvRows, productListQuery } from './page'
import { text } from './rules'
import { PRODUCT_PAGE_KEY, useProductStore } from './store'
import type { ProductRecord } from './types'

const LOAD_DELAY_MS = 250

function formKey(): string {
  return `tour-product-${Date.now()}-${Math.floor(Math.random() * 0xffffffff).toString(16)}`
}

export function useProductPage() {
  const store = useProductStore()
  const session = useSessionStore()
  const fallback = useShellPermissionFallback()
  const departures = useDepartureStore()
  const orders = useOrderStore()
  const enterprise = useEnterpriseStore()
  const can = (code: string) => hasPermission(session.user, code, fallback.value)

  const filters = reactive(emptyProductFilters())
  const page = ref(1)
  const pageSize = ref(20)
  const rows = computed(() => store.rows(PRODUCT_PAGE_KEY) as ProductRecord[])
  const form = reactive<{ open: boolean; record: Record<string, unknown> | null; key: string }>({ open: false, record: null, key: '' })
  let timer: ReturnType<typeof setTimeout> | null = null
  let sequence = 0

  async function load(): Promise<void> {
    const mine = ++sequence
    try {
      await store.loadTourProducts(productListQuery(filters, page.value, pageSize.value))
      if (mine !== sequence) return
      const last = lastPage(store.tourProductTotal, pageSize.value)
      if (page.value > last) page.value = last
    } catch (error) {
      if (mine === sequence) ElMessage.error(failureText(error, '加载旅游线路失败'))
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
    sequence += 1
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
  const orderCount = (row: Record<string, unknown>): number => {
    const id = text(row.id) || text(row.product_id)
    const name = text(row.product_name) || text(row.title)
    return orders.items.filter((o) => {
      const r = o as unknown as Record<string, unknown>
      return (id && text(r.product_id) === id) || (name && (text(r.product_name) === name || text(r.routeName) === name))
    }).length
  }

  function openCreate(): void {
    if (!can('product.create')) {
      ElMessage.warning('当前账号暂无新增旅游线路权限')
      return
    }
    Object.assign(form, { open: true, record: null, key: formKey() })
  }

  async function openEdit(row: ProductRecord): Promise<void> {
    if (!can('product.update')) {
      ElMessage.warning('当前账号暂无编辑旅游线路权限')
      return
    }
    try {
      const record = await store.getTourProduct(row.id)
      Object.assign(form, { open: true, record, key: '' })
    } catch (error) {
      ElMessage.error(failureText(error, '加载旅游线路详情失败'))
    }
  }

  /** The form's save: throws so the form stays open with the message. */
  async function submitRecord(record: Record<string, unknown>): Promise<void> {
    const id = text(record.id)
    if (id) await store.updateTourProductAPI(id, record)
    else await store.createTourProductAPI(record, form.key)
    ElMessage.success(id ? '线路已更新' : '线路已创建')
    if (page.value !== 1) page.value = 1
    else await load()
  }

  async function remove(row: ProductRecord): Promise<void> {
    if (!can('product.delete')) {
      ElMessage.warning('当前账号暂无删除旅游线路权限')
      return
    }
    const used = departureCount(row)
    if (used > 0) {
      ElMessage.warning(`该线路已关联 ${used} 个团期，不能删除`)
      return
    }
    const ordered = orderCount(row)
    if (ordered > 0) {
      ElMessage.warning(`该线路已关联 ${ordered} 个订单，不能删除`)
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

  return {
    store, enterprise, filters, page, pageSize, rows, form, can, start, reset, load, departureCount, openCreate, openEdit, submitRecord, remove, exportRows,
  }
}
