// The state of one QR collection: loading the order's set-up, creating (and
// with consent replacing) the QR code, and polling the payment order until it
// is paid or ends. The dialog draws it; the ways to the server (through the
// main window or directly) and the QR drawer are given.
import { latestOnly } from '../core/utils/latest'
import { computed, ref, watch } from 'vue'
import {
  channelChoiceLabel,
  collectionCap,
  intentBody,
  intentEnded,
  intentStatus,
  isDoc,
  isPaidStatus,
  isUsableChannel,
  isValidAmount,
  money2,
  newOnlinePaymentKey,
  offeredNodes,
  orderRemaining,
  paymentChannel,
  qrText,
  receivableNode,
  startingAmount,
  type IntentBody,
  type PaymentChannel,
  type PaymentIntent,
  type ReceivableNode,
} from './rules'
import { limits } from '../core/limits'
import { errorText } from '../core/utils/errorText'

type Doc = Record<string, unknown>

export const POLL_INTERVAL_MS = limits.paymentPollMs
export const TEXT_REPLACE_QUESTION = '该订单已有未支付的收款二维码。生成新二维码会立即关闭旧二维码，客户不能再使用旧码付款。是否继续？'

export interface OnlinePaymentWays {
  load: (orderId: string) => Promise<{ order: unknown; channels: unknown; receivableNodes: unknown }>
  create: (orderId: string, body: IntentBody) => Promise<unknown>
  replace: (orderId: string) => Promise<void>
  /** A fresh state of the payment order (asking the channel first when it can). */
  poll: (orderId: string, intent: PaymentIntent) => Promise<unknown>
  /** Draws the QR image (data URL) of a text. */
  draw: (text: string) => Promise<string>
  /** Asks whether to replace the unpaid code: true replace, false keep. */
  confirmReplace: () => Promise<boolean>
  notify: (kind: 'success' | 'warning' | 'info', message: string) => void
}


