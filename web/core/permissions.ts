// Every permission decision of the front end goes through these functions.
// The service enforces the same codes again on every request.
import { routeAnyPermissionTable, routeNeedsMenuCode, routePermissionTable } from './pages'

export interface BuiltInRole {
  code: string
  label: string
  description: string
}

export const builtInRoles: readonly BuiltInRole[] = Object.freeze([
  { code: 'admin', label: '管理员', description: '拥有全部桌面端权限' },
  { code: 'store_manager', label: '店长', description: '管理所属门店的员工、客户与业务' },
  { code: 'staff', label: '员工', description: '处理日常客户、订单与办公业务' },
  { code: 'finance', label: '财务', description: '处理收支、对账与财务业务' },
  { code: 'planner', label: '计调', description: '处理线路、团期、资源与成本业务' },
])

/** Writing a cost claim: every claim carries a business voucher, which only a file.create holder uploads. */
export const CLAIM_WRITE_CODES = ['tour_cost_claim.create', 'file.create'] as const

export interface PermissionSubject {
  is_root?: boolean
  role_code?: string
  permission_codes?: readonly string[]
  menu_codes?: readonly string[]
}

function normalizeCode(code: unknown): string {
  return String(code ?? '').trim().toLowerCase()
}

export function findRole(code: unknown): BuiltInRole | undefined {
  const normalized = normalizeCode(code)
  return builtInRoles.find((role) => role.code === normalized)
}

export function roleLabel(code: unknown, fallback?: unknown): string {
  const role = findRole(code)
  if (role) return role.label
  const name = String(fallback ?? '').trim()
  return name || '自定义角色'
}

export function isAdmin(user: PermissionSubject | null | undefined): boolean {
  if (!user) return false
  return user.is_root === true || normalizeCode(user.role_code) === 'admin'
}

export function hasPermission(
  user: PermissionSubject | null | undefined,
  code: string,
  fallback?: readonly string[],
): boolean {
  if (!user) return false
  if (isAdmin(user)) return true
  const own = Array.isArray(user.permission_codes) ? user.permission_codes : []
  const list = own.length > 0 ? own : (fallback ?? [])
  return list.includes(code)
}

export function hasAnyPermission(
  user: PermissionSubject | null | undefined,
  codes: readonly string[],
  fallback?: readonly string[],
): boolean {
  return codes.some((code) => hasPermission(user, code, fallback))
}

/** The path without a leading `/frame` segment; `/frame` alone is the workbench. */
export function basePath(path: string): string {
  const clean = String(path ?? '')
  if (clean === '/frame' || clean === '/frame/') return '/workbench'
  if (clean.startsWith('/frame/')) return clean.slice('/frame'.length)
  return clean
}

export function routePermission(path: string): string {
  return routePermissionTable[basePath(path)] ?? ''
}

export function routeAnyPermissions(path: string): string[] {
  return [...(routeAnyPermissionTable[basePath(path)] ?? [])]
}

/**
 * Whether the user passes the route's code, any-of list and (for the goods
 * pages) menu code; `fallback` stands in for an empty own code list, as in
 * `hasPermission`.
 */
export function canAccessRoute(user: PermissionSubject | null | undefined, path: string, fallback?: readonly string[]): boolean {
  const base = basePath(path)
  const code = routePermission(base)
  if (code && !hasPermission(user, code, fallback)) return false
  const any = routeAnyPermissions(base)
  if (any.length > 0 && !hasAnyPermission(user, any, fallback)) return false
  if (routeNeedsMenuCode(base) && !(user?.menu_codes ?? []).includes(base)) return false
  return true
}

export const WORKBENCH_PATHS = ['/workbench', '/workbench/store', '/workbench/finance', '/workbench/admin'] as const

export function roleWorkbenchPath(user: PermissionSubject | null | undefined): string {
  if (isAdmin(user)) return '/workbench/admin'
  const code = normalizeCode(user?.role_code)
  if (code === 'store_manager') return '/workbench/store'
  if (code === 'finance') return '/workbench/finance'
  return '/workbench'
}
