// The coupons page: rows of the five kinds, their labels and columns, the list
// query of each tab, the export and the batch's record-detail description.
import type { ApiQuery } from '../../core/api/types'
import { csvCell, type CsvValue } from '../../core/utils/csv'
import { businessDateOf, businessDateTime } from '../../core/utils/dates'
import { formatYuan } from '../../core/utils/money'
import type { DetailField, ModuleDetailPayload } from '../../engine/moduleDetail'

type Row = Record<string, unknown>
export const text = (v: unknown): string => (typeof v === 'string' ? v.trim() : typeof v === 'number' && Number.isFinite(v) ? String(v) : '')
export const num = (v: unknown): number => {
  const n = typeof v === 'number' ? v : typeof v === 'string' && v.trim() !== '' ? Number(v) : NaN
  return Number.isFinite(n) ? n : 0
}
const day10 = (v: unknown) => businessDateOf(text(v), { empty: '' })

export const PAGE_KEY = 'customer-coupons'
export const BATCH_DETAIL_WINDOW = { width: 860, height: 720, minWidth: 760, minHeight: 620 } as const
export const DELETE_WINDOW = { width: 560, height: 360, minWidth: 480, minHeight: 320 } as const

export type Tab = 'coupons' | 'gifts' | 'packages' | 'issue-records' | 'usage-records'
export type CouponSub = 'batch' | 'pending_coupon' | 'used_coupon'
export type GiftSub = 'catalog' | 'pending_gift' | 'redeemed_gift'

export const TABS: readonly { key: Tab; label: string; view: readonly string[] }[] = [
  { key: 'coupons', label: '优惠券', view: ['coupon.view'] },
  { key: 'gifts', label: '礼品', view: ['gift.view'] },
  { key: 'packages', label: '券包', view: ['coupon_package.view'] },
  { key: 'issue-records', label: '发放记录', view: ['coupon.view', 'gift.view', 'coupon_package.view'] },
  { key: 'usage-records', label: '使用记录', view: ['coupon.view', 'gift.view', 'coupon_package.view'] },
]
export const COUPON_SUBS: readonly { key: CouponSub; label: string; heading: string }[] = [
  { key: 'batch', label: '优惠券批次', heading: '优惠券批次' },
  { key: 'pending_coupon', label: '待使用', heading: '待使用优惠券' },
  { key: 'used_coupon', label: '已使用', heading: '已使用优惠券' },
]
export const GIFT_SUBS: readonly { key: GiftSub; label: string; heading: string }[] = [
  { key: 'catalog', label: '礼品列表', heading: '礼品列表' },
  { key: 'pending_gift', label: '待领取', heading: '待领取礼品' },
  { key: 'redeemed_gift', label: '已领取', heading: '已领取礼品' },
]
export const TYPE_FILTERS = ['满减券', '折扣券', '兑换券', '直减券', '固定券', '实物礼品', '文创礼品', '权益礼品'] as const
export const STATUS_FILTERS: Readonly<Record<string, string>> = { 可发放: 'active', 待审核: 'pending', 可领取: 'active', 待领取: 'pending', 已使用: 'used', 已核销: 'redeemed' }

export interface PageView {
  tab: Tab
  couponSub: CouponSub
  giftSub: GiftSub
}

export function listHeading(v: PageView): string {
  if (v.tab === 'coupons') return COUPON_SUBS.find((s) => s.key === v.couponSub)!.heading
  if (v.tab === 'gifts') return GIFT_SUBS.find((s) => s.key === v.giftSub)!.heading
  return v.tab === 'packages' ? '券包列表' : v.tab === 'issue-records' ? '发放记录' : '使用记录'
}

// rows

export interface CouponRow extends Row {
  id: string
  tab: Tab
}

/** The applicable product ids of a batch: distinct trimmed texts from its own lists, then its rules'. */
export function applicableIDs(batch: Row): string[] {
  const rules = (batch.rules && typeof batch.rules === 'object' ? batch.rules : {}) as Row
  const lists = [batch.applicable_products, batch.applicable_routes, rules.applicable_products, rules.applicable_routes, rules.product_ids, rules.route_ids]
  const out: string[] = []
  for (const list of lists) for (const v of Array.isArray(list) ? list : []) {
    const id = text(v)
    if (id && !out.includes(id)) out.push(id)
  }
  return out
}

