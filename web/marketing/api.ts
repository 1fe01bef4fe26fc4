// The marketing families: marketing events (path word `huixiao`) and the
// coupon family (batches, issued coupons, gifts, packages and the records held
// by customers). Every identifier goes into a path through pathSegment.
import { apiRequest, jsonBody, pathSegment } from '../core/api/client'
import type { ApiPage, ApiQuery } from '../core/api/types'
import type { EventWriteBody } from './rules'

type Row = Record<string, unknown>
const post = (body?: unknown) => ({ method: 'POST', ...(body === undefined ? {} : { body: jsonBody(body) }) })
const put = (body: unknown) => ({ method: 'PUT', body: jsonBody(body) })
const del = { method: 'DELETE' }
// a repeat of a write under the same key is answered without writing again

export interface DistributionBody {
  scope: string
  customer_ids: string[]
  quantity_per_customer: number
  idempotency_key?: string
}

export const marketingEventsApi = {
  listHuixiaoEvents: (query: ApiQuery = {}) => apiRequest<ApiPage<Row>>('huixiao/events', { query }),
  getHuixiaoEvent: async (id: string) => apiRequest<Row>(`huixiao/events/${pathSegment(id)}`),
  createHuixiaoEvent: (body: EventWriteBody, idempotencyKey?: string) => apiRequest<Row>('huixiao/events', { ...post(body), idempotencyKey }),
  updateHuixiaoEvent: async (id: string, body: EventWriteBody) => apiRequest<Row>(`huixiao/events/${pathSegment(id)}`, put(body)),
  deleteHuixiaoEvent: async (id: string) => apiRequest<void>(`huixiao/events/${pathSegment(id)}`, del),
  listHuixiaoEventProducts: async (id: string) => apiRequest<Row[]>(`huixiao/events/${pathSegment(id)}/products`),
  addHuixiaoEventProduct: async (id: string, body: { product_id: string; price: number; sort: number }) =>
    apiRequest<Row>(`huixiao/events/${pathSegment(id)}/products`, post(body)),
  deleteHuixiaoEventProduct: async (id: string, productId: string) =>
    apiRequest<void>(`huixiao/events/${pathSegment(id)}/products/${pathSegment(productId)}`, del),
  listHuixiaoInvitations: async (id: string, query: ApiQuery = {}) => apiRequest<ApiPage<Row>>(`huixiao/events/${pathSegment(id)}/invitations`, { query }),
  /** `idempotencyKey`: the opened invitation form's, so a repeat invites once. */
  createHuixiaoInvitations: async (id: string, body: Row, idempotencyKey = '') =>
    apiRequest<Row[]>(`huixiao/events/${pathSegment(id)}/invitations`, { ...post(body), idempotencyKey }),
  createTemporaryHuixiaoInvitation: async (id: string, body: Row, idempotencyKey = '') =>
    apiRequest<Row>(`huixiao/events/${pathSegment(id)}/invitations/temporary`, { ...post(body), idempotencyKey }),
  updateHuixiaoInvitation: async (id: string, body: Row) => apiRequest<Row>(`huixiao/invitations/${pathSegment(id)}`, put(body)),
  deleteHuixiaoInvitation: async (id: string) => apiRequest<void>(`huixiao/invitations/${pathSegment(id)}`, del),
  getHuixiaoEventStats: async (id: string) => apiRequest<Row>(`huixiao/events/${pathSegment(id)}/stats`),
}

