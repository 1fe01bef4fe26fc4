// The route form's rules: reading a product into the form, the checks before
// a save and the record the save hands on.
import { text } from '../rules'
import type { ProductStatus } from '../types'
import { numberRefusal } from '../../core/ui/numberField'

export type LineType = 'long' | 'short'

export interface RoutePriceOption {
  id: string
  description: string
  price: number | undefined
  settlement_price: number | undefined
  is_default: boolean
  status: 'active' | 'inactive'
}

export interface RouteLine {
  id: string
  content: string
}

export interface RouteDay {
  id: string
  title: string
  transportation: string
  accommodation: string
  meals: string
  attractions: string
  description: string
}

export interface RoutePackage {
  id: string
  name: string
  content: string
  price: number | undefined
  settlement_price: number | undefined
}

export interface RouteForm {
  name: string
  tour_type: string
  line_type: LineType | ''
  departure_city: string
  destination: string
  duration_days: number | undefined
  price_options: RoutePriceOption[]
  status: ProductStatus | ''
  leader_id: string
  /** The record's owner name kept when no employee matches it (not written into `leader_id`). */
  leader_name: string
  overview_items: RouteLine[]
  highlight_items: RouteLine[]
  includes: string
  excludes: string
  notes: string
  itineraries: RouteDay[]
  description: string
  optional_packages: RoutePackage[]
  cover_image: string
  cover_name: string
}

export type RouteField = 'name' | 'tour_type' | 'line_type' | 'departure_city' | 'destination' | 'duration_days' | 'price_options' | 'status' | 'optional_packages'
export type RouteErrors = Partial<Record<RouteField, string>>

export interface Option<V = string> {
  label: string
  value: V
}

export const LINE_TYPE_OPTIONS: readonly Option<LineType>[] = [
  { label: '长线', value: 'long' },
  { label: '短线', value: 'short' },
]
export const ROUTE_STATUS_OPTIONS: readonly Option<ProductStatus>[] = [
  { label: '草稿', value: 'draft' },
  { label: '上架', value: 'active' },
  { label: '下架', value: 'inactive' },
]
export const PRICE_STATUS_OPTIONS: readonly Option<'active' | 'inactive'>[] = [
  { label: '启用', value: 'active' },
  { label: '停用', value: 'inactive' },
]
const NO_OWNER = '未指定'
const TONES: Readonly<Record<ProductStatus, string>> = { active: 'success', inactive: 'danger', draft: 'warn' }
const TABS: Readonly<Record<ProductStatus, string>> = { active: 'active', inactive: 'inactive', draft: 'review' }

/** A local id for a new entry: `<ms>-<random hex digits>`. */
export function localId(now: number = Date.now()): string {
  return `${now}-${Math.floor(Math.random() * 0xffffffff).toString(16)}`
}

const isObject = (v: unknown): v is Record<string, unknown> => v !== null && typeof v === 'object' && !Array.isArray(v)
const given = (v: unknown): number | undefined => {
  const n = typeof v === 'number' ? v : typeof v === 'string' && v.trim() !== '' ? Number(v) : NaN
  return Number.isFinite(n) ? n : undefined
}
const raw = (v: unknown): string => (typeof v === 'string' ? v : typeof v === 'number' && Number.isFinite(v) ? String(v) : '')

export function newPriceOption(position: number, first: boolean): RoutePriceOption {
  return { id: localId(), description: first ? '默认价格' : `价格 ${position}`, price: 0, settlement_price: 0, is_default: first, status: 'active' }
}
export const newLine = (): RouteLine => ({ id: localId(), content: '' })
export const newDay = (): RouteDay => ({ id: localId(), title: '', transportation: '', accommodation: '', meals: '', attractions: '', description: '' })
export const newPackage = (): RoutePackage => ({ id: localId(), name: '', content: '', price: undefined, settlement_price: undefined })

