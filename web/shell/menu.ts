// The shell's sidebar menu: the page table's menu, filtered by permission and
// labelled for who looks.
import { menuDefinition, type MenuEntryDefinition, type MenuIcon } from '../core/pages'
import { canAccessRoute, WORKBENCH_PATHS, type PermissionSubject } from '../core/permissions'

export type { MenuIcon }

export interface MenuEntry {
  label: string
  route: string
  icon: MenuIcon
}

export interface MenuGroup {
  /** Key of the group (stable; its label may change for store managers). */
  key: string
  label: string
  icon: MenuIcon
  entries: MenuEntry[]
}

/** A top-level item: a single entry or a group. */
export type MenuItem = { kind: 'entry'; entry: MenuEntry } | { kind: 'group'; group: MenuGroup }

const plain = ({ label, route, icon }: MenuEntryDefinition): MenuEntry => ({ label, route, icon })

export const MENU: readonly MenuItem[] = Object.freeze(
  menuDefinition.map(
    (item): MenuItem =>
      item.kind === 'entry'
        ? { kind: 'entry', entry: plain(item.entry) }
        : { kind: 'group', group: { key: item.group.key, label: item.group.label, icon: item.group.icon, entries: item.group.entries.map(plain) } },
  ),
)

export interface MenuUser extends PermissionSubject {
  role_id?: string
}

export interface RoleCodes {
  id: string
  permission_codes?: readonly string[]
}

/**
 * The shell's permission fallback: the user's own codes when not empty,
 * else the codes of the user's role record, else none.
 */
export function effectivePermissionCodes(user: MenuUser | null | undefined, roles: readonly RoleCodes[]): string[] {
  const own = Array.isArray(user?.permission_codes) ? user!.permission_codes : []
  if (own.length > 0) return [...own]
  const roleId = user?.role_id
  if (!roleId) return []
  const role = roles.find((row) => row.id === roleId)
  return role && Array.isArray(role.permission_codes) ? [...role.permission_codes] : []
}

export function isStoreManager(user: MenuUser | null | undefined): boolean {
  return !!user && user.is_root !== true && String(user.role_code ?? '').trim().toLowerCase() === 'store_manager'
}

/** Whether the user may see the entry: the same check as the guard's for its route. */
export function entryVisible(user: MenuUser | null | undefined, route: string, fallback: readonly string[]): boolean {
  return !!user && canAccessRoute(user, route, fallback)
}

const entryLabels = menuDefinition.flatMap((item) => (item.kind === 'entry' ? [item.entry] : item.group.entries))
const STORE_MANAGER_LABELS: ReadonlyMap<string, string> = new Map(
  entryLabels.flatMap((entry) => (entry.storeManagerLabel ? [[entry.route, entry.storeManagerLabel] as const] : [])),
)
const groupLabels = new Map(
  menuDefinition.flatMap((item) => (item.kind === 'group' ? [[item.group.key, item.group] as const] : [])),
)

/** The menu this user sees: hidden entries and empty groups dropped, labels adjusted. */
export function visibleMenu(user: MenuUser | null | undefined, fallback: readonly string[]): MenuItem[] {
  const manager = isStoreManager(user)
  const relabel = (entry: MenuEntry): MenuEntry =>
    manager && STORE_MANAGER_LABELS.has(entry.route) ? { ...entry, label: STORE_MANAGER_LABELS.get(entry.route)! } : { ...entry }
  const items: MenuItem[] = []
  for (const item of MENU) {
    if (item.kind === 'entry') {
      if (entryVisible(user, item.entry.route, fallback)) items.push({ kind: 'entry', entry: relabel(item.entry) })
      continue
    }
    const entries = item.group.entries.filter((entry) => entryVisible(user, entry.route, fallback)).map(relabel)
    if (entries.length === 0) continue
    const group = groupLabels.get(item.group.key)
    const label = (manager ? group?.storeManagerLabel : group?.othersLabel) ?? item.group.label
    items.push({ kind: 'group', group: { ...item.group, label, entries } })
  }
  return items
}

export function entryActive(entry: MenuEntry, currentPath: string): boolean {
  if (entry.route === currentPath) return true
  return entry.route === '/workbench' && (WORKBENCH_PATHS as readonly string[]).includes(currentPath)
}

/** The key of the group holding the entry of the current path, if any. */
export function groupOfPath(items: readonly MenuItem[], currentPath: string): string | null {
  for (const item of items) {
    if (item.kind === 'group' && item.group.entries.some((entry) => entryActive(entry, currentPath))) return item.group.key
  }
  return null
}
