// The bodies of the goods window's modes, by mode. A form body exposes `submit`, which runs
// its checks and its action and gives the action with its answer (the frame then sends the
// reload notices); a detail body does its own work. A mode without a body shows the frame's
// not-found text.
import { defineAsyncComponent, type Component } from 'vue'
import type { GoodsAction } from '../dialogActions'
import type { GoodsWindowMode, GoodsWindowPayload } from './modes'

export interface GoodsWindowBodyProps {
  payload: GoodsWindowPayload
  /** The record the mode read, when it reads one. */
  record: Record<string, unknown> | null
  /** Requests go through `main`. */
  bridge: boolean
}

export interface GoodsFormBody {
  submit: () => Promise<{ action: GoodsAction; data: unknown; createdOrderID?: string }>
  /** The primary button waits (an order's quote not ready, an order that takes no payment). */
  blocked?: boolean
}

const lazy = (load: () => Promise<{ default: Component }>) => defineAsyncComponent(load)

const freeze = lazy(() => import('../inventory/GoodsFreezeBody.vue'))
const transfers = lazy(() => import('../inventory/GoodsStockTransferWorkspace.vue'))
const orderEditor = lazy(() => import('../orders/GoodsOrderEditor.vue'))

export const GOODS_WINDOW_BODIES: Partial<Record<GoodsWindowMode, Component>> = {
  'category-management': lazy(() => import('../components/GoodsCategoryManagementWorkspace.vue')),
  'goods-detail': lazy(() => import('../catalogue/GoodsDetailBody.vue')),
  'goods-form': lazy(() => import('../catalogue/GoodsFormBody.vue')),
  'goods-prices': lazy(() => import('../catalogue/GoodsPriceWorkspace.vue')),
  'goods-batch': lazy(() => import('../batch/GoodsBatchWorkspace.vue')),
  'purchase-form': lazy(() => import('../purchases/GoodsStockInBody.vue')),
  'purchase-edit': lazy(() => import('../purchases/GoodsPurchaseEditBody.vue')),
  'purchase-detail': lazy(() => import('../purchases/GoodsPurchaseDetailBody.vue')),
  'purchase-return-form': lazy(() => import('../purchases/GoodsReturnFormBody.vue')),
  'purchase-return-detail': lazy(() => import('../purchases/GoodsReturnDetailBody.vue')),
  'movement-detail': lazy(() => import('../inventory/GoodsMovementListBody.vue')),
  'inventory-freeze': freeze,
  'inventory-unfreeze': freeze,
  'stock-transfer-list': transfers,
  'stock-transfer-form': transfers,
  'stock-transfer-detail': transfers,
  'stocktake-form': lazy(() => import('../inventory/GoodsStocktakeFormBody.vue')),
  'stocktake-detail': lazy(() => import('../inventory/GoodsStocktakeDetailBody.vue')),
  'order-form': orderEditor,
  'order-edit': orderEditor,
  'order-detail': lazy(() => import('../orders/GoodsOrderDetailBody.vue')),
  'order-payment': lazy(() => import('../orders/GoodsOrderPaymentBody.vue')),
  'order-refund': lazy(() => import('../orders/GoodsOrderRefundBody.vue')),
  'order-receipt': lazy(() => import('../orders/GoodsSalesReceipt.vue')),
}
