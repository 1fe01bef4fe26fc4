// Enterprise-info and roles families (the parts the shell needs at start).
import { apiRequest } from '../core/api/client'
import type { ApiPage } from '../core/api/types'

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
  [field: string]: unknown
}

export const enterpriseApi = {
  getEnterpriseInfo: () => apiRequest<ServerEnterpriseInfo>('enterprises/info'),
  listRoles: (query: { page?: number; per_page?: number; keyword?: string; status?: string } = {}) =>
    apiRequest<ApiPage<ServerRoleRecord>>('roles', { query }),
}