export const scopeText = (ids: readonly string[]) => (ids.length ? '指定线路' : '全部线路')

function validDates(server: Row): Row {
  const start = day10(server.start_date)
  const end = day10(server.end_date)
  return { valid_start_date: start, valid_end_date: end, valid_period: [start, end].filter(Boolean).join(' 至 ') }
}

export function batchRow(server: Row): CouponRow {
  const rules = (server.rules && typeof server.rules === 'object' ? server.rules : {}) as Row
  const total = num(server.total_count)
  const ids = applicableIDs(server)
  return {
    ...server,
    id: text(server.batch_id) || text(server.id),
    tab: 'coupons',
    title: text(server.name),
    coupon_name: text(server.name),
    coupon_type: text(server.type),
    discount_value: num(server.discount_value),
    min_order_amount: num(server.min_order_amount),
    total_count: total,
    available_count: Math.max(0, total - num(server.claimed_count)),
    stock: total,
    ...validDates(server),
    status: text(server.status) || 'active',
    scope: text(rules.scope),
    description: text(rules.description),
    applicable_product_ids: ids,
    scope_text: scopeText(ids),
  }
}

export function issuedCouponRow(server: Row): CouponRow {
  const batch = (server.batch && typeof server.batch === 'object' ? server.batch : {}) as Row
  return {
    ...server,
    id: text(server.coupon_id) || text(server.id),
    tab: 'pending-coupons' as Tab,
    coupon_name: text(server.coupon_name) || text(batch.batch_name) || text(server.batch_name),
    coupon_type: text(server.coupon_type) || text(batch.type),
    customer_name: text(server.customer_id),
    status: text(server.status) || 'available',
    created_at: text(server.created_at),
  }
}

export function giftRow(server: Row): CouponRow {
  return {
    ...server,
    id: text(server.gift_id) || text(server.id),
    tab: 'gifts',
    gift_name: text(server.name),
    gift_type: text(server.type),
    stock: num(server.stock_count),
    available_count: num(server.stock_count),
    points_cost: num(server.points_cost),
    claim_end_at: day10(server.claim_end_at),
    valid_end_date: day10(server.claim_end_at),
    status: text(server.status) || 'active',
    description: text(server.description),
  }
}

export interface PackageItem {
  id: string
  item_type: 'coupon' | 'gift'
  item_id: string
  item_name: string
  quantity: number
  sort: number
}

export function packageItem(server: Row): PackageItem {
  const q = num(server.quantity)
  return {
    id: text(server.item_id),
    item_type: text(server.item_type) === 'gift' ? 'gift' : 'coupon',
    item_id: text(server.item_uuid),
    item_name: text(server.item_name),
    quantity: server.quantity == null || server.quantity === '' ? 1 : q,
    sort: num(server.sort_order),
  }
}

export function packageRow(server: Row): CouponRow {
  const items = (Array.isArray(server.items) ? server.items : []).filter((i): i is Row => !!i && typeof i === 'object').map(packageItem)
  const max = num(server.max_issue_count)
  const row: CouponRow = {
    ...server,
    id: text(server.package_id) || text(server.id),
    tab: 'packages',
    package_name: text(server.name),
    package_type: '券包',
    status: text(server.status) || 'active',
    ...validDates(server),
    customer_limit: server.customer_limit == null || server.customer_limit === '' ? 1 : num(server.customer_limit),
    description: text(server.description),
    package_items: items,
    available_count: server.item_count != null && server.item_count !== '' ? num(server.item_count) : items.length,
  }
  if (max) row.max_issue_count = max
  else delete row.max_issue_count
  return row
}

