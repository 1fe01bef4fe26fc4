// This year's quotas of three demo users; the staff member's annual leave has
// days used and reserved, the manager's half a day reserved.
import type { DB } from '../../db.ts';
import { insertRecord } from '../../records.ts';
import { seedId, type SeedContext } from '../../seed.ts';
import { userByName } from '../../users.ts';
import { QUOTAS, shanghaiYear } from './rules.ts';

export const quotaId = (username: string, type: string) => seedId(`leave-quota:${username}:${type}`);

export function seedLeaveQuotas(db: DB, _context: SeedContext): void {
  const year = shanghaiYear();
  const rows: Array<[string, string, number, number, number]> = [
    ['admin', 'annual', 10, 0, 0],
    ['staff', 'annual', 10, 3, 2],
    ['staff', 'sick', 5, 0, 0],
    ['staff', 'personal', 3, 0, 0],
    ['manager', 'annual', 15, 0, 0.5],
  ];
  for (const [username, type, total, used, reserved] of rows) {
    const user = userByName(db, username);
    if (!user) continue;
    insertRecord(db, QUOTAS, quotaId(username, type), {
      user_id: user.user_id, user_name: user.real_name, year, type, total_days: total, used_days: used, reserved_days: reserved,
    });
  }
}
