// The 画像 tab's readings of the profile analytics merged into the working copy.
import { businessDateTime } from '../../core/utils/dates'
import { formatYuan } from '../../core/utils/money'
import { CUSTOMER_STATUS_LABELS, customerSourceLabel, textOf } from '../rules'
import type { CustomerRecord } from '../types'
import { ageYears, genderLabel, isRow, rowsOf as rows } from './rules'

type Row = Record<string, unknown>
/** Texts joined with " · ", "-" when none. */
export const joined = (...parts: unknown[]) => parts.map(textOf).filter(Boolean).join(' · ') || '-'
const shownTime = (value: unknown) => businessDateTime(textOf(value), { empty: '' })

/** A coupon acquisition's line: how, where and when (on the agency's clock). */
export const acquisitionLine = (record: Record<string, unknown>) => joined(record.issue_method_text, record.scene_text, shownTime(record.issued_at))
/** An activity record's line: its type and date or invitation time (on the agency's clock). */
export const activityLine = (record: Record<string, unknown>) => joined(record.activity_type_text, shownTime(textOf(record.activity_date) || textOf(record.invitation_time)))

const num = (value: unknown): number => {
  const n = typeof value === 'number' ? value : typeof value === 'string' && value.trim() !== '' ? Number(value) : NaN
  return Number.isFinite(n) ? n : 0
}
const has = (value: unknown) => value !== undefined && value !== null && value !== ''
const round2 = (n: number) => Math.round(n * 100) / 100
const clamp = (n: number, low: number, high: number) => Math.min(high, Math.max(low, n))

export interface DistributionEntry {
  label: string
  type: string
  count: number
  amount: number
  percentage: number
}

/** Entries with a label, numbers read, missing percentages from the counts. */
export function distribution(value: unknown): DistributionEntry[] {
  const entries = rows(value)
    .map((row) => ({ label: textOf(row.label), type: textOf(row.type), count: num(row.count), amount: num(row.amount), given: has(row.percentage), percentage: num(row.percentage) }))
    .filter((entry) => entry.label)
  const sum = entries.reduce((total, entry) => total + entry.count, 0)
  return entries.map(({ given, ...entry }) => ({ ...entry, percentage: !given && sum > 0 ? round2((entry.count / sum) * 100) : entry.percentage }))
}

/** `rfm_score`, else figured from the total spent, its band and the status. */
export function valueScore(profile: Row): number {
  if (has(profile.rfm_score) && Number.isFinite(Number(profile.rfm_score))) return Number(profile.rfm_score)
  const spent = num(profile.total_spent)
  const band = spent <= 0 ? 0 : spent >= 100000 ? 5 : spent >= 60000 ? 4 : spent >= 30000 ? 3 : 1
  const status = textOf(profile.status)
  const statusPoints = status === 'active' ? 12 : status === 'pending' ? 8 : 3
  return clamp(Math.min(55, Math.round(spent / 2500)) + Math.min(25, 5 * band) + statusPoints, 0, 100)
}

export function frequencyText(profile: Row): string {
  const given = textOf(profile.purchase_frequency_text)
  if (given) return given
  const orders = num(profile.order_count)
  return orders <= 0 ? '暂无消费' : orders === 1 ? '低频消费' : orders <= 3 ? '稳定复购' : '高频复购'
}

export function statusText(profile: Row): string {
  const status = textOf(profile.status) as keyof typeof CUSTOMER_STATUS_LABELS
  return textOf(profile.status_text) || CUSTOMER_STATUS_LABELS[status] || '客户状态'
}

export function averageOrder(profile: Row): number {
  if (has(profile.avg_order_amount)) return num(profile.avg_order_amount)
  const orders = num(profile.order_count)
  return orders > 0 ? num(profile.total_spent) / orders : 0
}

export interface TrendBar {
  month: string
  amount: number
  orders: number
  height: number
  score: number
  level: string
}

