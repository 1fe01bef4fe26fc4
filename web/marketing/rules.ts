// Marketing rules: event status and its label, the event write body and the
// day format the server takes, coupon batch types, and the coupon and gift
// records of a customer as the store keeps them.
import type { ModuleRow, Tone } from '../engine/modulePages'

const text = (value: unknown): string => (typeof value === 'string' ? value.trim() : typeof value === 'number' && Number.isFinite(value) ? String(value) : '')

export type EventStatus = 'upcoming' | 'ongoing' | 'ended'

const UPCOMING = new Set(['upcoming', 'prepare', 'preparing', '即将开始', '筹备中'])
const ONGOING = new Set(['ongoing', 'running', '进行中'])

export const EVENT_STATUS_LABELS: Readonly<Record<EventStatus, { label: string; colour: 'warning' | 'primary' | 'success' }>> = Object.freeze({
  upcoming: { label: '即将开始', colour: 'warning' },
  ongoing: { label: '进行中', colour: 'primary' },
  ended: { label: '已结束', colour: 'success' },
})

/** `event_status_code`, else `status`, trimmed and lower-cased; anything unknown reads as ended. */
export function eventStatus(record: Record<string, unknown>): EventStatus {
  const value = (text(record.event_status_code) || text(record.status)).toLowerCase()
  if (UPCOMING.has(value)) return 'upcoming'
  if (ONGOING.has(value)) return 'ongoing'
  return 'ended'
}

/** A chosen day as the server takes it: `YYYY-MM-DDT00:00:00+08:00`; empty or malformed gives nothing. */
export function serverDay(value: unknown): string | undefined {
  const day = text(value).slice(0, 10)
  if (!/^\d{4}-\d{2}-\d{2}$/.test(day)) return undefined
  const [y, m, d] = day.split('-').map(Number) as [number, number, number]
  const check = new Date(Date.UTC(y, m - 1, d))
  if (check.getUTCFullYear() !== y || check.getUTCMonth() !== m - 1 || check.getUTCDate() !== d) return undefined
  return `${day}T00:00:00+08:00`
}

export interface EventWriteBody {
  name: string
  start_date?: string
  end_date?: string
  location: string
  description: string
  organizer_user_id: string
}

export function eventWriteBody(
  form: { name?: unknown; start_date?: unknown; end_date?: unknown; location?: unknown; description?: unknown },
  organizerUserId: string,
): EventWriteBody {
  const body: EventWriteBody = {
    name: text(form.name),
    location: text(form.location),
    description: text(form.description),
    organizer_user_id: organizerUserId,
  }
  const start = serverDay(form.start_date)
  const end = serverDay(form.end_date)
  if (start) body.start_date = start
  if (end) body.end_date = end
  return body
}

export type CouponType = 'fixed' | 'percentage' | 'direct'

export const COUPON_TYPE_LABELS: Readonly<Record<CouponType, string>> = Object.freeze({ fixed: '满减券', percentage: '折扣券', direct: '直减券' })

/** A coupon batch's type with its aliases; anything else `fixed`. */
export function couponType(value: unknown): CouponType {
  const t = text(value).toLowerCase()
  if (['fixed', 'fixed_amount', '满减券', '固定券'].includes(t)) return 'fixed'
  if (['percentage', 'percent', '折扣券'].includes(t)) return 'percentage'
  if (['direct', '直发券', '直减券'].includes(t)) return 'direct'
  return 'fixed'
}

export type RecordList = 'issue-records' | 'usage-records'

export interface CustomerCouponRecord extends ModuleRow {
  record_id: string
  record_status: string
  record_type: '礼品' | '优惠券'
  item_name: string
  customer_id: string
  customer_name: string
  quantity: number
}

function quantity(value: unknown): number {
  const n = typeof value === 'number' ? value : typeof value === 'string' && value.trim() !== '' ? Number(value) : NaN
  return Number.isFinite(n) ? n : 0
}

/** A coupon or gift record of one of the customer's two lists; every other server field is kept. */
export function customerCouponRecord(server: Record<string, unknown>, list: RecordList): CustomerCouponRecord {
  const id = text(server.record_id) || text(server.id)
  const gift = text(server.record_type).toLowerCase() === 'gift'
  const usage = list === 'usage-records'
  const tone: Tone = usage ? 'success' : gift ? 'warn' : 'info'
  return {
    ...server,
    // the server's own state of the record, beside the list's reading of it
    record_status: text(server.status),
    id,
    record_id: id,
    record_type: gift ? '礼品' : '优惠券',
    tab: list,
    status: usage ? (gift ? '已领取' : '已使用') : gift ? '待领取' : '待使用',
    title: text(server.item_name),
    item_name: text(server.item_name),
    subtitle: text(server.scene),
    customer_id: text(server.customer_id),
    customer_name: text(server.customer_name),
    quantity: quantity(server.quantity),
    tone,
    tags: [],
  }
}
