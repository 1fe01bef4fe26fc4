// The tour-cost-claims family: a departure's or an order's claims, payable options, the
// replayed create, versioned draft, submit and withdraw, and voucher tickets.
import { apiRequest, jsonBody, pathSegment } from '../core/api/client'
import type { ApiQuery } from '../core/api/types'

type Doc = Record<string, unknown>
const c = (id: string) => `tour-cost-claims/${pathSegment(id)}`

export const costClaimsApi = {
  listCostClaims: (query: ApiQuery) => apiRequest<Doc[]>('tour-cost-claims', { query }),
  getCostClaim: async (id: string) => apiRequest<Doc>(c(id)),
  listCostClaimPayableOptions: (query: ApiQuery) => apiRequest<Doc[]>('tour-cost-claims/payable-options', { query }),
  /** The key goes as header (and, on the departure path, also in the body). */
  createCostClaim: (body: Doc, idempotencyKey: string) =>
    apiRequest<Doc>('tour-cost-claims', { method: 'POST', body: jsonBody(body), idempotencyKey }),
  updateCostClaimDraft: async (id: string, body: Doc) => apiRequest<Doc>(`${c(id)}/draft`, { method: 'PUT', body: jsonBody(body) }),
  submitCostClaim: async (id: string, version: number) => apiRequest<Doc>(`${c(id)}/submit`, { method: 'POST', body: jsonBody({ version }) }),
  withdrawCostClaim: async (id: string, version: number, reviewRemark: string) =>
    apiRequest<Doc>(`${c(id)}/withdraw`, { method: 'POST', body: jsonBody({ version, review_remark: reviewRemark }) }),
  issueCostClaimAttachmentTicket: async (id: string, fileId: string) =>
    apiRequest<Doc>(`${c(id)}/attachments/${pathSegment(fileId)}/access-ticket`, { method: 'POST' }),
}

const pool = (id: string) => `product-base-cost-pools/${pathSegment(id)}`

/** Route base-cost pools; the server computes every allocation. */
export const productBaseCostApi = {
  listPools: (query: ApiQuery) => apiRequest<Doc>('product-base-cost-pools', { query }),
  getPool: async (id: string, query: ApiQuery) => apiRequest<Doc>(pool(id), { query }),
  /** `idempotencyKey`: the open draft's, so a repeated first save makes one pool. */
  createPool: (body: Doc, idempotencyKey = '') => apiRequest<Doc>('product-base-cost-pools', { method: 'POST', body: jsonBody(body), idempotencyKey }),
  updateBaseCostDraft: async (id: string, body: Doc) => apiRequest<Doc>(`${pool(id)}/draft`, { method: 'PUT', body: jsonBody(body) }),
  preview: async (id: string, query: ApiQuery) => apiRequest<Doc>(`${pool(id)}/preview`, { method: 'POST', query }),
  previewAllocations: async (id: string, previewToken: string, query: ApiQuery) => apiRequest<Doc>(`${pool(id)}/preview-allocations`, { query: { ...query, preview_token: previewToken } }),
  confirmBaseCostPool: async (id: string, body: Doc) => apiRequest<Doc>(`${pool(id)}/confirm`, { method: 'POST', body: jsonBody(body) }),
  listAllocations: async (id: string, query: ApiQuery) => apiRequest<Doc>(`${pool(id)}/allocations`, { query }),
  reallocationPreview: async (id: string) => apiRequest<Doc>(`${pool(id)}/reallocation-preview`, { method: 'POST' }),
  reallocate: async (id: string, body: Doc) => apiRequest<Doc>(`${pool(id)}/reallocate`, { method: 'POST', body: jsonBody(body) }),
  voidPool: async (id: string, body: Doc) => apiRequest<Doc>(`${pool(id)}/void`, { method: 'POST', body: jsonBody(body) }),
  settlementImpact: async (id: string) => apiRequest<Doc>(`${pool(id)}/settlement-impact`),
}
