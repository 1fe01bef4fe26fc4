// Pure customer rules: reading a server customer into a `CustomerRecord`, its
// codes and labels, the update body, reference options and customer types, the
// owners, follow-ups and loading every page of a list.
import { isUuid } from '../core/utils/ids'
import { ReadCancelled, readWholeList } from '../core/api/pages'
import { joinCsvFiles } from '../core/utils/csv'
import { businessDateTime } from '../core/utils/dates'
import type {
  CustomerCustomFields,
  CustomerFollowUp,
  CustomerOwner,
  CustomerPage,
  CustomerRecord,
  CustomerStatusCode,
  CustomerUpdateBody,
  ReferenceOption,
  ServerCustomerRecord,
} from './types'

export const CUSTOMER_STATUS_LABELS: Readonly<Record<CustomerStatusCode, string>> = Object.freeze({
  active: '活跃客户',
  pending: '待跟进客户',
  inactive: '无效客户',
  sleeping: '沉睡客户',
})

export const CUSTOMER_SOURCES: ReadonlyArray<{ code: string; label: string }> = Object.freeze([
  { code: 'referral', label: '转介绍' },
  { code: 'online', label: '线上' },
  { code: 'offline', label: '线下' },
  { code: 'walk_in', label: '上门' },
  { code: 'phone', label: '电话' },
  { code: 'website', label: '官网' },
  { code: 'social', label: '社交媒体' },
  { code: 'ad', label: '广告' },
  { code: 'excel_import', label: 'Excel 导入' },
  { code: 'other', label: '其他' },
])

export const DEFAULT_CUSTOMER_TYPES: readonly ReferenceOption[] = Object.freeze([
  { value: 'individual', label: '个人客户' },
  { value: 'enterprise', label: '企业客户' },
])

const STATUS_CODES = new Set<string>(Object.keys(CUSTOMER_STATUS_LABELS))

// ---- small readers ----

/** A text field: texts trimmed, numbers as text, anything else empty. */
/** An owner assignment is a customer update to the service, whoever may create customers. */
export const ASSIGN_OWNER_CODE = 'customer.update'

export function textOf(value: unknown): string {
  if (typeof value === 'string') return value.trim()
  if (typeof value === 'number' && Number.isFinite(value)) return String(value)
  return ''
}

function firstText(record: Record<string, unknown>, keys: readonly string[]): string {
  for (const key of keys) {
    const value = textOf(record[key])
    if (value) return value
  }
  return ''
}

function finiteOr0(value: unknown): number {
  const n = typeof value === 'number' ? value : typeof value === 'string' && value.trim() !== '' ? Number(value) : NaN
  return Number.isFinite(n) ? n : 0
}

function isPlainObject(value: unknown): value is Record<string, unknown> {
  return !!value && typeof value === 'object' && !Array.isArray(value)
}

function textList(value: unknown): string[] {
  if (!Array.isArray(value)) return []
  return value.map(textOf).filter((item) => item !== '')
}

/** The Chinese label of a source code (any case); an unknown text stays; empty is "其他". */
export function customerSourceLabel(value: unknown): string {
  const text = textOf(value)
  if (!text) return '其他'
  const code = text.toLowerCase()
  return CUSTOMER_SOURCES.find((s) => s.code === code)?.label ?? text
}

/** `status_code`, else `status`; one of the four codes, anything else `active`. */
export function customerStatusOf(record: Record<string, unknown>): CustomerStatusCode {
  const code = (textOf(record.status_code) || textOf(record.status)).toLowerCase()
  return STATUS_CODES.has(code) ? (code as CustomerStatusCode) : 'active'
}

