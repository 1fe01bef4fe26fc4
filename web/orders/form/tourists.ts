// The tourists a customer suggests: the customer as main tourist and its
// distinct relatives; how a relative read through any way is taken.
import { text } from './money'

type Doc = Record<string, unknown>

export interface CustomerRelative {
  relative_id: string
  name: string
  relation: string
  gender?: 'male' | 'female' | 'other'
  birthday?: string
  id_card?: string
  passport?: string
  phone?: string
  remark?: string
}

export interface TouristEntry {
  _key: string
  name: string
  gender: string
  id_card: string
  passport: string
  phone: string
  relation: string
  tourist_type: string
  tourist_price_option_id: string
  tourist_price_label: string
  tourist_price: number
  remark: string
  [field: string]: unknown
}

export const RELATIONS: readonly { value: string; label: string }[] = [
  { value: 'self', label: '本人' },
  { value: 'spouse', label: '配偶' },
  { value: 'father', label: '父亲' },
  { value: 'mother', label: '母亲' },
  { value: 'son', label: '儿子' },
  { value: 'daughter', label: '女儿' },
  { value: 'other', label: '其他' },
]
export const TOURIST_TYPES: readonly { value: string; label: string }[] = [
  { value: 'adult', label: '成人' },
  { value: 'child', label: '儿童' },
  { value: 'baby', label: '婴儿' },
]

export function relationLabel(value: unknown): string {
  const v = text(value)
  if (!v) return '其他'
  return RELATIONS.find((r) => r.value === v)?.label ?? v
}

/** A relative needs an id, a name and a relation; the rest is kept when not empty. */
export function readRelative(raw: unknown): CustomerRelative | null {
  if (!raw || typeof raw !== 'object' || Array.isArray(raw)) return null
  const r = raw as Doc
  const relative_id = text(r.relative_id) || text(r.id)
  const name = text(r.name) || text(r.relative_name)
  const relation = text(r.relation) || text(r.relationship)
  if (!relative_id || !name || !relation) return null
  const out: CustomerRelative = { relative_id, name, relation }
  const gender = text(r.gender)
  if (gender === 'male' || gender === 'female' || gender === 'other') out.gender = gender
  const fields: [keyof CustomerRelative, string][] = [
    ['birthday', text(r.birthday)],
    ['id_card', text(r.id_card) || text(r.identity_no)],
    ['passport', text(r.passport)],
    ['phone', text(r.phone) || text(r.contact_phone)],
    ['remark', text(r.remark)],
  ]
  for (const [key, value] of fields) if (value) (out as unknown as Doc)[key] = value
  return out
}

const identity = (v: unknown) => text(v).replace(/[^0-9Xx]/g, '').toUpperCase()
const digits = (v: unknown) => text(v).replace(/\D/g, '')

/** Same person: both identity numbers equal, else both names and both phones equal. */
export function samePerson(a: { name?: unknown; id_card?: unknown; phone?: unknown }, b: { name?: unknown; id_card?: unknown; phone?: unknown }): boolean {
  const ia = identity(a.id_card)
  const ib = identity(b.id_card)
  if (ia && ib) return ia === ib
  const na = text(a.name)
  const nb = text(b.name)
  const pa = digits(a.phone)
  const pb = digits(b.phone)
  return !!na && !!nb && !!pa && !!pb && na === nb && pa === pb
}

export interface SuggestedTourist {
  name: string
  gender: string
  id_card: string
  passport: string
  phone: string
  relation: string
  tourist_type: string
  remark: string
}

/** The customer (relation self, remark 客户档案) and each distinct relative (remark or 客户关系人). */
export function suggestedTourists(customer: { name: string; phone?: string; id_card?: string; gender?: string }, relatives: readonly CustomerRelative[]): SuggestedTourist[] {
  const main: SuggestedTourist = {
    name: customer.name, gender: text(customer.gender), id_card: text(customer.id_card), passport: '', phone: text(customer.phone),
    relation: 'self', tourist_type: 'adult', remark: '客户档案',
  }
  const kept: SuggestedTourist[] = [main]
  for (const r of relatives) {
    if (!r.name) continue
    if (kept.some((k) => samePerson(k, r))) continue
    kept.push({
      name: r.name, gender: r.gender ?? '', id_card: r.id_card ?? '', passport: r.passport ?? '', phone: r.phone ?? '',
      relation: r.relation || 'other', tourist_type: 'adult', remark: r.remark || '客户关系人',
    })
  }
  return kept
}

/** A new customer's id card: digits and X, upper case, at most 18 characters. */
export function cleanIdCard(value: unknown): string {
  return identity(value).slice(0, 18)
}
