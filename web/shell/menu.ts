// The shell's sidebar menu: definition, permission filtering and the
// store-manager labels.
import { hasAnyPermission, hasPermission, routeAnyPermissions, routePermission, WORKBENCH_PATHS, type PermissionSubject } from '../core/permissions'

export type MenuIcon =
  | 'workbench'
  | 'messages'
  | 'customers'
  | 'marketing'
  | 'tour'
  | 'goods'
  | 'orders'
  | 'finance'
  | 'office'
  | 'enterprise'
  | 'entry'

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

const e = (label: string, route: string, icon: MenuIcon = 'entry'): MenuEntry => ({ label, route, icon })
const group = (key: string, label: string, icon: MenuIcon, entries: MenuEntry[]): MenuItem => ({
  kind: 'group',
  group: { key, label, icon, entries },
})

export const MENU: readonly MenuItem[] = Object.freeze([
  { kind: 'entry', entry: e('工作台', '/workbench', 'workbench') },
  { kind: 'entry', entry: e('消息通知', '/messages', 'messages') },
  group('customers', '客户中心', 'customers', [
    e('客户列表', '/customers'),
    e('意向客户', '/customer-leads'),
    e('公海', '/customer-pool'),
    e('礼品优惠券', '/customer-coupons'),
  ]),
  group('marketing', '会销活动', 'marketing', [e('活动列表', '/marketing/activities'), e('优品客户', '/marketing/premium-customers')]),
  group('tour', '旅游业务', 'tour', [
    e('旅游线路', '/tour/products'),
    e('团期计划', '/tour/departures'),
    e('散客计划', '/scattered-tour-plans'),
    e('供应商管理', '/ground-agents'),
  ]),
  group('goods', '商品进销存', 'goods', [
    e('商品入库', '/goods/purchases'),
    e('商品管理', '/goods/products'),
    e('商品供应商', '/goods/suppliers'),
    e('库存台账', '/goods/inventory'),
    e('盘点调整', '/goods/stocktakes'),
  ]),
  group('orders', '订单管理', 'orders', [e('旅游订单', '/orders'), e('商品订单', '/goods/orders')]),
  group('finance', '财务中心', 'finance', [
    e('收支明细', '/finance/records'),
    e('回款计划', '/finance/payment-plans'),
    e('收款账户', '/finance/receiving-accounts'),
    e('支付配置', '/finance/payment-configurations'),
    e('微信商户开通', '/finance/wechat-merchant'),
    e('应付管理', '/finance/payables'),
    e('对账中心', '/finance/reconciliation'),
    e('发票管理', '/finance/invoices'),
    e('薪资管理', '/finance/salaries'),
    e('订单经营统计', '/finance/operating-report'),
  ]),
  group('office', '办公管理', 'office', [
    e('考勤管理', '/office/attendance'),
    e('请假配额', '/office/leave-quotas'),
    e('工作报表', '/office/reports'),
    e('审批管理', '/office/approvals'),
  ]),
  group('enterprise', '企业管理', 'enterprise', [
    e('员工管理', '/enterprise/employees'),
    e('门店管理', '/enterprise/stores'),
    e('角色权限', '/enterprise/roles'),
    e('部门管理', '/enterprise/departments'),
    e('企业设置', '/enterprise/settings'),
    e('支持工单', '/enterprise/tickets'),
    e('操作日志', '/enterprise/logs'),
  ]),
])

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

/** Whether the user may see the entry: its route's code or any-of list, and under /goods its menu code. */
export function entryVisible(user: MenuUser | null | undefined, route: string, fallback: readonly string[]): boolean {
  if (!user) return false
  const code = routePermission(route)
  if (code && !hasPermission(user, code, fallback)) return false
  const any = routeAnyPermissions(route)
  if (any.length > 0 && !hasAnyPermission(user, any, fallback)) return false
  if (route.startsWith('/goods') && !(user.menu_codes ?? []).includes(route)) return false
  return true
}

const STORE_MANAGER_LABELS: Readonly<Record<string, string>> = {
  '/workbench': '本店工作台',
  '/enterprise/employees': '本店团队',
  '/enterprise/stores': '本店资料与经营',
}

/** The menu this user sees: hidden entries and empty groups dropped, labels adjusted. */
export function visibleMenu(user: MenuUser | null | undefined, fallback: readonly string[]): MenuItem[] {
  const manager = isStoreManager(user)
  const relabel = (entry: MenuEntry): MenuEntry =>
    manager && STORE_MANAGER_LABELS[entry.route] ? { ...entry, label: STORE_MANAGER_LABELS[entry.route]! } : { ...entry }
  const items: MenuItem[] = []
  for (const item of MENU) {
    if (item.kind === 'entry') {
      if (entryVisible(user, item.entry.route, fallback)) items.push({ kind: 'entry', entry: relabel(item.entry) })
      continue
    }
    const entries = item.group.entries.filter((entry) => entryVisible(user, entry.route, fallback)).map(relabel)
    if (entries.length === 0) continue
    const label = item.group.key === 'enterprise' ? (manager ? '本店管理' : '总部组织管理') : item.group.label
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
