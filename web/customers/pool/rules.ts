// The pool page's pure rules: the rule in force and its save, the list query,
// the cards, reasons and stale days, the pool's own CSV import and its export.
import { isUuid } from '../../core/utils/ids'
import { csvText } from '../../core/utils/csv'
import { formatYuan } from '../../core/utils/money'
import type { CustomerRecord } from '../types'
import { csvRecords, headerColumns, importRow, importReport, type ImportRow } from '../list/batch'
import type { PoolRule } from '../api'

export const POOL_PAGE_KEY = 'premium-customers'
export const RULE_ACTION_LABEL = '保存公海规则'
export const IMPORT_ACTION_LABEL = '导入公海客户'
export const POOL_WINDOW = { width: 720, height: 720, minWidth: 640, minHeight: 520 } as const
export const POOL_PAGE_SIZES = [10, 20, 50]

export type PoolStatus = 'all' | 'pending' | 'stale'
export const POOL_TABS: ReadonlyArray<{ value: PoolStatus; label: string }> = [
  { value: 'all', label: '全部公海' },
  { value: 'pending', label: '待跟进客户' },
  { value: 'stale', label: '沉淀客户' },
]

export const ENTRY_SOURCES: ReadonlyArray<{ value: string; label: string }> = [
  { value: 'batch_import', label: '批量导入' },
  { value: 'manual_reclaim', label: '手动回收' },
  { value: 'employee_departure', label: '负责人离职回收' },
  { value: 'auto_reclaim', label: '自动回收' },
  { value: 'unassigned', label: '新建未分配' },
]

export const entrySourceLabel = (code: unknown) => {
  const value = typeof code === 'string' && code ? code : 'unassigned'
  return ENTRY_SOURCES.find((s) => s.value === value)?.label ?? value
}

const statusOf = (c: CustomerRecord) => String(c.status_code || c.status || '')

export function poolStatus(c: CustomerRecord): { label: string; tone: 'warning' | 'success' | 'info' | 'danger' } {
  const s = statusOf(c)
  if (s === 'pending') return { label: '待跟进', tone: 'warning' }
  if (s === 'active') return { label: '有效', tone: 'success' }
  if (s === 'inactive') return { label: '无效', tone: 'info' }
  return { label: '沉睡客户', tone: 'danger' }
}

export function poolReason(c: CustomerRecord): string {
  const s = statusOf(c)
  if (s === 'sleeping') return '长期未跟进自动回收'
  if (s === 'pending') return '线索待首次领取'
  if (c.owner_id) return '运营规则沉淀'
  return '暂无负责人'
}

/** A bare date or date-time is read as +08:00; other texts as given. */
export function shanghaiInstant(text: unknown): number {
  const t = typeof text === 'string' ? text.trim() : ''
  if (!t) return Number.NaN
  if (/^\d{4}-\d{2}-\d{2}$/.test(t)) return Date.parse(`${t}T00:00:00+08:00`)
  const m = /^(\d{4}-\d{2}-\d{2})[ T](\d{2}:\d{2})(:\d{2})?$/.exec(t)
  if (m) return Date.parse(`${m[1]}T${m[2]}${m[3] ?? ':00'}+08:00`)
  return Date.parse(t)
}

const DAY = 86_400_000

/** Whole days since the last follow-up (else the creation), never below 0; null without a readable time. */
export function staleDays(c: CustomerRecord, now: number = Date.now()): number | null {
  const at = shanghaiInstant(c.last_follow_up_at || c.created_at)
  if (Number.isNaN(at)) return null
  return Math.max(0, Math.floor((now - at) / DAY))
}

export const staleText = (days: number | null) => (days === null ? '待跟进' : `${days} 天`)

// ---- rules ----

export interface CurrentRule {
  name: string
  conditions: Record<string, unknown>
  days: number
  limit: number
  enabled: boolean
}

export const DEFAULT_RULE: CurrentRule = { name: '', conditions: {}, days: 30, limit: 8, enabled: true }

const whole = (v: unknown) => {
  const n = Number(v)
  return Number.isFinite(n) ? n : 0
}

