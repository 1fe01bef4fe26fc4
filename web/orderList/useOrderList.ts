// The order list's state and actions: tab, filters, pages, selection, the
// store filter's options and the export.
import { errorText } from '../core/utils/errorText'
import { ElMessage } from 'element-plus'
import { computed, onBeforeUnmount, reactive, ref, watch } from 'vue'
import { useRoute } from 'vue-router'
import { saveExportFile } from '../core/utils/exportFile'
import { useDebouncedText } from '../core/utils/debouncedText'
import { ordersApi } from '../orders/api'
import { useOrderStore } from '../orders/store'
import { orderListReloadNotice } from '../orders/topics'
import { listenBridgeNotice } from '../shell/bridge/answerer'
import { workbenchApi } from '../shell/workbench/api'
import type { ModulePageDefinition, ModuleRow } from '../engine/modulePages'
import {
  buildOrderListQuery,
  emptyOrderFilters,
  exportOrderIds,
  orderExportFileName,
  orderStoreOptions,
  type OrderFilterValues,
  type StoreOption,
} from './listConfig'
import { createOrderPageLoader } from './pageLoader'

export const TEXT_EMPTY_EXPORT_FILE = '导出文件为空，请稍后重试'

export function useOrderList(definition: () => ModulePageDefinition | undefined, pageSize: number) {
  const orders = useOrderStore()
  const route = useRoute()
  const tab = ref(definition()?.tabs[0]?.value ?? 'all')
  const filters = reactive<OrderFilterValues>(emptyOrderFilters())
  const keyword = useDebouncedText(() => filters.keyword, 300)
  const selectedIds = ref<string[]>([])
  const selectedRecord = ref<ModuleRow | null>(null)
  const exporting = ref(false)

  const queryFor = (page: number, size: number) =>
    buildOrderListQuery({ ...filters, keyword: keyword.value }, tab.value, page, size, route?.query ?? {})
  const loader = createOrderPageLoader((query) => orders.queryOrderPage(query), queryFor, pageSize)
  const state = loader.state

  // everything that selects the rows but the page itself: a change loads page 1
  const selection = computed(() =>
    JSON.stringify([
      { ...buildOrderListQuery({ ...filters, keyword: keyword.value }, tab.value, 1, state.pageSize, route?.query ?? {}), page: 0 },
      orders.orderRevision,
    ]),
  )
  watch(selection, () => {
    selectedIds.value = []
    void loader.reloadFirst()
  })

  function resetFilters(): void {
    Object.assign(filters, emptyOrderFilters())
  }

  function selectTab(value: string): void {
    if (value === tab.value) return
    tab.value = value
    selectedIds.value = []
    resetFilters()
  }

  function goTo(page: number): void {
    selectedIds.value = []
    void loader.goTo(page)
  }

  function setPageSize(size: number): void {
    state.pageSize = size
  }

  /** 重置筛选 and the actions that reset the list. */
  function resetList(): void {
    const before = selection.value
    resetFilters()
    selectedIds.value = []
    // nothing to reset: reload anyway
    queueMicrotask(() => {
      if (selection.value === before) void loader.reloadFirst()
    })
  }

  function setProduct(value: { productId: string; productName: string }): void {
    if (value.productId !== filters.product_id) filters.departure_id = 'all'
    filters.product_id = value.productId || 'all'
    filters.product_name = value.productName || 'all'
  }

  // store options
  const storeOptions = ref<StoreOption[]>([{ label: '全部门店', value: 'all' }])
  const storesLoading = ref(true)
  void workbenchApi
    .listCurrentStores()
    .then((stores) => {
      storeOptions.value = orderStoreOptions(stores)
    })
    .catch(() => {
      storeOptions.value = [{ label: '全部门店', value: 'all' }]
    })
    .finally(() => {
      storesLoading.value = false
    })

  async function exportRows(rows: readonly ModuleRow[], label: string): Promise<void> {
    if (rows.length === 0) {
      ElMessage.warning('没有可导出的记录')
      return
    }
    const ids = exportOrderIds(rows)
    if (ids.length === 0) {
      ElMessage.warning('没有可导出的订单')
      return
    }
    exporting.value = true
    try {
      const file = await ordersApi.exportOrders(ids)
      if (!file || file.size === 0) throw new Error(TEXT_EMPTY_EXPORT_FILE)
      const saved = await saveExportFile(file, orderExportFileName())
      if (!saved) return
      ElMessage.success(`${label}完成，共 ${ids.length} 条订单`)
    } catch (error) {
      ElMessage.error(errorText(error, '导出订单失败'))
    } finally {
      exporting.value = false
    }
  }

  // an order saved from a window (or by the shell): filters reset, page 1
  const stopReload = listenBridgeNotice(orderListReloadNotice, () => resetList())
  onBeforeUnmount(() => {
    stopReload()
    loader.invalidate()
  })
  void loader.load()

  return {
    orders,
    tab,
    filters,
    state,
    selectedIds,
    selectedRecord,
    exporting,
    storeOptions,
    storesLoading,
    selectTab,
    goTo,
    setPageSize,
    resetList,
    setProduct,
    exportRows,
  }
}
