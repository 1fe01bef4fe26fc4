// The QR window's requests to the main window (30 s each); a result without
// success fails with its message.
import { requestOverBridge } from '../shell/bridge/requester'
import { orderOnlinePaymentTopic, TEXT_ONLINE_FAILED, type OnlinePaymentAction, type OnlinePaymentResult } from './topics'

export async function requestOrderOnlinePayment(
  action: OnlinePaymentAction,
  orderID: string,
  payload?: Record<string, unknown>,
  paymentOrderID?: string,
): Promise<OnlinePaymentResult> {
  const body: Record<string, unknown> = { action, orderID }
  if (payload) body.payload = payload
  if (paymentOrderID !== undefined) body.paymentOrderID = paymentOrderID
  const result = await requestOverBridge(orderOnlinePaymentTopic, body as never)
  if (!result.success) throw new Error(result.message || TEXT_ONLINE_FAILED)
  return result
}
