// The customer families: customers, customer-pool, customer-fields and
// customer-balances. Every identifier goes into a path through pathSegment.
import { apiDownload, apiRequest, jsonBody, pathSegment } from '../core/api/client'
import type { ApiQuery } from '../core/api/types'
import type { CustomerFollowUpBody, CustomerPage, CustomerUpdateBody, ServerCustomerRecord } from './types'

type Row = Record<string, unknown>
const post = (body?: unknown) => ({ method: 'POST', ...(body === undefined ? {} : { body: jsonBody(body) }) })
const put = (body: unknown) => ({ method: 'PUT', body: jsonBody(body) })

export interface CustomerCounters {
  customer_count?: number
  follow_up_count?: number
  ordered_customer_count?: number
  pending_count?: number
  [key: string]: unknown
}

export interface PoolCounters {
  customer_count?: number
  claimable_count?: number
  pending_count?: number
  total_spent?: number
  [key: string]: unknown
}

export interface PoolRule {
  name: string
  conditions: Record<string, unknown>
  days_no_follow: number
  daily_claim_limit: number
  is_enabled: boolean
}

export interface BalanceAdjustmentBody {
  customer_id: string
  direction: 'increase' | 'decrease'
  amount: string
  reason: string
  client_request_id: string
}

export const customersApi = {
  listCustomers: (query: ApiQuery = {}, signal?: AbortSignal) => apiRequest<CustomerPage<ServerCustomerRecord>>('customers', { query, signal }),
  getCustomerListStatistics: (query: ApiQuery = {}) =>
    apiRequest<CustomerCounters>('customers', { query: { ...query, statistics_only: true } }),
  getCustomer: async (id: string) => apiRequest<ServerCustomerRecord>(`customers/${pathSegment(id)}`),
  /** A retried create with the same key is answered with the first one's customer. */
  createCustomer: (body: Row, idempotencyKey?: string) =>
    apiRequest<ServerCustomerRecord>('customers', { ...post(body), idempotencyKey }),
  updateCustomer: async (id: string, body: CustomerUpdateBody | Row) => apiRequest<ServerCustomerRecord>(`customers/${pathSegment(id)}`, put(body)),
  deleteCustomer: async (id: string) => apiRequest<void>(`customers/${pathSegment(id)}`, { method: 'DELETE' }),
  batchDeleteCustomers: (customerIds: string[]) =>
    apiRequest<{ deleted_count?: number }>('customers/batch', { method: 'DELETE', body: jsonBody({ customer_ids: customerIds }) }),
  batchAssignCustomers: (body: { customer_ids: string[]; owner_id: string; owner_ids: string[]; store_id?: string }) =>
    apiRequest<{ assigned_count?: number }>('customers/batch-assign', post(body)),
  batchUpdateCustomerStore: (body: { customer_ids: string[]; store_id: string; store_name_snapshot: string }) =>
    apiRequest<{ updated_count?: number }>('customers/batch-update-store', post(body)),
  batchImportCustomers: (body: { customers: Row[]; owner_id?: string; store_id?: string; store_name_snapshot?: string }) =>
    apiRequest<{ imported?: number; skipped?: number; errors?: unknown[] }>('customers/batch-import', post(body)),
  exportCustomers: (customerIds: string[]) =>
    apiDownload('customers/export', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: jsonBody({ customer_ids: customerIds }) }),
  assignCustomer: async (id: string, ownerId: string) =>
    apiRequest<ServerCustomerRecord>(`customers/${pathSegment(id)}/assign`, post({ owner_id: ownerId })),
  mergeCustomer: async (id: string, sourceCustomerId: string) =>
    apiRequest<ServerCustomerRecord>(`customers/${pathSegment(id)}/merge`, post({ source_customer_id: sourceCustomerId })),
  abandonCustomer: async (id: string) => apiRequest<void>(`customers/${pathSegment(id)}/abandon`, post()),
  listCustomerFollowUps: async (id: string, query: { page?: number; per_page?: number } = {}) =>
    apiRequest<CustomerPage<Row>>(`customers/${pathSegment(id)}/follow-ups`, { query }),
  /** `idempotencyKey`: the follow-up form's, so a repeat adds one follow-up. */
  createCustomerFollowUp: async (id: string, body: CustomerFollowUpBody, idempotencyKey = '') =>
    apiRequest<Row>(`customers/${pathSegment(id)}/follow-ups`, { ...post(body), idempotencyKey }),
  getCustomerProfile: async (id: string) => apiRequest<Row>(`customers/${pathSegment(id)}/profile`),
  getCustomerCallRecordingPlayback: async (id: string, recordingId: string) =>
    apiRequest<{ segments?: Array<{ sequence?: number; url?: string }> }>(
      `customers/${pathSegment(id)}/call-recordings/${pathSegment(recordingId)}/playback`,
    ),
  listCustomerRelatives: async (id: string) => apiRequest<Row[]>(`customers/${pathSegment(id)}/relatives`),
  /** `idempotencyKey`: the opened relative form's, so a repeat adds one relative. */
  createCustomerRelative: async (id: string, body: Row, idempotencyKey = '') =>
    apiRequest<Row>(`customers/${pathSegment(id)}/relatives`, { ...post(body), idempotencyKey }),
  updateCustomerRelative: async (id: string, relativeId: string, body: Row) =>
    apiRequest<Row>(`customers/${pathSegment(id)}/relatives/${pathSegment(relativeId)}`, put(body)),
  deleteCustomerRelative: async (id: string, relativeId: string) =>
    apiRequest<void>(`customers/${pathSegment(id)}/relatives/${pathSegment(relativeId)}`, { method: 'DELETE' }),
  listCustomerTags: () => apiRequest<Row[]>('customers/tags'),
  listCustomerCategories: () => apiRequest<Row[]>('customers/categories'),
  listIntentCustomerOwnerCandidates: () => apiRequest<Row[]>('users/intent-customer-owner-candidates'),
}

