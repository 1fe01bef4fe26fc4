// The customer list's pure rules: the list query, the figure cards, the table's
// texts, the create form's checks and body, and the quick order's estimate.
import { isUuid } from '../../core/utils/ids'
import { addCalendarDays, businessDate, formatCalendarDate, shanghaiCalendarDate } from '../../core/utils/dates'
import type { CustomerOwner, CustomerRecord, ReferenceOption } from '../types'
import { numberRefusal } from '../../core/ui/numberField'

export type CustomerListStatus = 'all' | 'pending' | 'birthday'

export const STATUS_TABS: ReadonlyArray<{ value: CustomerListStatus; label: string }> = [
  { value: 'all', label: '全部客户' },
  { value: 'pending', label: '待跟进客户' },
  { value: 'birthday', label: '生日客户' },
]

export const LIST_PAGE_SIZES = [10, 20, 50]

export interface CustomerListFilters {
  customer_keyword: string
  visited_destination: string
  wanted_destination: string
  tag_id: string
  owner_id: string
  store_id: string
  customer_type: string
  category_id: string
  min_total_spent: string
  max_total_spent: string
}

export function emptyFilters(): CustomerListFilters {
  return {
    customer_keyword: '',
    visited_destination: '',
    wanted_destination: '',
    tag_id: 'all',
    owner_id: 'all',
    store_id: 'all',
    customer_type: 'all',
    category_id: 'all',
    min_total_spent: '',
    max_total_spent: '',
  }
}


/** Today in Asia/Shanghai minus `days`, on the calendar (month and year ends included). */
export function shanghaiDaysAgo(days: number, now: Date | number = Date.now()): string {
  const today = shanghaiCalendarDate(now)
  return formatCalendarDate(addCalendarDays(today, -days))
}

type Query = Record<string, string | number | boolean>

/** The conditions a status adds to a query. */
export function statusConditions(status: CustomerListStatus, now: Date | number = Date.now()): Query {
  if (status === 'pending') return { no_follow_since: shanghaiDaysAgo(30, now) }
  if (status === 'birthday') {
    const today = shanghaiCalendarDate(now)
    return { birthday_month: today.month, no_follow_since: formatCalendarDate({ ...today, day: 1 }) }
  }
  return {}
}

/** The list query without its page: the flag, the follow-ups, every chosen filter and the status. */
export function listQuery(filters: CustomerListFilters, status: CustomerListStatus, premiumOnly: boolean, now: Date | number = Date.now()): Query {
  const query: Query = { premium_only: premiumOnly, include_follow_up: true }
  for (const [key, raw] of Object.entries(filters)) {
    const value = String(raw ?? '').trim()
    if (!value || value === 'all') continue
    query[key === 'customer_keyword' ? 'keyword' : key] = value
  }
  return { ...query, ...statusConditions(status, now) }
}

export interface CustomerSummary {
  total: number
  birthday: number
  pending: number
  ordered: number
}

const grouped = (n: number) => n.toLocaleString('zh-CN')

export function orderedRate(summary: CustomerSummary): string {
  return summary.total > 0 ? `${((summary.ordered / summary.total) * 100).toFixed(1)}%` : '0.0%'
}

export function summaryCards(summary: CustomerSummary, rowsOnPage: number) {
  return [
    { label: '客户总数', value: grouped(summary.total), footLabel: '当前页', footValue: `${rowsOnPage} 位`, tone: 'info' as const },
    { label: '本月生日客户', value: grouped(summary.birthday), footLabel: '当前列表', footValue: `${summary.birthday} 位`, tone: 'vip' as const },
    { label: '30天未跟进', value: grouped(summary.pending), footLabel: '需要跟进', footValue: `${summary.pending} 位`, tone: 'warn' as const },
    { label: '客户下单率', value: orderedRate(summary), footLabel: '已有订单', footValue: `${summary.ordered} 位`, tone: 'success' as const },
  ]
}

/** "当前显示 11-20 位，共 35 位客户，按最近跟进时间排序" */
export function rangeText(page: number, pageSize: number, rows: number, total: number): string {
  const head = rows > 0 ? `当前显示 ${(page - 1) * pageSize + 1}-${(page - 1) * pageSize + rows} 位，共 ${total} 位客户` : '当前显示 0 位客户'
  return `${head}，按最近跟进时间排序`
}

export function genderBadge(value: unknown): '男' | '女' | '未填' {
  const v = String(value ?? '').trim()
  if (['男', 'male', 'M', 'm'].includes(v)) return '男'
  if (['女', 'female', 'F', 'f'].includes(v)) return '女'
  return '未填'
}

