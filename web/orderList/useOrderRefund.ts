// The order list's refunds: opening the refund form for a row (the order and
// its eligibility read together, the refund window or the in-page form), and
// handling a submission from either, one at a time, re-checking the rights.
// Answers are remembered per form key, so a window that resends after its
// time limit gets the first answer instead of a second refund.
import { isUuid } from '../core/utils/ids'
import { errorText } from '../core/utils/errorText'
import { ElMessage } from 'element-plus'
import { computed, ref } from 'vue'
import { afterWriteNotice } from '../core/utils/afterWrite'
import { ordersApi } from '../orders/api'
import { refundPayload, type RefundPayload, type RefundSubmission } from '../orders/refund/rules'
import { useOrderStore } from '../orders/store'
import { orderRefundTopic, TEXT_REFUND_FAILED } from '../orders/topics'
import { ANSWERED_FOR_OTHER_VALUES, createAnswerMemory, fingerprintDigest, REPEAT_OTHER_VALUES_MESSAGE } from '../shell/bridge/answerMemory'
import { useBridgeAnswerer } from '../shell/bridge/answerer'
import { useAccess } from '../shell/useAccess'
import { openWindowOrDialog } from '../shell/windows/openDialogWindow'
import type { ModuleRow } from '../engine/modulePages'

type Doc = Record<string, unknown>

export const ORDER_REFUND_WINDOW = { kind: 'order-refund', width: 900, height: 760, minWidth: 720, minHeight: 620 } as const
export const TEXT_REFUND_BUSY = '退款申请正在提交，请稍候'
export const TEXT_REFUND_DONE = '退款已提交，待财务确认'
export const TEXT_REFUND_BAD_ORDER = '订单编号无效，无法发起退款'
export const TEXT_REFUND_DENIED = '当前账号没有发起退款的权限'
export const TEXT_REFUND_BALANCE_DENIED = '当前账号没有退到余额的权限'
export const TEXT_REFUND_KEY_USED = REPEAT_OTHER_VALUES_MESSAGE

export interface RefundOutcome {
  success: boolean
  message: string
  /** Made, but the order could not be read back: said as a warning in the page. */
  refreshFailed?: boolean
}

export function useOrderRefund(onRefunded: (order: ModuleRow) => void, isOrdersPage: () => boolean) {
  const { can } = useAccess()
  const orders = useOrderStore()
  const open = ref(false)
  const payload = ref<RefundPayload | null>(null)
  const submitting = ref(false)
  const loading = ref(false)
  // a form sent again with its key gets the first success (the signed-in user's), not a second refund
  const memory = createAnswerMemory<RefundOutcome>({ keep: (outcome) => outcome.success })
  const canRefundToBalance = computed(() => can('order.refund.to_balance'))

  async function openRefund(row: Doc): Promise<void> {
    const orderId = String(row.order_id ?? row.id ?? '').trim()
    if (!isUuid(orderId)) {
      ElMessage.warning(TEXT_REFUND_BAD_ORDER)
      return
    }
    if (loading.value) return
    loading.value = true
    try {
      let next: RefundPayload
      try {
        const [order, eligibility] = await Promise.all([ordersApi.getOrder(orderId), ordersApi.getOrderRefundEligibility(orderId)])
        next = refundPayload(order ?? {}, eligibility ?? {}, row, orderId)
      } catch (error) {
        ElMessage.warning(errorText(error, '加载退款额度失败'))
        return
      }
      const windowPayload = { ...next, canRefundToBalance: canRefundToBalance.value }
      await openWindowOrDialog({ ...ORDER_REFUND_WINDOW, title: '发起退款申请', payload: windowPayload }, () => {
        payload.value = next
        open.value = true
      })
    } finally {
      loading.value = false
    }
  }

  /** One submission, from the in-page form or a window. */
  async function handleRefund(submission: RefundSubmission): Promise<RefundOutcome> {
    const key = String(submission.idempotencyKey ?? '').trim()
    if (!key) return refund(submission)
    const outcome = await memory.answer(key, await fingerprintDigest(submission as unknown as Doc), () => refund(submission))
    return outcome === ANSWERED_FOR_OTHER_VALUES ? { success: false, message: TEXT_REFUND_KEY_USED } : outcome
  }

  async function refund(submission: RefundSubmission): Promise<RefundOutcome> {
    if (submitting.value) return { success: false, message: TEXT_REFUND_BUSY }
    if (!can('order.refund.create')) return { success: false, message: TEXT_REFUND_DENIED }
    if (submission.refundMethod === 'customer_balance' && !can('order.refund.to_balance')) return { success: false, message: TEXT_REFUND_BALANCE_DENIED }
    submitting.value = true
    try {
      const after = await orders.requestRefund(submission.orderId, submission)
      const notice = afterWriteNotice(TEXT_REFUND_DONE, after, '订单')
      const outcome: RefundOutcome = { success: true, message: notice.message, ...(notice.kind === 'warning' ? { refreshFailed: true } : {}) }
      if (after.refreshed) onRefunded(after.value as unknown as ModuleRow)
      return outcome
    } catch (error) {
      return { success: false, message: errorText(error, TEXT_REFUND_FAILED) }
    } finally {
      submitting.value = false
    }
  }

  async function submitInPage(submission: RefundSubmission): Promise<void> {
    const outcome = await handleRefund(submission)
    if (!outcome.success) {
      ElMessage.warning(outcome.message)
      return
    }
    open.value = false
    if (outcome.refreshFailed) ElMessage.warning(outcome.message)
    else ElMessage.success(outcome.message)
  }

  // refund windows answer here while the order list is shown
  const stop = useBridgeAnswerer(orderRefundTopic, async (request) => ({ ...(await handleRefund(request.submission as unknown as RefundSubmission)) }), { accepts: () => isOrdersPage() })

  return { open, payload, submitting, loading, canRefundToBalance, openRefund, handleRefund, submitInPage, stop }
}