/** The first enabled rule, else the first; the defaults without any. */
export function currentRule(rules: readonly PoolRule[] | unknown): { index: number; rule: CurrentRule } {
  const list = Array.isArray(rules) ? (rules as PoolRule[]) : []
  let index = list.findIndex((r) => r?.is_enabled === true)
  if (index < 0 && list.length > 0) index = 0
  const r = list[index]
  if (!r) return { index: -1, rule: { ...DEFAULT_RULE } }
  const conditions = r.conditions && typeof r.conditions === 'object' && !Array.isArray(r.conditions) ? { ...r.conditions } : {}
  return { index, rule: { name: String(r.name ?? ''), conditions, days: whole(r.days_no_follow), limit: whole(r.daily_claim_limit), enabled: r.is_enabled === true } }
}

export const DAYS_REFUSAL = '无跟进回收天数必须在 1 至 365 天之间'
export const LIMIT_REFUSAL = '每日领取上限必须在 0 至 999 之间'

/** The value as a whole number from min to max, or null (empty counts as nothing, never as 0). */
function wholeIn(value: unknown, min: number, max: number): number | null {
  if (value === null || value === undefined || value === '' || typeof value === 'boolean') return null
  const n = Number(value)
  return Number.isInteger(n) && n >= min && n <= max ? n : null
}

export type RuleSave = { ok: true; rules: PoolRule[]; enabled: boolean } | { ok: false; message: string }

/** Checks the form and gives the whole list to send: the current rule replaced, the others kept. */
export function rulesToSave(rules: readonly PoolRule[] | unknown, values: { daysNoFollow: unknown; dailyClaimLimit: unknown; enabled: unknown; remark?: unknown }): RuleSave {
  const days = wholeIn(values.daysNoFollow, 1, 365)
  const limit = wholeIn(values.dailyClaimLimit, 0, 999)
  if (days === null) return { ok: false, message: DAYS_REFUSAL }
  if (limit === null) return { ok: false, message: LIMIT_REFUSAL }
  const list = Array.isArray(rules) ? (rules as PoolRule[]) : []
  const { index, rule } = currentRule(list)
  const remark = String(values.remark ?? '').trim() || String(rule.conditions.remark ?? '').trim()
  const enabled = values.enabled === true
  const next: PoolRule = {
    name: rule.name || '默认公海规则',
    conditions: { ...rule.conditions, remark },
    days_no_follow: days,
    daily_claim_limit: limit,
    is_enabled: enabled,
  }
  const shape = (r: PoolRule): PoolRule => ({
    name: r.name,
    conditions: r.conditions && typeof r.conditions === 'object' ? r.conditions : {},
    days_no_follow: r.days_no_follow,
    daily_claim_limit: r.daily_claim_limit,
    is_enabled: r.is_enabled,
  })
  const out = index < 0 ? [next] : list.map((r, i) => (i === index ? next : shape(r)))
  return { ok: true, rules: out, enabled }
}

export const ruleSavedText = (enabled: boolean) => (enabled ? '公海规则已保存并启用' : '公海规则已保存，当前为停用状态')

// ---- list ----

export interface PoolFilters {
  keyword: string
  pool_entry_source: string
  owner: string
  customer_type: string
  category_id: string
  tag: string
  min_total_spent: string
  max_total_spent: string
}

export const emptyPoolFilters = (): PoolFilters => ({
  keyword: '', pool_entry_source: 'all', owner: 'all', customer_type: 'all', category_id: 'all', tag: 'all', min_total_spent: '', max_total_spent: '',
})

/** The query of the list: filters neither empty nor `all`; `owner` as `owner_id`, `tag` as the tag's label. */
export function poolQuery(filters: PoolFilters, status: PoolStatus, ruleDays: number, tagLabel: (id: string) => string): Record<string, string | number | boolean> {
  const q: Record<string, string | number | boolean> = { include_follow_up: true }
  for (const [key, raw] of Object.entries(filters)) {
    const v = String(raw ?? '').trim()
    if (!v || v === 'all') continue
    if (key === 'owner') q.owner_id = v
    else if (key === 'tag') q.tag = tagLabel(v) || v
    else q[key] = v
  }
  if (status === 'pending') q.status = 'pending'
  if (status === 'stale') q.pool_stale_days = ruleDays
  return q
}

export function poolRangeText(page: number, size: number, shown: number, total: number): string {
  if (shown === 0) return '暂无符合条件的客户'
  const first = (page - 1) * size + 1
  return `显示第 ${first}-${first + shown - 1} 位，共 ${total} 位客户`
}

export interface PoolSummary {
  total: number
  pending: number
  stale: number
  claimable: number
  amount: number
}

