// Enterprise-info, roles, employees, departments, stores, operation-log and ticket families.
import { apiDownload, apiRequest, jsonBody, pathSegment } from '../core/api/client'
import { ApiRequestError, type ApiPage, type ApiQuery } from '../core/api/types'
import type { SalesStatistics, ServerSalesTask } from './employees/salesTasks'
import type { StoreMember, StoreRecord } from './stores/storeRules'

/** The server's enterprise record (`enterprises/info`). */
export interface ServerEnterpriseInfo {
  enterprise_id?: string
  id?: string
  name?: string
  enterprise_name?: string
  short_name?: string
  contact_phone?: string
  contact_email?: string
  address?: string
  description?: string
  logo?: string
  receipt_print_settings?: unknown
  departure_capacity_manual_confirmation?: boolean
  [field: string]: unknown
}

/** The server's role record (`roles`). */
export interface ServerRoleRecord {
  role_id?: string
  code?: string
  name?: string
  description?: string
  permissions?: string[]
  menus?: string[]
  is_system?: boolean
  status?: string
  sort?: number
  created_at?: string
  [field: string]: unknown
}

/** What a role write sends; an update also names the role's existing `code`. */
export interface RoleWriteBody {
  name: string
  description: string
  permissions: string[]
  menus: string[]
  sort: number
  status: 'active' | 'inactive'
  code?: string
}

/** The server's employee record (`employees`). */
export interface ServerEmployeeRecord {
  employee_id?: string
  user_id?: string
  department_id?: string
  store_ids?: unknown
  primary_store_id?: string
  name?: string
  role_code?: string
  role_name?: string
  department_name?: string
  primary_store_name?: string
  is_root?: boolean
  status?: string
  [field: string]: unknown
}

/** The server's store record (`stores`). */
export interface ServerStoreRecord {
  store_id?: string
  store_name?: string
  status?: string
  is_primary?: boolean
  [field: string]: unknown
}

/** What an employee write sends (empty dates, department, primary store and role left out). */
export interface EmployeeWriteBody {
  name: string
  gender: string
  phone: string
  email: string
  birthday?: string
  id_card: string
  department_id?: string
  store_ids: string[]
  primary_store_id?: string
  role_id?: string
  status: string
  entry_date?: string
  education: string
  address: string
  emergency_contact: string
  emergency_phone: string
  avatar: string
  account_status?: string
  username?: string
}

/** The answer of an account opening. */
export interface EmployeeAccountAnswer {
  username?: string
  password?: string
  status?: string
}

/** The server's department record (`departments`). */
export interface ServerDepartmentRecord {
  department_id?: string
  id?: string
  name?: string
  department_name?: string
  description?: string
  status?: string
  [field: string]: unknown
}

export const TEXT_BAD_DEPARTMENT_LIST = '服务器返回的部门列表格式异常，请稍后重试'

/** The fields the enterprise-info update takes; any subset is sent. */
export type EnterpriseInfoUpdate = Partial<
  Pick<
    ServerEnterpriseInfo,
    'name' | 'short_name' | 'contact_phone' | 'contact_email' | 'address' | 'description' | 'logo' | 'receipt_print_settings' | 'departure_capacity_manual_confirmation'
  >
>

