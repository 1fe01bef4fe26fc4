// Pure rules of the customer detail: merging the loaded records into the
// working copy, the extra fields, the order, gift and coupon rows, and the
// texts of the cards and the base tab.
import { businessDate, businessDateOf, businessDateTime } from '../../core/utils/dates'
import { formatYuan } from '../../core/utils/money'
import { customerRelative } from '../relations'
import { CUSTOMER_STATUS_LABELS, copyCustomerRecord, customerSourceLabel, textOf } from '../rules'
import type { CustomerRecord, ReferenceOption } from '../types'

type Row = Record<string, unknown>

export const isRow = (value: unknown): value is Row => !!value && typeof value === 'object' && !Array.isArray(value)
export const rowsOf = (value: unknown): Row[] => (Array.isArray(value) ? value.filter(isRow) : [])
/** The first non-empty text among the keys. */
export const first = (row: Row, keys: readonly string[]): string => {
  for (const key of keys) {
    const value = textOf(row[key])
    if (value) return value
  }
  return ''
}
const numberOf = (value: unknown): number => {
  const n = typeof value === 'number' ? value : typeof value === 'string' && value.trim() !== '' ? Number(value) : NaN
  return Number.isFinite(n) ? n : NaN
}

/** What the main window hands a detail window beside the customer. */
export interface CustomerAssociations {
  customerID: string
  profile?: Row
  orders?: Row[]
  followUps?: Row[]
  relatives?: Row[]
  couponIssueRecords?: Row[]
  couponUsageRecords?: Row[]
}

export type DetailTab = 'base' | 'dynamic' | 'order' | 'balance' | 'profile' | 'gift' | 'coupon' | 'relation'

export const DETAIL_TABS: ReadonlyArray<{ name: DetailTab; label: string }> = Object.freeze([
  { name: 'base', label: '资料' },
  { name: 'dynamic', label: '动态' },
  { name: 'order', label: '订单' },
  { name: 'balance', label: '余额记录' },
  { name: 'profile', label: '画像' },
  { name: 'gift', label: '礼品' },
  { name: 'coupon', label: '优惠券' },
  { name: 'relation', label: '关系人' },
])

export const RESERVED_EXTRA_FIELDS: ReadonlySet<string> = new Set([
  'tag_ids',
  'tag_names',
  'tags',
  'unvisited_destination',
  'wanted_destination',
  'next_action',
  'points',
])

const STATUS_CODES = new Set(Object.keys(CUSTOMER_STATUS_LABELS))

/** Overlays `loaded` on the `base` entries with the same key; base entries that matched nothing follow. */
export function overlayByKey(base: Row[], loaded: Row[], keyOf: (row: Row) => string): Row[] {
  const byKey = new Map<string, Row>()
  for (const entry of base) {
    const key = keyOf(entry)
    if (key && !byKey.has(key)) byKey.set(key, entry)
  }
  const used = new Set<string>()
  const out = loaded.map((row) => {
    const key = keyOf(row)
    const match = key ? byKey.get(key) : undefined
    if (!match) return { ...row }
    used.add(key)
    return { ...match, ...row }
  })
  for (const entry of base) {
    const key = keyOf(entry)
    if (!key || !used.has(key)) out.push({ ...entry })
    if (key) used.add(key)
  }
  return out
}

const orderKey = (row: Row) => first(row, ['order_id', 'id', 'order_no'])
const followUpKey = (row: Row) => first(row, ['follow_up_id', 'id'])

/** The working copy with the profile, orders, follow-ups and relatives merged in. */
export function mergeDetail(
  customer: CustomerRecord,
  loaded: { profile?: Row; orders?: Row[]; followUps?: Row[]; relatives?: Row[] | null },
): CustomerRecord {
  const profile = isRow(loaded.profile) ? loaded.profile : {}
  const orders = overlayByKey(rowsOf(profile.purchase_history), rowsOf(loaded.orders), orderKey)
  const followUps = overlayByKey(rowsOf(profile.follow_ups), rowsOf(loaded.followUps), followUpKey)
  const copy = copyCustomerRecord(customer)
  const profileStatus = textOf(profile.status).toLowerCase()
  const status = STATUS_CODES.has(profileStatus) ? (profileStatus as CustomerRecord['status']) : copy.status
  const relatives = loaded.relatives ?? (Array.isArray(copy.relatives) ? copy.relatives : [])
  return {
    ...copy,
    ...profile,
    status,
    customer_id: copy.customer_id,
    custom_fields: copy.custom_fields,
    purchase_history: orders,
    orders,
    follow_ups: followUps as unknown as CustomerRecord['follow_ups'],
    relatives: rowsOf(relatives).map((relative) => customerRelative(relative)),
  } as CustomerRecord
}

