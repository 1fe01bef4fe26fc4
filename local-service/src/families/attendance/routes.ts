// Attendance records, clocks, corrections, statistics, settings and geofences.
// Everyone reads their own records; administrators read everyone's and keep
// the settings and fences. Clocks are checked against the fences here.
import crypto from 'node:crypto';
import type { FastifyInstance } from 'fastify';
import { pageOfRows, queryText, zhCompare } from '../../collections.ts';
import { ApiError, NO_CONTENT, notFound } from '../../http/envelope.ts';
import { addRoute, requireUser, type Service } from '../../http/routes.ts';
import { validateBody } from '../../http/validate.ts';
import { allRecords, deleteRecord, getRecord, insertRecord, updateRecord, type Doc, type StoredRecord } from '../../records.ts';
import { requireStoreWrite, type AuthUser } from '../../users.ts';
import {
  checkPeriods, correctionRules, FENCES, fenceRules, instantOf, minutes, nowMs, positionOf, positionProblem,
  presentFence, previousDay, readSettings, RECORDS, requireAdmin, SETTINGS, SETTINGS_ID, settingsRules, shanghaiDay, statusOf, STATUSES,
} from './rules.ts';

const EXCEPTIONS = new Set(['late', 'early', 'absent']);
const saved = (r: ReturnType<typeof updateRecord>): StoredRecord => {
  if (typeof r === 'string') throw notFound('记录不存在');
  return r;
};

