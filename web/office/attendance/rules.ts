// Attendance rules the page applies before it asks the server: rows, today's
// panel and clock button, the list query, correction checks, the CSV rows and
// the device position. The server decides every status.
import type { CsvValue } from '../../core/utils/csv'
import { businessClock, businessDate, businessDateTime } from '../../core/utils/dates'

type Row = Record<string, unknown>
export const ADMIN_ONLY = '当前账号暂无编辑考勤权限'
export const ATTENDANCE_STATUSES = [
  { value: 'normal', label: '正常', tag: 'success' },
  { value: 'late', label: '迟到', tag: 'warning' },
  { value: 'early', label: '早退', tag: 'danger' },
  { value: 'absent', label: '缺卡', tag: 'danger' },
  { value: 'leave', label: '请假', tag: 'info' },
] as const
export const CORRECTION_STATUSES = ['正常', '迟到', '缺卡', '请假'] as const

export function statusInfo(code: string): { label: string; tag: string } {
  const known = ATTENDANCE_STATUSES.find((s) => s.value === code)
  return known ? { label: known.label, tag: known.tag } : { label: code, tag: 'danger' }
}
/** The code of a status label; a text that is no label stays as it is. */
export const statusCode = (label: string) => ATTENDANCE_STATUSES.find((s) => s.label === label)?.value ?? label

const text = (v: unknown) => (typeof v === 'string' ? v.trim() : typeof v === 'number' ? String(v) : '')
const HHMM = /^([01]\d|2[0-3]):([0-5]\d)$/

/** A clock value as `HH:mm` in Asia/Shanghai; `HH:mm` and texts that are no date stay as they are. */
export function clockText(value: unknown): string {
  return businessClock(value, { empty: '' })
}
/** A date-time as `YYYY-MM-DD HH:mm:00` in Asia/Shanghai. */
function stampText(value: unknown): string {
  const shown = businessDateTime(value, { empty: '' })
  return /^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}$/.test(shown) ? `${shown.slice(0, 16)}:00` : shown
}

export interface AttendanceRow {
  id: string
  title: string
  department: string
  date: string
  clockIn: string
  clockOut: string
  status: string
  status_code: string
  remark: string
  owner: string
  created_at: string
  updated_at: string
}

export function attendanceRow(r: Row): AttendanceRow {
  const code = text(r.status) || 'normal'
  return {
    id: text(r.record_id) || text(r.id),
    title: text(r.username) || text(r.employee_name) || '未命名员工',
    department: text(r.department_name) || text(r.department),
    date: text(r.date) || text(r.attendance_date),
    clockIn: clockText(r.clock_in),
    clockOut: clockText(r.clock_out),
    status: statusInfo(code).label,
    status_code: code,
    remark: text(r.remark),
    owner: text(r.username),
    created_at: stampText(r.created_at),
    updated_at: stampText(r.updated_at),
  }
}

export interface TodayState {
  loaded: boolean
  loading: boolean
  record: AttendanceRow | null
}

export function todayPanelText(today: string, userName: string, state: TodayState): string {
  if (!state.loaded) return '今日考勤未就绪，请刷新后打卡'
  const r = state.record
  let line = `${today} · ${userName} · 上班：${r?.clockIn || '未打卡'}\u3000下班：${r?.clockOut || '未打卡'}`
  if (r && r.date && r.date !== today) line += ` · 跨日班次：${r.date}`
  return line
}

export function clockButton(state: TodayState, busy: boolean): { text: string; disabled: boolean } {
  const r = state.record
  const done = Boolean(r?.clockIn && r?.clockOut)
  const text = !state.loaded ? '等待今日考勤' : !r?.clockIn ? '上班打卡' : !r.clockOut ? '下班打卡' : '今日已完成'
  return { text, disabled: !state.loaded || state.loading || busy || done }
}

export interface AttendanceFilters {
  tab: 'all' | 'exception' | 'leave'
  keyword: string
  departmentId: string
  month: string
  status: string
  startDate: string
  endDate: string
}
export const emptyFilters = (): AttendanceFilters => ({ tab: 'all', keyword: '', departmentId: '', month: '', status: '', startDate: '', endDate: '' })

export function attendanceQuery(f: AttendanceFilters, admin: boolean, page: number, perPage: number): Record<string, string | number> {
  const q: Record<string, string | number> = { page, per_page: perPage }
  const set = (k: string, v: string) => {
    if (v.trim()) q[k] = v.trim()
  }
  if (admin) {
    set('keyword', f.keyword)
    set('department_id', f.departmentId)
  }
  set('month', f.month)
  set('start_date', f.startDate)
  set('end_date', f.endDate)
  set('status', f.status || (f.tab === 'all' ? '' : f.tab))
  return q
}

/** Why a correction cannot be sent, or null. */
export function correctionProblem(clockIn: string, clockOut: string): string | null {
  const a = clockIn.trim()
  const b = clockOut.trim()
  if (a && !HHMM.test(a)) return '上班时间格式错误，应为 HH:mm'
  if (b && !HHMM.test(b)) return '下班时间格式错误，应为 HH:mm'
  if (a && b && b <= a) return '下班时间必须晚于上班时间'
  return null
}

export interface StatCard { label: string; value: number; hint: string }
export function statCards(s: Row | null): StatCard[] {
  const n = (k: string) => (s && typeof s[k] === 'number' && Number.isFinite(s[k]) ? (s[k] as number) : 0)
  return [
    { label: '今日出勤', value: n('normal') + n('late') + n('early'), hint: '服务端考勤记录' },
    { label: '迟到早退', value: n('late') + n('early'), hint: '需要当天说明' },
    { label: '请假中', value: n('leave'), hint: '已登记请假记录' },
    { label: '缺卡', value: n('absent'), hint: '需要补充处理' },
  ]
}

export const EXPORT_HEADER = ['考勤日期', '员工姓名', '部门', '上班打卡', '下班打卡', '考勤状态', '备注']
export const csvRows = (rows: readonly AttendanceRow[]): CsvValue[][] => [EXPORT_HEADER, ...rows.map((r) => [r.date, r.title, r.department, r.clockIn, r.clockOut, r.status, r.remark])]

export interface ClockPosition { latitude?: number; longitude?: number; accuracy_meters?: number; coord_type?: 'wgs84' }

/** The device position (high accuracy, 10 s, never cached); {} when it cannot be read. */
export function readPosition(geo: Geolocation | undefined = globalThis.navigator?.geolocation): Promise<ClockPosition> {
  if (!geo || typeof geo.getCurrentPosition !== 'function') return Promise.resolve({})
  return new Promise((resolve) => {
    try {
      geo.getCurrentPosition(
        (p) => resolve({ latitude: p.coords.latitude, longitude: p.coords.longitude, accuracy_meters: p.coords.accuracy, coord_type: 'wgs84' }),
        () => resolve({}),
        { enableHighAccuracy: true, timeout: 10000, maximumAge: 0 },
      )
    } catch {
      resolve({})
    }
  })
}

export const shanghaiToday = (now: number = Date.now()) => businessDate(now)
