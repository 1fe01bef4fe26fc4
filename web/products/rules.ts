// Reading products and route types from the server and writing them back.
import type { Tone } from '../engine/modulePages'
import type { PickerOption } from '../shell/pickers/remoteSearch'
import type { PriceOption, ProductRecord, ProductStatus, ProductWriteBody, ServerProduct, TourType } from './types'

export const PRODUCT_STATUS_LABELS: Readonly<Record<ProductStatus, string>> = {
  active: '上架中',
  inactive: '已下架',
  draft: '草稿',
}
const PRODUCT_STATUS_TONES: Readonly<Record<ProductStatus, Tone>> = { active: 'success', inactive: 'danger', draft: 'warn' }
const STATUSES: readonly string[] = ['draft', 'active', 'inactive']

/** The route types offered until the server's list has been loaded. */
export const DEFAULT_TOUR_TYPES: readonly TourType[] = [
  { id: 'TYPE-TOUR-001', name: '国内游', code: 'domestic', sort: 10 },
  { id: 'TYPE-TOUR-002', name: '出境游', code: 'international', sort: 20 },
  { id: 'TYPE-TOUR-003', name: '周边游', code: 'local', sort: 30 },
  { id: 'TYPE-TOUR-004', name: '跟团游', code: 'group_tour', sort: 40 },
  { id: 'TYPE-TOUR-005', name: '自由行', code: 'self_tour', sort: 50 },
]

export function text(value: unknown): string {
  if (typeof value === 'string') return value.trim()
  if (typeof value === 'number' && Number.isFinite(value)) return String(value)
  return ''
}

export function num(value: unknown): number {
  const n = typeof value === 'number' ? value : typeof value === 'string' && value.trim() !== '' ? Number(value) : NaN
  return Number.isFinite(n) ? n : 0
}

function isObject(value: unknown): value is Record<string, unknown> {
  return value !== null && typeof value === 'object' && !Array.isArray(value)
}

/** `draft`, `active` or `inactive`; unknown states (such as 审核中) read `active`. */
export function productStatus(record: ServerProduct): ProductStatus {
  const code = text(record.product_status_code).toLowerCase()
  if (STATUSES.includes(code)) return code as ProductStatus
  for (const value of [record.status, record.product_status]) {
    const lower = text(value).toLowerCase()
    if (STATUSES.includes(lower)) return lower as ProductStatus
  }
  for (const value of [record.status, record.product_status]) {
    const label = text(value)
    if (label.includes('草稿')) return 'draft'
    if (label.includes('上架')) return 'active'
    if (label.includes('下架')) return 'inactive'
  }
  return 'active'
}

export function productRecord(record: ServerProduct): ProductRecord {
  const status = productStatus(record)
  const id = text(record.product_id) || text(record.id)
  const name = text(record.product_name) || text(record.name)
  const price = num(record.adult_price ?? record.price)
  const label = PRODUCT_STATUS_LABELS[status]
  return {
    ...record,
    id,
    product_id: id,
    title: name,
    product_name: name,
    subtitle: text(record.destination) || text(record.departure_city),
    category: '旅游线路',
    amount: price,
    adult_price: price,
    product_status_code: status,
    product_status: label,
    status: label,
    tab: status === 'draft' ? 'review' : status,
    tone: PRODUCT_STATUS_TONES[status],
    tags: Array.isArray(record.tags) ? record.tags.filter((t): t is string => typeof t === 'string') : [],
  }
}

/** The default option: the first object option marked default, else the first object option. */
export function defaultPriceOption(options: unknown): Record<string, unknown> | null {
  const list = Array.isArray(options) ? options.filter(isObject) : []
  return list.find((o) => o.is_default === true) ?? list[0] ?? null
}

/** The options a product is shown with; one built from its price when none is usable. */
export function productPriceOptions(record: Record<string, unknown>): PriceOption[] {
  const list = (Array.isArray(record.price_options) ? record.price_options : []).filter(
    (o): o is Record<string, unknown> => isObject(o) && o.price !== undefined && o.description !== undefined,
  )
  if (list.length === 0) {
    return [
      {
        id: 'legacy-default',
        description: '默认价格',
        price: num(record.adult_price ?? record.amount),
        settlement_price: num(record.settlement_price),
        is_default: true,
        status: 'active',
        sort: 1,
      },
    ]
  }
  return list.map((o, i) => ({
    id: text(o.id) || text(o.price_option_id),
    description: text(o.description),
    price: num(o.price),
    settlement_price: num(o.settlement_price),
    is_default: o.is_default === true,
    status: o.status === 'inactive' ? 'inactive' : 'active',
    sort: i + 1,
  }))
}

function list(value: unknown): unknown[] {
  return Array.isArray(value) ? [...value] : []
}

function given(value: unknown): string {
  return typeof value === 'string' ? value : typeof value === 'number' && Number.isFinite(value) ? String(value) : ''
}

export function productWriteBody(record: Record<string, unknown>): ProductWriteBody {
  const name = text(record.product_name) || text(record.title)
  const option = defaultPriceOption(record.price_options)
  const optionPrice = option && typeof option.price === 'number' && Number.isFinite(option.price) ? option.price : undefined
  const price = optionPrice ?? num(record.adult_price ?? record.amount ?? 0)
  const settlement = option?.settlement_price !== undefined ? num(option.settlement_price) : num(record.settlement_price)
  const days = num(record.duration_days ?? record.duration)
  const leader = text(record.leader_id)
  const body: ProductWriteBody = {
    name,
    product_name: name,
    tour_type: text(record.tour_type),
    line_type: text(record.line_type),
    description: given(record.description),
    overview: given(record.overview),
    cover_image: given(record.cover_image),
    departure_city: given(record.departure_city),
    destination: given(record.destination),
    highlights: given(record.highlights),
    includes: given(record.includes),
    excludes: given(record.excludes),
    notes: given(record.notes) || given(record.notice),
    duration: days,
    duration_days: days,
    price,
    adult_price: price,
    settlement_price: settlement,
    price_options: list(record.price_options),
    optional_fee_packages: list(record.optional_fee_packages),
    itineraries: list(record.itineraries),
    status: productStatus(record),
  }
  if (leader) body.leader_id = leader
  return body
}

/** A type of the server's list; null when it lacks an id, a name or a code. */
export function tourType(record: unknown, fallback: Partial<TourType> = {}): TourType | null {
  if (!isObject(record)) return null
  const id = text(record.tour_type_id) || text(record.id) || text(fallback.id)
  const name = text(record.name) || text(fallback.name)
  const code = text(record.code) || text(record.value) || text(fallback.code)
  if (!id || !name || !code) return null
  const sort = record.sort !== undefined ? num(record.sort) : num(fallback.sort)
  return { id, name, code, sort }
}

const collator = new Intl.Collator('zh-CN')

/** By `sort`, ties by name in Chinese collation. */
export function sortTourTypes(types: readonly TourType[]): TourType[] {
  return [...types].sort((a, b) => a.sort - b.sort || collator.compare(a.name, b.name))
}

/** The body of a type save: trimmed texts and a whole sort of at least 0. */
export function tourTypeBody(type: Partial<TourType>): { name: string; code: string; sort: number } {
  const sort = Math.trunc(num(type.sort))
  return { name: text(type.name), code: text(type.code), sort: sort > 0 ? sort : 0 }
}

/** A picker option of a product record. */
export function productOption(record: Record<string, unknown>): PickerOption {
  return { value: text(record.product_id) || text(record.id), label: text(record.product_name) || text(record.name) }
}
