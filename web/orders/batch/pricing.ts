// The batch's price options and the price of each row tourist: the
// departure's (else the route's) sale price per tourist type, then the
// route's own options, then 手动输入; offline orders know only 手动输入.
import { formatYuan } from '../../core/utils/money'
import { ownPriceOptions } from '../form/priceOptions'
import { m, text } from '../form/money'
import type { BatchPriceOption, BatchTourist, TouristType } from './body'

type Doc = Record<string, unknown>

export const BATCH_MANUAL: BatchPriceOption = Object.freeze({
  value: 'manual', label: '手动输入', price: 0, settlement: 0, source: 'manual', touristType: '', backendPriceOptionID: '',
}) as BatchPriceOption

const TYPE_NAMES: Record<TouristType, string> = { adult: '成人', child: '儿童', baby: '婴儿' }
const SALE_KEYS: Record<TouristType, readonly string[]> = {
  adult: ['tradePriceAdult', 'trade_price_adult', 'adultPrice', 'adult_price', 'price_adult'],
  child: ['tradePriceChild', 'trade_price_child', 'childPrice', 'child_price', 'price_child'],
  baby: ['babyPrice', 'baby_price'],
}
const COST_KEYS: Record<TouristType, readonly string[]> = {
  adult: ['costAdultPrice', 'cost_adult_price', 'settlement_price'],
  child: ['costChildPrice', 'cost_child_price', 'settlement_child_price'],
  baby: ['costBabyPrice', 'cost_baby_price'],
}
const LABEL_WORDS: Record<TouristType, readonly string[]> = { adult: ['成人', 'adult'], child: ['儿童', 'child'], baby: ['婴儿', 'baby'] }

const numberAt = (doc: Doc, keys: readonly string[], ok: (x: number) => boolean): number | null => {
  for (const key of keys) {
    const v = doc[key]
    const x = typeof v === 'number' ? v : typeof v === 'string' && v.trim() ? Number(v) : NaN
    if (Number.isFinite(x) && ok(x)) return x
  }
  return null
}

export function batchPriceOptions(route: Doc | null, departure: Doc | null, offline: boolean): BatchPriceOption[] {
  if (offline) return [{ ...BATCH_MANUAL }]
  if (!route) return [{ ...BATCH_MANUAL }]
  const source = departure ?? route
  const out: BatchPriceOption[] = []
  for (const type of ['adult', 'child', 'baby'] as TouristType[]) {
    const price = numberAt(source, SALE_KEYS[type], (x) => (type === 'baby' ? x >= 0 : x > 0))
    if (price === null) continue
    // the label is saved with the tourist as its price label: its text stays as saved orders hold it
    out.push({
      value: `departure-${type}`,
      label: `${TYPE_NAMES[type]}团期价 ${formatYuan(price)}`,
      price,
      settlement: numberAt(source, COST_KEYS[type], (x) => x >= 0) ?? 0,
      source: 'departure',
      touristType: type,
      backendPriceOptionID: '',
    })
  }
  for (const o of ownPriceOptions(route)) {
    if (o.value.startsWith('price-option-')) continue
    out.push({ value: o.value, label: o.label, price: o.price, settlement: o.settlement, source: 'product', touristType: '', backendPriceOptionID: o.value })
  }
  out.push({ ...BATCH_MANUAL })
  return out
}

/** The option a tourist takes: its own (same type), its type's, a route option named for its type, else 手动输入. */
export function batchOptionFor(tourist: BatchTourist, options: readonly BatchPriceOption[], ignoreCurrent = false): BatchPriceOption {
  const current = ignoreCurrent ? undefined : options.find((o) => o.value === tourist.tourist_price_option_id)
  if (current && (current.touristType === '' || current.touristType === tourist.type)) return current
  return (
    options.find((o) => o.touristType === tourist.type) ??
    options.find((o) => o.source === 'product' && LABEL_WORDS[tourist.type].some((w) => o.label.toLowerCase().includes(w))) ??
    options.find((o) => o.value === 'manual') ??
    { ...BATCH_MANUAL }
  )
}

/** The tourist priced with its option (手动输入 keeps a typed price of 0 or more). */
export function priceBatchTourist(tourist: BatchTourist, options: readonly BatchPriceOption[], ignoreCurrent = false): BatchTourist {
  const option = batchOptionFor(tourist, options, ignoreCurrent)
  if (option.value === 'manual') {
    const typed = Number.isFinite(tourist.tourist_price) && tourist.tourist_price >= 0 ? tourist.tourist_price : 0
    return { ...tourist, tourist_price_option_id: 'manual', tourist_price_label: option.label, tourist_price: m(typed) }
  }
  return { ...tourist, tourist_price_option_id: option.value, tourist_price_label: option.label, tourist_price: m(option.price), tourist_cost_price: m(option.settlement) }
}

/** A changed type reprices from the type; a 手动输入 tourist stays manual. */
export function retypeBatchTourist(tourist: BatchTourist, type: TouristType, options: readonly BatchPriceOption[]): BatchTourist {
  const next = { ...tourist, type }
  return tourist.tourist_price_option_id === 'manual' ? next : priceBatchTourist(next, options, true)
}

/** The route's fee packages: id, name and a price of 0 or more (others skipped). */
export function batchPackages(route: Doc | null): { id: string; name: string; price: number; label: string }[] {
  const list = Array.isArray(route?.optional_fee_packages) ? (route!.optional_fee_packages as unknown[]) : []
  return list.flatMap((raw) => {
    if (!raw || typeof raw !== 'object') return []
    const p = raw as Doc
    const name = text(p.name) || text(p.package_name)
    const price = numberAt(p, ['price'], (x) => x >= 0)
    const id = text(p.package_id) || text(p.id) || name
    if (!id || price === null) return []
    return [{ id, name, price, label: `${name} ${formatYuan(price)}` }]
  })
}
