// The tour-departures family and the departure statistics.
import { apiDownload, apiRequest, jsonBody, pathSegment } from '../core/api/client'
import type { ApiPage, ApiQuery } from '../core/api/types'
import type { DeparturePayload } from './mappers'

type Doc = Record<string, unknown>
const d = (id: string) => `tour-departures/${pathSegment(id)}`

export const departuresApi = {
  listDepartures: (query: ApiQuery = {}) => apiRequest<ApiPage<Doc>>('tour-departures', { query }),
  getDepartureDetail: async (id: string) => apiRequest<Doc>(`${d(id)}/detail`),
  createDeparture: (body: DeparturePayload, idempotencyKey = '') =>
    apiRequest<Doc>('tour-departures', { method: 'POST', body: jsonBody(body), idempotencyKey }),
  updateDeparture: async (id: string, body: DeparturePayload) => apiRequest<unknown>(d(id), { method: 'PUT', body: jsonBody(body) }),
  deleteDeparture: async (id: string) => apiRequest<void>(d(id), { method: 'DELETE' }),
  accountDeparture: async (id: string) => apiRequest<unknown>(`${d(id)}/account`, { method: 'PUT' }),
  getDepartureRoster: async (id: string) => apiRequest<{ tourists?: unknown } | null>(`${d(id)}/roster`),
  exportDepartureRoster: async (id: string) => apiDownload(`${d(id)}/roster/export`, { query: { format: 'excel' } }),
  /** `idempotencyKey`: the opened tourist form's, so a repeat of its save registers once. */
  registerDepartureTourists: async (id: string, tourists: Doc[], idempotencyKey = '') =>
    apiRequest<unknown>(`${d(id)}/register`, { method: 'POST', body: jsonBody({ tourists }), idempotencyKey }),
  updateDepartureTourist: async (id: string, rosterId: string, body: Doc) =>
    apiRequest<unknown>(`${d(id)}/roster/${pathSegment(rosterId)}`, { method: 'PUT', body: jsonBody(body) }),
  deleteDepartureTourist: async (id: string, rosterId: string) =>
    apiRequest<void>(`${d(id)}/roster/${pathSegment(rosterId)}`, { method: 'DELETE' }),
  listCapacityOrders: async (id: string) => apiRequest<unknown>(`${d(id)}/capacity-orders`),
  // the departure's own reads of the route list and of its reserved orders (products and orders stand above)
  listRouteProducts: (query: ApiQuery = {}) => apiRequest<ApiPage<Doc>>('products', { query }),
  listDepartureOrders: (id: string, query: ApiQuery = {}) => apiRequest<ApiPage<Doc>>('orders', { query: { ...query, departure_id: id } }),
  confirmDepartureCapacity: async (id: string, orderIds: string[], remark: string) =>
    apiRequest<unknown>(`${d(id)}/capacity-confirm`, { method: 'POST', body: jsonBody({ order_ids: orderIds, remark }) }),
  rejectDepartureCapacity: async (id: string, orderId: string, remark: string) =>
    apiRequest<unknown>(`${d(id)}/capacity-reject`, { method: 'POST', body: jsonBody({ order_ids: [orderId], remark }) }),
  listGroundArrangements: async (id: string) => apiRequest<unknown>(`${d(id)}/ground-arrangements`),
  getDepartureFinanceSummary: async (id: string) => apiRequest<unknown>(`statistics/departures/${pathSegment(id)}/finance-summary`),
  getDepartureIncomeDetails: async (id: string) => apiRequest<unknown>(`statistics/departures/${pathSegment(id)}/income-details`),
  getDepartureCostDetails: async (id: string) => apiRequest<unknown>(`statistics/departures/${pathSegment(id)}/cost-details`),
  listGroundAgents: (query: ApiQuery = {}) => apiRequest<ApiPage<Doc>>('ground-agents', { query }),
}
