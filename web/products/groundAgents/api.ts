// The ground-agents family: suppliers and their settlement accounts.
import { apiRequest, jsonBody, pathSegment } from '../../core/api/client'
import type { ApiPage, ApiQuery } from '../../core/api/types'

const agent = (id: string) => `ground-agents/${pathSegment(id)}`
const account = (id: string, accountId: string) => `${agent(id)}/bank-accounts/${pathSegment(accountId)}`

export const groundAgentsApi = {
  listGroundAgentPage: (query: ApiQuery = {}) => apiRequest<ApiPage<Record<string, unknown>>>('ground-agents', { query }),
  getGroundAgent: (id: string) => apiRequest<Record<string, unknown>>(agent(id)),
  createGroundAgent: (body: Record<string, unknown>, key = '') => apiRequest<Record<string, unknown>>('ground-agents', { method: 'POST', body: jsonBody(body), idempotencyKey: key }),
  updateGroundAgent: (id: string, body: Record<string, unknown>) => apiRequest<unknown>(agent(id), { method: 'PUT', body: jsonBody(body) }),
  deleteGroundAgent: (id: string) => apiRequest<void>(agent(id), { method: 'DELETE' }),
  listGroundAgentAccounts: (id: string) => apiRequest<unknown>(`${agent(id)}/bank-accounts`),
  createGroundAgentAccount: (id: string, body: Record<string, unknown>, key = '') =>
    apiRequest<{ account_id?: unknown }>(`${agent(id)}/bank-accounts`, { method: 'POST', body: jsonBody(body), idempotencyKey: key }),
  updateGroundAgentAccount: (id: string, accountId: string, body: Record<string, unknown>) => apiRequest<unknown>(account(id, accountId), { method: 'PUT', body: jsonBody(body) }),
  setDefaultGroundAgentAccount: (id: string, accountId: string) => apiRequest<unknown>(`${account(id, accountId)}/set-default`, { method: 'POST' }),
  disableGroundAgentAccount: (id: string, accountId: string) => apiRequest<unknown>(`${account(id, accountId)}/disable`, { method: 'POST' }),
}
