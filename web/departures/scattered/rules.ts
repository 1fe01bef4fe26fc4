// Scattered-tour plans (散客计划): one plan per order recorded after the fact, its
// labels, money with two decimals, the list query and the export rows.
import type { CsvValue } from '../../core/utils/csv'
import { businessDate, businessDateTime } from '../../core/utils/dates'

type Doc = Record<string, unknown>

export type PlanState = 'pending' | 'confirmed' | 'rejected'

export interface PlanTourist {
  tourist_id: string
  name: string
  gender: string
  type: string
  tourist_type: string
  phone: string
  id_card: string
  passport: string
  passport_no: string
  remark: string
}

export interface ScatteredTourPlan {
  order_id: string
  order_no: string
  store_name: string
  customer_name: string
  contact_phone: string
  product_name: string
  destination: string
  departure_date: string
  return_date: string
  order_date: string
  adult_count: number
  child_count: number
  baby_count: number
  total_amount: number
  confirmed_payment_amount: number
  status: string
  finance_payment_status?: string
  is_fully_paid: boolean
  created_at?: string
  contact_person?: string
  remark?: string
  items: Array<{ cost_price: number; quantity: number }>
  scattered_plan_status: PlanState
  decision_by?: string
  decision_at?: string
  decision_remark?: string
  travel_days?: number
  tourists: PlanTourist[]
  cost_amount: number
}

const text = (v: unknown) => (typeof v === 'string' ? v.trim() : typeof v === 'number' && Number.isFinite(v) ? String(v) : '')
const num = (v: unknown) => {
  const n = typeof v === 'number' ? v : typeof v === 'string' && v.trim() !== '' ? Number(v) : NaN
  return Number.isFinite(n) ? n : 0
}
const date = (v: unknown) => text(v).slice(0, 10)
const optional = (v: unknown) => text(v) || undefined

function tourist(value: unknown): PlanTourist {
  const t = value && typeof value === 'object' ? (value as Doc) : {}
  return {
    tourist_id: text(t.tourist_id),
    name: text(t.name) || text(t.tourist_name),
    gender: text(t.gender),
    type: text(t.type) || text(t.tourist_type),
    tourist_type: text(t.tourist_type),
    phone: text(t.phone) || text(t.contact_phone),
    id_card: text(t.id_card) || text(t.id_card_number),
    passport: text(t.passport),
    passport_no: text(t.passport_no),
    remark: text(t.remark),
  }
}

/** A plan from the server's order. */
export function scatteredTourPlan(doc: Doc): ScatteredTourPlan {
  const raw = text(doc.scattered_plan_status).toLowerCase()
  const state: PlanState = raw === 'confirmed' || raw === 'rejected' ? raw : 'pending'
  const by = state === 'confirmed' ? doc.scattered_plan_confirmed_by_name : doc.scattered_plan_rejected_by_name
  const at = state === 'confirmed' ? doc.scattered_plan_confirmed_at : doc.scattered_plan_rejected_at
  const remark = state === 'confirmed' ? doc.scattered_plan_confirm_remark : doc.scattered_plan_reject_remark
  const paid = doc.is_fully_paid
  const days = num(doc.travel_days)
  return {
    order_id: text(doc.order_id),
    order_no: text(doc.order_no),
    store_name: text(doc.store_name_snapshot) || text(doc.store_name),
    customer_name: text(doc.customer_name),
    contact_phone: text(doc.contact_phone),
    product_name: text(doc.product_name),
    destination: text(doc.destination),
    departure_date: date(doc.departure_date),
    return_date: date(doc.return_date),
    order_date: date(doc.order_date),
    adult_count: num(doc.adult_count),
    child_count: num(doc.child_count),
    baby_count: num(doc.baby_count),
    total_amount: num(doc.total_amount),
    confirmed_payment_amount: num(doc.confirmed_payment_amount),
    status: text(doc.status),
    finance_payment_status: optional(doc.finance_payment_status),
    is_fully_paid: paid === true || paid === 1 || paid === '1' || paid === 'true',
    created_at: optional(doc.created_at),
    contact_person: optional(doc.contact_person),
    remark: optional(doc.remark),
    items: (Array.isArray(doc.items) ? doc.items : []).map((i) => ({ cost_price: num((i as Doc)?.cost_price), quantity: num((i as Doc)?.quantity) })),
    scattered_plan_status: state,
    decision_by: state === 'pending' ? undefined : optional(by),
    decision_at: state === 'pending' ? undefined : optional(at),
    decision_remark: state === 'pending' ? undefined : optional(remark),
    travel_days: days > 0 ? days : undefined,
    tourists: (Array.isArray(doc.tourists) ? doc.tourists : []).map(tourist),
    cost_amount: num(doc.cost_amount),
  }
}

export const travellers = (plan: Pick<ScatteredTourPlan, 'adult_count' | 'child_count' | 'baby_count'>) => plan.adult_count + plan.child_count + plan.baby_count
/** Fully paid on this page: the confirmed payments cover the order amount. */
export const fullyPaid = (plan: Pick<ScatteredTourPlan, 'confirmed_payment_amount' | 'total_amount'>) => plan.confirmed_payment_amount >= plan.total_amount