export function trend(value: unknown): TrendBar[] {
  const entries = rows(value)
  const largest = Math.max(0, ...entries.map((e) => num(e.total_spent)))
  return entries.map((entry) => {
    const month = textOf(entry.month) || textOf(entry.label)
    const amount = num(entry.total_spent)
    return {
      month: /^\d{4}-/.test(month) ? month.slice(5) : month,
      amount,
      orders: num(entry.order_count),
      height: clamp(Math.round(largest > 0 ? (amount / largest) * 100 : 0), 4, 100),
      score: num(entry.score),
      level: textOf(entry.level_label),
    }
  })
}

export const barWidth = (percentage: number) => clamp(percentage, 4, 100)

export interface CouponUse {
  total: number
  used: number
  unused: number
  expired: number
  discount: number
}

export function couponUse(profile: Row, usedRows: number, pendingRows: number): CouponUse {
  const used = has(profile.used_coupon_count) ? num(profile.used_coupon_count) : usedRows
  const unused = has(profile.unused_coupon_count) ? num(profile.unused_coupon_count) : pendingRows
  const total = has(profile.coupon_count) ? num(profile.coupon_count) : Math.max(used + unused, rows(profile.coupon_acquisition_records).length)
  return { total, used, unused, expired: num(profile.expired_coupon_count), discount: num(profile.total_discount_amount) }
}

export function basicFacts(customer: CustomerRecord): Array<{ label: string; value: string }> {
  const profile = customer as unknown as Row
  const age = num(profile.age) > 0 ? num(profile.age) : ageYears(customer.birthday)
  return [
    { label: '姓名', value: customer.customer_name || '-' },
    { label: '电话', value: customer.phone || '-' },
    { label: '性别', value: genderLabel(customer.gender) },
    { label: '生日', value: customer.birthday.slice(0, 10) || '-' },
    { label: '年龄', value: age !== null && age > 0 ? `${age} 岁` : '-' },
    { label: '来源', value: customerSourceLabel(customer.source) },
    { label: '所属门店', value: customer.store_name || '-' },
    { label: '分组', value: customer.category_name || '-' },
  ]
}

export function travelPreference(profile: Row): { time: string; destination: string; times: DistributionEntry[]; destinations: DistributionEntry[] } | null {
  const pref = isRow(profile.travel_preference) ? profile.travel_preference : {}
  const out = {
    time: textOf(pref.preferred_departure_time),
    destination: textOf(pref.preferred_destination),
    times: distribution(pref.departure_time_distribution),
    destinations: distribution(pref.destination_distribution),
  }
  return out.time || out.destination || out.times.length || out.destinations.length ? out : null
}

export function activitySummary(profile: Row) {
  const summary = isRow(profile.activity_summary) ? profile.activity_summary : {}
  const types = distribution(summary.type_distribution)
  const records = rows(summary.records)
  const present = has(summary.participation_count) || has(summary.checked_in_count) || types.length > 0 || records.length > 0
  return {
    present,
    participation: num(summary.participation_count),
    checkedIn: num(summary.checked_in_count),
    conversion: `${num(summary.conversion_rate).toFixed(2)}%`,
    amount: formatYuan(num(summary.order_amount), '-'),
    latest: textOf(summary.latest_activity_date) || '-',
    types,
    records,
  }
}

export function interactions(profile: Row, customer: CustomerRecord) {
  const channels = rows(profile.interaction_channels).map((row) => ({ label: textOf(row.label) || textOf(row.type), count: num(row.count) })).filter((c) => c.label)
  return {
    count: has(profile.follow_up_count) ? num(profile.follow_up_count) : channels.reduce((sum, c) => sum + c.count, 0),
    lastFollow: textOf(profile.last_follow_up_date) || customer.last_follow_up_at || '-',
    lastInteraction: textOf(profile.last_interaction_date) || textOf(profile.last_follow_up_date) || customer.last_follow_up_at || '-',
    channels,
  }
}
