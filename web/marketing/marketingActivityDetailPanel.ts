// What the event panel shares with its sections, windows and exports: days and
// half-days, the texts it shows, the order of invitations, the staff choices,
// reading every page of a list, and the check-in groups.
import { businessDateTime } from '../core/utils/dates'
import type { ApiPage, ApiQuery } from '../core/api/types'
import { readAllPages } from '../core/api/pages'
import type { CsvValue } from '../core/utils/csv'
import { serverDay } from './rules'

type Row = Record<string, unknown>
const text = (value: unknown): string => (typeof value === 'string' ? value.trim() : typeof value === 'number' && Number.isFinite(value) ? String(value) : '')

export type Period = 'morning' | 'afternoon'
export const PERIOD_LABELS: Readonly<Record<Period, string>> = Object.freeze({ morning: '上午', afternoon: '下午' })
export const NO_PERIOD = '未设置时段'

/** The first ten characters when they form a real `YYYY-MM-DD`, else empty. */
export function dayOf(value: unknown): string {
  return serverDay(value)?.slice(0, 10) ?? ''
}

export function periodOf(value: unknown): Period | '' {
  const p = text(value).toLowerCase()
  return p === 'morning' || p === 'afternoon' ? p : ''
}

export function periodLabel(value: unknown): string {
  const p = periodOf(value)
  return p ? PERIOD_LABELS[p] : ''
}

export function planText(day: unknown, period: unknown): string {
  const d = dayOf(day)
  const p = periodLabel(period)
  if (!d && !p) return '未填写'
  return [d, p || NO_PERIOD].filter(Boolean).join(' ')
}

const pad = (n: number) => String(n).padStart(2, '0')

/** `YYYY-MM-DD HH:mm` in the agency's clock; an unreadable text by its first 16 characters; nothing as "—". */
export function timeText(value: unknown): string {
  const s = text(value)
  if (!s) return '—'
  const shown = businessDateTime(s)
  return shown === s ? s.slice(0, 16).replace('T', ' ') : shown.slice(0, 16)
}

export const checkinLabel = (status: unknown): string => (text(status) === 'checked_in' ? '已签到' : '未签到')

/** A valid day within the event's first and last day, each bound applying when given. */
export function dayInRange(day: unknown, start?: unknown, end?: unknown): boolean {
  const d = dayOf(day)
  if (!d) return false
  const from = dayOf(start)
  const to = dayOf(end)
  return (!from || d >= from) && (!to || d <= to)
}

export interface Invitation extends Row {
  invitation_id: string
  customer_id: string
  customer_name: string
  customer_phone: string
  staff_id: string
  staff_name: string
  invitation_time: string
  attendance_date: string
  attendance_period: Period | ''
  checkin_status: 'checked_in' | 'pending'
  checkin_at: string
  invite_type: 'temporary' | 'normal'
  remark: string
  signed_order_id: string
  order_amount: number
}

export function invitationRecord(server: Row): Invitation {
  const amount = Number(server.order_amount)
  return {
    ...server,
    invitation_id: text(server.invitation_id) || text(server.id),
    customer_id: text(server.customer_id),
    customer_name: text(server.customer_name),
    customer_phone: text(server.customer_phone),
    staff_id: text(server.staff_id),
    staff_name: text(server.staff_name),
    invitation_time: text(server.invitation_time) || text(server.created_at),
    attendance_date: dayOf(server.attendance_date),
    attendance_period: periodOf(server.attendance_period),
    checkin_status: text(server.checkin_status) === 'checked_in' ? 'checked_in' : 'pending',
    checkin_at: text(server.checkin_at),
    invite_type: text(server.invite_type) === 'temporary' ? 'temporary' : 'normal',
    remark: text(server.remark),
    signed_order_id: text(server.signed_order_id),
    order_amount: Number.isFinite(amount) ? amount : 0,
  }
}

/** Not-checked-in first, then checked-in, each in the server's order. */
export function invitationOrder<T extends { checkin_status: string }>(rows: readonly T[]): T[] {
  return [...rows.filter((r) => r.checkin_status !== 'checked_in'), ...rows.filter((r) => r.checkin_status === 'checked_in')]
}

export interface StaffChoice {
  value: string
  label: string
}

/** Active employees first, then the inviting staff of invitations not among them, sorted by name (zh-CN). */
export function staffChoices(employees: readonly Row[], invitations: readonly { staff_id: string; staff_name: string }[]): StaffChoice[] {
  const choices: StaffChoice[] = []
  const seen = new Set<string>()
  for (const e of employees) {
    const id = text(e.user_id)
    if (!id || seen.has(id)) continue
    seen.add(id)
    choices.push({ value: id, label: text(e.name) || id })
  }
  for (const i of invitations) {
    if (!i.staff_id || seen.has(i.staff_id)) continue
    seen.add(i.staff_id)
    choices.push({ value: i.staff_id, label: i.staff_name || i.staff_id })
  }
  return choices.sort((a, b) => a.label.localeCompare(b.label, 'zh-CN'))
}

