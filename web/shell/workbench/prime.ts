// Loaded by the login view as sign-in starts: once the user is known, the
// landing workbench's requests go out while the shell is still being drawn.
import { canAccessRoute, roleWorkbenchPath, type PermissionSubject } from '../../core/permissions'
import { workbenchRoutes } from '../../core/router/shellRoutes'
import { isWorkbenchType } from './config'
import { useWorkbenchStore } from './store'

/** Starts the loads of the user's role workbench; false when that page is closed to the user. */
export function primeRoleWorkbench(user: PermissionSubject): boolean {
  const path = roleWorkbenchPath(user)
  if (!canAccessRoute(user, path)) return false
  const type = workbenchRoutes.find((route) => route.path === path)?.frameProps?.type
  if (!isWorkbenchType(type)) return false
  useWorkbenchStore().prime(type)
  return true
}