export function registerAttendance(app: FastifyInstance, service: Service): void {
  const { db } = service;
  const present = (rec: StoredRecord): Doc => ({ ...rec.data, record_id: rec.id, id: rec.id, created_at: rec.created_at, updated_at: rec.updated_at });
  const ownOn = (userId: string, day: string) => allRecords(db, RECORDS).find((r) => r.data.user_id === userId && r.data.date === day);
  /** Today's record, else yesterday's when its shift is still open. */
  const current = (user: AuthUser): StoredRecord | undefined => {
    const today = shanghaiDay(nowMs(db));
    const own = ownOn(user.row.user_id, today);
    if (own) return own;
    const open = ownOn(user.row.user_id, previousDay(today));
    return open && open.data.clock_in && !open.data.clock_out ? open : undefined;
  };
  const departmentName = (id: string | null) => (id ? String(getRecord(db, 'departments', id)?.data.name ?? '') : '');

  /** Applies the fence rules: refuses in reject mode, marks the record in allow mode. */
  const checkPosition = (user: AuthUser, body: unknown): { location_exception: boolean; location_note: string } => {
    const settings = readSettings(db);
    const problem = positionProblem(db, settings, user, positionOf(body));
    if (problem && settings.geofence_failure_mode !== 'allow') throw new ApiError(400, problem);
    return { location_exception: Boolean(problem), location_note: problem ?? '' };
  };

  addRoute(app, service, {
    method: 'GET',
    path: RECORDS,
    permission: 'attendance.view',
    handler: (ctx) => {
      const user = requireUser(ctx);
      const q = ctx.query;
      const keyword = user.isAdmin ? queryText(q.keyword)?.toLowerCase() : undefined;
      const department = user.isAdmin ? queryText(q.department_id) : undefined;
      const [month, from, to, status] = [queryText(q.month), queryText(q.start_date), queryText(q.end_date), queryText(q.status)];
      const rows = allRecords(db, RECORDS)
        .filter((r) => user.isAdmin || r.data.user_id === user.row.user_id)
        .filter((r) => {
          const d = r.data;
          const day = String(d.date);
          if (keyword && !String(d.username).toLowerCase().includes(keyword)) return false;
          if (department && d.department_id !== department) return false;
          if (month && !day.startsWith(month)) return false;
          if ((from && day < from) || (to && day > to)) return false;
          if (status === 'exception') return EXCEPTIONS.has(String(d.status)) || d.location_exception === true;
          return !status || d.status === status;
        })
        .sort((a, b) => String(b.data.date).localeCompare(String(a.data.date)) || zhCompare(String(a.data.username), String(b.data.username)))
        .map(present);
      return pageOfRows(rows, q, 10);
    },
  });

  addRoute(app, service, {
    method: 'GET',
    path: `${RECORDS}/today`,
    permission: 'attendance.view',
    handler: (ctx) => {
      const rec = current(requireUser(ctx));
      return rec ? present(rec) : null;
    },
  });

  addRoute(app, service, {
    method: 'GET',
    path: `${RECORDS}/statistics`,
    permission: 'attendance.view',
    handler: (ctx) => {
      const user = requireUser(ctx);
      const today = shanghaiDay(nowMs(db));
      const from = queryText(ctx.query.start_date) ?? today;
      const to = queryText(ctx.query.end_date) ?? today;
      const counts: Record<string, number> = Object.fromEntries(STATUSES.map((s) => [s, 0]));
      for (const r of allRecords(db, RECORDS)) {
        const day = String(r.data.date);
        if ((user.isAdmin || r.data.user_id === user.row.user_id) && day >= from && day <= to && String(r.data.status) in counts) counts[String(r.data.status)]++;
      }
      return counts;
    },
  });

  addRoute(app, service, {
    method: 'POST',
    path: `${RECORDS}/clock-in`,
    permission: 'attendance.create',
    handler: (ctx) => {
      const user = requireUser(ctx);
      const at = nowMs(db);
      const today = shanghaiDay(at);
      return db.transaction(() => {
        const open = current(user);
        if (open && open.data.date === today) throw new ApiError(409, '今日已上班打卡');
        if (open) throw new ApiError(409, '上一班次尚未下班打卡，请先下班打卡');
        const location = checkPosition(user, ctx.body);
        const clockIn = new Date(at).toISOString();
        const settings = readSettings(db);
        const rec = insertRecord(db, RECORDS, crypto.randomUUID(), {
          user_id: user.row.user_id, username: user.row.real_name, department_id: user.row.department_id ?? '', department_name: departmentName(user.row.department_id),
          date: today, clock_in: clockIn, clock_out: '', status: statusOf(settings, today, clockIn, null), remark: '', ...location,
        });
        return present(rec);
      })();
    },
  });

  addRoute(app, service, {
    method: 'POST',
    path: `${RECORDS}/clock-out`,
    permission: 'attendance.create',
    handler: (ctx) => {
      const user = requireUser(ctx);
      const at = nowMs(db);
      return db.transaction(() => {
        const rec = current(user);
        if (!rec || !rec.data.clock_in) throw new ApiError(400, '请先上班打卡');
        if (rec.data.clock_out) throw new ApiError(409, '今日已下班打卡');
        const location = checkPosition(user, ctx.body);
        const clockOut = new Date(at).toISOString();
        const day = String(rec.data.date);
        const status = statusOf(readSettings(db), day, String(rec.data.clock_in), clockOut);
        const exception = rec.data.location_exception === true || location.location_exception;
        const note = [rec.data.location_note, location.location_note].filter(Boolean).join('；');
        return present(saved(updateRecord(db, RECORDS, rec.id, { ...rec.data, clock_out: clockOut, status, location_exception: exception, location_note: note })));
      })();
    },
  });

  addRoute(app, service, {
    method: 'PUT',
    path: `${RECORDS}/:id`,
    handler: (ctx) => {
      requireAdmin(requireUser(ctx));
      const rec = getRecord(db, RECORDS, ctx.params.id);
      if (!rec) throw notFound('考勤记录不存在');
      const input = validateBody('AttendanceCorrection', ctx.body, correctionRules);
      const day = String(input.date);
      const [clockIn, clockOut] = [String(input.clock_in ?? ''), String(input.clock_out ?? '')];
      if (clockIn && Number.isNaN(minutes(clockIn))) throw new ApiError(400, '上班时间格式错误，应为 HH:mm');
      if (clockOut && Number.isNaN(minutes(clockOut))) throw new ApiError(400, '下班时间格式错误，应为 HH:mm');
      if (clockIn && clockOut && minutes(clockOut) <= minutes(clockIn)) throw new ApiError(400, '下班时间必须晚于上班时间');
      const clash = allRecords(db, RECORDS).find((r) => r.id !== rec.id && r.data.user_id === rec.data.user_id && r.data.date === day);
      if (clash) throw new ApiError(409, '该员工当天已有考勤记录');
      return present(saved(updateRecord(db, RECORDS, rec.id, {
        ...rec.data, date: day, clock_in: clockIn ? instantOf(day, clockIn) : '', clock_out: clockOut ? instantOf(day, clockOut) : '', status: input.status, remark: input.remark ?? '',
      })));
    },
  });

  addRoute(app, service, {
    method: 'GET',
    path: `${RECORDS}/settings`,
    handler: (ctx) => {
      requireAdmin(requireUser(ctx));
      return readSettings(db);
    },
  });

  addRoute(app, service, {
    method: 'PUT',
    path: `${RECORDS}/settings`,
    handler: (ctx) => {
      requireAdmin(requireUser(ctx));
      const input = validateBody('AttendanceSettings', ctx.body, settingsRules);
      const periods = checkPeriods(input.work_periods as unknown[]);
      const settings = {
        work_periods: periods, work_start_time: periods[0].start_time, work_end_time: periods[periods.length - 1].end_time,
        geofence_enabled: input.geofence_enabled, geofence_failure_mode: input.geofence_failure_mode, max_location_accuracy_meters: input.max_location_accuracy_meters,
      };
      if (getRecord(db, SETTINGS, SETTINGS_ID)) updateRecord(db, SETTINGS, SETTINGS_ID, settings);
      else insertRecord(db, SETTINGS, SETTINGS_ID, settings);
      return settings;
    },
  });

  addRoute(app, service, {
    method: 'GET',
    path: `${RECORDS}/geofences`,
    handler: (ctx) => {
      requireAdmin(requireUser(ctx));
      return allRecords(db, FENCES).map(presentFence);
    },
  });

  const fenceBody = (user: AuthUser, body: unknown): Doc => {
    const input = validateBody('AttendanceGeofence', body, fenceRules);
    const storeId = typeof input.store_id === 'string' ? input.store_id : '';
    if (storeId && !getRecord(db, 'stores', storeId)) throw new ApiError(400, '门店不存在');
    if (storeId) requireStoreWrite(db, user, storeId);
    return {
      store_id: storeId, name: input.name, address: input.address ?? '', latitude: input.latitude, longitude: input.longitude,
      radius_meters: Math.round(input.radius_meters as number), coord_type: input.coord_type ?? 'wgs84', is_enabled: input.is_enabled !== false,
    };
  };
  addRoute(app, service, {
    method: 'POST',
    path: `${RECORDS}/geofences`,
    handler: (ctx) => {
      const user = requireUser(ctx);
      requireAdmin(user);
      return presentFence(insertRecord(db, FENCES, crypto.randomUUID(), fenceBody(user, ctx.body)));
    },
  });
  addRoute(app, service, {
    method: 'PUT',
    path: `${RECORDS}/geofences/:id`,
    handler: (ctx) => {
      const user = requireUser(ctx);
      requireAdmin(user);
      if (!getRecord(db, FENCES, ctx.params.id)) throw notFound('电子围栏不存在');
      return presentFence(saved(updateRecord(db, FENCES, ctx.params.id, fenceBody(user, ctx.body))));
    },
  });
  addRoute(app, service, {
    method: 'DELETE',
    path: `${RECORDS}/geofences/:id`,
    handler: (ctx) => {
      requireAdmin(requireUser(ctx));
      if (!deleteRecord(db, FENCES, ctx.params.id)) throw notFound('电子围栏不存在');
      return NO_CONTENT;
    },
  });
}
