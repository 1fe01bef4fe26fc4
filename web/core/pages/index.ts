// What the router, the shell, the permission checks and the module-page
// registry read from the page table.
import {
  menuGroups,
  pageTable,
  windowKinds,
  type MenuGroupDefinition,
  type MenuIcon,
  type MovedPageDefinition,
  type PageDefinition,
  type WindowKindDefinition,
} from './table'

export * from './table'

export function isMovedPage(row: PageDefinition | MovedPageDefinition): row is MovedPageDefinition {
  return 'movedTo' in row
}

/** The path of a page's bare twin. */
export function framePathOf(path: string): string {
  return `/frame${path}`
}

/**
 * Refuses a table that would silently lose or mix up pages: keys, paths and
 * window kinds given twice, a module page or old address without what it
 * needs, a menu group that does not exist.
 */
export function checkPageTable(rows: readonly (PageDefinition | MovedPageDefinition)[], windows: readonly WindowKindDefinition[]): void {
  const keys = new Set<string>()
  const paths = new Set<string>()
  const groups = new Set<string>(menuGroups.map((group) => group.key))
  for (const row of rows) {
    if (keys.has(row.key)) throw new Error(`page defined twice: ${row.key}`)
    if (paths.has(row.path)) throw new Error(`page path given twice: ${row.path}`)
    if (!row.path.startsWith('/') || row.path.startsWith('/frame')) throw new Error(`invalid page path: ${row.path}`)
    keys.add(row.key)
    paths.add(row.path)
    if (isMovedPage(row)) {
      if (row.section !== undefined && !row.title) throw new Error(`module page without a title: ${row.key}`)
      continue
    }
    if (!row.title || !row.view) throw new Error(`page without a title or view: ${row.key}`)
    if (row.menu?.group && !groups.has(row.menu.group)) throw new Error(`unknown menu group on ${row.key}: ${row.menu.group}`)
  }
  for (const row of rows) {
    if (isMovedPage(row) && !rows.some((target) => !isMovedPage(target) && target.path === row.movedTo)) {
      throw new Error(`old address leads nowhere: ${row.path} → ${row.movedTo}`)
    }
  }
  const kinds = new Set<string>()
  for (const window of windows) {
    if (kinds.has(window.kind)) throw new Error(`window kind defined twice: ${window.kind}`)
    kinds.add(window.kind)
  }
}

checkPageTable(pageTable, windowKinds)

/** The pages the shell shows, in table order. */
export const shellPages: readonly PageDefinition[] = pageTable.filter((row): row is PageDefinition => !isMovedPage(row))

/** Old addresses, in table order. */
export const movedPages: readonly MovedPageDefinition[] = pageTable.filter(isMovedPage)

/** The view's properties: those of the row, else the module page's key. */
export function pagePropsOf(page: PageDefinition): Record<string, unknown> {
  if (page.props) return { ...page.props }
  return page.section !== undefined ? { pageKey: page.key } : {}
}

const byPath = new Map(shellPages.map((page) => [page.path, page]))
const byFramePath = new Map(shellPages.map((page) => [framePathOf(page.path), page]))

/** The page at a shell path. */
export function pageAt(path: string): PageDefinition | undefined {
  return byPath.get(path)
}

/** The page at a bare `/frame` path. */
export function pageAtFramePath(framePath: string): PageDefinition | undefined {
  return byFramePath.get(framePath)
}

export interface ModulePageRow {
  key: string
  path: string
  title: string
  section: string
}

/** The module pages (rows with a section), the moved ones included, in table order. */
export const modulePageRows: readonly ModulePageRow[] = pageTable.flatMap((row) =>
  row.section !== undefined ? [{ key: row.key, path: row.path, title: row.title ?? '', section: row.section }] : [],
)

/** Path → the permission code of its page. */
export const routePermissionTable: Readonly<Record<string, string>> = Object.fromEntries(
  shellPages.filter((page) => page.permission).map((page) => [page.path, page.permission!]),
)

/** Path → the codes of which its page needs any one. */
export const routeAnyPermissionTable: Readonly<Record<string, readonly string[]>> = Object.fromEntries(
  shellPages.filter((page) => page.anyPermissions).map((page) => [page.path, page.anyPermissions!]),
)

const menuCodePaths = new Set(shellPages.filter((page) => page.menuCode).map((page) => page.path))

/** Whether the page at the path also needs its path among the user's menu codes. */
export function routeNeedsMenuCode(path: string): boolean {
  return menuCodePaths.has(path)
}

export interface MenuEntryDefinition {
  label: string
  route: string
  icon: MenuIcon
  storeManagerLabel?: string
}

export type MenuItemDefinition =
  | { kind: 'entry'; entry: MenuEntryDefinition }
  | { kind: 'group'; group: MenuGroupDefinition & { entries: MenuEntryDefinition[] } }

function buildMenu(): MenuItemDefinition[] {
  const items: MenuItemDefinition[] = []
  const placed = new Map<string, MenuEntryDefinition[]>()
  for (const page of shellPages) {
    const menu = page.menu
    if (!menu) continue
    const entry: MenuEntryDefinition = { label: menu.label ?? page.title, route: page.path, icon: menu.icon ?? 'entry' }
    if (menu.storeManagerLabel) entry.storeManagerLabel = menu.storeManagerLabel
    if (!menu.group) {
      items.push({ kind: 'entry', entry })
      continue
    }
    let entries = placed.get(menu.group)
    if (!entries) {
      const group: MenuGroupDefinition = menuGroups.find((candidate) => candidate.key === menu.group)!
      entries = []
      placed.set(menu.group, entries)
      items.push({ kind: 'group', group: { ...group, entries } })
    }
    entries.push(entry)
  }
  return items
}

/** The sidebar menu in order, before permissions and labels for who looks. */
export const menuDefinition: readonly MenuItemDefinition[] = buildMenu()

/** The paths of the menu's entries, in menu order. */
export const menuRoutes: readonly string[] = menuDefinition.flatMap((item) =>
  item.kind === 'entry' ? [item.entry.route] : item.group.entries.map((entry) => entry.route),
)
