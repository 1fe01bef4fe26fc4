// The settlement panel in a secondary window: every server call goes through the main window.
import { requestOverBridge } from '../../shell/bridge/requester'
import { orderDetailTopic, orderSettlementTopic, TEXT_DETAIL_FAILED, TEXT_SETTLEMENT_FAILED, type OrderSettlementResult, type SettlementAction } from './topics'

export async function requestOrderSettlement(
  action: SettlementAction,
  orderId: string,
  options: { settlementID?: string; payload?: Record<string, unknown> } = {},
): Promise<OrderSettlementResult> {
  const body = {
    action,
    orderID: orderId,
    ...(options.settlementID === undefined ? {} : { settlementID: options.settlementID }),
    ...(options.payload === undefined ? {} : { payload: options.payload }),
  }
  const result = await requestOverBridge(orderSettlementTopic, body)
  if (!result.success) throw new Error(result.message || TEXT_SETTLEMENT_FAILED)
  return result
}

/** The order and the enterprise information, read by the main window's shell. */
export async function requestOrderDetail(orderId: string): Promise<{ detail: Record<string, unknown>; enterpriseInfo: Record<string, unknown> }> {
  const result = await requestOverBridge(orderDetailTopic, { orderID: orderId })
  if (!result.success || !result.detail) throw new Error(result.message || TEXT_DETAIL_FAILED)
  return { detail: result.detail, enterpriseInfo: result.enterpriseInfo ?? {} }
}
