// Path → permission code(s), derived from the shell route table.
import { moduleRouteList } from '../../engine/modulePages'
import { customerRoutes, extraShellRoutes, modulePageViews, workbenchRoutes, type ShellRouteSpec } from './shellRoutes'

function allShellSpecs(): ShellRouteSpec[] {
  const modules = moduleRouteList
    .filter((entry) => entry.key !== 'tour-resources')
    .map((entry) => ({ path: entry.route, name: entry.key, title: entry.title, ...modulePageViews[entry.key]! }))
  return [...workbenchRoutes, ...customerRoutes, ...modules, ...extraShellRoutes]
}

export const shellRouteSpecs: readonly ShellRouteSpec[] = allShellSpecs()

export const routePermissionTable: Readonly<Record<string, string>> = Object.fromEntries(
  shellRouteSpecs.filter((spec) => spec.permission).map((spec) => [spec.path, spec.permission!]),
)

export const routeAnyPermissionTable: Readonly<Record<string, readonly string[]>> = Object.fromEntries(
  shellRouteSpecs.filter((spec) => spec.anyPermissions).map((spec) => [spec.path, spec.anyPermissions!]),
)
