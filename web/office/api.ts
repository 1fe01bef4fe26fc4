// The office families: approval types. Every identifier goes into a path
// through pathSegment; writes a window can repeat carry the form's key.
import { apiRequest, jsonBody, pathSegment } from '../core/api/client'
import type { ApprovalTypeBody } from './approvals/types'

type Row = Record<string, unknown>
const keyed = (key?: string) => (key ? { headers: { 'X-Idempotency-Key': key } } : {})

export const approvalTypesApi = {
  listApprovalTypes: () => apiRequest<Row[]>('approval-types'),
  createApprovalType: (body: ApprovalTypeBody, idempotencyKey?: string) =>
    apiRequest<Row>('approval-types', { method: 'POST', body: jsonBody(body), ...keyed(idempotencyKey) }),
  updateApprovalType: async (id: string, body: ApprovalTypeBody | { is_enabled: boolean }, idempotencyKey?: string) =>
    apiRequest<Row>(`approval-types/${pathSegment(id)}`, { method: 'PUT', body: jsonBody(body), ...keyed(idempotencyKey) }),
  deleteApprovalType: async (id: string) => apiRequest<void>(`approval-types/${pathSegment(id)}`, { method: 'DELETE' }),
}