export function recordRow(server: Row, tab: 'issue-records' | 'usage-records'): CouponRow {
  const type = text(server.record_type).toLowerCase()
  const recordType = type === 'gift' ? '礼品' : type === 'package' ? '券包' : '优惠券'
  const usage = tab === 'usage-records'
  const status = text(server.status) || (usage ? (recordType === '礼品' ? 'redeemed' : 'used') : recordType === '礼品' ? 'pending' : 'claimed')
  const row: CouponRow = { ...server, id: text(server.record_id), tab, title: text(server.item_name), record_type: recordType, customer_name: text(server.customer_id), quantity: num(server.quantity), status }
  for (const k of ['coupon_id', 'gift_id', 'order_no', 'scene', 'operator_name', 'created_at', 'action']) row[k] = text(server[k])
  return row
}

// labels

const TYPE_LABELS: Readonly<Record<string, string>> = {
  direct: '直减券', fixed: '满减券', percent: '折扣券', percentage: '折扣券', reduction: '满减券', discount: '折扣券', exchange: '兑换券',
  physical: '实物礼品', virtual: '虚拟礼品', gift: '礼品', package: '券包', coupon: '优惠券', issue: '发放记录', usage: '使用记录',
}
export function typeLabel(row: Row): string {
  const t = text(row.coupon_type) || text(row.gift_type) || text(row.package_type) || text(row.record_type) || text(row.category)
  if (!t) return '-'
  return TYPE_LABELS[t.toLowerCase()] ?? t
}

const GIFT_STATUS: Readonly<Record<string, string>> = { active: '可领取', inactive: '已停用', sold_out: '待补货', expired: '已过期' }
const PACKAGE_STATUS: Readonly<Record<string, string>> = { active: '启用中', inactive: '已停用' }
const OTHER_STATUS: Readonly<Record<string, string>> = {
  active: '可发放', pending: '待审核', inactive: '已停用', available: '待使用', claimed: '已发放', used: '已使用', cancelled: '已撤销', sold_out: '待补货', expired: '已过期', redeemed: '已核销', completed: '已核销',
}
export function statusLabel(row: Row): string {
  const s = text(row.status)
  if (!s) return '-'
  const table = row.tab === 'gifts' ? GIFT_STATUS : row.tab === 'packages' ? PACKAGE_STATUS : OTHER_STATUS
  return table[s] ?? s
}
const SUCCESS = new Set(['可发放', '待使用', '已发放', '已使用', '已领取', '已核销', '启用中'])
const WARNING = new Set(['待审核', '待补货', '待领取', '已过期'])
const INFO = new Set(['已停用', '已撤销', '已恢复'])
export function statusColour(label: string): 'success' | 'warning' | 'info' | '' {
  return SUCCESS.has(label) ? 'success' : WARNING.has(label) ? 'warning' : INFO.has(label) ? 'info' : ''
}

export const packageActive = (row: Row) => (text(row.package_status_code) || text(row.status)) === 'active'

export const rowName = (row: Row) => text(row.coupon_name) || text(row.gift_name) || text(row.package_name) || text(row.item_name) || text(row.title) || '-'

const UUID = /[0-9a-f]{8}-[0-9a-f]{4}-[1-5][0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}/i
export const holdsUuid = (value: string) => UUID.test(value)

export function descriptionText(row: Row): string {
  const d = text(row.description) || text(row.subtitle)
  if (d && !holdsUuid(d)) return d
  if (row.tab === 'coupons') return `适用范围：${scopeText(applicableIDs(row))}`
  return '-'
}

export function customerOrScope(row: Row, labels: ReadonlyMap<string, string>): string {
  if (row.tab === 'coupons') return scopeText(applicableIDs(row))
  const id = text(row.customer_id) || text(row.customer_name)
  if (id && labels.has(id)) return labels.get(id)!
  return text(row.target_scope) || text(row.claim_scene) || text(row.scope) || '-'
}

export const grouped = (v: unknown) => (Number.isFinite(Number(v)) && v !== '' && v !== null ? Number(v) : 0).toLocaleString('zh-CN')