export function createOnlinePaymentSession(ways: OnlinePaymentWays) {
  const orderId = ref('')
  const order = ref<Doc | null>(null)
  const channels = ref<PaymentChannel[]>([])
  const nodes = ref<ReceivableNode[]>([])
  const loading = ref(false)
  const loaded = ref(false)
  const creating = ref(false)
  const error = ref('')
  const intent = ref<PaymentIntent | null>(null)
  const qrImage = ref('')
  const amount = ref<number | null>(null)
  const bindingId = ref('')
  const nodeId = ref('')
  const paidNotified = ref(false)
  const polling = ref(false)
  let key = newOnlinePaymentKey()
  const loads = latestOnly()
  let timer: ReturnType<typeof setInterval> | undefined
  let pollRunning = false
  let open = true

  const usable = computed(() => channels.value.filter((c) => isUsableChannel(c) && c.callback_binding_id))
  const offered = computed(() => offeredNodes(nodes.value))
  const remaining = computed(() => orderRemaining(order.value))
  const cap = computed(() => collectionCap(order.value, nodes.value, nodeId.value))
  const status = computed(() => intentStatus(intent.value))
  const paid = computed(() => isPaidStatus(status.value))
  const chosen = computed(() => usable.value.find((c) => c.callback_binding_id === bindingId.value) ?? null)
  const canCreate = computed(
    () => !loading.value && !creating.value && !!chosen.value && isValidAmount(amount.value, cap.value) && cap.value > 0 && !intent.value,
  )
  const channelChoices = computed(() => usable.value.map((c) => ({ value: c.callback_binding_id, label: channelChoiceLabel(c), channel: c })))

  watch(cap, (k) => {
    if (amount.value === null || amount.value > k) amount.value = k > 0 ? k : null
  })

  function stopPolling(): void {
    clearInterval(timer)
    timer = undefined
    polling.value = false
  }

  function reset(): void {
    loading.value = true
    error.value = ''
    intent.value = null
    qrImage.value = ''
    amount.value = null
    paidNotified.value = false
    stopPolling()
    key = newOnlinePaymentKey()
  }

  async function load(id: string, given: { amount?: number; preferredBindingId?: string; autoCreate?: boolean } = {}): Promise<void> {
    open = true
    orderId.value = id
    const mine = loads.begin()
    reset()
    try {
      const setup = await ways.load(id)
      if (!mine()) return
      order.value = isDoc(setup.order) ? setup.order : null
      channels.value = (Array.isArray(setup.channels) ? setup.channels : []).filter(isDoc).map(paymentChannel)
      nodes.value = (Array.isArray(setup.receivableNodes) ? setup.receivableNodes : []).filter(isDoc).map(receivableNode)
      const ids = usable.value.map((c) => c.callback_binding_id)
      const preferred = given.preferredBindingId ?? ''
      bindingId.value = ids.includes(preferred) ? preferred : ids.includes(bindingId.value) ? bindingId.value : ids[0] ?? ''
      if (nodeId.value && !offered.value.some((n) => n.node_id === nodeId.value)) nodeId.value = ''
      amount.value = startingAmount(given.amount, cap.value)
    } catch (failure) {
      if (!mine()) return
      error.value = errorText(failure, '加载线上收款配置失败')
      order.value = null
      channels.value = []
      nodes.value = []
      amount.value = null
    } finally {
      if (mine()) {
        loading.value = false
        loaded.value = true
      }
    }
    if (mine() && given.autoCreate && canCreate.value) await create()
  }

  function chooseNode(id: string): void {
    nodeId.value = id
    amount.value = cap.value > 0 ? cap.value : null
  }

  function isUnpaidCodeRefusal(failure: unknown): boolean {
    return errorText(failure, '').includes('已有待支付二维码')
  }

  async function create(): Promise<void> {
    if (!canCreate.value) {
      if (creating.value || loading.value || intent.value) return
      if (!chosen.value) ways.notify('warning', '请选择可用于订单收款的支付渠道')
      else if (!isValidAmount(amount.value, cap.value)) ways.notify('warning', cap.value > 0 ? '请输入不超过待收款上限的金额' : '当前没有可收金额')
      else ways.notify('warning', '请选择可用于订单收款的支付渠道')
      return
    }
    if (nodeId.value && !offered.value.some((n) => n.node_id === nodeId.value)) {
      ways.notify('warning', '请选择有效的回款节点')
      return
    }
    creating.value = true
    error.value = ''
    const send = () => ways.create(orderId.value, intentBody(bindingId.value, nodeId.value, money2(amount.value ?? 0), key))
    try {
      let answer: unknown
      try {
        answer = await send()
      } catch (failure) {
        if (!isUnpaidCodeRefusal(failure)) throw failure
        if (!(await ways.confirmReplace())) {
          ways.notify('info', '已保留原待支付二维码')
          return
        }
        await ways.replace(orderId.value)
        key = newOnlinePaymentKey()
        answer = await send()
      }
      const next = isDoc(answer) ? (answer as PaymentIntent) : null
      if (!next?.payment_order_id || !String(next.code_url ?? '').trim()) throw new Error('后端未返回有效的收款二维码')
      const text = qrText(next.code_url)
      if (!text) throw new Error('收款二维码内容无效')
      qrImage.value = ''
      intent.value = next
      qrImage.value = await ways.draw(text)
      ways.notify('success', '收款二维码已生成，正在检测支付结果')
      startPolling()
    } catch (failure) {
      if (intent.value && !qrImage.value) intent.value = null
      error.value = errorText(failure, '生成收款二维码失败')
    } finally {
      creating.value = false
    }
  }

  function settlePaid(): void {
    stopPolling()
    if (paidNotified.value) return
    paidNotified.value = true
    ways.notify('success', '线上支付已完成')
    onPaid?.()
  }

  async function pollOnce(): Promise<void> {
    const shown = intent.value
    if (pollRunning || !shown?.payment_order_id || !open) return
    pollRunning = true
    try {
      const answer = await ways.poll(orderId.value, shown)
      if (!open || intent.value !== shown || !isDoc(answer)) return
      const next = { ...(answer as PaymentIntent) }
      if (!String(next.code_url ?? '').trim()) next.code_url = shown.code_url
      intent.value = next
      if (isPaidStatus(intentStatus(next))) settlePaid()
      else if (intentEnded(next)) stopPolling()
    } catch {
      // a failed poll is tried again at the next tick
    } finally {
      pollRunning = false
    }
  }

  function startPolling(): void {
    stopPolling()
    if (!intent.value?.payment_order_id) return
    if (isPaidStatus(status.value)) {
      settlePaid()
      return
    }
    polling.value = true
    timer = setInterval(() => void pollOnce(), POLL_INTERVAL_MS)
    void pollOnce()
  }

  function regenerate(): void {
    stopPolling()
    intent.value = null
    qrImage.value = ''
    error.value = ''
    paidNotified.value = false
    key = newOnlinePaymentKey()
    amount.value = cap.value > 0 ? cap.value : null
  }

  let onPaid: (() => void) | undefined

  return {
    orderId, order, channels, nodes, loading, loaded, creating, error, intent, qrImage, amount, bindingId, nodeId, polling, paidNotified,
    usable, offered, remaining, cap, status, paid, chosen, canCreate, channelChoices,
    load, create, chooseNode, regenerate, pollOnce, stopPolling,
    /** The current idempotency key (kept for a retry of the same creation). */
    currentKey: () => key,
    onPaid: (handler: () => void) => (onPaid = handler),
    close(): void {
      open = false
      loads.drop()
      stopPolling()
    },
  }
}

export type OnlinePaymentSession = ReturnType<typeof createOnlinePaymentSession>
