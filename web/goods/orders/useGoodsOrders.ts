// The orders page's state: the paged list (superseded answers dropped), the goods window with
// its in-page dialog, the row operations with their questions, and reloads on the window's notices.
import { computed, reactive, ref } from 'vue'
import { hasPermission } from '../../core/permissions'
import { useSessionStore } from '../../core/session/store'
import { listenBridgeNotice } from '../../shell/bridge/answerer'
import { useShellPermissionFallback } from '../../shell/permissionFallback'
import { openDesktopDialogWindow } from '../../shell/windows/openDialogWindow'
import { toast } from '../../shell/workbench/toast'
import { goodsInventory } from '../api'
import { confirmRowAction, type FallbackState } from '../centre/useGoodsCenter'
import { pageAfterEmpty } from '../centre/paging'
import { pageRows, pageTotal } from '../records'
import { useGoodsStore } from '../store'
import { goodsReloadNotice } from '../topics'
import { errorText } from '../window/call'
import type { GoodsOption, GoodsWindowMode } from '../window/modes'
import {
  CANCEL_ROW_QUESTION, FULFIL_ROW_QUESTION, orderListQuery, orderPageRights, orderWindowPayload, orderWindowSize, type OrderFilters, type OrderRowAction,
} from './rules'

type Row = Record<string, unknown>

export function useGoodsOrders(onCreated: (id: string) => void = () => undefined) {
  const session = useSessionStore()
  const fallback = useShellPermissionFallback()
  const goods = useGoodsStore()
  const rights = computed(() => orderPageRights((code) => hasPermission(session.user, code, fallback.value)))
  const filters = reactive<OrderFilters>({ keyword: '', status: '', store_id: '' })
  const rows = ref<Row[]>([])
  const total = ref(0)
  const page = ref(1)
  const pageSize = ref(20)
  const loading = ref(false)
  const fallbackDialog = reactive<FallbackState>({ open: false, mode: 'order-detail', payload: {} })
  let counter = 0

  const storeOptions = computed<GoodsOption[]>(() =>
    goods.stores.map((s) => ({ value: String(s.store_id ?? s.id ?? ''), label: String(s.store_name ?? s.name ?? '') || '未命名门店' })).filter((o) => o.value))
  const storeName = (id: unknown) => storeOptions.value.find((s) => s.value === String(id ?? ''))?.label || String(id ?? '') || '-'

  async function load(): Promise<void> {
    const mine = ++counter
    loading.value = true
    try {
      const answer = await goodsInventory.listOrders(orderListQuery(filters, page.value, pageSize.value))
      if (mine !== counter) return
      const found = pageRows(answer) as Row[]
      const count = pageTotal(answer)
      const next = pageAfterEmpty(page.value, found.length, count, pageSize.value)
      if (next !== null) {
        page.value = next
        return load()
      }
      rows.value = found
      total.value = count
    } catch (error) {
      if (mine !== counter) return
      rows.value = []
      total.value = 0
      toast('warning', errorText(error, '加载商品订单失败'))
    } finally {
      if (mine === counter) loading.value = false
    }
  }

  function reloadFromFirst(): void {
    page.value = 1
    void load()
  }

  async function openMode(mode: GoodsWindowMode, id = '', initial: Row = {}): Promise<void> {
    const payload = orderWindowPayload(mode, id, initial, storeOptions.value, rights.value)
    try {
      if (await openDesktopDialogWindow({ kind: 'goods', title: '商品订单', payload, ...orderWindowSize(mode) })) return
    } catch {
      // the in-page dialog below
    }
    Object.assign(fallbackDialog, { open: true, mode, payload })
  }

  async function rowAction(action: OrderRowAction, row: Row): Promise<void> {
    const id = String(row.goods_order_id ?? row.id ?? '')
    switch (action) {
      case 'detail': return openMode('order-detail', id)
      case 'edit': return openMode('order-edit', id)
      case 'payment': return openMode('order-payment', id)
      case 'refund': return openMode('order-refund', id)
      case 'fulfill':
      case 'cancel': {
        const q = action === 'fulfill' ? FULFIL_ROW_QUESTION : CANCEL_ROW_QUESTION
        if (!(await confirmRowAction(q.title, q.message, q.danger))) return
        try {
          await (action === 'fulfill' ? goodsInventory.fulfillOrder(id) : goodsInventory.cancelOrder(id))
          toast('success', '操作成功')
          reloadFromFirst()
        } catch (error) {
          toast('warning', errorText(error, '商品订单操作未完成，请刷新订单状态后重试'))
        }
      }
    }
  }

  const stopReloads = listenBridgeNotice(goodsReloadNotice, (notice) => {
    if (notice.scope !== 'orders') return
    reloadFromFirst()
    if (notice.createdOrderID) onCreated(notice.createdOrderID)
  })

  async function start(): Promise<void> {
    await goods.loadLookups()
    await load()
  }

  return {
    rights, filters, rows, total, page, pageSize, loading, storeOptions, storeName, fallbackDialog,
    load, reloadFromFirst, openMode, rowAction, start, stop: stopReloads,
    setPage: (next: number) => ((page.value = next), void load()),
    setPageSize: (next: number) => ((pageSize.value = next), (page.value = 1), void load()),
  }
}