/** The first of quantity, available count, stock (else 0 for the table). */
export function amountOf(row: Row): number | undefined {
  for (const k of ['quantity', 'available_count', 'stock']) if (row[k] !== undefined && row[k] !== null && row[k] !== '') return num(row[k])
  return undefined
}

export function dateTimeText(value: unknown): string {
  const t = text(value)
  if (!t) return '-'
  if (t.includes(' 至 ')) return t.split(' 至 ').map((half) => (half.trim() ? dateTimeText(half) : '')).join(' 至 ')
  return businessDateTime(t)
}
export const rowTime = (row: Row) => dateTimeText(text(row.created_at) || text(row.valid_period))

/** 8.5 折 for 0.85, 8 折 for 0.8; else the amount in yuan. */
export function ruleText(row: Row): string {
  const v = num(row.discount_value)
  if (text(row.coupon_type) === 'percentage') return `${(Math.round(v * 100) / 10).toFixed(1).replace(/\.0$/, '')} 折`
  return formatYuan(v)
}

// the list query of a tab

export interface Filters {
  keyword: string
  type: string
  status: string
  day: string
}

export type ListKind = 'batches' | 'coupons' | 'records' | 'gifts' | 'packages'
export interface ListPlan {
  kind: ListKind
  query: ApiQuery
  recordTab?: 'issue-records' | 'usage-records'
}

export function listPlan(v: PageView, f: Filters, page: number, size: number): ListPlan {
  const status = f.status ? STATUS_FILTERS[f.status] ?? '' : ''
  const base: Record<string, string | number> = { page, per_page: size, keyword: f.keyword.trim(), type: f.type, status, created_date: f.day, display_search: 'true' }
  const records = (action: 'issue' | 'use', recordType: string, extra: Record<string, string> = {}): ListPlan => ({
    kind: 'records', recordTab: action === 'issue' ? 'issue-records' : 'usage-records', query: { ...base, action, record_type: recordType, date: f.day, ...extra },
  })
  if (v.tab === 'coupons') {
    if (v.couponSub === 'batch') return { kind: 'batches', query: base }
    if (v.couponSub === 'pending_coupon') return { kind: 'coupons', query: { ...base, status: f.status ? '__none__' : 'claimed', date: f.day } }
    return records('use', 'coupon')
  }
  if (v.tab === 'gifts') {
    if (v.giftSub === 'catalog') return { kind: 'gifts', query: base }
    if (v.giftSub === 'pending_gift') return records('issue', 'gift', { status: !f.status || status === 'pending' ? 'pending' : '__none__' })
    return records('use', 'gift')
  }
  if (v.tab === 'packages') return { kind: 'packages', query: { ...base, content_type: f.type } }
  return records(v.tab === 'issue-records' ? 'issue' : 'use', '')
}

export function rowsOfPlan(plan: ListPlan, data: readonly Row[]): CouponRow[] {
  if (plan.kind === 'batches') return data.map(batchRow)
  if (plan.kind === 'coupons') return data.map(issuedCouponRow)
  if (plan.kind === 'gifts') return data.map(giftRow)
  if (plan.kind === 'packages') return data.map(packageRow)
  return data.map((r) => recordRow(r, plan.recordTab!))
}

// customer labels

export function customerIDs(rows: readonly Row[]): string[] {
  return [...new Set(rows.map((r) => text(r.customer_id)).filter(Boolean))]
}
export function customerLabel(c: Row): string {
  const name = text(c.customer_name) || text(c.name) || '未命名客户'
  const phone = text(c.phone) || text(c.customer_phone)
  return phone ? `${name}（${phone}）` : name
}

// row actions

export interface Rights {
  can: (code: string) => boolean
}
const UPDATE: Partial<Record<Tab, string>> = { coupons: 'coupon.update', gifts: 'gift.update', packages: 'coupon_package.update' }
const REMOVE: Partial<Record<Tab, string>> = { coupons: 'coupon.delete', gifts: 'gift.delete', packages: 'coupon_package.delete' }
export type RowAction = '详情' | '编辑' | '发放' | '停用' | '启用' | '撤销' | '领取核销' | '删除'

