export interface SessionUser {
  user_id: string
  name: string
  role: string
  role_code: string
  role_id: string
  is_root: boolean
  store: string
  phone: string
  avatar: string
  permission_codes?: string[]
  menu_codes?: string[]
}

export function emptySessionUser(): SessionUser {
  return { user_id: '', name: '', role: '', role_code: '', role_id: '', is_root: false, store: '', phone: '', avatar: '' }
}
