// The orders family.
import { apiDownload, apiRequest, jsonBody, pathSegment } from '../core/api/client'
import type { ApiPage, ApiQuery } from '../core/api/types'

type Doc = Record<string, unknown>
const o = (id: string) => `orders/${pathSegment(id)}`

export interface OrderStatistics {
  total_count?: number
  total_amount?: number
  pending_count?: number
  confirmed_count?: number
  completed_count?: number
  cancelled_count?: number
  unpaid_amount?: number
  paid_amount?: number
  [field: string]: unknown
}

export const ordersApi = {
  listOrders: (query: ApiQuery = {}) => apiRequest<ApiPage<Doc>>('orders', { query }),
  /** The customer's coupons an order for that route may use. */
  listOrderCoupons: (query: { customer_id: string; product_id?: string; category_id?: string }) => apiRequest<Doc[]>('coupons/available', { query }),
  getOrderStatistics: (query: ApiQuery = {}) => apiRequest<OrderStatistics>('orders/statistics', { query }),
  getEmployeeSalesStatistics: (query: { handler_id: string; start_date?: string; end_date?: string; product_id?: string }) =>
    apiRequest<{ total_amount?: number; order_count?: number }>('orders/employee-sales-statistics', { query }),
  exportOrders: (ids: readonly string[]) => apiDownload('orders/export', { query: { order_ids: ids.join(',') } }),
  getOrder: async (id: string) => apiRequest<Doc>(o(id)),
  createOrder: (body: Doc) => apiRequest<Doc>('orders', { method: 'POST', body: jsonBody(body) }),
  batchCreateOrders: (body: Doc) => apiRequest<Doc>('orders/batch-create', { method: 'POST', body: jsonBody(body) }),
  updateOrder: async (id: string, body: Doc) => apiRequest<Doc>(o(id), { method: 'PUT', body: jsonBody(body) }),
  deleteOrder: async (id: string) => apiRequest<void>(o(id), { method: 'DELETE' }),
  listOrderPayments: async (id: string) => apiRequest<unknown>(`${o(id)}/payments`),
  createOrderPayment: async (id: string, body: Doc) => apiRequest<Doc>(`${o(id)}/payments`, { method: 'POST', body: jsonBody(body) }),
  listOrderRefunds: async (id: string) => apiRequest<unknown>(`${o(id)}/refunds`),
  getOrderRefundEligibility: async (id: string) => apiRequest<Doc>(`${o(id)}/refund-eligibility`),
  createOrderRefund: async (id: string, body: Doc) => apiRequest<Doc>(`${o(id)}/refunds`, { method: 'POST', body: jsonBody(body) }),
}

export const orderOperatingReportApi = {
  getOrderOperatingReport: (query: ApiQuery) => apiRequest<ApiPage<Doc>>('statistics/order-operating-report', { query }),
}
