// The products family: tour products and route types.
import { apiRequest, jsonBody, pathSegment } from '../core/api/client'
import type { ApiPage, ApiQuery } from '../core/api/types'
import type { ProductWriteBody, ServerProduct } from './types'

export interface ProductListQuery extends ApiQuery {
  page?: number
  per_page?: number
  keyword?: string
  tour_type?: string
  destination?: string
  status?: string
}

type TypeBody = { name: string; code: string; sort: number }

export const productsApi = {
  listProducts: (query: ProductListQuery = {}) => apiRequest<ApiPage<ServerProduct>>('products', { query }),
  getProduct: async (id: string) => apiRequest<ServerProduct>(`products/${pathSegment(id)}`),
  createProduct: (body: ProductWriteBody, idempotencyKey = '') =>
    apiRequest<ServerProduct>('products', { method: 'POST', body: jsonBody(body), idempotencyKey }),
  updateProduct: async (id: string, body: ProductWriteBody) =>
    apiRequest<ServerProduct>(`products/${pathSegment(id)}`, { method: 'PUT', body: jsonBody(body) }),
  deleteProduct: async (id: string) => apiRequest<void>(`products/${pathSegment(id)}`, { method: 'DELETE' }),
  /**
   * How many departures and orders name the product, as the service counts them (a loaded
   * page holds only some); a count the account may not read, or that fails, is null.
   */
  productUse: async (id: string): Promise<{ departures: number | null; orders: number | null }> => {
    const total = (path: string) =>
      apiRequest<ApiPage<unknown>>(path, { query: { product_id: id, page: 1, per_page: 1 } }).then(
        (page) => (Number.isFinite(Number(page?.total)) ? Number(page?.total) : null),
        () => null,
      )
    const [departures, orders] = await Promise.all([total('tour-departures'), total('orders')])
    return { departures, orders }
  },
  shareProduct: async (id: string) => apiRequest<Record<string, unknown>>(`products/${pathSegment(id)}/share`, { method: 'POST' }),
  listTourTypes: () => apiRequest<unknown>('products/tour-types'),
  /** `idempotencyKey`: the opened type form's, so a repeated save makes one type. */
  createTourType: (body: TypeBody, idempotencyKey = '') => apiRequest<Record<string, unknown>>('products/tour-types', { method: 'POST', body: jsonBody(body), idempotencyKey }),
  updateTourType: async (id: string, body: TypeBody) =>
    apiRequest<Record<string, unknown>>(`products/tour-types/${pathSegment(id)}`, { method: 'PUT', body: jsonBody(body) }),
  deleteTourType: async (id: string) => apiRequest<void>(`products/tour-types/${pathSegment(id)}`, { method: 'DELETE' }),
}