// ---- extra fields ----

export interface ExtraField {
  name: string
  value: string
}

function extraFieldsFrom(source: unknown): ExtraField[] {
  if (Array.isArray(source)) {
    return source.filter(isRow).map((item) => {
      const field = isRow(item.field) ? item.field : {}
      return {
        name: first(item, ['name', 'label', 'field_name']) || first(field, ['name', 'field_name']),
        value: first(item, ['value', 'field_value', 'fieldValue']),
      }
    })
  }
  if (isRow(source)) return Object.entries(source).map(([name, value]) => ({ name: name.trim(), value: textOf(value) }))
  return []
}

/** The customer's extra fields, from every place a server keeps them, without reserved or empty names. */
export function extraFields(record: Row): ExtraField[] {
  const custom = isRow(record.custom_fields) ? record.custom_fields : {}
  return [record.extra_fields, record.field_values, custom.extra_fields, custom.extraFields, custom.field_values]
    .flatMap(extraFieldsFrom)
    .filter((field) => field.name && !RESERVED_EXTRA_FIELDS.has(field.name))
}

/** A copy of the record whose `custom_fields.extra_fields` is the given list, trimmed. */
export function withExtraFields(record: CustomerRecord, fields: ExtraField[]): CustomerRecord {
  const copy = copyCustomerRecord(record)
  copy.custom_fields.extra_fields = fields.map((f) => ({ name: f.name.trim(), value: f.value.trim() }))
  return copy
}

// ---- tags ----

/** Sets the chosen tags: distinct ids and their labels (option, else the earlier name, else the id). */
export function withTags(record: CustomerRecord, ids: string[], options: readonly ReferenceOption[]): CustomerRecord {
  const copy = copyCustomerRecord(record)
  const previous = new Map<string, string>()
  copy.custom_fields.tag_ids.forEach((id, i) => previous.set(id, copy.custom_fields.tag_names[i] ?? ''))
  const distinct = [...new Set(ids.map(textOf).filter(Boolean))]
  copy.custom_fields.tag_ids = distinct
  copy.custom_fields.tag_names = distinct.map((id) => options.find((o) => o.value === id)?.label || previous.get(id) || id)
  return copy
}

/** The tag ids a tag choice starts with: the ids, or for names only the options with those labels. */
export function presetTagIds(record: CustomerRecord, options: readonly ReferenceOption[]): string[] {
  if (record.custom_fields.tag_ids.length) return [...record.custom_fields.tag_ids]
  return record.custom_fields.tag_names.map((name) => options.find((o) => o.label === name)?.value ?? '').filter(Boolean)
}

export const tagChips = (record: CustomerRecord): string[] =>
  record.custom_fields.tag_names.length ? [...record.custom_fields.tag_names] : [...record.custom_fields.tag_ids]

// ---- texts ----

/** A time as `YYYY-MM-DD HH:mm:ss` on the agency's clock; "-" when empty. */
export const fullTime = (value: unknown): string => businessDateTime(textOf(value))

const GENDERS: Record<string, 'male' | 'female' | 'other'> = { 男: 'male', male: 'male', m: 'male', 女: 'female', female: 'female', f: 'female', other: 'other', 其他: 'other' }
export const GENDER_LABELS = Object.freeze({ male: '男', female: '女', other: '其他' })

/** `male`, `female`, `other` or empty, from the ways servers write a gender. */
export function genderCode(value: unknown): 'male' | 'female' | 'other' | '' {
  return GENDERS[textOf(value).toLowerCase()] ?? ''
}

export function genderLabel(value: unknown): string {
  const code = genderCode(value)
  return code ? GENDER_LABELS[code] : '-'
}

