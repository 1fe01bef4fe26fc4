// Online collection rules: which channels may collect orders and how they are
// named, the receivable nodes offered, the limits of one collection, the
// intent body and its key, and the payment order states.
import { businessDateTime } from '../core/utils/dates'
import { formatYuan } from '../core/utils/money'
import { prefixedRequestId } from '../shell/bridge/ids'

type Doc = Record<string, unknown>

export interface PaymentChannel {
  callback_binding_id: string
  platform_code: string
  platform_name: string
  display_name: string
  new_order_enabled: boolean
  business_type: string
  merchant_identity_masked: string
  receiving_account_masked: string
  account_mode: string
  [field: string]: unknown
}

export interface ReceivableNode {
  node_id: string
  node_type: string
  remaining_amount: number
  due_date: string
}

export interface PaymentIntent {
  payment_order_id?: string
  code_url?: string
  status?: string
  payment_status?: string
  amount_fen?: number
  channel?: string
  currency?: string
  expires_at?: string
  query_supported?: boolean
  [field: string]: unknown
}

export interface ChannelOption {
  value: string
  label: string
}

const t = (value: unknown) => (typeof value === 'string' ? value.trim() : typeof value === 'number' && Number.isFinite(value) ? String(value) : '')
const n = (value: unknown) => {
  const x = typeof value === 'number' ? value : typeof value === 'string' && value.trim() ? Number(value) : NaN
  return Number.isFinite(x) ? x : NaN
}
export const isDoc = (value: unknown): value is Doc => !!value && typeof value === 'object' && !Array.isArray(value)

/** Two decimals (money rounding of the order forms). */
export function money2(x: number): number {
  return Math.round((x + Number.EPSILON) * 100) / 100
}

export function paymentChannel(raw: Doc): PaymentChannel {
  return {
    ...raw,
    callback_binding_id: t(raw.callback_binding_id),
    platform_code: t(raw.platform_code),
    platform_name: t(raw.platform_name),
    display_name: t(raw.display_name),
    new_order_enabled: raw.new_order_enabled === true,
    business_type: t(raw.business_type),
    merchant_identity_masked: t(raw.merchant_identity_masked),
    receiving_account_masked: t(raw.receiving_account_masked),
    account_mode: t(raw.account_mode),
  }
}

const TEST_NAMES = ['本地模拟支付', '本地测试支付']

/** Not the fake platform, not a test name, enabled for new orders, for order collection. */
export function isUsableChannel(channel: Doc): boolean {
  if (t(channel.platform_code).toLowerCase() === 'fakepay') return false
  const name = t(channel.display_name) || t(channel.platform_name)
  if (TEST_NAMES.includes(name)) return false
  if (channel.new_order_enabled !== true) return false
  return ['order_collection', '*'].includes(t(channel.business_type))
}

export function channelName(channel: Doc, fallback = '线上支付'): string {
  return t(channel.display_name) || t(channel.platform_name) || fallback
}

export function channelMask(channel: Doc): string {
  return t(channel.merchant_identity_masked) || t(channel.receiving_account_masked)
}

export const ONLINE_PREFIX = 'online_qr:'

/** The usable channels with a binding id; a name shared by two or more gets the merchant's mask. */
export function channelOptions(channels: readonly Doc[]): ChannelOption[] {
  const usable = channels.filter((c) => isUsableChannel(c) && t(c.callback_binding_id))
  const count = new Map<string, number>()
  for (const c of usable) count.set(channelName(c), (count.get(channelName(c)) ?? 0) + 1)
  return usable.map((c) => {
    const name = channelName(c)
    const mask = channelMask(c)
    return { value: `${ONLINE_PREFIX}${t(c.callback_binding_id)}`, label: (count.get(name) ?? 0) >= 2 && mask ? `${name} · ${mask}` : name }
  })
}

export function bindingIdFromOption(value: unknown): string {
  const v = typeof value === 'string' ? value : ''
  return v.startsWith(ONLINE_PREFIX) ? v.slice(ONLINE_PREFIX.length).trim() : ''
}

export function isOnlinePaymentMethod(value: unknown): boolean {
  const v = typeof value === 'string' ? value : ''
  return v === 'online_qr' || v === '线上支付' || v.startsWith(ONLINE_PREFIX)
}

const MODES: Record<string, string> = { partner: '服务商特约', service_provider: '服务商特约', direct: '直连商户' }

export function channelModeLabel(channel: Doc): string {
  return MODES[t(channel.account_mode).toLowerCase()] ?? ''
}

/** The choice label of the dialog: name, mode and mask joined with " · ". */
export function channelChoiceLabel(channel: Doc): string {
  return [channelName(channel, '支付渠道'), channelModeLabel(channel), channelMask(channel)].filter(Boolean).join(' · ')
}

const NODE_TYPES: Record<string, string> = { deposit: '定金', final: '尾款', full: '全款', installment: '分期款' }

export function nodeTypeLabel(type: unknown): string {
  return NODE_TYPES[t(type)] ?? '回款节点'
}

