// The order-create window's submission: one pending at a time, 60 s, to the
// shell in the main window. A failed submission keeps the form and its keys,
// so the same form can be sent again.
import { currentWindowLabel, isDesktopRuntime } from '../core/desktop/bridge'
import { BridgeRequestError, requestOverBridge } from '../shell/bridge/requester'
import { MAIN_WINDOW_LABEL } from '../shell/windows/labels'
import { orderCreateTopic, TEXT_CREATE_UNSENDABLE } from './topics'

export const TEXT_NOT_READY = '桌面窗口通信尚未就绪，请稍后重试'
export const TEXT_PENDING = '订单正在提交，请稍后重试'
export const TEXT_WINDOW_CLOSED = '订单创建窗口已关闭'

/** One order-create submission to `main`; a closed sender fails with `closedText`, an unreachable host with the fixed text. */
export async function requestOrderCreate(body: Record<string, unknown>, options: { signal: AbortSignal; correlationId?: string }, closedText: string): Promise<void> {
  try {
    const result = await requestOverBridge(orderCreateTopic, body as never, options)
    if (typeof result.error === 'string' && result.error) throw new Error(result.error)
  } catch (error) {
    if (error instanceof BridgeRequestError && error.kind === 'cancelled') throw new Error(closedText)
    if (error instanceof BridgeRequestError && error.kind === 'unavailable') throw new Error(TEXT_CREATE_UNSENDABLE)
    throw error
  }
}

export function createOrderSubmitter(editOrderID: () => string) {
  let pending: AbortController | null = null
  return {
    async submit(record: Record<string, unknown>): Promise<void> {
      const own = isDesktopRuntime() ? currentWindowLabel() : ''
      if (!own) throw new Error(TEXT_NOT_READY)
      if (pending) throw new Error(TEXT_PENDING)
      const abort = new AbortController()
      pending = abort
      const body: Record<string, unknown> = { record, replyTo: MAIN_WINDOW_LABEL }
      const edit = editOrderID()
      if (edit) body.editOrderID = edit
      try {
        await requestOrderCreate(body, { signal: abort.signal }, TEXT_WINDOW_CLOSED)
      } finally {
        if (pending === abort) pending = null
      }
    },
    /** The view goes: a pending submission fails with "订单创建窗口已关闭". */
    close(): void {
      pending?.abort()
    },
  }
}
