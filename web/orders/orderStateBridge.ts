// The senders of the order topics; each gives false, without sending, outside
// the desktop or when the send fails.
import { isDesktopRuntime } from '../core/desktop/bridge'
import { emitEventTo } from '../core/desktop/events'
import { MAIN_WINDOW_LABEL } from '../shell/windows/labels'
import { orderCreateOpenNotice, orderCreateTopic, orderListReloadNotice, type OrderCreateOpen } from './topics'

async function send(target: string, event: string, payload: unknown): Promise<boolean> {
  if (!isDesktopRuntime()) return false
  try {
    await emitEventTo(target, event, payload)
    return true
  } catch {
    return false
  }
}

/** Asks the shell to open an order-create window. */
export function sendOrderCreateOpen(payload: OrderCreateOpen): Promise<boolean> {
  return send(MAIN_WINDOW_LABEL, orderCreateOpenNotice.event, payload)
}

/** Tells the order list (and the marketing events page) to reload from page 1. */
export function sendOrderListReload(): Promise<boolean> {
  return send(MAIN_WINDOW_LABEL, orderListReloadNotice.event, {})
}

export { orderCreateTopic }
export const isOrderCreateComplete = orderCreateTopic.isRequest
export const isOrderCreateResult = orderCreateTopic.isResult
