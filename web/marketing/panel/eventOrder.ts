// The event order of a checked-in guest: the order window through the shell in
// the desktop, else the order form in place. In `main` the in-place form saves
// through the shell's create path (which checks `order.create` again); in a
// secondary window it goes to `main` as one submission at a time, 60 s.
import { currentWindowLabel, isDesktopRuntime, isMainWindow } from '../../core/desktop/bridge'
import { sendOrderCreateOpen } from '../../orders/orderStateBridge'
import { saveSubmittedOrder } from '../../orders/shellHandlers'
import { requestOrderCreate } from '../../orders/submitThroughMain'
import { MAIN_WINDOW_LABEL } from '../../shell/windows/labels'
import type { Invitation } from '../marketingActivityDetailPanel'
import type { EventProduct } from './useActivityPanel'

type Row = Record<string, unknown>
export const TEXT_ORDER_PENDING = '订单正在提交，请稍后重试'
export const TEXT_NOT_READY = '桌面窗口通信尚未就绪，请稍后重试'
export const TEXT_PANEL_CLOSED = '营销活动窗口已关闭'

export interface EventOrderValues {
  initialCustomer: { id: string; name: string; phone: string }
  activityId: string
  activityName: string
  activityProductIds: string[]
  activityProductPrices: Record<string, number>
  defaultOrderDate: string
}

export function eventOrderValues(guest: Invitation, eventId: string, eventName: string, products: readonly EventProduct[]): EventOrderValues {
  return {
    initialCustomer: { id: guest.customer_id, name: guest.customer_name, phone: guest.customer_phone },
    activityId: eventId,
    activityName: eventName,
    activityProductIds: products.map((p) => p.product_id),
    activityProductPrices: Object.fromEntries(products.map((p) => [p.product_id, p.price])),
    defaultOrderDate: guest.attendance_date,
  }
}

/** true when the shell was asked to open the order window. */
export async function openOrderWindow(values: EventOrderValues): Promise<boolean> {
  if (!isDesktopRuntime()) return false
  const own = currentWindowLabel()
  if (!own) return false
  return sendOrderCreateOpen({ ...values, originWindowLabel: own })
}

export const marketingOrderRequestId = (now = Date.now()) => `marketing-order-${now}-${Math.floor(Math.random() * 0xffffffff).toString(16)}`

export function createEventOrderSubmitter() {
  let pending: AbortController | null = null
  return {
    async submit(record: Row): Promise<void> {
      if (pending) throw new Error(TEXT_ORDER_PENDING)
      const requestID = marketingOrderRequestId()
      const inMain = !isDesktopRuntime() || isMainWindow()
      const own = inMain ? MAIN_WINDOW_LABEL : currentWindowLabel()
      if (!own) throw new Error(TEXT_NOT_READY)
      const abort = new AbortController()
      pending = abort
      try {
        if (inMain) {
          await saveSubmittedOrder({ record, replyTo: MAIN_WINDOW_LABEL, requestID, resultReplyTo: MAIN_WINDOW_LABEL })
          return
        }
        await requestOrderCreate({ record, replyTo: MAIN_WINDOW_LABEL, requestID, resultReplyTo: own }, { signal: abort.signal, correlationId: requestID }, TEXT_PANEL_CLOSED)
      } finally {
        if (pending === abort) pending = null
      }
    },
    close(): void {
      pending?.abort()
    },
  }
}
