import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import coordtransform from 'coordtransform';
import { useResetService } from '../helpers.ts';

const { service, call, data } = useResetService(['admin', 'staff', 'manager', 'planner']);

const control = async (operation: string, body: unknown) =>
  (await fetch(`${service().base}/__control/attendance/${operation}`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(body) })).json();
const settings = (over: Record<string, unknown>) => ({
  work_periods: [{ name: '上午', start_time: '09:00', end_time: '12:00' }, { name: '下午', start_time: '13:00', end_time: '18:00' }],
  geofence_enabled: true, geofence_failure_mode: 'reject', max_location_accuracy_meters: 100, ...over,
});
const HEAD = { latitude: 39.908692, longitude: 116.459652 };
const HAIDIAN_GCJ = { latitude: 39.983424, longitude: 116.316465 };
const [wgsLon, wgsLat] = coordtransform.gcj02towgs84(HAIDIAN_GCJ.longitude, HAIDIAN_GCJ.latitude);
const at = (p: { latitude: number; longitude: number }, accuracy = 20, coord_type = 'wgs84') => ({ ...p, accuracy_meters: accuracy, coord_type });

describe('attendance', () => {
  test('geofences: reject refuses, allow records the exception; store fences, gcj02 and accuracy', async () => {
    await control('clock', { at: '2026-03-02T09:30:00+08:00' });
    assert.equal((await call('admin', 'PUT', '/api/attendance/settings', settings({}))).status, 200);
    const cases: Array<[string, string, unknown, string | null]> = [
      ['staff', 'reject', {}, '未获取到定位信息，无法校验考勤范围'],
      ['staff', 'reject', at(HEAD, 150), '定位精度不足，需在 100 米以内'],
      ['staff', 'reject', at(HAIDIAN_GCJ), '当前位置不在考勤电子围栏范围内'], // a wgs84 point taken as is lies ~500 m off the gcj02 fence
      ['admin', 'reject', at(HAIDIAN_GCJ, 20, 'gcj02'), '当前位置不在考勤电子围栏范围内'], // another store's fence
      ['staff', 'reject', at({ latitude: wgsLat, longitude: wgsLon }), null],
      ['manager', 'reject', at(HAIDIAN_GCJ, 20, 'gcj02'), null],
      ['admin', 'reject', at(HEAD), null],
      ['planner', 'allow', {}, 'exception'],
    ];
    for (const [user, mode, body, expected] of cases) {
      await data('admin', 'PUT', '/api/attendance/settings', settings({ geofence_failure_mode: mode }));
      const res = await call(user, 'POST', '/api/attendance/clock-in', body);
      const label = `${user} ${JSON.stringify(body)}`;
      if (expected === null || expected === 'exception') {
        assert.equal(res.status, 200, label);
        assert.deepEqual([res.json?.data.date, res.json?.data.status, res.json?.data.location_exception], ['2026-03-02', 'late', expected === 'exception'], label);
        assert.ok(!('latitude' in res.json?.data), 'positions are not kept');
      } else assert.deepEqual([res.status, res.json?.message], [400, expected], label);
    }
    assert.equal((await call('staff', 'POST', '/api/attendance/clock-in', { latitude: 'x', longitude: 1 })).status, 409, 'one clock-in a day comes first');
    assert.equal((await call('staff', 'POST', '/api/attendance/clock-out', { latitude: 91, longitude: 1 })).json?.message, '定位坐标无效');
  });

  test('one clock-in and one clock-out a Shanghai day; status from the periods; an open shift of yesterday is closed first', async () => {
    await data('admin', 'PUT', '/api/attendance/settings', settings({ geofence_enabled: false }));
    await control('clock', { at: '2026-03-02T00:30:00Z' }); // 08:30 in Shanghai
    assert.equal(await data('staff', 'GET', '/api/attendance/today'), null);
    assert.equal((await call('staff', 'POST', '/api/attendance/clock-out', {})).json?.message, '请先上班打卡');
    assert.equal((await data('staff', 'POST', '/api/attendance/clock-in', {})).status, 'normal');
    assert.deepEqual([(await call('staff', 'POST', '/api/attendance/clock-in', {})).status], [409]);
    await control('clock', { at: '2026-03-02T17:30:00+08:00' });
    const out = await data('staff', 'POST', '/api/attendance/clock-out', {});
    assert.deepEqual([out.status, out.date], ['early', '2026-03-02']);
    assert.equal((await call('staff', 'POST', '/api/attendance/clock-out', {})).status, 409);
    assert.deepEqual(await data('staff', 'GET', '/api/attendance/statistics?start_date=2026-03-02&end_date=2026-03-02'), { normal: 0, late: 0, early: 1, absent: 0, leave: 0 });

    const shift = await control('open-shift', { username: 'manager', clock_in: '2026-03-01T21:00:00+08:00' });
    const today = await data('manager', 'GET', '/api/attendance/today');
    assert.deepEqual([today.record_id, today.date], [shift.record_id, '2026-03-01']);
    assert.equal((await call('manager', 'POST', '/api/attendance/clock-in', {})).status, 409);
    assert.equal((await data('manager', 'POST', '/api/attendance/clock-out', {})).record_id, shift.record_id);
    assert.equal((await data('manager', 'POST', '/api/attendance/clock-in', {})).date, '2026-03-02');
  });

  test('corrections, settings and fences are for administrators, their limits re-checked; others see their own records', async () => {
    const list = await data('staff', 'GET', '/api/attendance?per_page=50');
    assert.ok(list.total > 0 && list.data.every((r: any) => r.username === '张伟'));
    const all = await data('admin', 'GET', '/api/attendance?per_page=50&keyword=张');
    assert.ok(all.data.every((r: any) => r.username.includes('张')));
    const exceptions = (await data('admin', 'GET', '/api/attendance?status=exception&per_page=100')).data as any[];
    assert.ok(exceptions.length > 0 && exceptions.every((r) => ['late', 'early', 'absent'].includes(r.status) || r.location_exception));
    const record = list.data[0];
    for (const [body, message] of [
      [{ date: record.date, clock_in: '9:00', clock_out: '', status: 'normal' }, '上班时间格式错误，应为 HH:mm'],
      [{ date: record.date, clock_in: '09:00', clock_out: '08:30', status: 'normal' }, '下班时间必须晚于上班时间'],
      [{ date: 'tomorrow', clock_in: '', clock_out: '', status: 'normal' }, '参数错误'],
    ] as const) assert.equal((await call('admin', 'PUT', `/api/attendance/${record.record_id}`, body)).json?.message, message);
    const fixed = await data('admin', 'PUT', `/api/attendance/${record.record_id}`, { date: record.date, clock_in: '09:00', clock_out: '18:00', status: 'normal', remark: '补卡' });
    assert.deepEqual([fixed.clock_in, fixed.status, fixed.remark], [new Date(`${record.date}T09:00:00+08:00`).toISOString(), 'normal', '补卡']);

    for (const [periods, message] of [
      [[{ name: '上午', start_time: '09:00', end_time: '12:30' }, { name: '下午', start_time: '12:00', end_time: '18:00' }], '第 2 个时段不能与上一时段重叠'],
      [[{ name: '新', start_time: '18:00', end_time: '18:00' }], '第 1 个时段下班时间必须晚于上班时间'],
      [[{ name: '', start_time: '09:00', end_time: '18:00' }], '请完整填写第 1 个打卡时段'],
    ] as const) assert.equal((await call('admin', 'PUT', '/api/attendance/settings', settings({ work_periods: periods }))).json?.message, message);
    assert.equal((await call('admin', 'PUT', '/api/attendance/settings', settings({ max_location_accuracy_meters: 0 }))).status, 400);
    const saved = await data('admin', 'PUT', '/api/attendance/settings', settings({ work_periods: [{ name: '上午', start_time: '09:00', end_time: '12:00' }, { name: '下午', start_time: '12:00', end_time: '18:30' }] }));
    assert.deepEqual([saved.work_start_time, saved.work_end_time], ['09:00', '18:30']);

    const fence = { name: ' 新围栏 ', latitude: 39.9, longitude: 116.4, radius_meters: 50.4, coord_type: 'gcj02', is_enabled: true };
    assert.equal((await call('admin', 'POST', '/api/attendance/geofences', { ...fence, radius_meters: 49.6 })).status, 400);
    assert.equal((await call('admin', 'POST', '/api/attendance/geofences', { ...fence, longitude: 181 })).status, 400);
    const made = await data('admin', 'POST', '/api/attendance/geofences', fence);
    assert.deepEqual([made.name, made.radius_meters, made.store_id], ['新围栏', 50, '']);
    assert.equal((await call('admin', 'DELETE', `/api/attendance/geofences/${made.geofence_id}`)).status, 204);

    for (const [method, path, body] of [
      ['PUT', `/api/attendance/${record.record_id}`, { date: record.date, status: 'normal' }],
      ['GET', '/api/attendance/settings', undefined],
      ['PUT', '/api/attendance/settings', settings({})],
      ['GET', '/api/attendance/geofences', undefined],
      ['POST', '/api/attendance/geofences', fence],
    ] as const) assert.deepEqual([(await call('staff', method, path, body)).status], [403], `${method} ${path}`);
  });
});