/** Full years from a `YYYY-MM-DD` birthday up to `today` (the business date), else nothing. */
export function ageYears(birthday: unknown, today: string = businessDate()): number | null {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(textOf(birthday))
  const t = /^(\d{4})-(\d{2})-(\d{2})$/.exec(today)
  if (!m || !t) return null
  let years = Number(t[1]) - Number(m[1])
  if (Number(t[2]) * 100 + Number(t[3]) < Number(m[2]) * 100 + Number(m[3])) years -= 1
  return years >= 0 ? years : null
}

export function ageText(birthday: unknown, today?: string): string {
  const years = ageYears(birthday, today)
  return years === null ? '-' : `${years} 岁`
}

export function customerTypeLabel(value: unknown): string {
  const text = textOf(value)
  return text === 'individual' ? '个人客户' : text === 'enterprise' ? '企业客户' : text || '-'
}

export interface SummaryCard {
  label: string
  value: string
}

/** The five cards; `balance` is the shown balance text, which follows adjustments. */
export function summaryCards(record: CustomerRecord, balance: string): SummaryCard[] {
  return [
    { label: '客户级别', value: record.category_name || '-' },
    { label: '负责人', value: record.owner_name || '-' },
    { label: '累计消费', value: formatYuan(record.total_spent, '-') },
    { label: '客户余额', value: formatYuan(balance) },
    { label: '最近跟进', value: fullTime(record.last_follow_up_at) },
  ]
}

export function baseFacts(record: CustomerRecord, today?: string): SummaryCard[] {
  // points come with the profile, or sit among the custom fields
  const given = (record as unknown as Row).points
  const points = numberOf(given ?? record.custom_fields.points)
  return [
    { label: '客户全名', value: record.customer_name || '-' },
    { label: '性别', value: genderLabel(record.gender) },
    { label: '身份证号', value: record.id_card || '-' },
    { label: '护照号', value: record.passport || '-' },
    { label: '年龄', value: ageText(record.birthday, today) },
    { label: '生日', value: record.birthday || '-' },
    { label: '手机', value: record.phone || '-' },
    { label: '客户类型', value: customerTypeLabel(record.customer_type) },
    { label: '客户来源', value: customerSourceLabel(record.source) },
    { label: '客户级别', value: record.category_name || '-' },
    { label: '积分', value: String(Number.isNaN(points) ? 0 : points) },
  ]
}

// ---- orders ----

const ORDER_STATUS: Record<string, string> = {
  pending: '待确认',
  paid: '已支付',
  confirmed: '已确认',
  completed: '已完成',
  cancelled: '已取消',
  refunding: '退款中',
  refunded: '已退款',
}

export interface DetailOrderRow {
  key: string
  orderNo: string
  route: string
  departure: string
  amount: string
  orderedAt: string
  status: string
  tone: 'danger' | 'success' | 'warning'
  raw: Row
}

export function orderRows(record: Row): DetailOrderRow[] {
  const list = [record.orders, record.order_list, record.customer_orders].find(Array.isArray)
  return rowsOf(list).map((row, i) => {
    const status = first(row, ['order_status', 'status'])
    const code = status.toLowerCase()
    return {
      key: orderKey(row) || `order-${i}`,
      orderNo: first(row, ['order_no', 'orderNo', 'no']) || '-',
      route: first(row, ['product_name', 'route_name', 'line_name', 'productName']) || '-',
      departure: businessDateOf(first(row, ['departure_date', 'departureDate', 'travel_date'])),
      amount: formatYuan(first(row, ['total_amount', 'amount', 'pay_amount']), '-'),
      orderedAt: businessDateOf(first(row, ['order_date', 'created_at', 'createdAt'])),
      status: ORDER_STATUS[code] ?? (status || '-'),
      tone: ['cancelled', 'refunding', 'refunded'].includes(code) ? 'danger' : code === 'completed' ? 'success' : 'warning',
      raw: row,
    }
  })
}

// ---- gifts and coupons ----