export interface TagChip {
  label: string
  color?: string
}

/** The chips of a row: its tag ids through the options (else the id), or its stored names. */
export function tagChips(record: Pick<CustomerRecord, 'custom_fields'>, options: readonly ReferenceOption[]): TagChip[] {
  const ids = record.custom_fields?.tag_ids ?? []
  if (ids.length) {
    const names = record.custom_fields?.tag_names ?? []
    return ids.map((id, i) => {
      const option = options.find((o) => o.value === id)
      return { label: option?.label || names[i] || id, color: option?.color }
    })
  }
  return (record.custom_fields?.tag_names ?? []).map((label) => ({ label }))
}

export interface OwnerChoice {
  label: string
  value: string
}

/**
 * The owner choices (filter, import, batch assign): the signed-in user first when missing,
 * one entry per id; a name two owners share gets "（" and the id's last six characters
 * so that neither namesake is picked for the other.
 */
export function ownerChoices(owners: readonly CustomerOwner[], user: { id?: string; name?: string } | null): OwnerChoice[] {
  const list = [...owners]
  if (user?.id && !list.some((o) => o.id === user.id)) list.unshift({ id: user.id, name: user.name || user.id })
  const seen = new Set<string>()
  const entries: Array<{ id: string; name: string }> = []
  for (const o of list) {
    const id = (o.id || '').trim()
    const name = (o.name || o.id || '').trim()
    if (!id || !name || seen.has(id)) continue
    seen.add(id)
    entries.push({ id, name })
  }
  const uses = new Map<string, number>()
  for (const e of entries) uses.set(e.name, (uses.get(e.name) ?? 0) + 1)
  return entries.map((e) => ({ label: (uses.get(e.name) ?? 0) > 1 ? `${e.name}（${e.id.slice(-6)}）` : e.name, value: e.id }))
}

// ---- create form ----

export const CREATE_PAGE_KEY = 'premium-customers'
export const CREATE_ACTION_LABEL = '新增客户'
export const CREATE_WINDOW = { width: 860, height: 780, minWidth: 760, minHeight: 620 } as const

const TAG_SPLIT = /[、,，;；|/]/

export interface CreateChoices {
  stores: readonly ReferenceOption[]
  tags: readonly ReferenceOption[]
}

export type CreateCheck = { ok: true; body: Record<string, unknown> } | { ok: false; message: string }

const text = (v: unknown) => (typeof v === 'string' ? v : v === undefined || v === null ? '' : String(v)).trim()

/** Checks the create form in its order and builds the POST body; the owner falls back to the signed-in user. */
export function createCustomerBody(values: Record<string, unknown>, choices: CreateChoices, userID: string | undefined): CreateCheck {
  const name = text(values.customer_name)
  const phone = text(values.contact_phone).replace(/[\s-]+/g, '')
  const idCard = text(values.id_card).replace(/\s+/g, '').toUpperCase()
  if (!name) return { ok: false, message: '请输入客户全名' }
  if (!phone) return { ok: false, message: '请输入手机号码' }
  if (!/^\+?\d{7,20}$/.test(phone)) return { ok: false, message: '手机号码格式不正确' }
  if (!text(values.customer_type)) return { ok: false, message: '请选择客户类型' }
  if (idCard && !/^(\d{15}|\d{17}[\dX])$/.test(idCard)) return { ok: false, message: '身份证号格式不正确' }
  const owner = text(values.owner_id) || text(userID)
  if (!owner) return { ok: false, message: '未找到有效负责人，请刷新页面后重试' }

  const rawTags = values.tag_ids
  const tagIds = (Array.isArray(rawTags) ? rawTags.map(text) : text(rawTags).split(TAG_SPLIT).map((t) => t.trim())).filter(Boolean)
  const labels = tagIds.map((id) => choices.tags.find((t) => t.value === id)?.label || id)
  const extras = (Array.isArray(values.custom_field_extra) ? values.custom_field_extra : [])
    .map((row) => ({ name: text((row as Record<string, unknown>)?.name), value: text((row as Record<string, unknown>)?.value) }))
    .filter((row) => row.name && row.value)
  const birthday = text(values.birthday)
  const category = text(values.category_id)
  const store = text(values.store_id)
  const storeLabel = choices.stores.find((s) => s.value === store)?.label
  return {
    ok: true,
    body: {
      customer_name: name,
      phone,
      gender: text(values.gender),
      id_card: idCard,
      passport: text(values.passport),
      ...(birthday ? { birthday } : {}),
      customer_type: text(values.customer_type),
      source: text(values.source) || 'other',
      ...(isUuid(category) ? { category_id: category } : {}),
      ...(isUuid(store) ? { store_id: store } : {}),
      ...(storeLabel ? { store_name_snapshot: storeLabel } : {}),
      owner_id: owner,
      tag_ids: tagIds,
      custom_fields: { selected_tag_ids: tagIds, selected_tag_labels: labels, extra_fields: extras },
    },
  }
}

