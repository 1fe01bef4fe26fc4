// Session family: sign-in, the signed-in user, sign-out.
import { apiRequest, jsonBody } from './client'

export interface LoginAnswer {
  token?: string
  user?: Record<string, unknown>
  [field: string]: unknown
}

/** The service's record of the signed-in user (mapped into the session profile by the session store). */
export interface ServerUserRecord {
  user_id?: string
  username?: string
  real_name?: string
  employee_name?: string
  role?: string
  role_name?: string
  role_id?: string
  is_root?: boolean
  phone?: string
  avatar?: string
  permissions?: string[]
  menus?: string[]
  role_data?: { permissions?: string[]; menus?: string[] }
  [field: string]: unknown
}

export const sessionApi = {
  login: (username: string, password: string) =>
    apiRequest<LoginAnswer>('users/login', {
      method: 'POST',
      body: jsonBody({ username, password, client_type: 'enterprise_desktop' }),
    }),
  currentUser: () => apiRequest<ServerUserRecord>('users/current'),
  logout: () => apiRequest<unknown>('users/logout', { method: 'POST' }),
}
