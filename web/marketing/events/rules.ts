// The events page: rows, product choices, the detail description handed to the
// record-detail view, the form checks and the difference of event products.
import { formatYuan } from '../../core/utils/money'
import type { ActionDialogModel } from '../../engine/actionField'
import type { DetailField, ModuleDetailPayload } from '../../engine/moduleDetail'
import { EVENT_STATUS_LABELS, eventStatus, eventWriteBody, type EventWriteBody } from '../rules'
import { checkinLabel, invitationRecord, periodLabel, timeText, type Invitation } from '../marketingActivityDetailPanel'

type Row = Record<string, unknown>
const text = (v: unknown): string => (typeof v === 'string' ? v.trim() : typeof v === 'number' && Number.isFinite(v) ? String(v) : '')
const num = (v: unknown): number => (Number.isFinite(Number(v)) ? Number(v) : 0)

export const PAGE_KEY = 'marketing-activities'
export const SAVE_LABEL = '保存会销活动'
export const DETAIL_WINDOW = { width: 1120, height: 860, minWidth: 960, minHeight: 680 } as const
export const FORM_WINDOW = { width: 820, height: 760, minWidth: 720, minHeight: 620 } as const
export const TEXT_PRODUCT_ROW = '请为活动产品同时选择线路并填写有效活动价'
export const TEXT_INCOMPLETE = '请完整填写活动信息'

export interface EventRow extends Row {
  id: string
  event_id: string
  title: string
  subtitle: string
  event_status_code: string
  participation_count: number
}

export function eventRow(server: Row): EventRow {
  return {
    ...server,
    id: text(server.event_id),
    event_id: text(server.event_id),
    title: text(server.name) || '未命名活动',
    subtitle: text(server.description),
    event_status_code: text(server.status),
    participation_count: num(server.participant_count),
  }
}

export interface ProductChoice {
  id: string
  product_id: string
  product_name: string
  title: string
  adultPrice: number
}

export function productChoice(server: Row): ProductChoice {
  const id = text(server.product_id) || text(server.id)
  const name = text(server.product_name) || text(server.name) || text(server.title) || '未命名产品'
  const adult = server.adult_price ?? server.price_adult ?? server.amount
  return { id, product_id: id, product_name: name, title: name, adultPrice: num(adult) }
}

export const day10 = (v: unknown): string => text(v).slice(0, 10)

export function rangeText(start: unknown, end: unknown): string {
  const a = day10(start)
  const b = day10(end)
  if (a && b) return `${a} 至 ${b}`
  return a || b || '-'
}

export const statusOf = (row: Row) => EVENT_STATUS_LABELS[eventStatus(row)]

export interface FormRow {
  productID: string
  price: number | null | undefined
}

export interface EventForm {
  name: string
  startDate: string
  endDate: string
  location: string
  description: string
  rows: FormRow[]
}

/** The product rows to keep, or the problem that stops the save. */
export function formProducts(rows: readonly FormRow[], choices: readonly ProductChoice[]): { product_id: string; price: number; sort: number }[] | string {
  const known = new Set(choices.map((c) => c.product_id))
  const out: { product_id: string; price: number; sort: number }[] = []
  for (const row of rows) {
    const hasPrice = typeof row.price === 'number' && Number.isFinite(row.price)
    if (!row.productID && !hasPrice) continue
    if (!known.has(row.productID) || !hasPrice || (row.price as number) < 0) return TEXT_PRODUCT_ROW
    out.push({ product_id: row.productID, price: Math.round((row.price as number) * 100) / 100, sort: out.length })
  }
  return out
}

export interface ProductDifference {
  remove: string[]
  add: { product_id: string; price: number; sort: number }[]
}

/** Only the difference: unchanged rows stay, removed or changed ones go, new or changed ones are added in order. */
export function productDifference(current: readonly Row[], wanted: readonly { product_id: string; price: number; sort: number }[]): ProductDifference {
  const same = (c: Row, w: { product_id: string; price: number; sort: number }) => text(c.product_id) === w.product_id && num(c.price) === w.price && num(c.sort) === w.sort
  const remove = current.filter((c) => !wanted.some((w) => same(c, w))).map((c) => text(c.product_id))
  const add = wanted.filter((w) => !current.some((c) => same(c, w)))
  return { remove, add }
}