/** `custom_fields` from an object or from a JSON text holding one; anything else is empty. */
export function readCustomFields(value: unknown): CustomerCustomFields {
  let source: Record<string, unknown> = {}
  if (isPlainObject(value)) source = value
  else if (typeof value === 'string' && value.trim()) {
    try {
      const parsed: unknown = JSON.parse(value)
      if (isPlainObject(parsed)) source = parsed
    } catch {
      source = {}
    }
  }
  const out: CustomerCustomFields = { ...source, tag_ids: [], tag_names: [] }
  const tagIds = textList(source.tag_ids)
  out.tag_ids = tagIds.length ? tagIds : textList(source.selected_tag_ids)
  const tagNames = textList(source.tag_names)
  out.tag_names = tagNames.length ? tagNames : textList(source.selected_tag_labels)
  for (const key of ['wanted_destination', 'unvisited_destination', 'next_action'] as const) {
    if (key in source) out[key] = textOf(source[key])
  }
  if ('extra_fields' in source) {
    out.extra_fields = Array.isArray(source.extra_fields)
      ? source.extra_fields.filter(isPlainObject).map((item) => ({ name: textOf(item.name), value: textOf(item.value) }))
      : []
  }
  return out
}

const OPTIONAL_TEXTS = [
  'enterprise_id',
  'owner_id',
  'store_id',
  'avatar',
  'wechat',
  'id_card',
  'contact_email',
  'address',
  'passport',
  'gender',
  'remark',
  'created_at',
  'pool_entry_source',
  'category_id',
] as const

/** Any server customer answer as a `CustomerRecord`. */
export function customerRecord(server: ServerCustomerRecord | null | undefined): CustomerRecord {
  const source: Record<string, unknown> = isPlainObject(server) ? server : {}
  const customFields = readCustomFields(source.custom_fields)
  const status = customerStatusOf(source)
  const record: CustomerRecord = {
    customer_id: textOf(source.customer_id),
    customer_name: textOf(source.customer_name),
    phone: firstText(source, ['phone', 'contact_phone']),
    customer_type: textOf(source.customer_type) || 'individual',
    birthday: firstText(source, ['birthday', 'birthday_text']),
    status,
    status_code: status,
    source: customerSourceLabel(source.source),
    category_name: textOf(source.category_name) || '未分级',
    is_in_pool: source.is_in_pool === true,
    owner_name: textOf(source.owner_name) || '未分配',
    total_spent: finiteOr0(source.total_spent),
    balance_available: textOf(source.balance_available) || '0.00',
    order_count: finiteOr0(source.order_count),
    last_follow_up_at: textOf(source.last_follow_up_at),
    custom_fields: customFields,
    visited_destinations: textList(customFields.visited_destinations),
    latest_destination: textOf(customFields.latest_destination) || textOf(customFields.wanted_destination),
    last_travel_date: textOf(customFields.last_travel_date),
  }
  for (const key of OPTIONAL_TEXTS) {
    const value = textOf(source[key])
    if (value) record[key] = value
  }
  const storeName = firstText(source, ['store_name_snapshot', 'store_name'])
  if (storeName) record.store_name = storeName
  for (const key of ['purchase_history', 'orders', 'relatives'] as const) {
    if (Array.isArray(source[key])) record[key] = [...(source[key] as unknown[])]
  }
  if (Array.isArray(source.follow_ups)) record.follow_ups = source.follow_ups.filter(isPlainObject).map((f) => customerFollowUp(f))
  if (typeof source.follow_up_count === 'number' && Number.isFinite(source.follow_up_count)) record.follow_up_count = source.follow_up_count
  for (const key of ['last_follow_up_date', 'last_interaction_date'] as const) {
    const value = textOf(source[key])
    if (value) record[key] = value
  }
  return record
}

/** A copy that shares no list or object with the given record. */
export function copyCustomerRecord(record: CustomerRecord): CustomerRecord {
  const copy: CustomerRecord = {
    ...record,
    custom_fields: {
      ...record.custom_fields,
      tag_ids: [...record.custom_fields.tag_ids],
      tag_names: [...record.custom_fields.tag_names],
      ...(record.custom_fields.extra_fields ? { extra_fields: record.custom_fields.extra_fields.map((f) => ({ ...f })) } : {}),
    },
    visited_destinations: [...record.visited_destinations],
  }
  for (const key of ['purchase_history', 'orders', 'relatives'] as const) {
    if (record[key]) copy[key] = [...record[key]!]
  }
  if (record.follow_ups) copy.follow_ups = record.follow_ups.map((f) => ({ ...f }))
  return copy
}

