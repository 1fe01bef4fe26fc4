// Who may see what, once for the menu and the navigation guard: the effective
// permission codes (the role's codes stand in for an empty own list). The
// guard gets them through `installShellAccess`; the landing page is the core's
// (`core/router/access.ts`).
import { getAuthToken } from '../core/api/client'
import { isAdmin } from '../core/permissions'
import { setPermissionFallbackSource } from '../core/router/access'
import type { SessionUser } from '../core/session/types'
import { effectivePermissionCodes } from './menu'
import { shellSources } from './sources'

let roleLoad: { token: string; store: object; promise: Promise<unknown> } | null = null

/**
 * Loads the roles once per sign-in (the token tells sign-ins apart, the
 * store instance holding them tells apps apart); a failed load is tried
 * again on the next call.
 */
export function loadRolesOnce(): Promise<unknown> {
  const token = getAuthToken()
  const roles = shellSources().roles
  const store = roles.owner()
  if (!roleLoad || roleLoad.token !== token || roleLoad.store !== store) {
    const promise = roles.load()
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

/** The roles held as the shell's fallback list (no load). */
export function heldFallbackCodes(user: SessionUser | null | undefined): string[] {
  return effectivePermissionCodes(user, shellSources().roles.held())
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

/** Gives the navigation guard the menu's fallback codes (called once at start by the app). */
export function installShellAccess(): void {
  setPermissionFallbackSource({ codesFor: fallbackCodesFor, forget: resetRoleLoad })
}
