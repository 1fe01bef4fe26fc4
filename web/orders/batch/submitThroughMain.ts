// The batch window's requests to the main window: the batch (60 s, one
// pending at a time) and coupon look-ups (30 s each, side by side). When the
// view goes, pending requests fail with "批量下单窗口已关闭".
import { currentWindowLabel, isDesktopRuntime } from '../../core/desktop/bridge'
import { BridgeRequestError, requestOverBridge } from '../../shell/bridge/requester'
import { orderBatchCouponsTopic, orderBatchCreateTopic, TEXT_BATCH_COUPONS_FAILED, TEXT_BATCH_FAILED } from '../topics'

export const TEXT_BATCH_NOT_READY = '桌面窗口通信尚未就绪，请稍后重试'
export const TEXT_BATCH_PENDING = '批量下单正在提交，请稍后重试'
export const TEXT_BATCH_WINDOW_CLOSED = '批量下单窗口已关闭'

/** What the window, or the page's in-page form, says once orders were made: the list's refresh only when it happened. */
export function batchDoneNotice(count: number, listsRefreshed: boolean, where: 'window' | 'page' = 'window'): { kind: 'success' | 'warning'; text: string } {
  if (!listsRefreshed) {
    return { kind: 'warning', text: `批量下单成功 ${count} 笔，订单列表未能刷新，${where === 'window' ? '请在主窗口刷新后查看' : '请稍后刷新查看'}` }
  }
  return { kind: 'success', text: `批量下单成功 ${count} 笔，${where === 'window' ? '订单列表已刷新' : '已从后端刷新订单列表'}` }
}

export function createBatchSubmitter(originWindowLabel: () => string) {
  const pending = new Set<AbortController>()
  let submitting = false
  let refreshed = true

  async function ask<T>(run: (signal: AbortSignal, target: string) => Promise<T>): Promise<T> {
    const origin = originWindowLabel()
    const own = isDesktopRuntime() ? currentWindowLabel() : ''
    if (!origin || !own) throw new Error(TEXT_BATCH_NOT_READY)
    const abort = new AbortController()
    pending.add(abort)
    try {
      return await run(abort.signal, origin)
    } catch (error) {
      if (error instanceof BridgeRequestError && error.kind === 'cancelled') throw new Error(TEXT_BATCH_WINDOW_CLOSED)
      throw error
    } finally {
      pending.delete(abort)
    }
  }

  return {
    /** The batch body to the main window; resolves to the service's answer. */
    async submit(payload: Record<string, unknown>): Promise<unknown> {
      if (submitting) throw new Error(TEXT_BATCH_PENDING)
      submitting = true
      try {
        return await ask(async (signal, target) => {
          const result = await requestOverBridge(orderBatchCreateTopic, { payload } as never, { signal, target })
          if (result.response === undefined) throw new Error(result.error || TEXT_BATCH_FAILED)
          refreshed = result.listsRefreshed !== false
          return result.response
        })
      } finally {
        submitting = false
      }
    },
    /** The customer's available coupons for the route. */
    loadCoupons(customerID: string, productID: string): Promise<Record<string, unknown>[]> {
      return ask(async (signal, target) => {
        const result = await requestOverBridge(orderBatchCouponsTopic, { customerID, productID } as never, { signal, target })
        if (!Array.isArray(result.coupons)) throw new Error(result.error || TEXT_BATCH_COUPONS_FAILED)
        return result.coupons
      })
    },
    /** Whether the main window read its lists again after the last batch. */
    listsRefreshed: (): boolean => refreshed,
    close(): void {
      for (const abort of pending) abort.abort()
    },
  }
}
