// The module-page registry: one definition per business page of the shell.
// The router makes a shell route and a bare /frame twin from each entry.

export type Tone = 'success' | 'info' | 'warn' | 'danger' | 'vip'

export interface StatCard {
  label: string
  value: string
  footLabel: string
  footValue: string
  tone?: Tone
}

export interface ModuleTab {
  label: string
  value: string
}

export interface ModuleRow {
  id: string
  title: string
  subtitle: string
  status: string
  tone: Tone
  tab: string
  tags: string[]
  [field: string]: unknown
}

export interface ModuleFilter {
  key: string
  label: string
  type: 'keyword' | 'select' | 'date' | 'date-range'
  placeholder?: string
  options?: Array<{ label: string; value: string }>
  disabled?: boolean
}

export interface ModuleColumn {
  key: string
  label: string
  align?: 'center' | 'right'
}

export interface ListAction {
  key: string
  label: string
  kind?: 'detail' | 'edit' | 'review' | 'finance' | 'list' | 'share'
  scope?: 'batch'
  requiresSelection?: boolean
  danger?: boolean
}

export interface ModuleListConfig {
  listTitle: string
  listDescription: string
  filters: ModuleFilter[]
  columns: ModuleColumn[]
  toolbarActions: ListAction[]
  batchActions: ListAction[]
  rowActions: ListAction[]
  selectable: boolean
  pageSize: number
  tabConfigs: Record<string, Partial<ModuleListConfig>>
}

export interface ModulePageDefinition {
  readonly key: string
  readonly route: string
  readonly framePath: string
  readonly title: string
  readonly section: string
  readonly description: string
  readonly tabs: readonly ModuleTab[]
  readonly stats: readonly StatCard[]
  readonly rows: readonly ModuleRow[]
}

type Entry = Omit<ModulePageDefinition, 'framePath' | 'description' | 'tabs' | 'stats' | 'rows'> &
  Partial<Pick<ModulePageDefinition, 'description' | 'tabs' | 'stats'>>