export function emptyRouteForm(): RouteForm {
  return {
    name: '', tour_type: '', line_type: '', departure_city: '', destination: '', duration_days: 1,
    price_options: [newPriceOption(1, true)], status: 'active', leader_id: '', leader_name: '',
    overview_items: [newLine()], highlight_items: [newLine()], includes: '', excludes: '', notes: '',
    itineraries: [], description: '', optional_packages: [], cover_image: '', cover_name: '',
  }
}

export interface EmployeeLike {
  id?: unknown
  employee_name?: unknown
  title?: unknown
  status?: unknown
  employee_status?: unknown
}

/** "无（不指定）", the working employees, and the form's owner when it is not among them. */
export function ownerOptions(employees: readonly EmployeeLike[], leaderId: string, record?: Record<string, unknown> | null): Option[] {
  const options: Option[] = [{ value: '', label: '无（不指定）' }]
  for (const e of employees) {
    const state = text(e.status) || text(e.employee_status)
    if (state === '停用' || state === '离职') continue
    const value = text(e.id)
    const label = text(e.employee_name) || text(e.title)
    if (value && label) options.push({ value, label })
  }
  if (leaderId && !options.some((o) => o.value === leaderId)) {
    options.push({ value: leaderId, label: text(record?.leader_name) || text(record?.owner) || leaderId })
  }
  return options
}

function splitLines(value: unknown): RouteLine[] {
  const parts = raw(value).split(/\r?\n|;|；/).map((p) => p.trim()).filter(Boolean)
  return parts.length ? parts.map((content) => ({ id: localId(), content })) : [newLine()]
}

function readStatus(record: Record<string, unknown>): ProductStatus {
  const v = text(record.product_status_code) || text(record.product_status) || text(record.status)
  if (v === 'active' || v.includes('上架')) return 'active'
  if (v === 'inactive' || v.includes('下架')) return 'inactive'
  if (v === 'draft' || v.includes('草稿')) return 'draft'
  return 'active'
}

function readPriceOptions(record: Record<string, unknown>): RoutePriceOption[] {
  const entries = Array.isArray(record.price_options) ? record.price_options : []
  const options = entries.map((entry, i): RoutePriceOption => {
    const n = i + 1
    if (typeof entry === 'string') {
      const at = entry.lastIndexOf(':')
      const description = (at >= 0 ? entry.slice(0, at) : entry).trim()
      return { id: localId(), description: description || `价格 ${n}`, price: given(at >= 0 ? entry.slice(at + 1) : undefined) ?? 0, settlement_price: 0, is_default: i === 0, status: 'active' }
    }
    if (!isObject(entry)) return { ...newPriceOption(n, false), description: `价格 ${n}`, is_default: i === 0 }
    return {
      id: text(entry.id) || text(entry.price_option_id) || localId(),
      description: text(entry.description) || text(entry.name) || `价格 ${n}`,
      price: given(entry.price ?? entry.adult_price) ?? 0,
      settlement_price: given(entry.settlement_price ?? entry.cost_price) ?? 0,
      is_default: entry.is_default === true,
      status: entry.status === 'inactive' ? 'inactive' : 'active',
    }
  })
  if (options.length === 0) {
    options.push({ ...newPriceOption(1, true), price: given(record.adult_price ?? record.amount) ?? 0, settlement_price: given(record.settlement_price) ?? 0 })
  }
  const first = options[0]
  if (first && !options.some((o) => o.is_default)) first.is_default = true
  return options
}

