// Price options of a route and the price of each tourist (the order form's
// rule): the product's own options, else standard prices from its base
// price, and the manual option last.
import { formatYuan } from '../../core/utils/money'
import { m, nonNegative, text } from './money'

type Doc = Record<string, unknown>

export interface PriceOption {
  value: string
  label: string
  price: number
  settlement: number
}

export interface PricedTourist {
  tourist_type: string
  tourist_price_option_id: string
  tourist_price_label: string
  tourist_price: number
  [field: string]: unknown
}

export const MANUAL: PriceOption = Object.freeze({ value: 'manual', label: '手动输入', price: 0, settlement: 0 })
const OFF = ['inactive', 'disabled', '停用', '禁用', '下架']
const whole = (x: number) => Math.round(x)

function firstOf(doc: Doc, keys: readonly string[]): unknown {
  for (const key of keys) if (doc[key] !== undefined && doc[key] !== null && doc[key] !== '') return doc[key]
  return undefined
}

/** The product's own options (active, with a price of 0 or more), sorted by `sort`. */
export function ownPriceOptions(product: Doc | null | undefined): PriceOption[] {
  const list = Array.isArray(product?.price_options) ? (product.price_options as unknown[]) : []
  const rows: { option: PriceOption; sort: number; at: number }[] = []
  list.forEach((raw, index) => {
    if (!raw || typeof raw !== 'object' || Array.isArray(raw)) return
    const o = raw as Doc
    if (OFF.includes(text(o.status).toLowerCase())) return
    const price = nonNegative(firstOf(o, ['price', 'adult_price', 'unit_price']))
    if (price === null) return
    const position = index + 1
    const value = text(firstOf(o, ['price_option_id', 'id', 'value'])) || `price-option-${position}`
    const name = text(firstOf(o, ['description', 'label', 'name'])) || `价格 ${position}`
    const settlement = nonNegative(firstOf(o, ['settlement_price', 'settlementPrice', 'cost_price', 'cost'])) ?? 0
    const sort = nonNegative(o.sort)
    // the label is kept on the tourist (tourist_price_label) and in the edit's signature: its text stays as saved orders hold it
    rows.push({ option: { value, label: `${name} ${formatYuan(price)}`, price, settlement }, sort: sort ?? position, at: index })
  })
  return rows.sort((a, b) => a.sort - b.sort || a.at - b.at).map((r) => r.option)
}

/** Standard options from the base price: adult, child and single-room supplement. */
export function standardPriceOptions(product: Doc | null | undefined, activityPrice?: unknown): PriceOption[] {
  if (!product) return []
  const a = nonNegative(activityPrice) ?? nonNegative(product.adult_price) ?? nonNegative(product.amount)
  if (a === null) return []
  const c = nonNegative(product.child_price) ?? whole(a * 0.8)
  const s = whole(a * 0.3)
  return [
    { value: 'adult-standard', label: `成人标准价 ${formatYuan(a)}`, price: a, settlement: nonNegative(product.settlement_price) ?? whole(a * 0.78) },
    { value: 'child-standard', label: `儿童价 ${formatYuan(c)}`, price: c, settlement: nonNegative(product.settlement_child_price) ?? whole(c * 0.78) },
    { value: 'single-room', label: `单房差 ${formatYuan(s)}`, price: s, settlement: whole(a * 0.2) },
  ]
}

export interface PriceOptionContext {
  offline: boolean
  /** The event price of this product, when the order belongs to an event. */
  activityPrice?: unknown
  /** Editing with the order's own route chosen: its tourists' options that are no longer offered come first. */
  editTourists?: readonly Doc[]
}

export function productPriceOptions(product: Doc | null | undefined, context: PriceOptionContext): PriceOption[] {
  if (context.offline) return [{ ...MANUAL }]
  if (!product) return []
  const own = ownPriceOptions(product)
  const options = own.length ? own : standardPriceOptions(product, context.activityPrice)
  const offered = new Set(options.map((o) => o.value))
  const historical: PriceOption[] = []
  for (const t of context.editTourists ?? []) {
    const id = text(t.tourist_price_option_id)
    if (!id || id === MANUAL.value || offered.has(id)) continue
    offered.add(id)
    historical.push({ value: id, label: text(t.tourist_price_label) || '历史价格', price: m(nonNegative(t.tourist_price) ?? 0), settlement: 0 })
  }
  return [...historical, ...options, { ...MANUAL }]
}

const has = (label: string, words: readonly string[]) => words.some((w) => label.toLowerCase().includes(w))

/** The option a tourist of that type starts with. */
export function defaultOption(type: string, options: readonly PriceOption[], offline: boolean): PriceOption | undefined {
  if (offline) return options.find((o) => o.value === MANUAL.value) ?? { ...MANUAL }
  if (type === 'child') return options.find((o) => o.value === 'child-standard') ?? options.find((o) => has(o.label, ['儿童', 'child'])) ?? options[0]
  return options.find((o) => o.value === 'adult-standard') ?? options.find((o) => has(o.label, ['成人', 'adult'])) ?? options[0]
}

/** Sets an option on a tourist: manual keeps a typed price of 0 or more, other options set their price. */
export function applyOption<T extends PricedTourist>(tourist: T, option: PriceOption | undefined): T {
  if (!option) return { ...tourist, tourist_price_option_id: '', tourist_price_label: '', tourist_price: 0 }
  const price = option.value === MANUAL.value ? nonNegative(tourist.tourist_price) ?? 0 : option.price
  return { ...tourist, tourist_price_option_id: option.value, tourist_price_label: option.label, tourist_price: price }
}

/** After a change of route, order type or customer: keep the option when still offered, else the default. */
export function reapply<T extends PricedTourist>(tourist: T, options: readonly PriceOption[], offline: boolean): T {
  if (options.length === 0) return applyOption(tourist, undefined)
  const current = options.find((o) => o.value === tourist.tourist_price_option_id)
  return applyOption(tourist, current ?? defaultOption(tourist.tourist_type, options, offline))
}

/** A changed tourist type sets the type's default unless the tourist is on manual. */
export function retype<T extends PricedTourist>(tourist: T, type: string, options: readonly PriceOption[], offline: boolean): T {
  const next = { ...tourist, tourist_type: type }
  if (tourist.tourist_price_option_id === MANUAL.value) return next
  return applyOption(next, defaultOption(type, options, offline))
}

/** A typed manual price: max(0, the number), non-numbers 0. */
export function manualPrice(value: unknown): number {
  return Math.max(0, nonNegative(value) ?? 0)
}

/** The settlement of its option when offered and not manual; else 78 % of its price to a whole yuan. */
export function touristSettlementCost(tourist: PricedTourist, options: readonly PriceOption[]): number {
  const option = options.find((o) => o.value === tourist.tourist_price_option_id)
  if (option && option.value !== MANUAL.value) return option.settlement
  return whole(Math.max(0, nonNegative(tourist.tourist_price) ?? 0) * 0.78)
}
