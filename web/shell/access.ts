// Who may see what, once for the menu and the navigation guard: the effective
// permission codes (the role's codes stand in for an empty own list) and the
// page a user lands on.
import { getAuthToken } from '../core/api/client'
import { canAccessRoute, isAdmin, roleWorkbenchPath, WORKBENCH_PATHS } from '../core/permissions'
import type { SessionUser } from '../core/session/types'
import { useEnterpriseStore } from '../enterprise/store'
import { effectivePermissionCodes, MENU } from './menu'

/** Where a signed-in user lands who may open no page at all. */
export const NO_ACCESS_PATH = '/no-access'

let roleLoad: { token: string; store: object; promise: Promise<unknown> } | null = null

/**
 * Loads the roles into the enterprise store once per sign-in (the token tells
 * sign-ins apart, the store instance tells apps apart); a failed load is tried
 * again on the next call.
 */
export function loadRolesOnce(): Promise<unknown> {
  const token = getAuthToken()
  const store = useEnterpriseStore()
  if (!roleLoad || roleLoad.token !== token || roleLoad.store !== store) {
    const promise = store.loadRoles()
    const load = { token, store, promise }
    roleLoad = load
    promise.catch(() => {
      if (roleLoad === load) roleLoad = null
    })
  }
  return roleLoad.promise
}

/** Tests only: forget the roles loaded for this sign-in. */
export function resetRoleLoad(): void {
  roleLoad = null
}

/** The enterprise store's roles as the shell's fallback list (no load). */
export function heldFallbackCodes(user: SessionUser | null | undefined): string[] {
  const roles = useEnterpriseStore()
    .rows('enterprise-roles')
    .map((row) => ({ id: row.id, permission_codes: row.permission_codes as string[] | undefined }))
  return effectivePermissionCodes(user, roles)
}

/**
 * The fallback list of the guard's checks, the same one the menu uses: nothing
 * when the user has codes of their own (or is an administrator), else the codes
 * of the user's role, loading the roles first when they are not held yet.
 */
export async function fallbackCodesFor(user: SessionUser | null | undefined): Promise<string[]> {
  if (!user || isAdmin(user) || (user.permission_codes ?? []).length > 0 || !user.role_id) return []
  try {
    await loadRolesOnce()
  } catch (error) {
    console.error('加载企业基础信息失败', error)
  }
  return heldFallbackCodes(user)
}

const MENU_ROUTES = MENU.flatMap((item) => (item.kind === 'entry' ? [item.entry.route] : item.group.entries.map((entry) => entry.route)))

/**
 * The user's landing page: the role's workbench when they may open it, else
 * the first menu entry they may open, else the no-access view.
 */
export function landingFor(user: SessionUser | null | undefined, fallback: readonly string[]): string {
  const home = roleWorkbenchPath(user)
  if (canAccessRoute(user, home, fallback)) return home
  // every workbench path leads to the role's own, which is closed
  const first = MENU_ROUTES.find((route) => !(WORKBENCH_PATHS as readonly string[]).includes(route) && canAccessRoute(user, route, fallback))
  return first ?? NO_ACCESS_PATH
}

export async function landingPath(user: SessionUser | null | undefined): Promise<string> {
  return landingFor(user, await fallbackCodesFor(user))
}