export interface EventDetail extends EventRow {
  activity_products: { product_id: string; product_name: string; price: number; sort: number; status: string }[]
  invitations: Invitation[]
  invitation_count: number
  order_amount: number
}

export function eventDetail(row: Row, products: readonly Row[], invitations: readonly Row[], stats: Row, choices: readonly ProductChoice[]): EventDetail {
  const names = new Map(choices.map((c) => [c.product_id, c.product_name]))
  return {
    ...eventRow(row),
    activity_products: products
      .map((p) => ({ product_id: text(p.product_id), product_name: names.get(text(p.product_id)) ?? text(p.product_id), price: num(p.price), sort: num(p.sort), status: '活动中' }))
      .sort((a, b) => a.sort - b.sort),
    invitations: invitations.map(invitationRecord),
    invitation_count: num(stats.invitation_count),
    participation_count: num(stats.participation_count),
    order_amount: num(stats.order_amount),
    potential_customer_count: 0,
    signed_order_count: 0,
  }
}

const field = (key: string, label: string, value: unknown): DetailField => ({ key, label, value: text(value) || '-' })

/** The record-detail description of an event (the panel fills its body). */
export function eventDetailPayload(d: EventDetail): ModuleDetailPayload {
  const status = statusOf(d)
  const checked = d.invitations.filter((i) => i.checkin_status === 'checked_in')
  return {
    pageKey: PAGE_KEY,
    title: '会销活动详情',
    subtitle: d.subtitle || '活动信息与邀约统计',
    pageTitle: text(d.name) || '会销活动',
    actionLabel: status.label,
    recordId: d.event_id,
    tags: [status.label, rangeText(d.start_date, d.end_date)],
    primaryText: '关闭',
    secondaryActions: [],
    readOnly: true,
    showRecordId: false,
    summaryFields: [field('expected', '计划参与人数', num(d.expected_attendees)), field('participation', '参与人数', d.participation_count), field('invited', '已邀约', d.invitation_count)],
    sections: [
      { title: '活动信息', fields: [field('dates', '活动日期', rangeText(d.start_date, d.end_date)), field('location', '活动地点', d.location), field('organizer', '负责人', d.organizer_name)] },
      {
        title: '活动线路',
        fields: d.activity_products.length
          ? d.activity_products.map((p) => field(p.product_id, p.product_name, formatYuan(p.price)))
          : [field('none', '活动线路', '暂未配置')],
      },
      { title: '邀约概览', fields: [field('in', '已签到', checked.length), field('pending', '待签到', d.invitations.length - checked.length), field('amount', '活动订单金额', formatYuan(d.order_amount))] },
    ],
    tabs: [
      {
        key: 'invitations', title: '邀约客户列表',
        tables: [{ title: '邀约客户列表', columns: ['序号', '邀约人', '被邀约客户', '联系电话', '邀约时间', '计划参加时间', '签到状态'].map((l, i) => ({ key: `c${i}`, label: l })),
          rows: d.invitations.map((r, i) => ({ c0: i + 1, c1: r.staff_name || '—', c2: r.customer_name, c3: r.customer_phone, c4: timeText(r.invitation_time), c5: `${r.attendance_date} ${periodLabel(r.attendance_period)}`.trim(), c6: checkinLabel(r.checkin_status) })) }],
      },
      {
        key: 'checkins', title: '已签到客户',
        tables: [{ title: '已签到客户', columns: ['客户姓名', '联系电话', '邀约人', '签到时间', '签单状态', '订单金额'].map((l, i) => ({ key: `c${i}`, label: l })),
          rows: checked.map((r) => ({ c0: r.customer_name, c1: r.customer_phone, c2: r.staff_name, c3: timeText(r.checkin_at), c4: r.signed_order_id ? '已签约' : '未签约', c5: formatYuan(r.order_amount) })) }],
      },
      {
        key: 'products', title: '活动线路',
        tables: [{ title: '活动线路', columns: ['线路名称', '线路编号', '活动价', '排序', '状态'].map((l, i) => ({ key: `c${i}`, label: l })),
          rows: d.activity_products.map((p) => ({ c0: p.product_name, c1: p.product_id, c2: formatYuan(p.price), c3: p.sort + 1, c4: p.status })) }],
      },
    ],
  }
}

