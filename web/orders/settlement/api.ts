// The order-settlements family: an order's settlement versions, the precheck, finalize and
// the revision of a settled version.
import { apiRequest, jsonBody, pathSegment } from '../../core/api/client'
import type { ApiPage, ApiQuery } from '../../core/api/types'
import type { SettlementException, SettlementPrecheck, SettlementVersion } from './rules'

export interface FinalizeBody {
  expected_version: number
  remark: string
  exceptions: SettlementException[]
}

export interface ReviseBody {
  expected_version: number
  reason: string
  remark: string
}

const post = (body?: unknown) => ({ method: 'POST', ...(body === undefined ? {} : { body: jsonBody(body) }) })

export const orderSettlementsApi = {
  /** The commissions the settlements produced (finance's records, read by order). */
  listOrderCommissions: (query: { page?: number; per_page?: number; order_id?: string } = {}) =>
    apiRequest<ApiPage<Record<string, unknown>>>('commission-records', { query }),
  listOrderSettlements: (query: ApiQuery = {}) => apiRequest<ApiPage<SettlementVersion>>('order-settlements', { query }),
  getOrderSettlementsByOrder: async (orderId: string) =>
    apiRequest<SettlementVersion[]>(`order-settlements/orders/${pathSegment(orderId)}`),
  precheckOrderSettlement: async (orderId: string) =>
    apiRequest<SettlementPrecheck | null>(`order-settlements/orders/${pathSegment(orderId)}/precheck`, post()),
  finalizeOrderSettlement: async (orderId: string, body: FinalizeBody) =>
    apiRequest<SettlementVersion>(`order-settlements/orders/${pathSegment(orderId)}/finalize`, post(body)),
  reviseOrderSettlement: async (settlementId: string, body: ReviseBody) =>
    apiRequest<SettlementVersion>(`order-settlements/${pathSegment(settlementId)}/revise`, post(body)),
}