const entries: Entry[] = [
  { key: 'messages', route: '/messages', title: '消息通知', section: '系统中心' },
  { key: 'customer-leads', route: '/customer-leads', title: '意向客户', section: '客户中心' },
  { key: 'customer-coupons', route: '/customer-coupons', title: '礼品优惠券', section: '客户中心' },
  { key: 'marketing-activities', route: '/marketing/activities', title: '活动列表', section: '会销活动' },
  { key: 'premium-customers', route: '/marketing/premium-customers', title: '优品客户', section: '会销活动' },
  { key: 'tour-products', route: '/tour/products', title: '旅游线路', section: '旅游业务' },
  { key: 'tour-departures', route: '/tour/departures', title: '团期计划', section: '旅游业务' },
  { key: 'tour-resources', route: '/tour/resources', title: '地接车辆', section: '旅游业务' },
  { key: 'goods-products', route: '/goods/products', title: '商品管理', section: '商品板块' },
  { key: 'goods-purchases', route: '/goods/purchases', title: '商品入库', section: '商品进销存' },
  { key: 'goods-suppliers', route: '/goods/suppliers', title: '商品供应商', section: '商品进销存' },
  { key: 'goods-inventory', route: '/goods/inventory', title: '库存台账', section: '商品进销存' },
  { key: 'goods-stocktakes', route: '/goods/stocktakes', title: '盘点调整', section: '商品进销存' },
  { key: 'goods-orders', route: '/goods/orders', title: '商品订单', section: '订单管理' },
  {
    key: 'orders',
    route: '/orders',
    title: '旅游订单',
    section: '订单管理',
    description: '处理旅游订单的单笔下单、批量下单、收款登记、游客资料和合同状态',
    tabs: [
      { label: '全部', value: 'all' },
      { label: '确认订单', value: 'confirmed' },
      { label: '预留订单', value: 'reserved' },
      { label: '线下补录订单', value: 'offline_adjustment' },
    ],
    stats: [
      { label: '订单总数', value: '0', footLabel: '本月新增', footValue: '0', tone: 'success' },
      { label: '待确认订单', value: '0', footLabel: '资料缺口', footValue: '0', tone: 'warn' },
      { label: '待财务确认', value: '0', footLabel: '金额', footValue: '¥0.00', tone: 'info' },
      { label: '退款处理中', value: '0', footLabel: '需跟进', footValue: '0', tone: 'danger' },
    ],
  },
  { key: 'finance-records', route: '/finance/records', title: '收支明细', section: '财务中心' },
  { key: 'finance-payment-plans', route: '/finance/payment-plans', title: '回款计划', section: '财务中心' },
  { key: 'finance-payables', route: '/finance/payables', title: '应付管理', section: '财务中心' },
  { key: 'finance-reconciliation', route: '/finance/reconciliation', title: '对账中心', section: '财务中心' },
  { key: 'finance-invoices', route: '/finance/invoices', title: '发票管理', section: '财务中心' },
  { key: 'finance-salaries', route: '/finance/salaries', title: '薪资登记', section: '财务中心' },
  { key: 'office-attendance', route: '/office/attendance', title: '考勤管理', section: '办公管理' },
  { key: 'office-reports', route: '/office/reports', title: '工作报表', section: '办公管理' },
  { key: 'office-approvals', route: '/office/approvals', title: '审批管理', section: '办公管理' },
  { key: 'enterprise-employees', route: '/enterprise/employees', title: '员工管理', section: '企业管理' },
  { key: 'enterprise-stores', route: '/enterprise/stores', title: '门店管理', section: '企业管理' },
  { key: 'enterprise-roles', route: '/enterprise/roles', title: '角色权限', section: '企业管理' },
  { key: 'enterprise-departments', route: '/enterprise/departments', title: '部门管理', section: '企业管理' },
  { key: 'enterprise-settings', route: '/enterprise/settings', title: '企业设置', section: '企业管理' },
  { key: 'enterprise-tickets', route: '/enterprise/tickets', title: '支持工单', section: '企业管理' },
  { key: 'enterprise-logs', route: '/enterprise/logs', title: '操作日志', section: '企业管理' },
  { key: 'finance-receiving-accounts', route: '/finance/receiving-accounts', title: '收款账户', section: '财务中心' },
  { key: 'finance-wechat-merchant', route: '/finance/wechat-merchant', title: '微信商户进件', section: '财务中心' },
  { key: 'tour-ground-agents', route: '/ground-agents', title: '供应商管理', section: '旅游业务' },
  { key: 'tour-scattered-plans', route: '/scattered-tour-plans', title: '散客计划', section: '旅游业务' },
]

function deepFreeze<T>(value: T): T {
  if (value && typeof value === 'object') {
    for (const member of Object.values(value)) deepFreeze(member)
    Object.freeze(value)
  }
  return value
}

/** The definitions in registry order. */
export const modulePageList: readonly ModulePageDefinition[] = deepFreeze(
  entries.map((entry) => ({
    key: entry.key,
    route: entry.route,
    framePath: `/frame${entry.route}`,
    title: entry.title,
    section: entry.section,
    description: entry.description ?? '',
    tabs: entry.tabs ?? [],
    stats: entry.stats ?? [],
    rows: [],
  })),
)

/** The registry by page key. */
export const modulePages: Readonly<Record<string, ModulePageDefinition>> = Object.freeze(
  Object.fromEntries(modulePageList.map((definition) => [definition.key, definition])),
)

export interface ModuleRouteEntry {
  key: string
  route: string
  framePath: string
  title: string
}

/** What the router needs of each definition, in registry order. */
export const moduleRouteList: readonly ModuleRouteEntry[] = modulePageList.map(({ key, route, framePath, title }) => ({
  key,
  route,
  framePath,
  title,
}))

export function isModulePageKey(name: unknown): name is string {
  return typeof name === 'string' && Object.prototype.hasOwnProperty.call(modulePages, name)
}

/** Keeps list-valued fields as JSON text: an array or a JSON array text gives its object elements. */
export function parseObjectList(value: unknown): Record<string, unknown>[] {
  let list: unknown = value
  if (typeof value === 'string') {
    try {
      list = JSON.parse(value)
    } catch {
      return []
    }
  }
  if (!Array.isArray(list)) return []
  return list.filter((item): item is Record<string, unknown> => item !== null && typeof item === 'object' && !Array.isArray(item))
}

export function stringifyObjectList(list: readonly unknown[]): string {
  return JSON.stringify(Array.isArray(list) ? list : [])
}
