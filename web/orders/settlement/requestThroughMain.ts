// The settlement panel in a secondary window: every server call goes through the main window.
import { requestOverBridge } from '../../shell/bridge/requester'
import { orderSettlementTopic, TEXT_SETTLEMENT_FAILED, type OrderSettlementResult, type SettlementAction } from './topics'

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