export function receivableNode(raw: Doc): ReceivableNode {
  const remaining = n(raw.remaining_amount)
  return { node_id: t(raw.node_id), node_type: t(raw.node_type), remaining_amount: Number.isFinite(remaining) ? remaining : 0, due_date: t(raw.due_date) }
}

/** Nodes with something left to collect. */
export function offeredNodes(nodes: readonly ReceivableNode[]): ReceivableNode[] {
  return nodes.filter((node) => node.node_id && node.remaining_amount > 0)
}

export function nodeLabel(node: ReceivableNode): string {
  return `${nodeTypeLabel(node.node_type)} · 待收 ${formatYuan(money2(node.remaining_amount))}${node.due_date ? ` · ${node.due_date}` : ''}`
}

/** D: the order's remaining amount (else total − paid), not below 0, two decimals. */
export function orderRemaining(order: Doc | null | undefined): number {
  if (!order) return 0
  const remaining = n(order.remaining_amount)
  if (Number.isFinite(remaining) && remaining >= 0) return money2(remaining)
  const total = n(order.total_amount)
  const paid = n(order.paid_amount)
  return money2(Math.max(0, (Number.isFinite(total) ? total : 0) - (Number.isFinite(paid) ? paid : 0)))
}

/** K: the chosen and offered node's remaining amount, else D. */
export function collectionCap(order: Doc | null | undefined, nodes: readonly ReceivableNode[], nodeId: string): number {
  const node = nodeId ? offeredNodes(nodes).find((x) => x.node_id === nodeId) : undefined
  return node ? money2(Math.max(0, node.remaining_amount)) : orderRemaining(order)
}

export function isValidAmount(amount: unknown, cap: number): boolean {
  const a = n(amount)
  return Number.isFinite(a) && a > 0 && a <= cap + 1e-9
}

/** The amount the dialog starts with: the given one cut to K when both are above 0, else K (none when K is 0). */
export function startingAmount(given: unknown, cap: number): number | null {
  const g = n(given)
  if (Number.isFinite(g) && g > 0 && cap > 0) return Math.min(money2(g), cap)
  return cap > 0 ? cap : null
}

/** "desktop-order-payment:" + a UUID (else ms in base 36, "-", ten base-36 characters). */
export function newOnlinePaymentKey(now = Date.now()): string {
  const uuid = typeof crypto !== 'undefined' && typeof crypto.randomUUID === 'function' ? crypto.randomUUID() : ''
  if (uuid) return `desktop-order-payment:${uuid}`
  let tail = ''
  while (tail.length < 10) tail += Math.random().toString(36).slice(2)
  return `desktop-order-payment:${now.toString(36)}-${tail.slice(0, 10)}`
}

export interface IntentBody extends Doc {
  callback_binding_id: string
  receivable_node_id?: string
  amount: number
  idempotency_key: string
}

export function intentBody(bindingId: string, nodeId: string, amount: number, key: string): IntentBody {
  const body: IntentBody = { callback_binding_id: bindingId, amount: money2(amount), idempotency_key: key }
  if (nodeId) body.receivable_node_id = nodeId
  return body
}

const INTENT_STATUS: Record<string, string> = {
  initiating: '创建中', created: '已创建', pending: '待支付', processing: '支付处理中', provider_paid: '渠道已支付',
  paid: '已完成', succeeded: '已完成', closed: '已关闭', failed: '创建失败', replaced: '已替换', expired: '已过期',
}

export function intentStatus(intent: PaymentIntent | null | undefined): string {
  return t(intent?.payment_status) ? t(intent?.payment_status).toLowerCase() : t(intent?.status).toLowerCase()
}

export function intentStatusLabel(code: string): string {
  return INTENT_STATUS[code] ?? code
}

/** "有效期至" of a payment QR: the intent's expiry on the agency's clock. */
export const intentExpiryText = (intent: Doc): string => businessDateTime(intent.expires_at)

export const isPaidStatus = (code: string) => code === 'paid' || code === 'succeeded'
/** States after which polling has nothing more to learn. */
export const isEndedStatus = (code: string) => ['closed', 'failed', 'replaced', 'expired'].includes(code)

/** An intent also ends when its time ran out while still unpaid. */
export function intentEnded(intent: PaymentIntent | null | undefined, now = Date.now()): boolean {
  const code = intentStatus(intent)
  if (isEndedStatus(code)) return true
  if (isPaidStatus(code)) return false
  const until = Date.parse(t(intent?.expires_at))
  return Number.isFinite(until) && until <= now
}


export const MAX_QR_TEXT = 4096

/** The text to draw, or null when it cannot be drawn. */
export function qrText(codeUrl: unknown): string | null {
  const text = t(codeUrl)
  return text && text.length <= MAX_QR_TEXT ? text : null
}

/** "order-online-payment-" + ms in base 36 + "-" + six base-36 characters. */
export function onlinePaymentRequestId(now = Date.now()): string {
  return prefixedRequestId('order-online-payment', now)
}