/** Local `YYYY-MM-DD HH:mm` of one instant (date and time from the same clock). */
export function localMinuteText(at: Date = new Date()): string {
  return businessDateTime(at).slice(0, 16)
}

/** A server follow-up as the store keeps it; `now` gives the time when the server sent none. */
export function customerFollowUp(server: Record<string, unknown>, now: () => Date = () => new Date()): CustomerFollowUp {
  return {
    follow_up_id: firstText(server, ['follow_up_id', 'id']),
    actor_name: firstText(server, ['user_name', 'actor_name']) || '当前操作人',
    created_at: textOf(server.created_at) || localMinuteText(now()),
    content: textOf(server.content),
    next_follow_date: firstText(server, ['next_follow_date', 'next_follow_up_at']),
    channel: firstText(server, ['type', 'follow_up_type']),
  }
}

/**
 * A count the server answered (`assigned_count`, `deleted_count`, ...): a whole
 * number of at least 0, a fraction rounded down; none when the answer has no
 * readable count, which is never taken for "all" or "none".
 */
export function answeredCount(value: unknown): number | null {
  if (typeof value !== 'number' && typeof value !== 'string') return null
  if (typeof value === 'string' && value.trim() === '') return null
  const n = Number(value)
  return Number.isFinite(n) ? Math.max(0, Math.floor(n)) : null
}

/** The body that saves an edited customer (customers and pool alike). */
export function customerUpdateBody(record: CustomerRecord): CustomerUpdateBody {
  const body: CustomerUpdateBody = {
    customer_name: record.customer_name,
    phone: record.phone,
    wechat: record.wechat ?? '',
    gender: record.gender ?? '',
    id_card: record.id_card ?? '',
    passport: record.passport ?? '',
    source: record.source,
    customer_type: record.customer_type,
    contact_email: record.contact_email ?? '',
    address: record.address ?? '',
    remark: record.remark ?? '',
    status: record.status_code || record.status,
    tag_ids: [...(record.custom_fields?.tag_ids ?? [])],
    custom_fields: { ...(record.custom_fields ?? {}) },
  }
  if (record.birthday) body.birthday = record.birthday
  if (isUuid(record.category_id)) body.category_id = record.category_id
  return body
}

// ---- reference options ----

const HEX_COLOUR = /^#(?:[0-9a-f]{3}|[0-9a-f]{6})$/i

/** A server colour only as `#rgb` or `#rrggbb`; anything else none (it reaches a style). */
export function tagColour(value: unknown): string | undefined {
  const text = textOf(value)
  return HEX_COLOUR.test(text) ? text : undefined
}

export interface OptionKeys {
  value: readonly string[]
  label: readonly string[]
  color?: readonly string[]
}

export const TAG_KEYS: OptionKeys = { value: ['tag_id', 'id'], label: ['name', 'tag_name', 'label'], color: ['color', 'tag_color'] }
export const CATEGORY_KEYS: OptionKeys = { value: ['category_id', 'id'], label: ['name', 'category_name', 'label'] }
export const STORE_KEYS: OptionKeys = { value: ['store_id', 'id'], label: ['store_name', 'name', 'store_code'] }

/** Options from server items; an item without value and label is dropped, one without either takes the other. */
export function referenceOptions(items: unknown, keys: OptionKeys): ReferenceOption[] {
  if (!Array.isArray(items)) return []
  const out: ReferenceOption[] = []
  for (const item of items) {
    if (!isPlainObject(item)) continue
    const value = firstText(item, keys.value)
    const label = firstText(item, keys.label)
    if (!value && !label) continue
    const option: ReferenceOption = { value: value || label, label: label || value }
    if (keys.color) {
      for (const key of keys.color) {
        const colour = tagColour(item[key])
        if (colour) {
          option.color = colour
          break
        }
      }
    }
    out.push(option)
  }
  return out
}

