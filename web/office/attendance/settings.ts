// Attendance settings and geofences: normalisers, the period and fence checks
// (the window before sending, the page before saving and again when
// answering), and the request bodies.
type Row = Record<string, unknown>

export interface WorkPeriod { name: string; start_time: string; end_time: string }
export interface AttendanceSettings {
  work_periods: WorkPeriod[]
  geofence_enabled: boolean
  geofence_failure_mode: 'reject' | 'allow'
  max_location_accuracy_meters: number
}
export interface Geofence {
  id: string
  store_id: string
  name: string
  store_name: string
  address: string
  latitude: number
  longitude: number
  radius_meters: number
  coord_type: 'wgs84' | 'gcj02'
  is_enabled: boolean
}
export interface StoreOption { id: string; name: string }
export interface FenceDraft { name: string; store_id: string; address: string; latitude: string | number; longitude: string | number; radius_meters: number | null; coord_type: string; is_enabled: boolean }

export const MAX_PERIODS = 6
export const FAILURE_MODES = [{ value: 'reject', label: '禁止打卡' }, { value: 'allow', label: '允许打卡并标记异常' }] as const
export const COORD_TYPES = [{ value: 'wgs84', label: 'WGS84' }, { value: 'gcj02', label: 'GCJ02' }] as const

const text = (v: unknown) => (typeof v === 'string' ? v.trim() : typeof v === 'number' ? String(v) : '')
const num = (v: unknown, fallback: number) => {
  const n = typeof v === 'number' ? v : typeof v === 'string' && v.trim() ? Number(v) : NaN
  return Number.isFinite(n) ? n : fallback
}
const HHMM = /^([01]\d|2[0-3]):([0-5]\d)$/

export const defaultSettings = (): AttendanceSettings => ({
  work_periods: [{ name: '常规班次', start_time: '09:00', end_time: '18:00' }], geofence_enabled: false, geofence_failure_mode: 'reject', max_location_accuracy_meters: 100,
})

export function normalizeSettings(raw: unknown): AttendanceSettings {
  const s = (raw && typeof raw === 'object' ? raw : {}) as Row
  const periods = (Array.isArray(s.work_periods) ? s.work_periods : [])
    .map((p) => (p && typeof p === 'object' ? (p as Row) : {}))
    .filter((p) => text(p.start_time) && text(p.end_time))
    .map((p, i) => ({ name: text(p.name) || `第${i + 1}时段`, start_time: text(p.start_time), end_time: text(p.end_time) }))
  return {
    work_periods: periods.length ? periods : [{ name: '常规班次', start_time: text(s.work_start_time) || '09:00', end_time: text(s.work_end_time) || '18:00' }],
    geofence_enabled: s.geofence_enabled === true,
    geofence_failure_mode: s.geofence_failure_mode === 'allow' ? 'allow' : 'reject',
    max_location_accuracy_meters: num(s.max_location_accuracy_meters, 100),
  }
}

export const storeOptions = (raw: unknown): StoreOption[] =>
  (Array.isArray(raw) ? raw : [])
    .map((s) => (s && typeof s === 'object' ? (s as Row) : {}))
    .map((s) => ({ id: text(s.store_id) || text(s.id), name: text(s.store_name) || text(s.name) }))
    .filter((s) => s.id)

export function normalizeGeofence(raw: unknown, stores: readonly StoreOption[]): Geofence {
  const g = (raw && typeof raw === 'object' ? raw : {}) as Row
  const storeId = text(g.store_id)
  return {
    id: text(g.geofence_id) || text(g.id),
    store_id: storeId,
    name: text(g.name),
    store_name: storeId ? stores.find((s) => s.id === storeId)?.name || storeId : '全企业通用',
    address: text(g.address),
    latitude: num(g.latitude, 0),
    longitude: num(g.longitude, 0),
    radius_meters: num(g.radius_meters, 200),
    coord_type: g.coord_type === 'gcj02' ? 'gcj02' : 'wgs84',
    is_enabled: g.is_enabled !== false,
  }
}

/** The period appended by 添加时段, or null at the limit. */
export function nextPeriod(periods: readonly WorkPeriod[]): WorkPeriod | null {
  if (periods.length >= MAX_PERIODS) return null
  const last = periods[periods.length - 1]
  const at = last?.end_time || '18:00'
  return { name: `第${periods.length + 1}时段`, start_time: last ? at : '09:00', end_time: last ? at : '18:00' }
}