export const customerPoolApi = {
  listCustomerPool: (query: ApiQuery = {}, signal?: AbortSignal) => apiRequest<CustomerPage<ServerCustomerRecord>>('customer-pool', { query, signal }),
  getPoolStatistics: (query: ApiQuery = {}) => apiRequest<PoolCounters>('customer-pool', { query: { ...query, statistics_only: true } }),
  updatePoolCustomer: async (id: string, body: CustomerUpdateBody | Row) =>
    apiRequest<ServerCustomerRecord>(`customer-pool/${pathSegment(id)}`, put(body)),
  createPoolFollowUp: async (id: string, body: CustomerFollowUpBody, idempotencyKey = '') =>
    apiRequest<Row>(`customer-pool/${pathSegment(id)}/follow-ups`, { ...post(body), idempotencyKey }),
  claimPoolCustomer: async (id: string) => apiRequest<void>(`customer-pool/${pathSegment(id)}/claim`, post()),
  batchAssignPoolCustomers: (body: { customer_ids: string[]; owner_id: string; owner_ids: string[] }) =>
    apiRequest<{ assigned_count?: number }>('customer-pool/batch-assign', post(body)),
  batchImportPoolCustomers: (body: { customers: Row[]; store_id?: string; store_name_snapshot?: string }) =>
    apiRequest<{ imported?: number; skipped?: number; errors?: unknown[] }>('customer-pool/batch-import', post(body)),
  listCustomerPoolRules: () => apiRequest<PoolRule[]>('customer-pool/rules'),
  updateCustomerPoolRules: (rules: PoolRule[]) => apiRequest<void>('customer-pool/rules', put({ rules })),
}

export const customerFieldsApi = {
  listCustomerFields: () => apiRequest<Row[]>('customer-fields'),
}

export const customerBalancesApi = {
  getCustomerBalance: async (id: string) => apiRequest<Row>(`customer-balances/${pathSegment(id)}`),
  listCustomerBalanceLedgers: async (id: string, query: { page?: number; per_page?: number } = {}) =>
    apiRequest<CustomerPage<Row>>(`customer-balances/${pathSegment(id)}/ledgers`, { query }),
  adjustCustomerBalance: async (id: string, body: BalanceAdjustmentBody) =>
    apiRequest<Row>(`customer-balances/${pathSegment(id)}/adjustments`, post(body)),
}
