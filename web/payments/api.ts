// The payment families: the tenant's channels, an order's receivable nodes and
// payment orders (online collection), and the payment configuration page's own
// operations. Ids in paths are percent-encoded.
import { apiDownload, apiRequest, jsonBody, pathSegment } from '../core/api/client'
import type { ApiItemsPage, ApiQuery } from '../core/api/types'

type Doc = Record<string, unknown>
const order = (id: string) => `orders/${pathSegment(id)}`
const paymentOrder = (id: string) => `payments/tenant/payment-orders/${pathSegment(id)}`
const tenant = 'payments/tenant'
const application = (id: string) => `${tenant}/payment-channel-applications/${pathSegment(id)}`

export const paymentChannelsApi = {
  listTenantPaymentChannels: () => apiRequest<ApiItemsPage<Doc>>(`${tenant}/payment-channels`, { query: { page: 1, page_size: 100 } }),
}

export const orderPaymentIntentsApi = {
  /** The order being collected: its amounts and what is left. */
  getCollectedOrder: async (orderId: string) => apiRequest<Doc>(order(orderId)),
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
    apiRequest<Doc>(`${tenant}/payment-channel-applications`, { method: 'POST', body: jsonBody(body), idempotencyKey: key }),
  updateChannelApplication: async (id: string, body: Doc, key: string) =>
    apiRequest<Doc>(application(id), { method: 'PUT', body: jsonBody(body), idempotencyKey: key }),
  disableChannelApplication: async (id: string, key: string) => apiRequest<unknown>(application(id), { method: 'DELETE', idempotencyKey: key }),
  deleteChannelApplication: async (id: string, key: string) =>
    apiRequest<unknown>(`${application(id)}/delete`, { method: 'POST', idempotencyKey: key }),
  getChannelApplicationCallbackURL: async (id: string) => apiRequest<Doc>(`${application(id)}/callback-url`),
  listTransactions: (query: ApiQuery) => apiRequest<ApiItemsPage<Doc>>(`${tenant}/payment-transactions`, { query }),
  listCallbackEvents: (query: ApiQuery) => apiRequest<ApiItemsPage<Doc>>(`${tenant}/payment-callback-events`, { query }),
}

const merchant = `${tenant}/wechat-merchant-applications`
const merchantApp = (id: string) => `${merchant}/${pathSegment(id)}`
/** `If-Match` only for a version above 0. */
export const ifMatch = (version: number): Record<string, string> | undefined => (version > 0 ? { 'If-Match': String(version) } : undefined)

export const wechatMerchantApi = {
  getCurrent: () => apiRequest<Doc>(`${merchant}/current`),
  /** `idempotencyKey`: the opened page's, so a repeated first save makes one application. */
  createDraft: (body: Doc, idempotencyKey = '') => apiRequest<Doc>(merchant, { method: 'POST', body: jsonBody(body), idempotencyKey }),
  updateMerchantDraft: async (id: string, body: Doc, version: number) =>
    apiRequest<Doc>(`${merchantApp(id)}/draft`, { method: 'PUT', body: jsonBody(body), headers: ifMatch(version) }),
  submitReview: async (id: string, version: number) =>
    apiRequest<Doc>(`${merchantApp(id)}/submit-review`, { method: 'POST', body: jsonBody({ version }), headers: ifMatch(version) }),
  withdrawReview: async (id: string) => apiRequest<Doc>(`${merchantApp(id)}/withdraw`, { method: 'POST' }),
  confirmNativePaymentAuthorization: async (id: string) => apiRequest<unknown>(`${merchantApp(id)}/native-payment-authorization/confirm`, { method: 'POST' }),
  listEvents: async (id: string) => apiRequest<unknown>(`${merchantApp(id)}/events`),
  issueSensitiveAccess: async (id: string, body: { password: string; reason: string; purpose?: string; file_id?: string }) =>
    apiRequest<Doc>(`${merchantApp(id)}/sensitive-access`, { method: 'POST', body: jsonBody(body) }),
  uploadMerchantFile: async (id: string, upload: { revisionId: string; version: number; fieldPath: string; file: Blob; fileName: string }) => {
    const form = new FormData()
    form.append('revision_id', upload.revisionId)
    form.append('version', String(upload.version))
    form.append('field_path', upload.fieldPath)
    form.append('file', upload.file, upload.fileName)
    return apiRequest<Doc>(`${merchantApp(id)}/files`, { method: 'POST', body: form, headers: ifMatch(upload.version) })
  },
  deleteFile: async (id: string, fileId: string, version: number) =>
    apiRequest<Doc>(`${merchantApp(id)}/files/${pathSegment(fileId)}`, { method: 'DELETE', headers: ifMatch(version) }),
  previewFile: async (id: string, fileId: string, ticket: string) =>
    apiDownload(`${merchantApp(id)}/files/${pathSegment(fileId)}/preview`, { headers: { 'X-Sensitive-Access-Ticket': ticket } }),
}
