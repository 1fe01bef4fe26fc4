// Who may open what, as the guard and the fallback views decide it: the codes
// that stand in for an empty own code list (given by the shell, which holds
// the roles, so the guard and the menu judge alike) and the page a user lands
// on.
import { menuRoutes } from '../pages'
import { canAccessRoute, roleWorkbenchPath, WORKBENCH_PATHS } from '../permissions'
import type { SessionUser } from '../session/types'

/** Where a signed-in user lands who may open no page at all. */
export const NO_ACCESS_PATH = '/no-access'

export interface PermissionFallbackSource {
  /** The fallback list of the user's checks, loading what it needs. */
  codesFor(user: SessionUser | null | undefined): Promise<string[]>
  /** Tests only: forget what was loaded. */
  forget?(): void
}

let source: PermissionFallbackSource | null = null

/** Installed once at start by the app; without one the user's own codes decide alone. */
export function setPermissionFallbackSource(next: PermissionFallbackSource | null): void {
  source = next
}

export function permissionFallbackFor(user: SessionUser | null | undefined): Promise<string[]> {
  return source ? source.codesFor(user) : Promise.resolve([])
}

/** Tests only. */
export function forgetPermissionFallback(): void {
  source?.forget?.()
}

/**
 * The user's landing page: the role's workbench when they may open it, else
 * the first menu entry they may open, else the no-access view.
 */
export function landingFor(user: SessionUser | null | undefined, fallback: readonly string[]): string {
  const home = roleWorkbenchPath(user)
  if (canAccessRoute(user, home, fallback)) return home
  // every workbench path leads to the role's own, which is closed
  const first = menuRoutes.find((route) => !(WORKBENCH_PATHS as readonly string[]).includes(route) && canAccessRoute(user, route, fallback))
  return first ?? NO_ACCESS_PATH
}

export async function landingPath(user: SessionUser | null | undefined): Promise<string> {
  return landingFor(user, await permissionFallbackFor(user))
}
