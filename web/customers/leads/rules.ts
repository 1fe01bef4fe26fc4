// Leads as the page keeps them: statuses, the normalised record, the write
// body, the page's owner-keyword query and the import file.
import { businessDateOf, businessDateTime } from '../../core/utils/dates'
import { formatYuan } from '../../core/utils/money'
import { csvRecords } from '../list/batch'
import type { CustomerOwner } from '../types'
import { numberRefusal } from '../../core/ui/numberField'

export type LeadStatusCode = 'pending' | 'following' | 'converted' | 'invalid' | 'lost'

export const LEAD_STATUSES: ReadonlyArray<{ code: LeadStatusCode; stored: string; label: string; tone: 'warning' | 'info' | 'success' | 'danger' | '' }> = [
  { code: 'pending', stored: '新线索', label: '待跟进', tone: 'warning' },
  { code: 'following', stored: '跟进中', label: '跟进中', tone: '' },
  { code: 'converted', stored: '已转客户', label: '已转化', tone: 'success' },
  { code: 'invalid', stored: '无效线索', label: '无效', tone: 'info' },
  { code: 'lost', stored: '流失', label: '流失', tone: 'info' },
]

/** A stored label or a code as the code; unknown texts kept, empty as pending. */
export function leadStatusCode(value: unknown): string {
  const t = typeof value === 'string' ? value.trim() : ''
  if (!t) return 'pending'
  return LEAD_STATUSES.find((s) => s.code === t || s.stored === t)?.code ?? t
}

/** A code as its stored label; unknown kept, empty as 新线索. */
export function leadStatusLabel(value: unknown): string {
  const t = typeof value === 'string' ? value.trim() : ''
  if (!t) return '新线索'
  return LEAD_STATUSES.find((s) => s.code === t || s.stored === t)?.stored ?? t
}

export const leadPageStatus = (code: string) => LEAD_STATUSES.find((s) => s.code === code) ?? { code, stored: code, label: code, tone: '' as const }

/** Server times as `YYYY-MM-DD HH:mm:ss` on the agency's clock; empty stays empty. */
export const leadTime = (value: unknown): string => businessDateTime(value, { empty: '' })

const num = (v: unknown) => {
  const n = Number(v)
  return v === null || v === '' || !Number.isFinite(n) ? 0 : n
}
const text = (v: unknown) => (typeof v === 'string' ? v : typeof v === 'number' ? String(v) : '')

export interface LeadRecord {
  id: string
  lead_id: string
  intent_customer_id: string
  title: string
  customer_name: string
  contact_phone: string
  phone: string
  subtitle: string
  category: string
  lead_source: string
  desired_destination: string
  travel_date: string
  traveler_count: number
  budget: number
  expected_amount: number
  status: string
  status_code: string
  owner_id: string
  owner: string
  owner_name: string
  store_id: string
  store_name_snapshot: string
  remark: string
  next_follow_at: string
  last_contact_at: string
  converted_customer_id: string
  converted_at: string
  follow_up_count: number
  tab: 'following' | 'converted' | 'invalid' | 'new'
  tone: 'info' | 'success' | 'danger' | 'warn'
  tags: string[]
  [key: string]: unknown
}

export function intentCustomerRecord(server: Record<string, unknown>, owners: readonly CustomerOwner[] = []): LeadRecord {
  const id = text(server.intent_customer_id)
  const phone = text(server.phone)
  const source = text(server.source)
  const destination = text(server.intended_destination)
  const code = leadStatusCode(server.status)
  const ownerID = text(server.owner_id)
  const ownerName = text(server.owner_name) || owners.find((o) => o.id === ownerID)?.name || (ownerID ? '已分配' : '未分配')
  const tab = code === 'following' ? 'following' : code === 'converted' ? 'converted' : code === 'invalid' || code === 'lost' ? 'invalid' : 'new'
  const budget = num(server.budget)
  return {
    ...server,
    id,
    lead_id: id,
    intent_customer_id: id,
    title: text(server.customer_name),
    customer_name: text(server.customer_name),
    contact_phone: phone,
    phone,
    subtitle: [phone, source, destination ? `想了解${destination}` : ''].filter(Boolean).join(' · '),
    category: source || '其他',
    lead_source: source || '其他',
    desired_destination: destination,
    travel_date: businessDateOf(text(server.travel_date), { empty: '' }),
    traveler_count: num(server.traveler_count),
    budget,
    expected_amount: budget,
    status: leadStatusLabel(code),
    status_code: code,
    owner_id: ownerID,
    owner: ownerName,
    owner_name: ownerName,
    store_id: text(server.store_id),
    store_name_snapshot: text(server.store_name_snapshot),
    remark: text(server.remark),
    next_follow_at: leadTime(server.next_follow_at),
    last_contact_at: leadTime(server.updated_at) || leadTime(server.created_at),
    converted_customer_id: text(server.converted_customer_id),
    converted_at: leadTime(server.converted_at),
    follow_up_count: num(server.follow_up_count),
    tab,
    tone: tab === 'following' ? 'info' : tab === 'converted' ? 'success' : tab === 'invalid' ? 'danger' : 'warn',
    tags: code === 'converted' ? ['已转化'] : [],
  }
}

