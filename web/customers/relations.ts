// Relatives of a customer (module `customerRelations`): the relation codes in
// their four groups, labels, reading a relation from any text, the relative
// record, its write body and the form checks.
import { textOf } from './rules'

export interface RelationOption {
  value: string
  label: string
}

export interface RelationGroup {
  label: string
  options: RelationOption[]
}

const group = (label: string, pairs: Array<[string, string]>): RelationGroup => ({
  label,
  options: pairs.map(([value, text]) => ({ value, label: text })),
})

/** The relations offered, in their order (`self` exists for tourists and is not offered). */
export const RELATION_GROUPS: readonly RelationGroup[] = Object.freeze([
  group('配偶与直系亲属', [
    ['spouse', '配偶'], ['husband', '丈夫'], ['wife', '妻子'], ['father', '父亲'], ['mother', '母亲'],
    ['parent', '父母（未区分）'], ['son', '儿子'], ['daughter', '女儿'], ['child', '子女（未区分）'],
  ]),
  group('兄弟姐妹与祖孙', [
    ['elder_brother', '哥哥'], ['elder_sister', '姐姐'], ['younger_brother', '弟弟'], ['younger_sister', '妹妹'],
    ['sibling', '兄弟姐妹（未区分）'], ['grandfather', '祖父'], ['grandmother', '祖母'], ['maternal_grandfather', '外祖父'],
    ['maternal_grandmother', '外祖母'], ['grandson', '孙子'], ['granddaughter', '孙女'], ['maternal_grandson', '外孙'],
    ['maternal_granddaughter', '外孙女'],
  ]),
  group('姻亲与旁系亲属', [
    ['father_in_law', '岳父'], ['mother_in_law', '岳母'], ['paternal_father_in_law', '公公'], ['paternal_mother_in_law', '婆婆'],
    ['son_in_law', '女婿'], ['daughter_in_law', '儿媳'], ['elder_uncle', '伯父'], ['elder_aunt', '伯母'], ['younger_uncle', '叔父'],
    ['younger_aunt', '婶婶'], ['paternal_aunt_husband', '姑父'], ['paternal_aunt', '姑妈'], ['maternal_uncle', '舅父'],
    ['maternal_uncle_wife', '舅妈'], ['maternal_aunt_husband', '姨父'], ['maternal_aunt', '姨妈'], ['paternal_cousin', '堂兄弟姐妹'],
    ['maternal_cousin', '表兄弟姐妹'],
  ]),
  group('社交与其他关系', [
    ['friend', '朋友'], ['colleague', '同事'], ['classmate', '同学'], ['neighbor', '邻居'], ['travel_companion', '同行人'],
    ['business_contact', '业务联系人'], ['emergency_contact', '紧急联系人'], ['other', '其他'],
  ]),
])

const LABELS = new Map<string, string>([['self', '本人'], ...RELATION_GROUPS.flatMap((g) => g.options.map((o) => [o.value, o.label] as [string, string]))])
const BY_LABEL = new Map<string, string>([...LABELS.entries()].map(([code, label]) => [label, code]))
const WORDS: Readonly<Record<string, string>> = { 本人: 'self', 父母: 'parent', 子女: 'child', 兄弟姐妹: 'sibling' }

/** The label of a code; any other text as it stands; empty "-". */
export function relationLabel(value: unknown): string {
  const text = textOf(value)
  if (!text) return '-'
  return LABELS.get(text) ?? text
}

/** A relation from the server or free text, as a code (`other` when it is none). */
export function readRelation(value: unknown): string {
  const text = textOf(value)
  if (WORDS[text]) return WORDS[text]
  if (LABELS.has(text)) return text
  return BY_LABEL.get(text) ?? 'other'
}

export type RelativeGender = 'male' | 'female' | 'other'

export interface CustomerRelative {
  relative_id: string
  name: string
  relation: string
  gender?: RelativeGender
  birthday: string
  id_card: string
  passport: string
  phone: string
  remark: string
  related_customer_id?: string
}