function optionSource(value: unknown, depth = 0): unknown[] {
  if (depth > 4) return []
  if (Array.isArray(value)) return value
  if (typeof value === 'string') {
    const text = value.trim()
    if (!text) return []
    try {
      const parsed: unknown = JSON.parse(text)
      if (parsed !== null && typeof parsed === 'object') return optionSource(parsed, depth + 1)
    } catch {
      // a plain list of names
    }
    return text
      .split(/[，,|]/)
      .map((part) => part.trim())
      .filter(Boolean)
  }
  if (isPlainObject(value)) {
    for (const key of ['options', 'option_values', 'items', 'list']) {
      if (key in value) return optionSource(value[key], depth + 1)
    }
  }
  return []
}

function isCustomerTypeField(field: Record<string, unknown>): boolean {
  const key = (textOf(field.field_key) || textOf(field.key)).toLowerCase()
  if (key === 'customer_type' || key === 'type') return true
  return firstText(field, ['field_name', 'name', 'label']).includes('客户类型')
}

/** The customer types a tenant's fields define; the default two when they define none. */
export function customerTypesFromFields(fields: unknown): ReferenceOption[] {
  if (!Array.isArray(fields)) return [...DEFAULT_CUSTOMER_TYPES]
  const byValue = new Map<string, ReferenceOption>()
  for (const field of fields) {
    if (!isPlainObject(field) || !isCustomerTypeField(field)) continue
    const raw = 'options' in field && field.options !== undefined && field.options !== null ? field.options : field.option_values
    for (const option of optionSource(raw)) {
      let value = ''
      let label = ''
      if (typeof option === 'string' || typeof option === 'number') {
        value = label = textOf(option)
      } else if (isPlainObject(option)) {
        value = firstText(option, ['value', 'id', 'key', 'code', 'name', 'label'])
        label = firstText(option, ['label', 'name', 'text', 'value', 'code', 'key'])
      }
      if (!value) continue
      // the later of two options with the same value wins, at the first one's place
      byValue.set(value, { value, label: label || value })
    }
  }
  return byValue.size ? [...byValue.values()] : [...DEFAULT_CUSTOMER_TYPES]
}

/** Owners from employees and owner candidates in order: first place, last name. */
export function ownersFrom(...lists: unknown[][]): CustomerOwner[] {
  const owners = new Map<string, CustomerOwner>()
  for (const list of lists) {
    for (const item of list) {
      if (!isPlainObject(item)) continue
      const id = firstText(item, ['user_id', 'id', 'employee_id'])
      const name = firstText(item, ['name', 'employee_name', 'real_name', 'username', 'user_name', 'employee_no', 'phone'])
      if (!id || !name) continue
      const known = owners.get(id)
      if (known) known.name = name
      else owners.set(id, { id, name })
    }
  }
  return [...owners.values()]
}

// ---- export ----

/** The most customers one export call takes (the service refuses a longer list). */
export const EXPORT_IDS_PER_CALL = 10000

/** An export of any size: the ids in calls the service takes, one after another, joined into one file. */
export async function exportInParts(ids: readonly string[], exportIds: (ids: string[]) => Promise<Blob>, signal?: AbortSignal): Promise<Blob> {
  const files: Blob[] = []
  for (let at = 0; at === 0 || at < ids.length; at += EXPORT_IDS_PER_CALL) {
    if (signal?.aborted) throw new ReadCancelled()
    try {
      files.push(await exportIds(ids.slice(at, at + EXPORT_IDS_PER_CALL)))
    } catch (error) {
      if (signal?.aborted) throw new ReadCancelled()
      throw error
    }
  }
  if (signal?.aborted) throw new ReadCancelled()
  return joinCsvFiles(files)
}

// ---- paging ----

export const ALL_PAGES_PER_PAGE = 100

/** Every page of a list in pages of 100 (readAllPages), as one answer with all the rows. */
export async function loadAllPages<T>(
  loadPage: (page: number, perPage: number) => Promise<CustomerPage<T>>,
): Promise<CustomerPage<T>> {
  return readWholeList(loadPage, ALL_PAGES_PER_PAGE)
}