export const FETCH_ALL_SIZE = 500

/** Every row of a list, 500 at a time (readAllPages); the page size is named both ways the lists take it. */
export async function fetchAll<T>(read: (query: ApiQuery) => Promise<ApiPage<T>>, query: ApiQuery = {}): Promise<T[]> {
  const { rows } = await readAllPages((page, perPage) => read({ ...query, page, per_page: perPage, page_size: perPage }), FETCH_ALL_SIZE)
  return rows
}

export interface InvitationFilters {
  keyword: string
  checkinStatus: 'all' | 'checked_in' | 'pending'
  attendanceDate: string
  attendancePeriod: 'all' | Period
  staffID: string
}

export const emptyFilters = (): InvitationFilters => ({ keyword: '', checkinStatus: 'all', attendanceDate: '', attendancePeriod: 'all', staffID: '' })

/** The list query of the filters, each left out when empty (paging is added by the caller). */
export function invitationQuery(filters: InvitationFilters): ApiQuery {
  const query: ApiQuery = {}
  const keyword = filters.keyword.trim()
  if (keyword) query.search = keyword
  if (filters.checkinStatus !== 'all') query.status = filters.checkinStatus
  const day = dayOf(filters.attendanceDate)
  if (day) query.attendance_date = day
  if (filters.attendancePeriod !== 'all') query.attendance_period = filters.attendancePeriod
  if (filters.staffID) query.staff_id = filters.staffID
  return query
}

export interface CheckinGroup {
  key: string
  heading: string
  rows: Invitation[]
}

const PERIOD_RANK: Record<string, number> = { morning: 0, afternoon: 1, '': 2 }

/** Checked-in invitations by day and half-day; days numbered from 1 in ascending order, dayless groups last. */
export function checkinGroups(rows: readonly Invitation[]): CheckinGroup[] {
  const groups = new Map<string, CheckinGroup & { day: string; period: string }>()
  for (const row of rows) {
    const key = `${row.attendance_date}|${row.attendance_period}`
    let group = groups.get(key)
    if (!group) groups.set(key, (group = { key, heading: '', rows: [], day: row.attendance_date, period: row.attendance_period }))
    group.rows.push(row)
  }
  const days = [...new Set([...groups.values()].map((g) => g.day).filter(Boolean))].sort()
  return [...groups.values()]
    .sort((a, b) => (a.day ? 0 : 1) - (b.day ? 0 : 1) || a.day.localeCompare(b.day) || (PERIOD_RANK[a.period] ?? 2) - (PERIOD_RANK[b.period] ?? 2))
    .map(({ key, rows: members, day, period }) => {
      const place = day ? `第${days.indexOf(day) + 1}天 ${day}` : '未设置参加日期'
      return { key, rows: members, heading: `${place} ${periodLabel(period) || NO_PERIOD} · 已签到 ${members.length} 人` }
    })
}

export const EXPORT_COLUMNS = ['序号', '邀请人', '被邀约客户', '联系电话', '邀约时间', '计划参加时间', '签到时间', '签到状态', '备注'] as const

/** The rows of an invitation or check-in export, header first, numbered from 1. */
export function exportRows(rows: readonly Invitation[]): CsvValue[][] {
  return [
    [...EXPORT_COLUMNS],
    ...rows.map((r, i) => [
      i + 1,
      r.staff_name || '—',
      r.customer_name || '未命名客户',
      r.customer_phone || '—',
      timeText(r.invitation_time),
      planText(r.attendance_date, r.attendance_period),
      timeText(r.checkin_at),
      checkinLabel(r.checkin_status),
      r.remark || '—',
    ]),
  ]
}

/** The counts the panel hands on with `change`. */
export function changePatch(counts: { invitation_count: number; participation_count: number; order_amount: number }) {
  return {
    invitation_count: counts.invitation_count,
    participant_count: counts.participation_count,
    participation_count: counts.participation_count,
    order_amount: counts.order_amount,
  }
}

/** Whole numbers with zh-CN grouping, never below 0. */
export const countText = (value: unknown): string => Math.max(0, Math.trunc(Number(value) || 0)).toLocaleString('zh-CN')

/** For date pickers: a calendar day outside the event's days cannot be picked. */
export function outsideEvent(start: unknown, end: unknown): (date: Date) => boolean {
  return (date) => {
    const day = `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`
    return !dayInRange(day, start, end)
  }
}