export interface RelativeWriteBody {
  name: string
  relation: string
  gender: string
  birthday: string | null
  id_card: string
  passport: string
  phone: string
  remark: string
}

function isPlainObject(value: unknown): value is Record<string, unknown> {
  return !!value && typeof value === 'object' && !Array.isArray(value)
}

function genderOf(value: unknown): RelativeGender | undefined {
  const text = textOf(value)
  return text === 'male' || text === 'female' || text === 'other' ? text : undefined
}

/** A server relative; fields the answer lacks are taken from `submitted` (a write's own relative). */
export function customerRelative(server: unknown, submitted?: Partial<CustomerRelative>): CustomerRelative {
  const source = isPlainObject(server) ? server : {}
  const fill = (key: keyof CustomerRelative, ...keys: string[]): string => {
    for (const k of [key, ...keys]) {
      const v = textOf(source[k])
      if (v) return v
    }
    return textOf(submitted?.[key])
  }
  const relationText = textOf(source.relation_code) || textOf(source.relation) || textOf(source.relationship) || textOf(source.relation_name)
  const relative: CustomerRelative = {
    relative_id: fill('relative_id', 'id'),
    name: fill('name', 'relative_name'),
    relation: relationText ? readRelation(relationText) : submitted?.relation ? readRelation(submitted.relation) : 'other',
    birthday: fill('birthday'),
    id_card: fill('id_card'),
    passport: fill('passport'),
    phone: fill('phone', 'mobile'),
    remark: fill('remark'),
  }
  const gender = genderOf(source.gender) ?? genderOf(submitted?.gender)
  if (gender) relative.gender = gender
  const related = fill('related_customer_id')
  if (related) relative.related_customer_id = related
  return relative
}

/** The body of POST and PUT. */
export function relativeWriteBody(relative: Partial<CustomerRelative>): RelativeWriteBody {
  const trim = (value: unknown) => textOf(value)
  const birthday = trim(relative.birthday)
  return {
    name: trim(relative.name),
    relation: trim(relative.relation),
    gender: relative.gender ?? '',
    birthday: birthday || null,
    id_card: trim(relative.id_card),
    passport: trim(relative.passport),
    phone: trim(relative.phone),
    remark: trim(relative.remark),
  }
}

export const RELATIVE_PHONE = /^1[3-9]\d{9}$/

/** The dialog's checks in their order; null when the relative may be saved. */
export function relativeProblem(relative: Partial<CustomerRelative>): string | null {
  if (!textOf(relative.name)) return '请输入关系人姓名'
  if (!textOf(relative.relation)) return '请选择关系'
  const phone = textOf(relative.phone)
  if (phone && !RELATIVE_PHONE.test(phone)) return '请输入正确的 11 位手机号'
  return null
}

/** A relative's id until the server gives one: "REL-" + the time in upper-case base 36. */
export function provisionalRelativeId(now = Date.now()): string {
  return `REL-${now.toString(36).toUpperCase()}`
}

/** Rows of the relatives tab from a working copy (`relative_list`, `relatives` or `relations`). */
export function relativeRows(record: Record<string, unknown> | null | undefined): Array<{ id: string; name: string; relation: string; gender: string; phone: string; birthday: string; raw: Record<string, unknown> }> {
  const source = record ?? {}
  const list = [source.relative_list, source.relatives, source.relations].find(Array.isArray) as unknown[] | undefined
  return (list ?? []).filter(isPlainObject).map((item) => ({
    id: textOf(item.relative_id) || textOf(item.id),
    name: textOf(item.name) || textOf(item.relative_name),
    relation: relationLabel(textOf(item.relation) || textOf(item.relationship) || textOf(item.relation_name)),
    gender: ({ male: '男', female: '女', other: '其他' } as Record<string, string>)[textOf(item.gender)] ?? '-',
    phone: textOf(item.phone) || textOf(item.mobile),
    birthday: textOf(item.birthday).slice(0, 10),
    raw: item,
  }))
}