export const enterpriseApi = {
  getEnterpriseInfo: () => apiRequest<ServerEnterpriseInfo>('enterprises/info'),
  updateEnterpriseInfo: (body: EnterpriseInfoUpdate) =>
    apiRequest<ServerEnterpriseInfo>('enterprises/info', { method: 'PUT', body: jsonBody(body) }),
  listEmployees: (query: ApiQuery = {}) => apiRequest<ApiPage<ServerEmployeeRecord>>('employees', { query }),
  /** The routes an employee's sales tasks and figures name (products stand above). */
  listSalesProducts: (query: ApiQuery = {}) => apiRequest<ApiPage<Record<string, unknown>>>('products', { query }),
  getEmployee: async (id: string) => apiRequest<ServerEmployeeRecord>(`employees/${pathSegment(id)}`),
  /** A null answer is an empty list; any other answer that is not a list is refused. */
  listDepartments: async (query: ApiQuery = {}): Promise<ServerDepartmentRecord[]> => {
    const answer = await apiRequest<unknown>('departments', { query })
    if (answer === null || answer === undefined) return []
    if (!Array.isArray(answer)) throw new ApiRequestError(TEXT_BAD_DEPARTMENT_LIST, 0)
    return answer as ServerDepartmentRecord[]
  },
  getStore: (id: string) => apiRequest<StoreRecord>(`stores/${pathSegment(id)}`),
  /** `idempotencyKey`: the opened form's, sent with a creation. */
  saveStore: (id: string, body: Record<string, unknown>, idempotencyKey = '') =>
    id ? apiRequest<StoreRecord>(`stores/${pathSegment(id)}`, { method: 'PUT', body: jsonBody(body) }) : apiRequest<StoreRecord>('stores', { method: 'POST', body: jsonBody(body), idempotencyKey }),
  setStoreStatus: (id: string, status: string) => apiRequest<unknown>(`stores/${pathSegment(id)}/status`, { method: 'PUT', body: jsonBody({ status }) }),
  makeStorePrimary: (id: string) => apiRequest<unknown>(`stores/${pathSegment(id)}/primary`, { method: 'PUT' }),
  saveStoreProfile: (id: string, body: { phone: string; address: string }) => apiRequest<unknown>(`stores/${pathSegment(id)}/profile`, { method: 'PUT', body: jsonBody(body) }),
  storeDeleteImpact: (id: string) => apiRequest<{ items?: { asset_label?: string; count?: number }[]; target_candidates?: { store_id?: string; store_name?: string }[] }>(`stores/${pathSegment(id)}/delete-impact`),
  transferDeleteStore: (id: string, target: string) => apiRequest<unknown>(`stores/${pathSegment(id)}/transfer-delete`, { method: 'POST', body: jsonBody({ target_store_id: target }) }),
  storeMembers: async (id: string) => {
    const answer = await apiRequest<unknown>(`stores/${pathSegment(id)}/members`)
    return Array.isArray(answer) ? (answer as StoreMember[]) : []
  },
  addStoreMember: (id: string, employeeId: string, role: string) =>
    apiRequest<unknown>(`stores/${pathSegment(id)}/members`, { method: 'POST', body: jsonBody({ employee_id: employeeId, role_in_store: role || 'member', data_scope: 'own_stores' }) }),
  changeStoreMember: (id: string, employeeId: string, body: { role_in_store: string } | { is_primary: true }) =>
    apiRequest<unknown>(`stores/${pathSegment(id)}/members/${pathSegment(employeeId)}`, { method: 'PUT', body: jsonBody(body) }),
  removeStoreMember: (id: string, employeeId: string) => apiRequest<unknown>(`stores/${pathSegment(id)}/members/${pathSegment(employeeId)}`, { method: 'DELETE' }),
  appointStoreManager: (id: string, employeeId: string) => apiRequest<unknown>(`stores/${pathSegment(id)}/manager`, { method: 'PUT', body: jsonBody({ employee_id: employeeId }) }),
  storeSummary: (storeId: string) => apiRequest<Record<string, unknown>>('statistics/dashboard-summary', { query: { store_id: storeId, limit: 10 } }),
  getDepartment: (id: string) => apiRequest<ServerDepartmentRecord>(`departments/${pathSegment(id)}`),
  /** `idempotencyKey`: the opened form's, sent with a creation. */
  saveDepartment: (id: string, body: Record<string, unknown>, idempotencyKey = '') =>
    id
      ? apiRequest<ServerDepartmentRecord>(`departments/${pathSegment(id)}`, { method: 'PUT', body: jsonBody(body) })
      : apiRequest<ServerDepartmentRecord>('departments', { method: 'POST', body: jsonBody(body), idempotencyKey }),
  deleteDepartment: (id: string) => apiRequest<unknown>(`departments/${pathSegment(id)}`, { method: 'DELETE' }),
  listRoles: (query: { page?: number; per_page?: number; keyword?: string; status?: string } = {}) =>
    apiRequest<ApiPage<ServerRoleRecord>>('roles', { query }),
  getRole: async (id: string) => apiRequest<ServerRoleRecord>(`roles/${pathSegment(id)}`),
  /** `idempotencyKey`: one per opened form, so a repeated creation makes one role. */
  createRole: (body: RoleWriteBody, idempotencyKey?: string) =>
    apiRequest<ServerRoleRecord>('roles', { method: 'POST', body: jsonBody(body), idempotencyKey }),
  updateRole: async (id: string, body: RoleWriteBody) =>
    apiRequest<ServerRoleRecord>(`roles/${pathSegment(id)}`, { method: 'PUT', body: jsonBody(body) }),
  deleteRole: async (id: string) => apiRequest<unknown>(`roles/${pathSegment(id)}`, { method: 'DELETE' }),
  /** Every store (the organisation list, not only the ones the user acts for). */
  listStores: async (query: ApiQuery = {}): Promise<ServerStoreRecord[]> => {
    const answer = await apiRequest<unknown>('stores', { query })
    return Array.isArray(answer) ? (answer as ServerStoreRecord[]) : []
  },
  listOperationLogs: (query: ApiQuery) => apiRequest<ApiPage<Record<string, unknown>>>('operation-logs', { query }),
  cleanupOperationLogs: (query: ApiQuery) => apiRequest<unknown>('operation-logs', { method: 'DELETE', query }),
  listTickets: (query: ApiQuery) => apiRequest<ApiPage<Record<string, unknown>>>('tickets', { query }),
  getTicket: (id: string) => apiRequest<Record<string, unknown>>(`tickets/${pathSegment(id)}`),
  ticketReplies: async (id: string) => {
    const answer = await apiRequest<unknown>(`tickets/${pathSegment(id)}/replies`)
    return Array.isArray(answer) ? (answer as Record<string, unknown>[]) : []
  },
  /** `idempotencyKey`: the opened form's, so a repeated submission makes one ticket. */
  submitTicket: (body: { title: string; content: string; type: string; priority: string }, idempotencyKey = '') =>
    apiRequest<Record<string, unknown>>('tickets', { method: 'POST', body: jsonBody(body), idempotencyKey }),
  /** `idempotencyKey`: the opened reply form's, so a repeated send adds one reply. */
  replyTicket: (id: string, content: string, idempotencyKey = '') =>
    apiRequest<Record<string, unknown>>(`tickets/${pathSegment(id)}/replies`, { method: 'POST', body: jsonBody({ content }), idempotencyKey }),
  closeTicket: (id: string) => apiRequest<Record<string, unknown>>(`tickets/${pathSegment(id)}/close`, { method: 'PUT' }),
  /** `idempotencyKey`: the opened rating form's. */
  rateTicket: (id: string, score: number, comment: string, idempotencyKey = '') =>
    apiRequest<unknown>(`tickets/${pathSegment(id)}/satisfaction`, { method: 'POST', body: jsonBody({ score, comment }), idempotencyKey }),
  exportEmployees: (query: ApiQuery = {}) => apiDownload('employees/export', { query }),
  listSalesTasks: async (employeeId: string) => {
    const answer = await apiRequest<unknown>(`employees/${pathSegment(employeeId)}/sales-tasks`)
    return Array.isArray(answer) ? (answer as ServerSalesTask[]) : []
  },
  /** `idempotencyKey`: the opened form's, sent with a new task. */
  saveSalesTask: (employeeId: string, taskId: string, body: Record<string, unknown>, idempotencyKey = '') =>
    taskId
      ? apiRequest<ServerSalesTask>(`employees/${pathSegment(employeeId)}/sales-tasks/${pathSegment(taskId)}`, { method: 'PUT', body: jsonBody(body) })
      : apiRequest<ServerSalesTask>(`employees/${pathSegment(employeeId)}/sales-tasks`, { method: 'POST', body: jsonBody(body), idempotencyKey }),
  deleteSalesTask: (employeeId: string, taskId: string) =>
    apiRequest<unknown>(`employees/${pathSegment(employeeId)}/sales-tasks/${pathSegment(taskId)}`, { method: 'DELETE' }),
  employeeSalesStatistics: (query: ApiQuery) => apiRequest<SalesStatistics>('orders/employee-sales-statistics', { query }),
  /** Orders by handler (`handler_id`, `date_from`, `date_to`, paging). */
  handledOrders: (query: ApiQuery) => apiRequest<ApiPage<Record<string, unknown>>>('orders', { query }),
  handledOrderStatistics: (query: ApiQuery) => apiRequest<Record<string, unknown>>('orders/statistics', { query }),
  /** Customers by owner (`owner_id`, follow-up dates, paging). */
  ownedCustomers: (query: ApiQuery) => apiRequest<ApiPage<Record<string, unknown>>>('customers', { query: { ...query, include_follow_up: true } }),
  ownedCustomerStatistics: (query: ApiQuery) => apiRequest<Record<string, unknown>>('customers', { query: { ...query, statistics_only: true } }),
  /** Preview (`preview`) or import of an XLSX file; the default store fields only when one is chosen; `idempotencyKey`: an import's. */
  sendEmployeeImport: (action: 'preview' | 'import', file: File, fields: [string, string][], idempotencyKey = '') => {
    const data = new FormData()
    data.append('file', file, file.name)
    for (const [name, value] of fields) data.append(name, value)
    return action === 'preview'
      ? apiRequest<unknown>('employees/import/preview', { method: 'POST', body: data })
      : apiRequest<unknown>('employees/import', { method: 'POST', body: data, idempotencyKey })
  },
  /** `idempotencyKey`: one per opened form, so a repeated creation makes one employee. */
  createEmployee: (body: EmployeeWriteBody, idempotencyKey = '') =>
    apiRequest<ServerEmployeeRecord>('employees', { method: 'POST', body: jsonBody({ ...body, create_account: false }), idempotencyKey }),
  updateEmployee: async (id: string, body: EmployeeWriteBody | { account_status: 'active' | 'disabled' }) =>
    apiRequest<ServerEmployeeRecord>(`employees/${pathSegment(id)}`, { method: 'PUT', body: jsonBody(body) }),
  deleteEmployee: async (id: string) => apiRequest<unknown>(`employees/${pathSegment(id)}`, { method: 'DELETE' }),
  /** The answer holds the initial password: show it once, keep it nowhere. */
  createEmployeeAccount: async (id: string) =>
    apiRequest<EmployeeAccountAnswer>(`employees/${pathSegment(id)}/create-account`, { method: 'POST', body: jsonBody({}) }),
  setEmployeeAdmin: async (id: string, grant: boolean) =>
    apiRequest<unknown>(`employees/${pathSegment(id)}/${grant ? 'set-admin' : 'revoke-admin'}`, { method: 'POST' }),
  resetUserPassword: async (userId: string, newPassword: string) =>
    apiRequest<unknown>(`users/${pathSegment(userId)}/reset-password`, { method: 'POST', body: jsonBody({ new_password: newPassword }) }),
}