/** Why the settings cannot be saved, or null. */
export function settingsProblem(s: unknown): string | null {
  if (!s || typeof s !== 'object' || Array.isArray(s)) return '考勤设置数据无效'
  const v = s as Partial<AttendanceSettings>
  const periods = Array.isArray(v.work_periods) ? v.work_periods : []
  if (!periods.length || periods.length > MAX_PERIODS) return '请完整填写第 1 个打卡时段'
  let previousEnd = ''
  for (const [i, p] of periods.entries()) {
    const n = i + 1
    const start = text(p?.start_time)
    const end = text(p?.end_time)
    if (!text(p?.name) || !HHMM.test(start) || !HHMM.test(end)) return `请完整填写第 ${n} 个打卡时段`
    if (end <= start) return `第 ${n} 个时段下班时间必须晚于上班时间`
    if (previousEnd && start < previousEnd) return `第 ${n} 个时段不能与上一时段重叠`
    previousEnd = end
  }
  const accuracy = v.max_location_accuracy_meters
  if (typeof accuracy !== 'number' || !Number.isFinite(accuracy) || accuracy < 1 || accuracy > 5000) return '定位精度阈值必须在 1 到 5000 米之间'
  return null
}

export function settingsBody(s: AttendanceSettings) {
  const periods = s.work_periods.map((p) => ({ name: text(p.name), start_time: text(p.start_time), end_time: text(p.end_time) }))
  return {
    work_start_time: periods[0]!.start_time, work_end_time: periods[periods.length - 1]!.end_time, work_periods: periods,
    geofence_enabled: s.geofence_enabled === true, geofence_failure_mode: s.geofence_failure_mode === 'allow' ? 'allow' : 'reject', max_location_accuracy_meters: s.max_location_accuracy_meters,
  }
}

const numberOf = (v: unknown) => (typeof v === 'number' ? v : typeof v === 'string' && v.trim() ? Number(v) : NaN)

export const RADIUS_REFUSAL = '半径必须在 50 到 5000 米之间'

/** Why a fence cannot be saved, or null. */
export function fenceProblem(d: Partial<FenceDraft>): string | null {
  if (!text(d.name)) return '请填写围栏名称'
  const lat = numberOf(d.latitude)
  const lon = numberOf(d.longitude)
  const radius = numberOf(d.radius_meters)
  if (!Number.isFinite(lat) || lat < -90 || lat > 90) return '纬度必须在 -90 到 90 之间'
  if (!Number.isFinite(lon) || lon < -180 || lon > 180) return '经度必须在 -180 到 180 之间'
  if (!Number.isFinite(radius) || radius < 50 || radius > 5000) return RADIUS_REFUSAL
  return null
}

export function fenceBody(d: FenceDraft) {
  return {
    ...(text(d.store_id) ? { store_id: text(d.store_id) } : {}),
    name: text(d.name), address: text(d.address), latitude: numberOf(d.latitude), longitude: numberOf(d.longitude),
    radius_meters: Math.round(numberOf(d.radius_meters)), coord_type: d.coord_type === 'gcj02' ? 'gcj02' : 'wgs84', is_enabled: d.is_enabled === true,
  }
}

export const fenceDraft = (g?: Geofence): FenceDraft => g
  ? { name: g.name, store_id: g.store_id, address: g.address, latitude: String(g.latitude), longitude: String(g.longitude), radius_meters: g.radius_meters, coord_type: g.coord_type, is_enabled: g.is_enabled }
  : { name: '', store_id: '', address: '', latitude: '', longitude: '', radius_meters: 200, coord_type: 'wgs84', is_enabled: true }

export const fenceLine = (g: Geofence) => `${g.store_name} · ${g.radius_meters} 米 · ${g.latitude}, ${g.longitude}`

type PositionReader = (geo: Geolocation | undefined) => Promise<{ latitude?: number; longitude?: number; accuracy_meters?: number }>

/** 获取当前位置: fills the draft (the page's dialog also an empty name and address); the toast to show. */
export async function fillFromPosition(draft: FenceDraft, inPage: boolean, read: PositionReader, geo: Geolocation | undefined = globalThis.navigator?.geolocation): Promise<['success' | 'warning', string]> {
  if (!geo) return ['warning', inPage ? '当前环境不支持定位，请手动填写经纬度' : '当前环境不支持定位']
  const p = await read(geo)
  if (typeof p.latitude !== 'number' || typeof p.longitude !== 'number') return ['warning', inPage ? '定位失败，请允许系统定位或手动填写坐标' : '未能获取当前位置，请检查定位权限']
  draft.latitude = p.latitude.toFixed(6)
  draft.longitude = p.longitude.toFixed(6)
  if (!inPage) return ['success', '已填入当前位置']
  if (!draft.name.trim()) draft.name = '当前位置围栏'
  if (!draft.address.trim()) draft.address = `本机定位采集，精度约 ${Math.round(p.accuracy_meters ?? 0)} 米`
  return ['success', '已采集当前位置']
}
