// Attendance: one record per user and Asia/Shanghai day, its status from the
// enterprise's work periods, and the geofence check of a clock's position.
// Positions are only checked, never kept.
import coordtransform from 'coordtransform';
import { shanghaiDate } from '../../dates.ts';
import type { DB } from '../../db.ts';
import { ApiError } from '../../http/envelope.ts';
import type { Rules } from '../../http/validate.ts';
import { allRecords, getRecord, type Doc, type StoredRecord } from '../../records.ts';
import type { AuthUser } from '../../users.ts';

export const RECORDS = 'attendance';
export const SETTINGS = 'attendance-settings';
export const FENCES = 'attendance-geofences';
export const CLOCK = 'attendance-clock';
export const SETTINGS_ID = 'settings';
export const STATUSES = ['normal', 'late', 'early', 'absent', 'leave'] as const;
export const ADMIN_ONLY = '仅管理员可维护考勤';
const DAY_MS = 24 * 3600 * 1000;

export function requireAdmin(user: AuthUser): void {
  if (!user.isAdmin) throw new ApiError(403, ADMIN_ONLY);
}

/** The service's time; tests may set it through the control operation. */
export function nowMs(db: DB): number {
  const clock = getRecord(db, CLOCK, 'clock')?.data;
  if (clock && typeof clock.at_ms === 'number' && typeof clock.set_ms === 'number') return clock.at_ms + (Date.now() - clock.set_ms);
  return Date.now();
}
export const shanghaiDay = (ms: number) => shanghaiDate(ms);
export const previousDay = (day: string) => shanghaiDay(Date.parse(`${day}T12:00:00+08:00`) - DAY_MS);
/** Minutes since midnight of an `HH:mm` text, or NaN. */
export function minutes(text: unknown): number {
  const m = typeof text === 'string' ? /^([01]\d|2[0-3]):([0-5]\d)$/.exec(text.trim()) : null;
  return m ? Number(m[1]) * 60 + Number(m[2]) : NaN;
}
/** Minutes of an instant after midnight of the given Shanghai day (over 1440 on the next day). */
export const minutesOnDay = (ms: number, day: string) => Math.floor((ms - Date.parse(`${day}T00:00:00+08:00`)) / 60000);
export const instantOf = (day: string, hhmm: string) => new Date(`${day}T${hhmm.trim()}:00+08:00`).toISOString();

export interface Period { name: string; start_time: string; end_time: string }
export interface Settings { work_periods: Period[]; work_start_time: string; work_end_time: string; geofence_enabled: boolean; geofence_failure_mode: 'reject' | 'allow'; max_location_accuracy_meters: number }

export const DEFAULT_SETTINGS: Settings = {
  work_periods: [{ name: '上午', start_time: '09:00', end_time: '12:00' }, { name: '下午', start_time: '13:00', end_time: '18:00' }],
  work_start_time: '09:00', work_end_time: '18:00', geofence_enabled: false, geofence_failure_mode: 'reject', max_location_accuracy_meters: 100,
};

export const readSettings = (db: DB): Settings => (getRecord(db, SETTINGS, SETTINGS_ID)?.data as unknown as Settings | undefined) ?? DEFAULT_SETTINGS;

export const settingsRules: Rules = {
  work_periods: { type: 'array', required: true, min: 1, max: 6 },
  work_start_time: { type: 'string', max: 5 },
  work_end_time: { type: 'string', max: 5 },
  geofence_enabled: { type: 'boolean', required: true },
  geofence_failure_mode: { type: 'string', required: true, oneof: ['reject', 'allow'] },
  max_location_accuracy_meters: { type: 'number', required: true, min: 1, max: 5000 },
};

/** The periods in order, each later than and not overlapping the one before. */
export function checkPeriods(raw: unknown[]): Period[] {
  let previousEnd = -1;
  return raw.map((item, i) => {
    const p = (item && typeof item === 'object' ? item : {}) as Record<string, unknown>;
    const name = typeof p.name === 'string' ? p.name.trim() : '';
    const start = minutes(p.start_time);
    const end = minutes(p.end_time);
    const n = i + 1;
    if (!name || name.length > 40 || Number.isNaN(start) || Number.isNaN(end)) throw new ApiError(400, `请完整填写第 ${n} 个打卡时段`);
    if (end <= start) throw new ApiError(400, `第 ${n} 个时段下班时间必须晚于上班时间`);
    if (start < previousEnd) throw new ApiError(400, `第 ${n} 个时段不能与上一时段重叠`);
    previousEnd = end;
    return { name, start_time: String(p.start_time).trim(), end_time: String(p.end_time).trim() };
  });
}

