// The scattered-tour plan family.
import { apiRequest, jsonBody, pathSegment } from '../../core/api/client'
import type { ApiPage, ApiQuery } from '../../core/api/types'

type Doc = Record<string, unknown>
const plan = (orderId: string) => `orders/${pathSegment(orderId)}/scattered-tour-plan`

export const scatteredPlansApi = {
  listScatteredPlans: (query: ApiQuery = {}) => apiRequest<ApiPage<Doc>>('orders/scattered-tour-plans', { query }),
  getScatteredPlan: (orderId: string) => apiRequest<Doc>(plan(orderId)),
  confirmScatteredPlan: (orderId: string, remark: string, travelDays: number) =>
    apiRequest<Doc>(`${plan(orderId)}/confirm`, { method: 'PUT', body: jsonBody({ remark: remark.trim(), travel_days: travelDays }) }),
  rejectScatteredPlan: (orderId: string, remark: string) => apiRequest<Doc>(`${plan(orderId)}/reject`, { method: 'PUT', body: jsonBody({ remark: remark.trim() }) }),
}

/** The stores of the store filter ({id, name}). */
export async function listStoreOptions(): Promise<Array<{ id: string; name: string }>> {
  const answer = await apiRequest<unknown>('stores')
  const rows = Array.isArray(answer) ? answer : Array.isArray((answer as { data?: unknown })?.data) ? (answer as { data: unknown[] }).data : []
  return rows
    .filter((r): r is Doc => !!r && typeof r === 'object')
    .map((r) => ({ id: String(r.store_id ?? ''), name: String(r.store_name ?? '') }))
    .filter((s) => s.id)
}
