// The navigation guard: session restore once per page life, sign-in, role
// workbench, permission codes and goods menu codes. Its checks use the same
// effective codes as the shell's menu, and a user whose workbench is closed
// lands where the menu would take them first.
import type { NavigationGuardWithThis, RouteLocationNormalized, RouteLocationRaw } from 'vue-router'
import { basePath, canAccessRoute, roleWorkbenchPath, WORKBENCH_PATHS } from '../permissions'
import { useSessionStore } from '../session/store'
import { forgetPermissionFallback, landingFor, NO_ACCESS_PATH, permissionFallbackFor } from './access'

export const NO_ACCESS_ROUTE = 'no-access'
const WORKBENCH_NAMES = new Set(['workbench', 'workbench-store', 'workbench-finance', 'workbench-admin'])

export type OrdersPreload = () => Promise<unknown>

let ordersPreload: OrdersPreload | null = null

/** The orders subsystem installs the order list load run before `orders` / `frame-orders` are shown. */
export function setOrdersPreload(preload: OrdersPreload | null): void {
  ordersPreload = preload
}

let restorePromise: Promise<boolean> | null = null

/** Tests only: forget the restore of this page life. */
export function resetGuardState(): void {
  restorePromise = null
  ordersPreload = null
  forgetPermissionFallback()
}

function restoreOnce(): Promise<boolean> {
  if (!restorePromise) {
    const session = useSessionStore()
    restorePromise = session.restoreSession().catch(() => false)
  }
  return restorePromise
}

/**
 * Redirects, except to the path being checked (the landing page always passes
 * its checks, so this only guards against a loop).
 */
function redirect(to: RouteLocationNormalized, path: string): RouteLocationRaw {
  if (path === to.path) return { name: NO_ACCESS_ROUTE, replace: true }
  return { path, replace: true }
}

export const appGuard: NavigationGuardWithThis<undefined> = async (to) => {
  await restoreOnce()
  const name = typeof to.name === 'string' ? to.name : ''
  if (name.startsWith('desktop-dialog-')) return true

  const session = useSessionStore()
  const user = session.user
  const signedIn = session.authenticated

  if (name !== 'login' && !signedIn) return { name: 'login', replace: true }
  if (name === 'login' && !signedIn) return true

  const fallback = await permissionFallbackFor(user)
  const landing = landingFor(user, fallback)
  if (name === 'login') return redirect(to, landing)
  // only a user with no page at all stays on the no-access view
  if (name === NO_ACCESS_ROUTE) return landing === NO_ACCESS_PATH ? true : redirect(to, landing)

  const home = roleWorkbenchPath(user)
  const base = basePath(to.path)
  if ((WORKBENCH_PATHS as readonly string[]).includes(base) && base !== home) return redirect(to, landing)
  if (!canAccessRoute(user, base, fallback)) return redirect(to, landing)
  if (WORKBENCH_NAMES.has(name) && to.path !== home) return redirect(to, landing)

  if ((name === 'orders' || name === 'frame-orders') && ordersPreload) {
    try {
      await ordersPreload()
    } catch (error) {
      console.error('加载客户数据失败', error)
    }
  }
  return true
}