/** The form filled from a product (a new form without one). */
export function readRouteForm(record: Record<string, unknown> | null | undefined, types: readonly Option[], employees: readonly EmployeeLike[]): RouteForm {
  const form = emptyRouteForm()
  if (!record) return form
  const typeText = text(record.tour_type)
  const lineText = text(record.line_type)
  const days = Math.trunc(given(record.duration_days ?? record.duration) ?? 1)
  const ownerName = text(record.leader_name) || text(record.owner)
  const match = ownerName ? employees.find((e) => text(e.employee_name) === ownerName || (!text(e.employee_name) && text(e.title) === ownerName)) : undefined
  const cover = raw(record.cover_image)
  Object.assign(form, {
    name: text(record.product_name) || text(record.title),
    tour_type: types.find((t) => t.value === typeText || t.label === typeText)?.value ?? typeText,
    line_type: lineText === 'long' || lineText.includes('长') ? 'long' : 'short',
    departure_city: text(record.departure_city),
    destination: text(record.destination),
    duration_days: Math.max(1, days),
    price_options: readPriceOptions(record),
    status: readStatus(record),
    leader_id: text(record.leader_id) || text(match?.id),
    // a name without an employee stays a name (never an id)
    leader_name: !text(record.leader_id) && !match && ownerName !== NO_OWNER && ownerName !== '-' ? ownerName : '',
    overview_items: splitLines(record.overview),
    highlight_items: splitLines(record.highlights),
    includes: text(record.includes),
    excludes: text(record.excludes),
    notes: text(record.notes) || text(record.notice),
    itineraries: (Array.isArray(record.itineraries) ? record.itineraries : []).map((day): RouteDay => {
      if (typeof day === 'string') return { ...newDay(), title: day.replace(/^\s*第\s*\d+\s*天\s*/, '').trim() }
      const d = isObject(day) ? day : {}
      return {
        id: text(d.id) || text(d.itinerary_id) || localId(),
        title: raw(d.title), transportation: raw(d.transportation), accommodation: raw(d.accommodation),
        meals: raw(d.meals), attractions: raw(d.attractions), description: raw(d.description),
      }
    }),
    description: raw(record.description),
    optional_packages: (Array.isArray(record.optional_fee_packages) ? record.optional_fee_packages : []).map((p): RoutePackage => {
      if (typeof p === 'string') return { ...newPackage(), name: p }
      const o = isObject(p) ? p : {}
      return {
        id: text(o.id) || text(o.package_id) || localId(),
        name: raw(o.name),
        content: raw(o.content) || raw(o.service_content) || raw(o.description),
        price: given(o.price),
        settlement_price: given(o.settlement_price ?? o.cost_price),
      }
    }),
    cover_image: cover,
    cover_name: text(record.cover_name) || (cover ? '已保存本地封面' : ''),
  })
  return form
}

/** Adding an option appends "价格 <n+1>". */
export function addPriceOption(options: readonly RoutePriceOption[]): RoutePriceOption[] {
  return [...options, newPriceOption(options.length + 1, options.length === 0)]
}

/** Removing the default makes the first remaining option default. */
export function removePriceOption(options: readonly RoutePriceOption[], id: string): RoutePriceOption[] {
  if (options.length <= 1) return [...options]
  const left = options.filter((o) => o.id !== id)
  const first = left[0]
  if (first && !left.some((o) => o.is_default)) left[0] = { ...first, is_default: true }
  return left
}

export function chooseDefault(options: readonly RoutePriceOption[], id: string): RoutePriceOption[] {
  return options.map((o) => ({ ...o, is_default: o.id === id }))
}

// at most two decimals: the input no longer rounds what was typed
const money = (v: number | null | undefined): boolean => typeof v === 'number' && numberRefusal(v, { label: '价格', min: 0, decimals: 2 }) === null
const filled = (v: number | undefined | null): boolean => v !== undefined && v !== null

function packageHolds(p: RoutePackage): boolean {
  return Boolean(p.name.trim() || p.content.trim()) || filled(p.price) || filled(p.settlement_price)
}

