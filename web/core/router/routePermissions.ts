// Path → permission code(s), derived from the shell route table.
import { moduleRouteList } from '../../engine/modulePages'
import { customerRoutes, extraShellRoutes, modulePageViews, workbenchRoutes, type ShellRouteDef } from './shellRoutes'

function allShellDefs(): ShellRouteDef[] {
  const modules = moduleRouteList
    .filter((entry) => entry.key !== 'tour-resources')
    .map((entry) => ({ path: entry.route, name: entry.key, title: entry.title, ...modulePageViews[entry.key]! }))
  return [...workbenchRoutes, ...customerRoutes, ...modules, ...extraShellRoutes]
}

export const shellRouteDefs: readonly ShellRouteDef[] = allShellDefs()

export const routePermissionTable: Readonly<Record<string, string>> = Object.fromEntries(
  shellRouteDefs.filter((def) => def.permission).map((def) => [def.path, def.permission!]),
)

export const routeAnyPermissionTable: Readonly<Record<string, readonly string[]>> = Object.fromEntries(
  shellRouteDefs.filter((def) => def.anyPermissions).map((def) => [def.path, def.anyPermissions!]),
)
