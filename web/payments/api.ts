// The payment families: the tenant's channels, an order's receivable nodes and
// payment orders (online collection), and the payment configuration page's own
// operations. Ids in paths are percent-encoded.
import { apiRequest, jsonBody, pathSegment } from '../core/api/client'
import type { ApiItemsPage, ApiQuery } from '../core/api/types'

type Doc = Record<string, unknown>
const order = (id: string) => `orders/${pathSegment(id)}`
const paymentOrder = (id: string) => `payments/tenant/payment-orders/${pathSegment(id)}`
const tenant = 'payments/tenant'
const application = (id: string) => `${tenant}/payment-channel-applications/${pathSegment(id)}`

/** The header is sent only with a key. */
function keyHeader(key: string): Record<string, string> | undefined {
  return key ? { 'X-Idempotency-Key': key } : undefined
}

export const paymentChannelsApi = {
  listTenantPaymentChannels: () => apiRequest<ApiItemsPage<Doc>>(`${tenant}/payment-channels`, { query: { page: 1, page_size: 100 } }),
}

export const orderPaymentIntentsApi = {
  listOrderReceivableNodes: async (orderId: string) => apiRequest<unknown>(`${order(orderId)}/receivable-nodes`),
  createUnifiedOrderPaymentIntent: async (orderId: string, body: Doc) =>
    apiRequest<Doc>(`${order(orderId)}/payment-intents`, { method: 'POST', body: jsonBody(body) }),
  replaceUnifiedOrderPaymentIntent: async (orderId: string) => apiRequest<unknown>(`${order(orderId)}/payment-intents/replace`, { method: 'POST' }),
  getUnifiedPaymentIntent: async (id: string) => apiRequest<Doc>(paymentOrder(id)),
  queryUnifiedPaymentIntent: async (id: string) => apiRequest<unknown>(`${paymentOrder(id)}/query`, { method: 'POST' }),
}

export const paymentConfigurationApi = {
  getConfigurationStatus: () => apiRequest<Doc>(`${tenant}/payment-configuration-status`),
  listChannelPlatforms: () => apiRequest<{ items?: unknown }>(`${tenant}/payment-channel-platforms`),
  listChannelApplications: (query: ApiQuery) => apiRequest<ApiItemsPage<Doc>>(`${tenant}/payment-channel-applications`, { query }),
  createChannelApplication: (body: Doc, key: string) =>
    apiRequest<Doc>(`${tenant}/payment-channel-applications`, { method: 'POST', body: jsonBody(body), headers: keyHeader(key) }),
  updateChannelApplication: async (id: string, body: Doc, key: string) =>
    apiRequest<Doc>(application(id), { method: 'PUT', body: jsonBody(body), headers: keyHeader(key) }),
  disableChannelApplication: async (id: string, key: string) => apiRequest<unknown>(application(id), { method: 'DELETE', headers: keyHeader(key) }),
  deleteChannelApplication: async (id: string, key: string) =>
    apiRequest<unknown>(`${application(id)}/delete`, { method: 'POST', headers: keyHeader(key) }),
  getChannelApplicationCallbackURL: async (id: string) => apiRequest<Doc>(`${application(id)}/callback-url`),
  listTransactions: (query: ApiQuery) => apiRequest<ApiItemsPage<Doc>>(`${tenant}/payment-transactions`, { query }),
  listCallbackEvents: (query: ApiQuery) => apiRequest<ApiItemsPage<Doc>>(`${tenant}/payment-callback-events`, { query }),
}
