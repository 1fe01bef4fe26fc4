// The orders page's state: the paged list (superseded answers dropped, window/call's usePagedList), the goods window with
// its in-page dialog, the row operations with their questions, and reloads on the window's notices.
import { errorText } from '../../core/utils/errorText'
import { computed, reactive } from 'vue'
import { listenBridgeNotice } from '../../shell/bridge/answerer'
import { useAccess } from '../../shell/useAccess'
import { openWindowOrDialog } from '../../shell/windows/openDialogWindow'
import { toast } from '../../shell/workbench/toast'
import { goodsInventory } from '../api'
import { confirmRowAction, type FallbackState } from '../centre/useGoodsCenter'
import { useGoodsStore } from '../store'
import { goodsReloadNotice } from '../topics'
import { usePagedList } from '../window/call'
import type { GoodsOption, GoodsWindowMode } from '../window/modes'
import {
  CANCEL_ROW_QUESTION, FULFIL_ROW_QUESTION, orderListQuery, orderPageRights, orderWindowPayload, orderWindowSize, type OrderFilters, type OrderRowAction,
} from './rules'

type Row = Record<string, unknown>

export function useGoodsOrders(onCreated: (id: string) => void = () => undefined) {
  const { can } = useAccess()
  const goods = useGoodsStore()
  const rights = computed(() => orderPageRights(can))
  const filters = reactive<OrderFilters>({ keyword: '', status: '', store_id: '' })
  const list = usePagedList<Row>((query) => goodsInventory.listOrders({ ...orderListQuery(filters, Number(query.page), Number(query.per_page)) }), 20, (message) => toast('warning', message), '加载商品订单失败')
  const fallbackDialog = reactive<FallbackState>({ open: false, mode: 'order-detail', payload: {} })

  const storeOptions = computed<GoodsOption[]>(() =>
    goods.stores.map((s) => ({ value: String(s.store_id ?? s.id ?? ''), label: String(s.store_name ?? s.name ?? '') || '未命名门店' })).filter((o) => o.value))
  const storeName = (id: unknown) => storeOptions.value.find((s) => s.value === String(id ?? ''))?.label || String(id ?? '') || '-'

  function reloadFromFirst(): void {
    void list.reset()
  }

  async function openMode(mode: GoodsWindowMode, id = '', initial: Row = {}): Promise<void> {
    const payload = orderWindowPayload(mode, id, initial, storeOptions.value, rights.value)
    await openWindowOrDialog({ kind: 'goods', title: '商品订单', payload, ...orderWindowSize(mode) }, (shown) => Object.assign(fallbackDialog, { open: true, mode, payload: shown }))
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
    await list.load()
  }

  return {
    rights, filters, list, storeOptions, storeName, fallbackDialog, reloadFromFirst, openMode, rowAction, start, stop: stopReloads,
  }
}