export const couponsApi = {
  listCouponBatches: (query: ApiQuery = {}) => apiRequest<ApiPage<Row>>('coupon-batches', { query }),
  getCouponBatch: async (id: string) => apiRequest<Row>(`coupon-batches/${pathSegment(id)}`),
  createCouponBatch: (body: Row, idempotencyKey?: string) => apiRequest<Row>('coupon-batches', { ...post(body), idempotencyKey }),
  updateCouponBatch: async (id: string, body: Row) => apiRequest<Row>(`coupon-batches/${pathSegment(id)}`, put(body)),
  deleteCouponBatch: async (id: string) => apiRequest<void>(`coupon-batches/${pathSegment(id)}`, del),
  distributeCouponBatch: async (id: string, body: DistributionBody, idempotencyKey?: string) =>
    apiRequest<unknown>(`coupon-batches/${pathSegment(id)}/distribute`, { ...post(body), idempotencyKey }),
  listCoupons: (query: ApiQuery = {}) => apiRequest<ApiPage<Row>>('coupons', { query }),
  listAvailableCoupons: (query: { customer_id: string; product_id?: string; category_id?: string }) =>
    apiRequest<Row[]>('coupons/available', { query }),
  cancelCoupon: async (id: string) => apiRequest<void>(`coupons/${pathSegment(id)}/cancel`, post()),
  listCouponGifts: (query: ApiQuery = {}) => apiRequest<ApiPage<Row>>('coupon-gifts', { query }),
  getCouponGift: async (id: string) => apiRequest<Row>(`coupon-gifts/${pathSegment(id)}`),
  createCouponGift: (body: Row, idempotencyKey?: string) => apiRequest<Row>('coupon-gifts', { ...post(body), idempotencyKey }),
  updateCouponGift: async (id: string, body: Row) => apiRequest<Row>(`coupon-gifts/${pathSegment(id)}`, put(body)),
  deleteCouponGift: async (id: string) => apiRequest<void>(`coupon-gifts/${pathSegment(id)}`, del),
  distributeCouponGift: async (id: string, body: DistributionBody) => apiRequest<unknown>(`coupon-gifts/${pathSegment(id)}/distribute`, post(body)),
  listCouponPackages: (query: ApiQuery = {}) => apiRequest<ApiPage<Row>>('coupon-packages', { query }),
  getCouponPackage: async (id: string) => apiRequest<Row>(`coupon-packages/${pathSegment(id)}`),
  createCouponPackage: (body: Row, idempotencyKey?: string) => apiRequest<Row>('coupon-packages', { ...post(body), idempotencyKey }),
  updateCouponPackage: async (id: string, body: Row) => apiRequest<Row>(`coupon-packages/${pathSegment(id)}`, put(body)),
  deleteCouponPackage: async (id: string) => apiRequest<void>(`coupon-packages/${pathSegment(id)}`, del),
  updateCouponPackageStatus: async (id: string, status: string) => apiRequest<unknown>(`coupon-packages/${pathSegment(id)}/status`, post({ status })),
  issueCouponPackage: async (id: string, body: { customer_ids: string[]; remark: string }, idempotencyKey?: string) =>
    apiRequest<unknown>(`coupon-packages/${pathSegment(id)}/issue`, { ...post(body), idempotencyKey }),
  cancelCouponPackageIssue: async (id: string) => apiRequest<void>(`coupon-packages/issues/${pathSegment(id)}/cancel`, post()),
  listMarketingRecords: (query: ApiQuery = {}) => apiRequest<ApiPage<Row>>('coupon-records/page', { query }),
  getMarketingSummary: () => apiRequest<{ coupons?: number; gifts?: number; packages?: number; issued?: number }>('coupon-records/summary'),
  listCouponIssueRecords: (query: { customer_id: string; page?: number; per_page?: number }) => apiRequest<ApiPage<Row>>('coupon-records/issue', { query }),
  listCouponUsageRecords: (query: { customer_id: string; page?: number; per_page?: number }) => apiRequest<ApiPage<Row>>('coupon-records/usage', { query }),
  getCouponRecord: async (id: string) => apiRequest<Row>(`coupon-records/detail/${pathSegment(id)}`),
  redeemCouponRecord: async (id: string) => apiRequest<void>(`coupon-records/${pathSegment(id)}/redeem`, post()),
}