export const PLAN_STATE_LABELS: Readonly<Record<PlanState, string>> = { pending: '待确认', confirmed: '已确认', rejected: '已驳回' }
export const PLAN_STATE_TONES: Readonly<Record<PlanState, 'warning' | 'success' | 'danger'>> = { pending: 'warning', confirmed: 'success', rejected: 'danger' }

/** The order's cost price: cost × quantity per item, a quantity of 0 or less counting as 1. */
export const orderCostPrice = (plan: Pick<ScatteredTourPlan, 'items'>) =>
  Math.round(plan.items.reduce((sum, i) => sum + i.cost_price * (i.quantity > 0 ? i.quantity : 1), 0) * 100) / 100

const HAN = /[\u4e00-\u9fff]/
const ORDER_STATUS: Readonly<Record<string, string>> = {
  deposit_paid: '已付定金', group_fee_paid: '已付团费', paid: '已付款', pending: '待处理', processing: '待处理', confirmed: '已确认',
  shipped: '已发团', completed: '已完成', refunding: '退款中', cancelled: '已取消', revoked: '已取消', refunded: '退单',
}
const TOURIST_TYPE: Readonly<Record<string, string>> = {
  adult: '成人', child: '儿童', child_no_bed: '儿童（不占床）', child_with_bed: '儿童（占床）', infant: '婴儿', baby: '婴儿',
}
function label(table: Readonly<Record<string, string>>, value: string, unknown: string): string {
  const v = value.trim()
  if (!v) return '未填写'
  return table[v.toLowerCase()] ?? (HAN.test(v) ? v : unknown)
}
export const orderStatusLabel = (value: string) => label(ORDER_STATUS, value, '未知状态')
export const touristTypeLabel = (value: string) => label(TOURIST_TYPE, value, '其他')
export function genderLabel(value: string): string {
  const v = value.trim().toLowerCase()
  if (v === 'male' || v === '男' || v === 'm') return '男'
  if (v === 'female' || v === '女' || v === 'f') return '女'
  return '未填写'
}

const PARTIAL = ['partial', 'partially_paid', 'partial_paid']
export function financeTag(plan: Pick<ScatteredTourPlan, 'is_fully_paid' | 'finance_payment_status'>): { tone: 'success' | 'warning' | 'danger'; label: string } {
  const status = (plan.finance_payment_status ?? '').toLowerCase()
  const tone = plan.is_fully_paid ? 'success' : PARTIAL.includes(status) ? 'warning' : 'danger'
  const text = plan.is_fully_paid ? '已确认全款' : status === 'paid' || status === 'confirmed' ? '已确认' : PARTIAL.includes(status) ? '部分确认' : '未确认全款'
  return { tone, label: text }
}

export interface PlanFilters {
  keyword: string
  customerName: string
  storeId: string
  departureDate: string
  state: 'all' | PlanState
}
export const emptyPlanFilters = (): PlanFilters => ({ keyword: '', customerName: '', storeId: 'all', departureDate: '', state: 'all' })

/** The list query: empty and "all" left out. */
export function planListQuery(filters: PlanFilters, page: number, perPage: number): Record<string, string | number> {
  const query: Record<string, string | number> = { page, per_page: perPage }
  const put = (key: string, value: string) => {
    const v = value.trim()
    if (v && v !== 'all') query[key] = v
  }
  put('keyword', filters.keyword)
  put('customer_name', filters.customerName)
  put('store_id', filters.storeId)
  put('departure_date', filters.departureDate)
  put('confirmation_status', filters.state)
  return query
}

/** 1 to 365 whole days. */
export const validTravelDays = (days: unknown): days is number => typeof days === 'number' && Number.isInteger(days) && days >= 1 && days <= 365

export const planCsvName = (now: Date | number = Date.now()) => `散客计划-${businessDate(now)}.csv`

export const PLAN_CSV_HEADER = [
  '订单号', '门店', '客户姓名', '联系电话', '线路名称', '目的地', '出行日期', '返程日期', '成人', '儿童', '婴儿', '出行人数', '订单金额',
  '财务确认收款', '财务确认状态', '计划确认状态', '行程天数', '订单结算价', '处理人', '处理时间', '处理备注',
] as const

export function planCsvRows(plans: readonly ScatteredTourPlan[]): CsvValue[][] {
  return [
    [...PLAN_CSV_HEADER],
    ...plans.map((p) => [
      p.order_no, p.store_name, p.customer_name, p.contact_phone, p.product_name, p.destination, p.departure_date, p.return_date,
      p.adult_count, p.child_count, p.baby_count, travellers(p), p.total_amount, p.confirmed_payment_amount,
      fullyPaid(p) ? '已确认全款' : '未确认全款', PLAN_STATE_LABELS[p.scattered_plan_status], p.travel_days ?? '', p.cost_amount,
      p.decision_by ?? '', planTime(p.decision_at), p.decision_remark ?? '',
    ]),
  ]
}

export type PlanWindowMode = 'view' | 'confirm' | 'reject'
export const PLAN_TITLES: Readonly<Record<PlanWindowMode, string>> = { confirm: '确认客户信息', reject: '驳回散客计划', view: '散客订单信息' }
export const PLAN_WINDOW_SIZE = { width: 1080, height: 760, minWidth: 920, minHeight: 620 } as const

/** A server instant (ISO with a zone) shown in business time; other texts as they are. */
export const planTime = (value: string | undefined): string => businessDateTime(value, { empty: '' })