export interface LeadForm {
  customerName: string
  phone: string
  source: string
  destination: string
  travelDate: string
  travelerCount: number
  budget: number | null
  remark: string
  status: string
}

export const emptyLeadForm = (): LeadForm => ({ customerName: '', phone: '', source: '', destination: '', travelDate: '', travelerCount: 1, budget: null, remark: '', status: '新线索' })

export function leadFormFrom(lead: LeadRecord): LeadForm {
  return {
    customerName: lead.customer_name,
    phone: lead.phone,
    source: text(lead.source),
    destination: lead.desired_destination,
    travelDate: lead.travel_date,
    travelerCount: lead.traveler_count,
    budget: lead.budget > 0 ? lead.budget : null,
    remark: lead.remark,
    status: lead.status_code === 'converted' ? '新线索' : lead.status,
  }
}

/** A count or budget typed out of range is refused, not made 0 by the body. */
export function leadNumbersProblem(form: Pick<LeadForm, 'travelerCount' | 'budget'>): string | null {
  return numberRefusal(form.travelerCount, { label: '出行人数', min: 0, decimals: 0 }) ?? numberRefusal(form.budget, { label: '预算', min: 0, decimals: 2 })
}

export function intentCustomerWriteBody(form: LeadForm, lead?: LeadRecord): Record<string, unknown> {
  const status = form.status && leadStatusCode(form.status) !== 'converted' ? leadStatusCode(form.status) : lead ? lead.status_code : 'pending'
  return {
    customer_name: form.customerName.trim(),
    phone: form.phone.trim(),
    source: form.source.trim(),
    intended_destination: form.destination.trim(),
    remark: form.remark.trim(),
    travel_date: form.travelDate ? form.travelDate : null,
    traveler_count: Math.max(0, Math.floor(Number(form.travelerCount) || 0)),
    budget: form.budget === null || form.budget === undefined || Number.isNaN(Number(form.budget)) ? null : Number(form.budget),
    status,
    ...(lead?.store_id ? { store_id: lead.store_id } : {}),
    ...(lead?.store_name_snapshot ? { store_name_snapshot: lead.store_name_snapshot } : {}),
  }
}

export const TOO_MANY_OWNERS = '匹配的负责人过多，请输入更完整的姓名'

export type OwnerKeyword = { ok: true; query: Record<string, string> } | { ok: false; message: string }

/** The keyword's owner parts of the query, refused when they grow too large to send. */
export function ownerKeywordQuery(keyword: string, owners: readonly CustomerOwner[]): OwnerKeyword {
  const k = keyword.trim().toLowerCase()
  if (!k) return { ok: true, query: { keyword: '', keyword_owner_ids: '', keyword_known_owner_ids: '', keyword_owner_labels: '' } }
  const named = owners.map((o) => ({ id: o.id, name: (o.name || '').toLowerCase(), label: o.name || '' }))
  const A = named.filter((o) => o.name.includes(k)).map((o) => o.id)
  const pieces = [...k.matchAll(/\s/g)].map((m) => k.slice((m.index ?? 0) + 1)).filter(Boolean)
  const O = named.filter((o) => pieces.some((p) => o.name.startsWith(p))).map((o) => [o.id, o.label])
  const S = '已分配'.includes(k) || pieces.some((p) => '已分配'.startsWith(p)) ? owners.map((o) => o.id) : []
  const labels = O.length ? JSON.stringify(O) : ''
  const size = encodeURIComponent(`${A.join(',')}&${S.join(',')}&${labels}`).length
  if (A.length > 500 || S.length > 500 || O.length > 500 || size > 6000) return { ok: false, message: TOO_MANY_OWNERS }
  return { ok: true, query: { keyword: keyword.trim(), keyword_owner_ids: A.join(','), keyword_known_owner_ids: S.join(','), keyword_owner_labels: labels } }
}

