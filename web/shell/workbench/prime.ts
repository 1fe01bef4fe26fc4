// Loaded by the login view as sign-in starts: once the user and their landing
// page are known, a workbench's requests go out while the shell is still
// being drawn.
import { workbenchRoutes } from '../../core/router/shellRoutes'
import { isWorkbenchType } from './config'
import { useWorkbenchStore } from './store'

/** Starts the loads of the workbench at `path`; false when the path is no workbench. */
export function primeWorkbench(path: string): boolean {
  const type = workbenchRoutes.find((route) => route.path === path)?.frameProps?.type
  if (!isWorkbenchType(type)) return false
  useWorkbenchStore().prime(type)
  return true
}
