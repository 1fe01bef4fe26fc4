// Two periods with fences off, the enterprise's fence at the head office and a
// GCJ-02 fence for the Haidian store, and a fortnight of past records for
// three users (never today, so every demo user can still clock in).
import type { DB } from '../../db.ts';
import { insertRecord } from '../../records.ts';
import { seedId, storeId, type SeedContext } from '../../seed.ts';
import { userByName } from '../../users.ts';
import { getRecord } from '../../records.ts';
import { DEFAULT_SETTINGS, FENCES, instantOf, RECORDS, SETTINGS, SETTINGS_ID, shanghaiDay } from './rules.ts';

export const fenceId = (key: string) => seedId(`attendance-fence:${key}`);

export function seedAttendance(db: DB, _context: SeedContext): void {
  insertRecord(db, SETTINGS, SETTINGS_ID, { ...DEFAULT_SETTINGS });
  insertRecord(db, FENCES, fenceId('head-office'), {
    store_id: '', name: '朝阳总部', address: '北京市朝阳区建国路 88 号', latitude: 39.908692, longitude: 116.459652, radius_meters: 300, coord_type: 'wgs84', is_enabled: true,
  });
  insertRecord(db, FENCES, fenceId('haidian'), {
    store_id: storeId('haidian'), name: '海淀门店', address: '北京市海淀区中关村大街 27 号', latitude: 39.983424, longitude: 116.316465, radius_meters: 200, coord_type: 'gcj02', is_enabled: true,
  });
  const today = Date.now();
  const shapes: Array<[string, string, string]> = [['08:52', '18:05', 'normal'], ['09:14', '18:02', 'late'], ['08:58', '17:20', 'early'], ['08:47', '', 'absent'], ['', '', 'leave']];
  for (const [u, username] of ['admin', 'staff', 'manager'].entries()) {
    const user = userByName(db, username);
    if (!user) continue;
    const department = user.department_id ? String(getRecord(db, 'departments', user.department_id)?.data.name ?? '') : '';
    for (let back = 1; back <= 14; back++) {
      const day = shanghaiDay(today - back * 24 * 3600 * 1000);
      const weekday = new Date(`${day}T12:00:00+08:00`).getUTCDay();
      if (weekday === 0 || weekday === 6) continue;
      const [clockIn, clockOut, status] = back % 5 === u ? shapes[(back + u) % 5] : shapes[0];
      insertRecord(db, RECORDS, seedId(`attendance:${username}:${back}`), {
        user_id: user.user_id, username: user.real_name, department_id: user.department_id ?? '', department_name: department, date: day,
        clock_in: clockIn ? instantOf(day, clockIn) : '', clock_out: clockOut ? instantOf(day, clockOut) : '', status,
        remark: status === 'leave' ? '年假' : '', location_exception: false, location_note: '',
      });
    }
  }
}
