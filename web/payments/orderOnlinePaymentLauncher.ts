// Channels for order collection, the record marked for online collection, and
// the QR window opened after an order was saved with online collection (the
// shell's in-page host when no window opens).
import { openWindowOrDialog } from '../shell/windows/openDialogWindow'
import { paymentChannelsApi } from './api'
import { isDoc, isOnlinePaymentMethod, money2, paymentChannel, type PaymentChannel } from './rules'

export { bindingIdFromOption, channelOptions, isOnlinePaymentMethod } from './rules'

type Doc = Record<string, unknown>

export const QR_WINDOW = { kind: 'order-payment-qr', title: '线上二维码收款', width: 720, height: 700, minWidth: 600, minHeight: 560 } as const

export interface QrWindowPayload {
  orderID: string
  autoCreate: boolean
  amount: number
  callbackBindingID: string
}

/** The tenant's channels (page 1, 100 rows); any failure gives none. */
export async function loadPaymentChannels(): Promise<PaymentChannel[]> {
  try {
    const page = await paymentChannelsApi.listTenantPaymentChannels()
    return (Array.isArray(page?.items) ? page.items : []).filter(isDoc).map(paymentChannel)
  } catch {
    return []
  }
}

const num = (v: unknown) => {
  const x = typeof v === 'number' ? v : typeof v === 'string' && v.trim() ? Number(v) : NaN
  return Number.isFinite(x) ? x : 0
}
const positive = (v: unknown) => (num(v) > 0 ? money2(num(v)) : 0)

export interface OnlineMark {
  initialPaidAmount?: number
  bindingID?: string
  channelName?: string
}

/** A copy of the record marked for online collection of `amount`, with what was paid already. */
export function markOnlinePayment(record: Doc, amount: number, mark: OnlineMark = {}): Doc {
  const paid = positive(mark.initialPaidAmount)
  const total = num(record.total_amount ?? record.amount)
  const out: Doc = {
    ...record,
    online_payment_requested: 'true',
    online_payment_amount: positive(amount),
    online_payment_binding_id: mark.bindingID ?? '',
    online_payment_channel_name: mark.channelName ?? '',
    paid_amount: paid,
    remaining_amount: money2(Math.max(0, total - paid)),
    status: '待确认',
    order_status: '待确认',
    deposit_ticket_no: '',
    group_fee_ticket_no: '',
  }
  if (paid === 0) {
    out.collection_status = '未收款'
    out.payment_method = 'online_qr'
  }
  return out
}

type Fallback = (orderID: string, amount: number, bindingID: string) => void
let fallback: Fallback | null = null

/** The in-page host (the shell's) shown when the QR window cannot open. */
export function setFallback(handler: Fallback | null): void {
  fallback = handler
}

const text = (v: unknown) => (typeof v === 'string' ? v.trim() : typeof v === 'number' ? String(v) : '')

/** After a save: opens the QR window when the record asked for online collection. Gives whether anything was opened. */
export async function launchAfterSave(saved: Doc | null | undefined, record: Doc): Promise<boolean> {
  const requested = /^(true|1)$/i.test(text(record.online_payment_requested)) || isOnlinePaymentMethod(record.payment_method)
  if (!requested) return false
  const orderID = text(saved?.order_id) || text(saved?.id)
  const amount = positive(record.online_payment_amount)
  const bindingID = text(record.online_payment_binding_id)
  if (!orderID || amount === 0) return false
  const payload: QrWindowPayload = { orderID, autoCreate: true, amount, callbackBindingID: bindingID }
  await openWindowOrDialog({ ...QR_WINDOW, payload }, (shown) => {
    if (!fallback) throw new Error('无法打开线上收款窗口')
    fallback(shown.orderID, shown.amount, shown.callbackBindingID)
  })
  return true
}