/** The action form of creating (no event) or editing an event; `key` is this opening's own. */
export function eventActionModel(target: EventDetail | null, choices: readonly ProductChoice[], today: string, key: string): ActionDialogModel {
  const editing = !!target
  return {
    pageKey: PAGE_KEY,
    actionLabel: SAVE_LABEL,
    actionKind: 'edit',
    title: editing ? '编辑会销活动' : '新建会销活动',
    ...(editing ? { recordId: target.event_id } : {}),
    idempotencyKey: key,
    width: '780px',
    primaryText: editing ? '保存修改' : '创建活动',
    subtitle: editing ? '仅更新基础信息，已有活动产品与活动价保持不变。' : '创建活动后，系统会按已选线路的标准成人价建立活动产品。',
    sections: [{ title: '创建说明', items: [{ label: '活动产品', value: editing ? '保留现有配置' : '未选择时可稍后补充' }] }],
    steps: editing ? ['调整活动基础信息', '确认保存'] : ['填写活动基础信息', '选择活动线路', '创建后维护邀约与签到'],
    fields: [
      { key: 'name', label: '活动名称', type: 'text', placeholder: '请输入活动名称', value: text(target?.name) },
      { key: 'start_date', label: '开始日期', type: 'date', value: day10(target?.start_date) || today },
      { key: 'end_date', label: '结束日期', type: 'date', value: day10(target?.end_date) || today },
      { key: 'location', label: '活动地点', type: 'text', placeholder: '请输入活动地点', value: text(target?.location) },
      {
        key: 'product_ids', label: '活动线路', type: 'multi-select', disabled: editing,
        options: choices.map((c) => ({ label: c.product_name, value: c.product_id })),
        value: target ? target.activity_products.map((p) => p.product_id) : [],
      },
      { key: 'description', label: '活动说明', type: 'textarea', rows: 4, placeholder: '填写活动安排、邀约说明等', value: text(target?.description) },
    ],
  }
}

/** The event products a window's creation adds: the chosen known routes in order, at their adult price. */
export function createdProducts(chosen: unknown, choices: readonly ProductChoice[]): { product_id: string; price: number; sort: number }[] {
  const byId = new Map(choices.map((c) => [c.product_id, c]))
  const ids = Array.isArray(chosen) ? chosen.map(text).filter((id) => byId.has(id)) : []
  return [...new Set(ids)].map((id, sort) => ({ product_id: id, price: byId.get(id)?.adultPrice ?? 0, sort }))
}

type EventProduct = { product_id: string; price: number; sort: number }

/** What a save of the page's form sends: the event and the product rows it should end with; else the problem. */
export function eventSaveRequest(f: EventForm, choices: readonly ProductChoice[], userId: string): { event: EventWriteBody; products: EventProduct[] } | string {
  const products = formProducts(f.rows, choices)
  if (typeof products === 'string') return products
  if (!f.name.trim() || !f.startDate || !f.endDate || !userId) return TEXT_INCOMPLETE
  return { event: eventWriteBody({ name: f.name, start_date: f.startDate, end_date: f.endDate, location: f.location, description: f.description }, userId), products }
}

/** What a save of the event window sends: the event, and for a new one the products it adds; else the problem. */
export function windowEventRequest(v: Record<string, unknown>, choices: readonly ProductChoice[], userId: string): { event: EventWriteBody; products: EventProduct[] } | string {
  const str = (x: unknown) => (typeof x === 'string' ? x.trim() : '')
  if (!str(v.name) || !str(v.start_date) || !str(v.end_date) || !userId) return TEXT_INCOMPLETE
  return {
    event: eventWriteBody({ name: v.name, start_date: v.start_date, end_date: v.end_date, location: v.location, description: v.description }, userId),
    products: createdProducts(v.product_ids, choices),
  }
}