export function poolCards(s: PoolSummary, ruleDays: number) {
  const share = s.total > 0 ? `${Math.round((s.claimable / s.total) * 100)}%` : '0%'
  return [
    { label: '公海客户总数', value: s.total.toLocaleString('zh-CN'), footLabel: '可领取客户', footValue: share },
    { label: '今日待跟进', value: String(s.pending), footLabel: '待处理', footValue: `+${s.pending}`, tone: 'warn' as const },
    { label: '沉淀客户', value: String(s.stale), footLabel: `${ruleDays}天未跟进`, footValue: s.stale > 0 ? '需唤醒' : '良好', tone: s.stale > 0 ? ('warn' as const) : ('success' as const) },
    // the answer carries no trend: the foot shows the amount per pool customer
    { label: '公海成交额', value: formatYuan(s.amount), footLabel: '历史累计', footValue: s.total > 0 ? `人均 ${formatYuan(s.amount / s.total)}` : '-' },
  ]
}

// ---- import into the pool ----

export type PoolImportRead = { ok: true; rows: ImportRow[]; skipped: number } | { ok: false; message: string }

/** The pool import of a CSV text into rows for one store (a name and a well-formed phone wanted). */
export function readPoolImport(text: string, store: { id: string; label: string } | undefined): PoolImportRead {
  if (!store || !isUuid(store.id)) return { ok: false, message: '请选择有效的所属门店后再导入' }
  const records = csvRecords(text)
  if (records.length < 2) return { ok: false, message: '导入文件没有可用客户数据' }
  const [header, ...rest] = records
  const columns = headerColumns(header!)
  if (columns.name < 0 || columns.phone < 0) return { ok: false, message: 'CSV 文件需包含“客户姓名”和“联系电话”列' }
  // the pool reads only these columns
  const kept = { ...columns, passport: -1, gender: -1, birthday: -1, address: -1, email: -1 }
  const mapped = rest.map((r) => importRow(r, kept, store))
  const rows = mapped
    .filter((r) => r.customer_name !== '' && /^\+?\d{7,20}$/.test(r.phone))
    .map((r) => ({ ...r, passport: '', gender: '', birthday: '', contact_email: '', address: '' }))
  if (rows.length === 0) return { ok: false, message: '导入文件没有有效客户数据' }
  return { ok: true, rows, skipped: mapped.length - rows.length }
}

export const poolImportReport = (answer: Parameters<typeof importReport>[0], skipped: number) => importReport(answer, skipped, '公海客户导入完成')

// ---- export ----

export const POOL_EXPORT_HEADER = ['客户姓名', '联系电话', '入海方式', '客户类型', '意向目的地', '累计消费', '公海原因']

/** The export's bytes: BOM, guarded and quoted cells, rows joined by LF. */
export function poolCsv(rows: readonly CustomerRecord[]): string {
  const lines = rows.map((c) => [
    c.customer_name,
    c.phone ?? '',
    entrySourceLabel(c.pool_entry_source),
    c.customer_type ?? '',
    String(c.custom_fields?.wanted_destination ?? '') || c.latest_destination || '-',
    Number(c.total_spent) || 0,
    poolReason(c),
  ])
  return `\ufeff${csvText([POOL_EXPORT_HEADER, ...lines], '\n')}`
}

export const poolExportName = (now: Date = new Date()) => `公海客户-${now.toISOString().slice(0, 10)}.csv`

/** The batch assignment's report: the server's count, or that it gave none (the list is reloaded either way). */
export function batchAssignReport(assigned: number | null, n: number): { kind: 'success' | 'warning'; text: string } {
  if (assigned === null) return { kind: 'warning', text: `批量分配已提交，服务端未返回分配数量，正在重新加载公海列表，请核对这 ${n} 位客户` }
  if (assigned < n) return { kind: 'warning', text: `已分配 ${assigned} 位公海客户，${n - assigned} 位未分配` }
  return { kind: 'success', text: `已分配 ${assigned} 位公海客户` }
}

export function batchClaimReport(claimed: number, failed: number): Array<{ kind: 'success' | 'warning'; text: string }> {
  const out: Array<{ kind: 'success' | 'warning'; text: string }> = []
  if (claimed > 0) out.push({ kind: 'success', text: `已领取 ${claimed} 位公海客户` })
  if (failed > 0) out.push({ kind: 'warning', text: `${failed} 位公海客户未领取，已由服务端按每日领取上限和权限规则保留在公海` })
  return out
}
