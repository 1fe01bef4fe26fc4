// Fixed configuration of the four workbench types.

export type WorkbenchType = 'employee' | 'store' | 'finance' | 'admin'
export type WorkbenchPeriod = 'today' | 'week' | 'month'

export const WORKBENCH_TYPES: readonly WorkbenchType[] = ['employee', 'store', 'finance', 'admin']

export function isWorkbenchType(value: unknown): value is WorkbenchType {
  return typeof value === 'string' && (WORKBENCH_TYPES as readonly string[]).includes(value)
}

export interface StatusTab {
  label: string
  value: string
}

export interface WorkbenchTable {
  title: string
  /** `{count}` is the number of rows shown. */
  caption: string
  subjectColumn: string
  valueColumn: string
  tabs: readonly StatusTab[]
}

export interface WorkbenchConfig {
  title: string
  subtitle: string
  searchPlaceholder: string
  primaryAction: string
  figuresTitle: string
  table: WorkbenchTable | null
  /** Title and subtitle of the schedule list; null where the calendar or the dashboard takes its place. */
  schedulePanel: { title: string; subtitle: string } | null
  quickActions: readonly string[]
}

export const WORKBENCH_CONFIGS: Readonly<Record<WorkbenchType, WorkbenchConfig>> = {
  employee: {
    title: '员工工作台',
    subtitle: '个人任务与客户跟进',
    searchPlaceholder: '搜索待办、客户提醒',
    primaryAction: '新建订单',
    figuresTitle: '个人运营指标',
    table: null,
    schedulePanel: null,
    quickActions: ['录入线索', '创建行程', '导入客户', '合同归档'],
  },
  store: {
    title: '本店工作台',
    subtitle: '门店经营、团队和客户协同',
    searchPlaceholder: '搜索员工经营、待办与客户提醒',
    primaryAction: '维护本店资料',
    figuresTitle: '本店经营指标',
    table: {
      title: '本店员工经营看板',
      caption: '当前显示 {count} 名本店员工',
      subjectColumn: '所属部门',
      valueColumn: '累计业绩',
      tabs: [
        { label: '全部', value: 'all' },
        { label: '高转化', value: 'high' },
        { label: '待提升', value: 'attention' },
      ],
    },
    schedulePanel: { title: '本店待办节奏', subtitle: '待办事项按到期日期同步' },
    quickActions: ['维护本店资料', '本店团队', '录入线索', '新建订单'],
  },
  finance: {
    title: '财务工作台',
    subtitle: '收支复核与账务处理',
    searchPlaceholder: '搜索账单、订单、客户、流水',
    primaryAction: '新增收款',
    figuresTitle: '财务运营指标',
    table: {
      title: '财务流水看板',
      caption: '当前显示 {count} 条财务流水',
      subjectColumn: '业务类型',
      valueColumn: '金额',
      tabs: [
        { label: '全部', value: 'all' },
        { label: '待确认', value: 'pending' },
        { label: '已确认', value: 'confirmed' },
        { label: '已驳回', value: 'rejected' },
      ],
    },
    schedulePanel: { title: '待办处理节奏', subtitle: '按待办到期日期同步' },
    quickActions: ['确认收款', '成本复核', '开具发票', '导出流水'],
  },
  admin: {
    title: '管理员工作台',
    subtitle: '组织管理与系统运营',
    searchPlaceholder: '搜索员工、待办、经营提醒',
    primaryAction: '新建员工',
    figuresTitle: '管理运营指标',
    table: null,
    schedulePanel: null,
    quickActions: ['新增员工', '维护门店', '权限审计', '导出日志'],
  },
}

export const PERIOD_OPTIONS: readonly { label: string; value: WorkbenchPeriod }[] = [
  { label: '今日', value: 'today' },
  { label: '本周', value: 'week' },
  { label: '本月', value: 'month' },
]

export const PERIOD_PREFIX: Readonly<Record<WorkbenchPeriod, string>> = { today: '今日', week: '本周', month: '本月' }

export type Tone = 'success' | 'warn' | 'danger' | 'info' | 'neutral'

const STATUS_PILLS: Readonly<Record<string, { label: string; tone: Tone }>> = {
  high: { label: '高转化', tone: 'success' },
  attention: { label: '待提升', tone: 'warn' },
  pending: { label: '待确认', tone: 'warn' },
  confirmed: { label: '已确认', tone: 'success' },
  rejected: { label: '已驳回', tone: 'danger' },
  voided: { label: '已作废', tone: 'neutral' },
}

export function statusPill(status: unknown): { label: string; tone: Tone } {
  const key = typeof status === 'string' ? status : ''
  const known = STATUS_PILLS[key]
  if (known) return known
  return { label: key || '未知', tone: 'neutral' }
}

/** Routes of the quick actions and the primary button, by label ("导出流水" exports instead). */
export const QUICK_ACTION_ROUTES: Readonly<Record<string, string>> = {
  新建订单: '/orders',
  新增收款: '/finance/records',
  确认收款: '/finance/reconciliation',
  成本复核: '/finance/payables',
  开具发票: '/finance/invoices',
  新建员工: '/enterprise/employees',
  新增员工: '/enterprise/employees',
  录入线索: '/customer-leads',
  创建行程: '/tour/departures',
  查看日程: '/tour/departures',
  导入客户: '/customers',
  合同归档: '/office/approvals',
  维护本店资料: '/enterprise/stores',
  维护门店: '/enterprise/stores',
  本店团队: '/enterprise/employees',
  权限审计: '/enterprise/roles',
  导出日志: '/enterprise/logs',
}

export const EXPORT_ACTION = '导出流水'