const HEADERS: Record<string, string> = {
  姓名: 'customer_name', 客户姓名: 'customer_name',
  手机: 'phone', 手机号: 'phone', 手机号码: 'phone', 电话: 'phone', 联系电话: 'phone',
  来源: 'source', 来源渠道: 'source',
  意向目的地: 'intended_destination', 目的地: 'intended_destination',
  计划出行日期: 'travel_date', 出行日期: 'travel_date',
  出行人数: 'traveler_count', 人数: 'traveler_count',
  预算: 'budget', 备注: 'remark',
}

export type LeadImportRead = { ok: true; items: Record<string, unknown>[] } | { ok: false; message: string }

/** The lead import: exact headers, rows numbered from 2, records without name and phone dropped. */
export function readLeadImport(textIn: string): LeadImportRead {
  const [header, ...records] = csvRecords(textIn)
  const columns = (header ?? []).map((h) => HEADERS[h.replace(/^\ufeff/, '').trim()] ?? '')
  if (!columns.includes('customer_name') || !columns.includes('phone')) return { ok: false, message: '导入文件必须包含“姓名”和“手机号”列' }
  const items: Record<string, unknown>[] = []
  records.forEach((record, i) => {
    const get = (key: string) => {
      const at = columns.indexOf(key)
      return at >= 0 ? (record[at] ?? '').trim() : ''
    }
    const name = get('customer_name')
    const phone = get('phone')
    if (!name && !phone) return
    const count = get('traveler_count')
    const budget = get('budget')
    items.push({
      source_row_no: i + 2,
      customer_name: name,
      phone,
      source: get('source'),
      intended_destination: get('intended_destination'),
      travel_date: get('travel_date') || null,
      traveler_count: count === '' ? 0 : Number(count) || 0,
      budget: budget === '' ? null : Number(budget),
      remark: get('remark'),
    })
  })
  return { ok: true, items }
}

// a budget of 0 is no budget given
export const budgetText = (v: number) => (v > 0 ? formatYuan(v) : '-')
export const leadRangeText = (page: number, size: number, shown: number, total: number) =>
  shown === 0 ? `显示 0-0 条，共 ${total} 条` : `显示 ${(page - 1) * size + 1}-${(page - 1) * size + shown} 条，共 ${total} 条`

/** The form as it is sent: texts trimmed, numbers as numbers (budget null when empty), a status always. */
export function leadFormToSend(form: LeadForm): LeadForm {
  const budget = form.budget === null || form.budget === undefined || (form.budget as unknown) === '' || !Number.isFinite(Number(form.budget)) ? null : Number(form.budget)
  return {
    customerName: form.customerName.trim(),
    phone: form.phone.trim(),
    source: (form.source ?? '').trim(),
    destination: form.destination.trim(),
    travelDate: (form.travelDate ?? '').trim(),
    travelerCount: Math.max(0, Math.floor(Number(form.travelerCount) || 0)),
    budget,
    remark: form.remark.trim(),
    status: form.status || '新线索',
  }
}

/** The facts a lead's detail shows, in order, as [label, text] (the window and the page's drawer alike). */
export function leadDetailFacts(l: LeadRecord): Array<[string, string]> {
  return [
    ['姓名', l.customer_name], ['手机', l.phone || '-'], ['来源', l.lead_source],
    ['意向目的地', l.desired_destination || '-'], ['计划出行', l.travel_date || '-'], ['出行人数', String(l.traveler_count)],
    ['预算', budgetText(l.budget)], ['下次跟进', l.next_follow_at.slice(0, 10) || '-'], ['负责人', l.owner_name || '-'],
    ['最近订单', String(l.last_order_no ?? '') || '-'],
  ]
}

export const isConvertedLead = (lead: { status?: unknown; status_code?: unknown }) =>
  lead.status_code === 'converted' || lead.status === 'converted' || lead.status === '已转客户'

/** The owner choices of a lead: the options, plus its current owner when they lack it. */
export function leadOwnerChoices(options: ReadonlyArray<{ value: string; label: string }>, lead: { owner_id?: string; owner_name?: string }): Array<{ value: string; label: string }> {
  const id = lead.owner_id ?? ''
  if (!id || options.some((o) => o.value === id)) return [...options]
  const name = lead.owner_name ?? ''
  return [...options, { value: id, label: name && name !== '已分配' && name !== '未分配' ? name : '当前负责人' }]
}

/** The follow-ups with a new one first (replacing one of the same id). */
export function withFollowUpFirst<T extends { follow_up_id: string }>(list: readonly T[], added: T): T[] {
  return [added, ...list.filter((f) => !added.follow_up_id || f.follow_up_id !== added.follow_up_id)]
}