// ---- quick follow-up and quick order ----

export const FOLLOW_WAYS = ['电话', '微信', '面谈', '短信']
export const FOLLOW_RESULTS = ['继续跟进', '已成交意向', '暂缓', '无效']

/** The order estimate: the average spend per order rounded to the hundred, at least 3800; 9800 without spend. */
export function orderEstimate(record: Pick<CustomerRecord, 'order_count' | 'total_spent'>): number {
  const spent = Number(record.total_spent) || 0
  const count = record.order_count > 0 ? record.order_count : spent > 0 ? 2 : 1
  const average = spent > 0 ? spent / count : 9800
  return Math.max(3800, Math.round(average / 100) * 100)
}

export const settlementOf = (estimate: number) => Math.round(estimate * 0.82)

export interface QuickOrderValues {
  order_type: string
  product_name: string
  destination: string
  departure_date: string
  quantity: number
  total_amount: number
  settlement_amount: number
  collection_status: string
  payment_method: string
  deposit_amount: number
  need_vehicle: string
  vehicle_fee: number
  handler_id: string
  remark: string
}


export function quickOrderDefaults(record: CustomerRecord, ownerNames: readonly string[], now: Date = new Date()): QuickOrderValues {
  const destination = text(record.custom_fields?.wanted_destination) || text(record.latest_destination)
  const estimate = orderEstimate(record)
  // the store marks a customer without owner as 未分配: that is no handler
  const owner = text(record.owner_name) === '未分配' ? '' : text(record.owner_name)
  return {
    order_type: 'confirmed',
    product_name: destination ? `${destination} 快速下单` : '',
    destination,
    departure_date: businessDate(now),
    quantity: 1,
    total_amount: estimate,
    settlement_amount: settlementOf(estimate),
    collection_status: '未收款',
    payment_method: '微信',
    deposit_amount: 0,
    need_vehicle: '否',
    vehicle_fee: 0,
    handler_id: owner || ownerNames[0] || '',
    remark: '',
  }
}

export type QuickOrderCheck = { ok: true; record: Record<string, unknown> } | { ok: false; message: string }

/** Checks the quick order and builds the record the order store creates from. */
export function quickOrderRecord(customer: CustomerRecord, values: QuickOrderValues, now: Date = new Date()): QuickOrderCheck {
  const route = text(values.product_name)
  const destination = text(values.destination)
  if (!route) return { ok: false, message: '请输入旅游线路' }
  if (!destination) return { ok: false, message: '请输入目的地' }
  const quantity = Number(values.quantity)
  const amount = Number(values.total_amount)
  if (!(quantity >= 1) || !Number.isInteger(quantity) || !(amount > 0)) return { ok: false, message: '请输入有效的数量和订单金额' }
  const money = numberRefusal(values.settlement_amount, { label: '录入结算价', min: 0 }) ?? numberRefusal(values.deposit_amount, { label: '定金金额', min: 0 }) ?? numberRefusal(values.vehicle_fee, { label: '派车费用', min: 0 })
  if (money) return { ok: false, message: money }
  const uncollected = values.collection_status === '未收款'
  const deposit = Number(values.deposit_amount) || 0
  const status = uncollected ? '待确认' : '待财务确认'
  return {
    ok: true,
    record: {
      ...values,
      id: `desktop-customer-order-${now.getTime()}`,
      customer_id: customer.customer_id,
      customer_name: customer.customer_name,
      contact_phone: customer.phone,
      customer_id_card: customer.id_card ?? '',
      store_name: customer.store_name || '当前门店',
      product_name: route,
      destination,
      quantity,
      amount,
      order_date: businessDate(now),
      order_status: status,
      status,
      paid_amount: uncollected ? 0 : deposit,
      remaining_amount: Math.max(0, amount - deposit),
      handler_name: values.handler_id,
      owner: values.handler_id,
      tab: uncollected ? 'confirm' : 'payment',
      tone: 'warn',
      tags: ['客户详情快速下单'],
      subtitle: `${route} · ${quantity} 位游客`,
    },
  }
}

/** The customer list export's file name, dated by the agency's calendar. */
export const customerExportName = (now: Date = new Date()) => `客户列表-${businessDate(now)}.csv`
