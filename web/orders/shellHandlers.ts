// The main window's permanent order handlers: opening an order-create window
// on request, and saving what an order-create window submits (create or edit),
// then the list's reload and, for online collection, the QR window. Answers go
// only through the bridge kit (a real secondary window); the permission is
// checked again when a request arrives.
import { isUuid } from '../core/utils/ids'
import { errorText } from '../core/utils/errorText'
import { getAuthToken } from '../core/api/client'
import { useSessionStore } from '../core/session/store'
import { useCustomerStore } from '../customers/store'
import { launchAfterSave } from '../payments/orderOnlinePaymentLauncher'
import { answerBridgeRequests, listenBridgeNotice } from '../shell/bridge/answerer'
import { registerMainWindowHandler } from '../shell/handlers/registry'
import { useAccess } from '../shell/useAccess'
import { toast } from '../shell/workbench/toast'
import { sendOrderListReload } from './orderStateBridge'
import { openOrderCreateWindow } from './orderWindows'
import { useOrderStore } from './store'
import { ordersApi } from './api'
import { orderBatchCouponsTopic, orderBatchCreateTopic, orderCreateOpenNotice, orderCreateTopic, TEXT_CREATE_FAILED, type OrderCreateComplete } from './topics'

type Doc = Record<string, unknown>

export const TEXT_CREATE_DENIED = '当前账号无权创建订单'
export const TEXT_UPDATE_DENIED = '当前账号无权编辑订单'
export const TEXT_EDIT_MISMATCH = '编辑订单标识不一致，请重新打开订单'

/** The create path shared by the shell's window handler and in-page forms of the main window. */
export async function createOrderAndFollowUp(record: Doc): Promise<Doc> {
  const orders = useOrderStore()
  const saved = await orders.createRemote(record)
  try {
    useCustomerStore().invalidateLists()
    await sendOrderListReload()
    await launchAfterSave(saved, record)
  } catch (error) {
    const message = error instanceof Error ? error.message : ''
    toast('warning', message ? `订单已创建，但后续刷新失败：${message}` : '订单已创建，但后续刷新失败')
  }
  return saved
}

export async function saveSubmittedOrder(request: OrderCreateComplete): Promise<void> {
  const session = useSessionStore()
  const editing = typeof request.editOrderID === 'string' && request.editOrderID !== ''
  const code = editing ? 'order.update' : 'order.create'
  if (!getAuthToken() || !session.authenticated || !useAccess().can(code)) {
    throw new Error(editing ? TEXT_UPDATE_DENIED : TEXT_CREATE_DENIED)
  }
  if (editing) {
    if (request.record.id !== request.editOrderID) throw new Error(TEXT_EDIT_MISMATCH)
    await useOrderStore().updateRemote(request.record)
    await sendOrderListReload()
    return
  }
  await createOrderAndFollowUp(request.record)
}

export function startOrderCreateResponder(): () => void {
  return answerBridgeRequests(orderCreateTopic, async (request) => {
    if (request.replyTo !== 'main') throw new Error(TEXT_CREATE_FAILED)
    await saveSubmittedOrder(request)
    return {} as never
  })
}

export function startOrderCreateOpener(): () => void {
  return listenBridgeNotice(
    orderCreateOpenNotice,
    (payload, source) => {
      // the window asking is the one the order window reports to
      if (payload.originWindowLabel !== source) return
      if (!useAccess().can('order.create')) return
      const { originWindowLabel, initialCustomer, activityId, activityName, activityProductIds, activityProductPrices, defaultOrderDate } = payload
      // a window asked: the main window has no form of its own to show instead
      const order = { originWindowLabel, initialCustomer, activityId, activityName, activityProductIds, activityProductPrices, defaultOrderDate }
      void openOrderCreateWindow(order, null, () => toast('warning', '独立订单窗口创建失败')).catch((error: unknown) => toast('warning', errorText(error, '无法打开独立订单窗口')))
    },
  )
}

registerMainWindowHandler('order-create:complete', startOrderCreateResponder)
registerMainWindowHandler('order-create:open', startOrderCreateOpener)

export const TEXT_BATCH_DENIED = '当前账号无权批量下单'

/**
 * A batch window's submission: the batch is sent, then the lists are
 * refreshed. Once the orders exist the answer carries them even when the
 * refresh fails (the main window warns), so the window keeps its per-row
 * results and a retry sends only the rows that failed.
 */
export async function submitBatchOrders(payload: Doc): Promise<{ response: unknown; listsRefreshed: boolean }> {
  const session = useSessionStore()
  if (!getAuthToken() || !session.authenticated || !useAccess().can('order.create')) {
    throw new Error(TEXT_BATCH_DENIED)
  }
  const response = await ordersApi.batchCreateOrders(payload)
  try {
    useCustomerStore().invalidateLists()
    await useOrderStore().loadOrders(true)
    await sendOrderListReload()
  } catch (error) {
    const message = error instanceof Error ? error.message : ''
    toast('warning', message ? `订单已创建，但后续刷新失败：${message}` : '订单已创建，但后续刷新失败')
    // the window says the orders were made, not that the list shows them
    return { response, listsRefreshed: false }
  }
  return { response, listsRefreshed: true }
}

export function startOrderBatchResponder(): () => void {
  const stopSubmit = answerBridgeRequests(orderBatchCreateTopic, async (request) => (await submitBatchOrders(request.payload)) as never)
  const stopCoupons = answerBridgeRequests(orderBatchCouponsTopic, async (request) => {
    const session = useSessionStore()
    if (!getAuthToken() || !session.authenticated || !useAccess().can('order.create')) {
      throw new Error(TEXT_BATCH_DENIED)
    }
    if (!isUuid(request.customerID)) throw new Error('客户标识无效')
    const query: { customer_id: string; product_id?: string } = { customer_id: request.customerID }
    if (request.productID) query.product_id = request.productID
    const coupons = await ordersApi.listOrderCoupons(query)
    return { coupons: (Array.isArray(coupons) ? coupons : []).filter((c) => !!c && typeof c === 'object') } as never
  })
  return () => {
    stopSubmit()
    stopCoupons()
  }
}

registerMainWindowHandler('order-batch-create', startOrderBatchResponder)
