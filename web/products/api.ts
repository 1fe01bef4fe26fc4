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
  shareProduct: async (id: string) => apiRequest<Record<string, unknown>>(`products/${pathSegment(id)}/share`, { method: 'POST' }),
  listTourTypes: () => apiRequest<unknown>('products/tour-types'),
  /** `idempotencyKey`: the opened type form's, so a repeated save makes one type. */
  createTourType: (body: TypeBody, idempotencyKey = '') => apiRequest<Record<string, unknown>>('products/tour-types', { method: 'POST', body: jsonBody(body), idempotencyKey }),
  updateTourType: async (id: string, body: TypeBody) =>
    apiRequest<Record<string, unknown>>(`products/tour-types/${pathSegment(id)}`, { method: 'PUT', body: jsonBody(body) }),
  deleteTourType: async (id: string) => apiRequest<void>(`products/tour-types/${pathSegment(id)}`, { method: 'DELETE' }),
}
