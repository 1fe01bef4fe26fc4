// The main window's settlement answers for the panel shown in a secondary window. Answers go
// only through the bridge kit; each action's permission is checked again when it arrives.
import { errorText } from '../../core/utils/errorText'
import { getAuthToken } from '../../core/api/client'
import { useSessionStore } from '../../core/session/store'
import { answerBridgeRequests } from '../../shell/bridge/answerer'
import { registerMainWindowHandler } from '../../shell/handlers/registry'
import { useAccess } from '../../shell/useAccess'
import { enterpriseApi } from '../../enterprise/api'
import { ordersApi } from '../api'
import { orderSettlementsApi, type FinalizeBody, type ReviseBody } from './api'
import { loadSettlementHistory } from './load'
import { isPermissionFailure } from './rules'
import { orderDetailTopic, orderSettlementTopic, TEXT_DETAIL_FAILED, TEXT_SETTLEMENT_FAILED, type OrderDetailRequest, type OrderDetailResult, type OrderSettlementRequest, type OrderSettlementResult, type SettlementAction } from './topics'

export const TEXT_VIEW_DENIED = '无订单最终结算查看权限'
export const TEXT_NO_REVISABLE = '缺少待修订的结算版本'

export const SETTLEMENT_CODES: Readonly<Record<SettlementAction, string>> = {
  load: 'finance.order_settlement.view',
  precheck: 'finance.order_settlement.precheck',
  finalize: 'finance.order_settlement.finalize',
  revise: 'finance.order_settlement.revise',
}

const DENIED: Readonly<Record<SettlementAction, string>> = {
  load: TEXT_VIEW_DENIED,
  precheck: '当前账号没有执行结算预检的权限',
  finalize: '当前账号没有确认最终结算的权限',
  revise: '当前账号没有创建结算修订的权限',
}

type Answer = Omit<OrderSettlementResult, 'requestID'>

export async function answerSettlementRequest(request: OrderSettlementRequest): Promise<Answer> {
  const session = useSessionStore()
  const base = { replyTo: request.replyTo, success: true }
  if (!getAuthToken() || !session.authenticated || !useAccess().can(SETTLEMENT_CODES[request.action])) {
    return { replyTo: request.replyTo, success: false, message: DENIED[request.action] }
  }
  try {
    switch (request.action) {
      case 'load': {
        const { history, commissions } = await loadSettlementHistory(request.orderID)
        return { ...base, message: '', history, commissions }
      }
      case 'precheck': {
        const precheck = await orderSettlementsApi.precheckOrderSettlement(request.orderID)
        return { ...base, message: '', precheck }
      }
      case 'finalize': {
        const settlement = await orderSettlementsApi.finalizeOrderSettlement(request.orderID, (request.payload ?? {}) as unknown as FinalizeBody)
        return { ...base, message: '', settlement }
      }
      case 'revise': {
        if (!request.settlementID) return { replyTo: request.replyTo, success: false, message: TEXT_NO_REVISABLE }
        const settlement = await orderSettlementsApi.reviseOrderSettlement(request.settlementID, (request.payload ?? {}) as unknown as ReviseBody)
        return { ...base, message: '', settlement }
      }
    }
  } catch (error) {
    const message = request.action === 'load' && isPermissionFailure(error) ? TEXT_VIEW_DENIED : errorText(error, TEXT_SETTLEMENT_FAILED)
    return { replyTo: request.replyTo, success: false, message }
  }
}

export function startOrderSettlementResponder(): () => void {
  return answerBridgeRequests(orderSettlementTopic, (request) => answerSettlementRequest(request))
}

registerMainWindowHandler('order-settlement:request', startOrderSettlementResponder)

export const TEXT_DETAIL_DENIED = '当前账号没有查看订单的权限'

/** The detail read for the panel: the order and the enterprise information (a failure of the latter counts as none). */
export async function answerOrderDetailRequest(request: OrderDetailRequest): Promise<Omit<OrderDetailResult, 'requestID'>> {
  const session = useSessionStore()
  if (!getAuthToken() || !session.authenticated || !useAccess().can('order.view')) {
    return { replyTo: request.replyTo, success: false, message: TEXT_DETAIL_DENIED }
  }
  try {
    const [detail, enterpriseInfo] = await Promise.all([
      ordersApi.getOrder(request.orderID),
      enterpriseApi.getEnterpriseInfo().then(
        (info) => (info && typeof info === 'object' && !Array.isArray(info) ? (info as Record<string, unknown>) : {}),
        () => ({}),
      ),
    ])
    if (!detail || typeof detail !== 'object' || Array.isArray(detail)) return { replyTo: request.replyTo, success: false, message: TEXT_DETAIL_FAILED }
    return { replyTo: request.replyTo, success: true, message: '', detail, enterpriseInfo }
  } catch (error) {
    return { replyTo: request.replyTo, success: false, message: errorText(error, TEXT_DETAIL_FAILED) }
  }
}

export function startOrderDetailResponder(): () => void {
  return answerBridgeRequests(orderDetailTopic, (request) => answerOrderDetailRequest(request))
}

registerMainWindowHandler('order-detail:request', startOrderDetailResponder)
