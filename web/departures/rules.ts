// Pure rules of the departure views: trip texts, the record form's
// checks in their order, return dates, blank tour codes, roster file names.
import type { DepartureRecord, RosterTourist } from './types'
import { numberRefusal } from '../core/ui/numberField'

const ISO_DATE = /^(\d{4})-(\d{2})-(\d{2})$/

/** Milliseconds of a `YYYY-MM-DD` date at UTC midnight, or NaN when it is no real date. */
function utcDay(value: string): number {
  const m = ISO_DATE.exec(value.slice(0, 10))
  if (!m) return NaN
  const ms = Date.UTC(Number(m[1]), Number(m[2]) - 1, Number(m[3]))
  return new Date(ms).toISOString().slice(0, 10) === value.slice(0, 10) ? ms : NaN
}

const DAY_MS = 24 * 3600 * 1000

/** "<n> 天" from departure to return, both days counted; "-" when either is missing, unreadable or reversed. */
export function tripLength(departureDate: string, returnDate: string): string {
  const from = utcDay(departureDate || '')
  const to = utcDay(returnDate || '')
  if (!Number.isFinite(from) || !Number.isFinite(to) || to < from) return '-'
  return `${Math.round((to - from) / DAY_MS) + 1} 天`
}

/** The return date of a product of `days` days leaving on `departureDate` (UTC calendar); empty when unreadable. */
export function returnDateFor(departureDate: string, days: number): string {
  const from = utcDay(departureDate || '')
  if (!Number.isFinite(from)) return ''
  const span = Math.max(0, Math.floor(Number(days) || 0) - 1)
  return new Date(from + span * DAY_MS).toISOString().slice(0, 10)
}

/** The first problem of a departure about to be saved, in the order the form checks them; null when none. */
export function departureProblem(record: Pick<DepartureRecord, 'productId' | 'departureDate' | 'returnDate' | 'departureCity' | 'maxCapacity' | 'confirmedCount' | 'leaderId' | 'leaderName'> & { adultPrice?: unknown }): string | null {
  if (!record.productId) return '请选择所属线路'
  if (!record.departureDate) return '请选择出发日期'
  if (!record.returnDate) return '请选择返程日期'
  if (record.returnDate < record.departureDate) return '返程日期不能早于出发日期'
  if (!(record.departureCity ?? '').trim()) return '请输入出发城市'
  if (!(Number(record.maxCapacity) >= 1)) return '计划名额必须大于 0'
  const capacity = numberRefusal(record.maxCapacity, { label: '计划名额', min: 1, max: 999, decimals: 0 })
  if (capacity) return capacity
  if (Number(record.maxCapacity) < Number(record.confirmedCount || 0)) return '计划名额不能小于已确认人数'
  if (!record.leaderId && !(record.leaderName ?? '').trim()) return '请选择旅游管家'
  return 'adultPrice' in record ? numberRefusal(record.adultPrice, { label: '成人价格', min: 0 }) : null
}

/** What saving fills in: the operator falls back to the leader, a blank tour code becomes MVDEMO-<YYYYMMDD>. */
export function completedDeparture(record: DepartureRecord): DepartureRecord {
  const next = { ...record }
  if (!next.operatorName) next.operatorName = next.leaderName
  if (!(next.tourCode ?? '').trim()) next.tourCode = `MVDEMO-${next.departureDate.replace(/-/g, '')}`
  return next
}

/** `团期游客信息_<code>.xlsx`: the tour code, else the id, with characters no file name may hold replaced by "_". */
export function rosterFileName(record: Pick<DepartureRecord, 'tourCode' | 'id'>): string {
  const code = (record.tourCode ?? '').trim() || record.id
  return `团期游客信息_${code.replace(/[\\/:*?"<>|]/g, '_')}.xlsx`
}

/** The first problem of a tourist about to be saved; null when none. */
export function touristProblem(tourist: Pick<RosterTourist, 'name' | 'phone'> & { age?: unknown }): string | null {
  if (!(tourist.name ?? '').trim()) return '请输入游客姓名'
  if (!(tourist.phone ?? '').trim()) return '请输入手机号'
  const age = numberRefusal(tourist.age, { label: '年龄', min: 0, max: 120, decimals: 0 })
  if (age) return age
  return null
}

/** A tourist the roster form starts with. */
export function newRosterTourist(handlerName: string): RosterTourist {
  return { id: '', name: '', gender: '男', idCard: '', age: 18, phone: '', touristType: '成人', orderNo: '', customerName: '', handlerName, remark: '' }
}

export const ROSTER_TOURIST_TYPES = ['成人', '儿童', '老人', '学生'] as const

/** The key of one opened create form, resent unchanged when the save is retried. */
export function newDepartureFormKey(): string {
  return `departure-create-${crypto.randomUUID()}`
}