export function rowActions(row: Row, can: (code: string) => boolean): RowAction[] {
  const tab = row.tab as Tab
  const out: RowAction[] = ['详情']
  if (UPDATE[tab] && can(UPDATE[tab]!)) out.push('编辑')
  if ((tab === 'coupons' || tab === 'gifts') && can('coupon.distribute')) out.push('发放')
  if (tab === 'packages' && can('coupon_package.issue')) out.push('发放')
  if (tab === 'packages' && can('coupon_package.status')) out.push(packageActive(row) ? '停用' : '启用')
  if (tab === 'issue-records') {
    if ((row.record_type === '券包' && row.can_cancel === true) || (row.record_type === '优惠券' && text(row.coupon_id) && text(row.status) !== 'cancelled')) out.push('撤销')
    if (row.record_type === '礼品' && text(row.status) === 'pending') out.push('领取核销')
  }
  if (REMOVE[tab] && can(REMOVE[tab]!)) out.push('删除')
  return out
}

// export

const EXPORT_NAMES: Readonly<Record<Tab, string>> = { coupons: '优惠券', gifts: '礼品', packages: '券包', 'issue-records': '发放记录', 'usage-records': '使用记录' }
export const exportFileName = (tab: Tab, utcDay: string) => `${EXPORT_NAMES[tab]}_${utcDay}.csv`

/** Every cell guarded and quoted, lines joined by LF; the customer column is the label the table shows, else the id. */
export function exportText(rows: readonly Row[], labels: ReadonlyMap<string, string>): string {
  const quote = (v: CsvValue) => `"${csvCell(v).replace(/"/g, '""')}"`
  const lines = [['名称', '类型', '客户', '数量', '状态', '有效期/时间', '负责人']]
  for (const r of rows) {
    const customer = text(r.customer_name)
    const amount = amountOf(r)
    lines.push([
      rowName(r), typeLabel(r), customer ? labels.get(text(r.customer_id) || customer) ?? customer : '', amount === undefined ? '' : String(amount),
      statusLabel(r), rowTime(r), text(r.operator_name) || text(r.owner),
    ])
  }
  return '\ufeff' + lines.map((l) => l.map(quote).join(',')).join('\n')
}

// the batch's record-detail window

const field = (key: string, label: string, value: unknown): DetailField => ({ key, label, value: text(value) || '-' })

export function batchDetailPayload(row: CouponRow): ModuleDetailPayload {
  const name = rowName(row)
  const rule = ruleText(row)
  const scope = text(row.scope) || scopeText(applicableIDs(row)) || '全部线路'
  const ids = applicableIDs(row)
  return {
    pageKey: PAGE_KEY,
    title: '优惠券详情',
    pageTitle: `优惠券详情 ${name}`,
    subtitle: descriptionText(row),
    actionLabel: statusLabel(row),
    recordId: row.id,
    tone: 'info',
    tags: [typeLabel(row), scope],
    primaryText: '关闭',
    secondaryActions: [],
    readOnly: true,
    summaryFields: [field('type', '券类型', typeLabel(row)), field('rule', '优惠规则', rule), field('available', '可发放数量', grouped(row.available_count))],
    sections: [
      { title: '优惠规则', fields: [field('type', '券类型', typeLabel(row)), field('rule', '优惠金额/折扣', rule), field('threshold', '订单门槛', formatYuan(num(row.min_order_amount))), field('routes', '适用线路', ids.length ? ids.join('、') : scopeText(ids))] },
      { title: '库存与有效期', fields: [field('total', '创建数量', grouped(row.total_count)), field('available', '可发放数量', grouped(row.available_count)), field('period', '有效期', row.valid_period), field('status', '状态', statusLabel(row))] },
      { title: '说明', fields: [field('description', '说明', descriptionText(row))] },
    ],
  }
}

/** A package content option: `batch_id`, else `gift_id`, else `id`, labelled by its name. */
export function catalogOption(record: Row): { value: string; label: string } {
  return { value: text(record.batch_id) || text(record.gift_id) || text(record.id), label: text(record.name) }
}
