// The role editor's rules over the permission catalogue: implied codes C(S),
// derived menus M(S), preserved codes and the editor's opening state.
import { isAdmin } from '../../core/permissions'
import { firstPermissionGroup, menuCodes, permissionGroups, type PermissionGroup } from './catalogueTable'

export { firstPermissionGroup, menuCodes, permissionGroups }
export type { MenuCode, PermissionEntry, PermissionGroup } from './catalogueTable'

/** Every catalogue code in group order, each once. */
export const allPermissionCodes: readonly string[] = Object.freeze([...new Set(permissionGroups.flatMap((g) => g.permissions.map((p) => p.code)))])
export const permissionCodeSet: ReadonlySet<string> = new Set(allPermissionCodes)

const labels = new Map<string, string>()
for (const g of permissionGroups) for (const p of g.permissions) if (!labels.has(p.code)) labels.set(p.code, p.label)

export function permissionLabel(code: string): string {
  return labels.get(code) ?? code
}

/** The first code of the group that ends in `.view`. */
export function groupViewCode(group: PermissionGroup): string | undefined {
  return group.permissions.find((p) => p.code.endsWith('.view'))?.code
}

const FILE_CODES = ['file.view', 'file.create'] as const
const FILE_TRIGGERS = ['product.create', 'product.update', 'tour_departure.create', 'tour_departure.update'] as const

/** Trimmed, empty dropped, each once, in the given order. */
export function cleanCodes(codes: readonly unknown[]): string[] {
  const out: string[] = []
  for (const raw of codes) {
    if (typeof raw !== 'string') continue
    const code = raw.trim()
    if (code && !out.includes(code)) out.push(code)
  }
  return out
}

/**
 * C(S): catalogue codes of the selection completed by the implied codes. The
 * file rule runs after the group rule, so the group of a code it adds is
 * completed only by the next application.
 */
export function completeSelection(selection: readonly unknown[]): string[] {
  const out = cleanCodes(selection).filter((c) => permissionCodeSet.has(c))
  const held = new Set(out)
  const add = (code: string) => {
    if (!held.has(code)) {
      held.add(code)
      out.push(code)
    }
  }
  for (const group of permissionGroups) {
    const view = groupViewCode(group)
    if (view && group.permissions.some((p) => p.code !== view && held.has(p.code))) add(view)
  }
  if (FILE_TRIGGERS.some((c) => held.has(c))) FILE_CODES.forEach(add)
  if (out.length > 0) add('dashboard.view')
  return out
}

/** M(S): the menu codes a selection opens, in catalogue order without repeats. */
export function menusForSelection(selection: readonly string[]): string[] {
  const held = new Set(selection)
  const menus: string[] = []
  const add = (m: string) => {
    if (!menus.includes(m)) menus.push(m)
  }
  for (const group of permissionGroups) if (group.permissions.some((p) => held.has(p.code))) add(group.menu)
  if (held.has('goods.inventory.adjust')) add('/goods/stocktakes')
  if (held.size > 0) add('/dashboard')
  return menus
}

/** Menus this client never derives; a saved role keeps the ones it already holds. */
export const UNDERIVED_MENUS: readonly string[] = Object.freeze(['/finance/payables', '/finance/reconciliation'])

/**
 * The menus to save: M(permissions), then the stored role's menus that this
 * client cannot derive (the two finance menus and codes outside the menu list).
 */
export function menusToSave(permissions: readonly string[], storedMenus: readonly unknown[] = []): string[] {
  const menus = menusForSelection(permissions)
  const known = new Set(menuCodes.map((m) => m.code))
  for (const menu of cleanCodes(storedMenus)) {
    if ((UNDERIVED_MENUS.includes(menu) || !known.has(menu)) && !menus.includes(menu)) menus.push(menu)
  }
  return menus
}

export interface RoleLike {
  role_id?: unknown
  code?: unknown
  name?: unknown
  description?: unknown
  status?: unknown
  permissions?: unknown
  menus?: unknown
  is_system?: unknown
  sort?: unknown
}

/** The administrator role: the one whose code is `admin`. */
export function isAdministratorRole(role: RoleLike | null | undefined): boolean {
  return !!role && isAdmin({ role_code: typeof role.code === 'string' ? role.code : '' })
}

export interface RoleEditorState {
  name: string
  description: string
  status: 'active' | 'inactive'
  selection: string[]
  preserved: string[]
  administrator: boolean
  /** Key of the group the menu list opens at. */
  group: string
}

const asList = (value: unknown): unknown[] => (Array.isArray(value) ? value : [])
const asText = (value: unknown): string => (typeof value === 'string' ? value : '')

export function roleStatus(value: unknown): 'active' | 'inactive' {
  return asText(value).trim().toLowerCase() === 'inactive' ? 'inactive' : 'active'
}

/** The editor as it opens for a role (null: a new role). */
export function openRoleEditor(role: RoleLike | null | undefined): RoleEditorState {
  const codes = cleanCodes(asList(role?.permissions))
  const administrator = isAdministratorRole(role)
  const catalogue = codes.filter((c) => permissionCodeSet.has(c))
  const selection = administrator ? [...allPermissionCodes] : completeSelection(catalogue)
  const held = new Set(selection)
  const first = permissionGroups.find((g) => g.permissions.some((p) => held.has(p.code))) ?? firstPermissionGroup
  return {
    name: asText(role?.name),
    description: asText(role?.description),
    status: roleStatus(role?.status),
    selection,
    preserved: codes.filter((c) => !permissionCodeSet.has(c)),
    administrator,
    group: first.key,
  }
}

/** The codes a save sends: C(selection) (every code for the administrator role), then the preserved ones. */
export function draftPermissionCodes(state: Pick<RoleEditorState, 'selection' | 'preserved' | 'administrator'>): string[] {
  const codes = state.administrator ? completeSelection(allPermissionCodes) : completeSelection(state.selection)
  return [...codes, ...state.preserved.filter((c) => !codes.includes(c))]
}

/** Checking or unchecking one code, or a whole group, then completing. */
export function toggleCodes(selection: readonly string[], codes: readonly string[], on: boolean): string[] {
  const next = on ? [...selection, ...codes.filter((c) => !selection.includes(c))] : selection.filter((c) => !codes.includes(c))
  return completeSelection(next)
}

export function overviewText(state: Pick<RoleEditorState, 'selection' | 'preserved' | 'administrator'>): { count: string; menus: string } {
  const count = (state.administrator ? allPermissionCodes.length : state.selection.length) + state.preserved.length
  return {
    count: `已选择 ${count} 项权限`,
    menus: state.administrator ? '全部菜单可访问' : `覆盖 ${menusForSelection(state.selection).length} 个菜单`,
  }
}

export function footnoteText(state: Pick<RoleEditorState, 'selection' | 'preserved'>): string {
  if (state.preserved.length > 0) return `另有 ${state.preserved.length} 项非桌面菜单权限已保留，保存时不会删除。`
  if (state.selection.length === 0) return ''
  const names = state.selection.slice(0, 4).map(permissionLabel).join('、')
  return `当前包含：${names}${state.selection.length > 4 ? '等' : ''}`
}
