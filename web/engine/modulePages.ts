// The module-page registry: one definition per module page of the page table
// (the rows with a section), with what the generic list page shows of it.
import { framePathOf, modulePageRows } from '../core/pages'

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

type ListPageContent = Partial<Pick<ModulePageDefinition, 'description' | 'tabs' | 'stats'>>

/** Header, tabs and placeholder figures of the pages the generic list page draws. */
const listPageContent: Readonly<Record<string, ListPageContent>> = {
  orders: {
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
      { label: '待财务确认', value: '0', footLabel: '金额', footValue: '￥0.00', tone: 'info' },
      { label: '退款处理中', value: '0', footLabel: '需跟进', footValue: '0', tone: 'danger' },
    ],
  },
}

function deepFreeze<T>(value: T): T {
  if (value && typeof value === 'object') {
    for (const member of Object.values(value)) deepFreeze(member)
    Object.freeze(value)
  }
  return value
}

/** The definitions in registry (page table) order. */
export const modulePageList: readonly ModulePageDefinition[] = deepFreeze(
  modulePageRows.map((row) => {
    const content = listPageContent[row.key] ?? {}
    return {
      key: row.key,
      route: row.path,
      framePath: framePathOf(row.path),
      title: row.title,
      section: row.section,
      description: content.description ?? '',
      tabs: content.tabs ?? [],
      stats: content.stats ?? [],
      rows: [],
    }
  }),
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

/** Each definition reduced to its address and title, in registry order. */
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