export const fenceRules: Rules = {
  store_id: { type: 'string', max: 64, nullable: true },
  name: { type: 'string', required: true, min: 1, max: 60 },
  address: { type: 'string', max: 200 },
  latitude: { type: 'number', required: true, min: -90, max: 90 },
  longitude: { type: 'number', required: true, min: -180, max: 180 },
  radius_meters: { type: 'number', required: true, min: 50, max: 5000 },
  coord_type: { type: 'string', oneof: ['wgs84', 'gcj02'] },
  is_enabled: { type: 'boolean' },
};

export const presentFence = (rec: StoredRecord): Doc => ({ ...rec.data, geofence_id: rec.id, id: rec.id, created_at: rec.created_at, updated_at: rec.updated_at });

export interface Position { latitude: number; longitude: number; accuracy_meters: number | null; coord_type: 'wgs84' | 'gcj02' }

/** The position of a clock body; null when none was sent. Malformed values are refused. */
export function positionOf(body: unknown): Position | null {
  const b = (body && typeof body === 'object' && !Array.isArray(body) ? body : {}) as Record<string, unknown>;
  if (b.latitude === undefined && b.longitude === undefined) return null;
  const lat = b.latitude;
  const lon = b.longitude;
  if (typeof lat !== 'number' || typeof lon !== 'number' || !Number.isFinite(lat) || !Number.isFinite(lon) || Math.abs(lat) > 90 || Math.abs(lon) > 180) {
    throw new ApiError(400, '定位坐标无效');
  }
  const acc = b.accuracy_meters;
  if (acc !== undefined && acc !== null && (typeof acc !== 'number' || !Number.isFinite(acc) || acc < 0)) throw new ApiError(400, '定位精度无效');
  const type = b.coord_type === undefined ? 'wgs84' : b.coord_type;
  if (type !== 'wgs84' && type !== 'gcj02') throw new ApiError(400, '坐标类型无效');
  return { latitude: lat, longitude: lon, accuracy_meters: typeof acc === 'number' ? acc : null, coord_type: type };
}

/** Great-circle distance in metres. */
export function distanceMeters(lat1: number, lon1: number, lat2: number, lon2: number): number {
  const rad = Math.PI / 180;
  const a = Math.sin(((lat2 - lat1) * rad) / 2) ** 2 + Math.cos(lat1 * rad) * Math.cos(lat2 * rad) * Math.sin(((lon2 - lon1) * rad) / 2) ** 2;
  return 2 * 6371008.8 * Math.asin(Math.min(1, Math.sqrt(a)));
}

/** A point as the fence's datum: a wgs84 point is shifted for a gcj02 fence and back. */
function inDatum(p: Position, datum: string): [number, number] {
  if (p.coord_type === datum) return [p.latitude, p.longitude];
  const [lon, lat] = datum === 'gcj02' ? coordtransform.wgs84togcj02(p.longitude, p.latitude) : coordtransform.gcj02towgs84(p.longitude, p.latitude);
  return [lat, lon];
}

export function insideFence(p: Position, fence: Doc): boolean {
  const [lat, lon] = inDatum(p, fence.coord_type === 'gcj02' ? 'gcj02' : 'wgs84');
  return distanceMeters(lat, lon, Number(fence.latitude), Number(fence.longitude)) <= Number(fence.radius_meters);
}

/** Why a position does not satisfy the geofence rules, or null when it does (or they are off). */
export function positionProblem(db: DB, settings: Settings, user: AuthUser, p: Position | null): string | null {
  if (!settings.geofence_enabled) return null;
  if (!p) return '未获取到定位信息，无法校验考勤范围';
  const limit = settings.max_location_accuracy_meters;
  if (p.accuracy_meters === null || p.accuracy_meters > limit) return `定位精度不足，需在 ${limit} 米以内`;
  const store = user.row.store_id ?? '';
  const fences = allRecords(db, FENCES).map((f) => f.data).filter((f) => f.is_enabled !== false && (!f.store_id || f.store_id === store));
  return fences.some((f) => insideFence(p, f)) ? null : '当前位置不在考勤电子围栏范围内';
}

/** The status from the clocks and the periods: late after the first start, early before the last end. */
export function statusOf(settings: Settings, day: string, clockIn: string | null, clockOut: string | null): string {
  const periods = settings.work_periods.length ? settings.work_periods : DEFAULT_SETTINGS.work_periods;
  if (clockIn && minutesOnDay(Date.parse(clockIn), day) > minutes(periods[0].start_time)) return 'late';
  if (clockOut && minutesOnDay(Date.parse(clockOut), day) < minutes(periods[periods.length - 1].end_time)) return 'early';
  return 'normal';
}

export const correctionRules: Rules = {
  date: { type: 'date', required: true },
  clock_in: { type: 'string', max: 5 },
  clock_out: { type: 'string', max: 5 },
  status: { type: 'string', required: true, oneof: STATUSES },
  remark: { type: 'string', max: 500 },
};
