// The office families: approval types, approval requests, leave quotas with the user list, attendance. Every identifier goes into a path
// through pathSegment; writes a window can repeat carry the form's key.
import { apiRequest, jsonBody, pathSegment } from '../core/api/client'
import type { ApiPage } from '../core/api/types'
import type { ApprovalCreateBody } from './approvals/rules'
import type { ApprovalTypeBody } from './approvals/types'

type Row = Record<string, unknown>

export const approvalTypesApi = {
  listApprovalTypes: () => apiRequest<Row[]>('approval-types'),
  createApprovalType: (body: ApprovalTypeBody, idempotencyKey?: string) =>
    apiRequest<Row>('approval-types', { method: 'POST', body: jsonBody(body), idempotencyKey }),
  updateApprovalType: async (id: string, body: ApprovalTypeBody | { is_enabled: boolean }, idempotencyKey?: string) =>
    apiRequest<Row>(`approval-types/${pathSegment(id)}`, { method: 'PUT', body: jsonBody(body), idempotencyKey }),
  deleteApprovalType: async (id: string) => apiRequest<void>(`approval-types/${pathSegment(id)}`, { method: 'DELETE' }),
}

export const leaveQuotasApi = {
  listLeaveQuotas: (query: Record<string, string | number>) => apiRequest<ApiPage<Row>>('leave-quotas', { query }),
  saveLeaveQuota: (body: { user_id: string; year: number; type: string; total_days: number }) =>
    apiRequest<Row>('leave-quotas', { method: 'PUT', body: jsonBody(body) }),
  saveLeaveQuotaBatch: (body: { user_ids: string[]; year: number; type: string; total_days: number }) =>
    apiRequest<{ created?: number; updated?: number }>('leave-quotas/batch', { method: 'PUT', body: jsonBody(body) }),
  generateLeaveQuotas: (body: { user_id: string; year: number; days: number }) =>
    apiRequest<unknown>('leave-quotas/auto-generate', { method: 'POST', body: jsonBody(body) }),
  deleteLeaveQuota: async (id: string) => apiRequest<void>(`leave-quotas/${pathSegment(id)}`, { method: 'DELETE' }),
  listQuotaUsers: (query: { page: number; per_page: number; keyword?: string; status: string }) => apiRequest<ApiPage<Row>>('users', { query }),
}

export const approvalRequestsApi = {
  listApprovalRequests: (query: Record<string, string | number>) => apiRequest<ApiPage<Row>>('approval-requests', { query }),
  getApprovalStatistics: () => apiRequest<Row>('approval-requests/statistics'),
  exportApprovalRequests: (query: Record<string, string | number>) => apiRequest<Row[]>('approval-requests/export', { query }),
  getApprovalRequest: async (id: string) => apiRequest<Row>(`approval-requests/${pathSegment(id)}`),
  createApprovalRequest: (body: ApprovalCreateBody, idempotencyKey?: string) =>
    apiRequest<Row>('approval-requests', { method: 'POST', body: jsonBody(body), idempotencyKey }),
  approveApprovalRequest: async (id: string, remark: string) =>
    apiRequest<void>(`approval-requests/${pathSegment(id)}/approve`, { method: 'POST', body: jsonBody({ remark }) }),
  rejectApprovalRequest: async (id: string, remark: string) =>
    apiRequest<void>(`approval-requests/${pathSegment(id)}/reject`, { method: 'POST', body: jsonBody({ remark }) }),
  withdrawApprovalRequest: async (id: string) => apiRequest<void>(`approval-requests/${pathSegment(id)}/withdraw`, { method: 'PUT' }),
}

export const attendanceApi = {
  listAttendance: (query: Record<string, string | number>) => apiRequest<ApiPage<Row>>('attendance', { query }),
  getTodayAttendance: () => apiRequest<Row | null>('attendance/today'),
  clockIn: (position: object) => apiRequest<Row>('attendance/clock-in', { method: 'POST', body: jsonBody(position) }),
  clockOut: (position: object) => apiRequest<Row>('attendance/clock-out', { method: 'POST', body: jsonBody(position) }),
  correctAttendance: async (id: string, body: { date: string; clock_in: string; clock_out: string; status: string; remark: string }) =>
    apiRequest<Row>(`attendance/${pathSegment(id)}`, { method: 'PUT', body: jsonBody(body) }),
  getAttendanceStatistics: (day: string) => apiRequest<Row>('attendance/statistics', { query: { start_date: day, end_date: day } }),
}

export const attendanceSettingsApi = {
  getAttendanceSettings: () => apiRequest<Row>('attendance/settings'),
  saveAttendanceSettings: (body: object) => apiRequest<Row>('attendance/settings', { method: 'PUT', body: jsonBody(body) }),
  listGeofences: () => apiRequest<Row[]>('attendance/geofences'),
  createGeofence: (body: object, idempotencyKey?: string) =>
    apiRequest<Row>('attendance/geofences', { method: 'POST', body: jsonBody(body), idempotencyKey }),
  updateGeofence: async (id: string, body: object, idempotencyKey?: string) =>
    apiRequest<Row>(`attendance/geofences/${pathSegment(id)}`, { method: 'PUT', body: jsonBody(body), idempotencyKey }),
  deleteGeofence: async (id: string) => apiRequest<void>(`attendance/geofences/${pathSegment(id)}`, { method: 'DELETE' }),
}

export const workReportsApi = {
  listWorkReports: (query: Record<string, string | number>) => apiRequest<ApiPage<Row>>('work-reports', { query }),
  getWorkReport: async (id: string) => apiRequest<Row>(`work-reports/${pathSegment(id)}`),
  createWorkReport: (body: object, idempotencyKey?: string) => apiRequest<Row>('work-reports', { method: 'POST', body: jsonBody(body), idempotencyKey }),
  deleteWorkReport: async (id: string) => apiRequest<void>(`work-reports/${pathSegment(id)}`, { method: 'DELETE' }),
}