/** One text per field that fails; empty when the form may be saved. */
export function routeFormErrors(form: RouteForm): RouteErrors {
  const errors: RouteErrors = {}
  if (!form.name.trim()) errors.name = '请输入线路名称'
  if (!form.tour_type) errors.tour_type = '请选择线路类型'
  if (!form.line_type) errors.line_type = '请选择长短线'
  if (!form.departure_city.trim()) errors.departure_city = '请输入出发城市'
  if (!form.destination.trim()) errors.destination = '请输入目的地'
  const days = form.duration_days
  if (!(typeof days === 'number' && Number.isInteger(days) && days > 0)) errors.duration_days = '行程天数需为正整数'
  else if (days > 60) errors.duration_days = '行程天数不能大于 60'
  const options = form.price_options
  if (options.length === 0 || options.some((o) => !o.description.trim() || !money(o.price) || !money(o.settlement_price))) {
    errors.price_options = '请至少填写一组价格说明、价格和正确的结算价'
  }
  if (!options.some((o) => o.is_default)) errors.price_options = '请选择默认下单价格'
  if (!form.status) errors.status = '请选择状态'
  if (form.optional_packages.some((p) => packageHolds(p) && (!p.name.trim() || !money(p.price) || !money(p.settlement_price)))) {
    errors.optional_packages = '自选包需填写名称和正确的价格/结算价'
  }
  return errors
}

const lines = (items: readonly RouteLine[]): string => items.map((l) => l.content.trim()).filter(Boolean).join('\n')

/** What a save hands on: the edited record overlaid with the form's values. */
export function builtRouteRecord(form: RouteForm, record: Record<string, unknown> | null | undefined, types: readonly Option[], owners: readonly Option[]): Record<string, unknown> {
  const status = (form.status || 'active') as ProductStatus
  const statusLabel = ROUTE_STATUS_OPTIONS.find((o) => o.value === status)!.label
  const typeLabel = types.find((t) => t.value === form.tour_type)?.label ?? form.tour_type
  const lineLabel = form.line_type === 'long' ? '长线' : '短线'
  const fallback = form.price_options[0]
  const chosen = form.price_options.find((o) => o.is_default) ?? fallback
  const days = form.duration_days ?? 1
  const owner = form.leader_id ? owners.find((o) => o.value === form.leader_id)?.label ?? form.leader_id : ''
  const ownerLabel = owner || form.leader_name || NO_OWNER
  const name = form.name.trim()
  const id = text(record?.id)
  const destination = form.destination.trim()
  return {
    ...(record ?? {}),
    id,
    product_id: id,
    title: name,
    product_name: name,
    name,
    subtitle: `${destination} / ${days}天 / ${chosen?.description.trim() ?? ''}`,
    status: statusLabel,
    product_status: statusLabel,
    product_status_code: status,
    tone: TONES[status],
    tab: TABS[status],
    tags: [typeLabel, lineLabel],
    amount: chosen?.price ?? 0,
    adult_price: chosen?.price ?? 0,
    settlement_price: chosen?.settlement_price ?? 0,
    tour_type: typeLabel,
    line_type: lineLabel,
    departure_city: form.departure_city.trim(),
    destination,
    duration_days: days,
    duration: days,
    leader_id: form.leader_id,
    leader_name: ownerLabel,
    owner: ownerLabel,
    owner_id: ownerLabel,
    cover_image: form.cover_image,
    cover_name: form.cover_name,
    overview: lines(form.overview_items),
    highlights: lines(form.highlight_items),
    includes: form.includes.trim(),
    excludes: form.excludes.trim(),
    notes: form.notes.trim(),
    description: form.description.trim(),
    share_view_count: typeof record?.share_view_count === 'number' ? record.share_view_count : 0,
    price_options: form.price_options.map((o, i) => ({
      id: o.id, description: o.description.trim(), price: o.price ?? 0, settlement_price: o.settlement_price ?? 0, is_default: o.is_default, status: o.status, sort: i + 1,
    })),
    itineraries: form.itineraries.map((d, i) => ({
      id: d.id, day_number: i + 1, title: d.title.trim(), transportation: d.transportation.trim(), accommodation: d.accommodation.trim(),
      meals: d.meals.trim(), attractions: d.attractions.trim(), description: d.description.trim(),
    })),
    optional_fee_packages: form.optional_packages
      .filter((p) => p.name.trim())
      .map((p) => ({ id: p.id, name: p.name.trim(), content: p.content.trim(), price: p.price ?? 0, settlement_price: p.settlement_price ?? 0 })),
  }
}