const COUPON_TYPES: Record<string, string> = {
  gift: '实物礼品',
  coupon: '优惠券',
  fixed: '满减券',
  discount: '折扣券',
  percentage: '折扣券',
  direct: '直减券',
  cash: '满减券',
  amount: '金额券',
}
const ISSUE_METHODS: Record<string, string> = {
  manual: '人工发放',
  auto: '系统发放',
  activity: '活动发放',
  all: '全部客户',
  all_customers: '全部客户',
  specified: '指定客户',
  specified_customers: '指定客户',
  'specified-customers': '指定客户',
}
const labelFrom = (table: Record<string, string>, value: unknown) => {
  const text = textOf(value)
  return text ? (table[text.toLowerCase()] ?? text) : '-'
}
export const couponTypeLabel = (value: unknown) => labelFrom(COUPON_TYPES, value)
export const issueMethodLabel = (value: unknown) => labelFrom(ISSUE_METHODS, value)

/** An issue record of the associations or the profile in the shape the tables read. */
function acquisition(row: Row): Row {
  return {
    ...row,
    record_id: first(row, ['record_id', 'id']),
    coupon_name: first(row, ['coupon_name', 'item_name', 'name']),
    coupon_type: first(row, ['coupon_type', 'type']),
    quantity: row.quantity ?? row.count,
    issue_method: first(row, ['issue_method', 'method']),
    issued_at: first(row, ['issued_at', 'created_at']),
  }
}

function dedupe(rows: Row[]): Row[] {
  const seen = new Set<string>()
  return rows.filter((row) => {
    const key =
      first(row, ['record_id', 'id']) ||
      [first(row, ['item_name', 'coupon_name', 'gift_name', 'name']), textOf(row.customer_id), first(row, ['issued_at', 'created_at']), textOf(row.quantity)].join('|')
    if (seen.has(key)) return false
    seen.add(key)
    return true
  })
}

export interface CouponTables {
  pendingGifts: Row[]
  redeemedGifts: Row[]
  pendingCoupons: Row[]
  usedCoupons: Row[]
}

/** The four tables of the gift and coupon tabs. `storeRecords` are the marketing store's records. */
export function couponTables(record: CustomerRecord, storeRecords: readonly Row[], associations?: CustomerAssociations | null): CouponTables {
  const own = associations && associations.customerID === record.customer_id ? associations : null
  const mine = storeRecords.filter((r) => {
    const id = textOf(r.customer_id)
    return id ? id === record.customer_id : textOf(r.customer_name) === record.customer_name
  })
  const pick = (tab: string, type: string, statuses: string[]) =>
    mine.filter((r) => r.tab === tab && r.record_type === type && statuses.includes(textOf(r.status)))
  const profileRecords = rowsOf((record as unknown as Row).coupon_acquisition_records)
  // the associations' records go by their type: gifts to the gift tables, the rest to the coupon tables
  const isGift = (row: Row) => textOf(row.record_type).toLowerCase() === 'gift'
  const issued = rowsOf(own?.couponIssueRecords)
  const used = rowsOf(own?.couponUsageRecords)
  const acquired = [...profileRecords, ...issued.filter((r) => !isGift(r))].map(acquisition)
  return {
    pendingGifts: dedupe([...issued.filter(isGift), ...pick('issue-records', '礼品', ['待领取'])]),
    redeemedGifts: dedupe([...used.filter(isGift), ...pick('usage-records', '礼品', ['已核销', '已领取'])]),
    pendingCoupons: dedupe([...acquired, ...pick('issue-records', '优惠券', ['已发放', '待使用'])]),
    usedCoupons: dedupe([...used.filter((r) => !isGift(r)), ...pick('usage-records', '优惠券', ['已使用'])]),
  }
}

export interface CouponRow {
  key: string
  recordID: string
  name: string
  type: string
  quantity: number
  method: string
  time: string
  orderNo: string
}

export function couponRow(row: Row, i = 0): CouponRow {
  const quantity = numberOf(row.quantity ?? row.count)
  const recordID = first(row, ['record_id', 'id'])
  return {
    key: recordID || `row-${i}`,
    recordID,
    name: first(row, ['item_name', 'coupon_name', 'gift_name', 'name']) || '-',
    type: couponTypeLabel(first(row, ['coupon_type', 'type', 'record_type'])),
    quantity: Number.isNaN(quantity) ? 1 : quantity,
    method: issueMethodLabel(first(row, ['issue_method', 'method'])),
    time: fullTime(first(row, ['created_at', 'issued_at', 'used_at', 'redeemed_at'])),
    orderNo: textOf(row.order_no) || '-',
  }
}
