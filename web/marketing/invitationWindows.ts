// What the three invitation windows check before they send their notice.
import { dayInRange, periodOf } from './marketingActivityDetailPanel'

export const TEXT_PLAN_INVALID = '请选择客户参加日期和参加时段'

type Payload = Record<string, unknown> | null
const text = (v: unknown): string => (typeof v === 'string' ? v.trim() : '')

export interface InvitationWindowPayload {
  recordId: string
  activityName: string
  startDate: string
  endDate: string
  originWindowLabel: string
  eventUpcoming: boolean
  invitationId: string
  customerName: string
  attendanceDate: string
  attendancePeriod: 'morning' | 'afternoon'
  remark: string
}

export function readInvitationWindowPayload(raw: Payload): InvitationWindowPayload {
  const p = raw ?? {}
  return {
    recordId: text(p.recordId),
    activityName: text(p.activityName),
    startDate: text(p.startDate),
    endDate: text(p.endDate),
    originWindowLabel: text(p.originWindowLabel),
    eventUpcoming: p.eventUpcoming === true,
    invitationId: text(p.invitationId),
    customerName: text(p.customerName),
    attendanceDate: text(p.attendanceDate),
    attendancePeriod: text(p.attendancePeriod) === 'afternoon' ? 'afternoon' : 'morning',
    remark: typeof p.remark === 'string' ? p.remark : '',
  }
}

/** The problem of a plan, or '' when the day lies in the event and the half-day is set. */
export function planProblem(day: string, period: string, start: string, end: string): string {
  return dayInRange(day, start, end) && periodOf(period) ? '' : TEXT_PLAN_INVALID
}

export function selectionProblem(ids: readonly string[], day: string, period: string, start: string, end: string): string {
  if (!ids.length) return '请至少选择一位客户'
  return planProblem(day, period, start, end)
}

export function temporaryProblem(v: { customerName: string; customerPhone: string; storeID: string; attendanceDate: string; attendancePeriod: string }, storeCount: number, start: string, end: string): string {
  if (!v.customerName.trim() || !v.customerPhone.trim()) return '请填写客户姓名和联系电话'
  const plan = planProblem(v.attendanceDate, v.attendancePeriod, start, end)
  if (plan) return plan
  if (storeCount > 1 && !v.storeID) return '请选择归属门店'
  return ''
}
