// A week of the tenant's log: sign-ins (one failed), edits, an approval, an export; one entry
// has only its creation time and one an operator without a name.
import type { DB } from '../../db.ts';
import { insertRecord } from '../../records.ts';
import { seedId, userId, type SeedContext } from '../../seed.ts';
import { LOGS } from './routes.ts';

const entries = [
  ['admin', '系统管理员', '登录', 'login', '', '', '/api/users/login', 1, 'success'],
  ['manager', '王海燕', '客户管理', 'update', 'customers', '王芳', '/api/customers', 3, 'success'],
  ['finance', '李静', '审批', 'approve', 'payments', 'SK20261201', '/api/payments', 5, 'success'],
  ['staff', '张伟', '登录', 'login', '', '', '/api/users/login', 8, 'failed'],
  ['admin', '系统管理员', '员工管理', 'export', 'employees', '', '/api/employees/export', 26, 'success'],
  ['custom', '', '订单管理', 'create', 'orders', 'DD20261210001', '/api/orders', 50, 'success'],
  ['admin', '系统管理员', '角色权限', 'update', 'roles', '店长', '/api/roles', 120, 'success'],
] as const;

export function seedOperationLogs(db: DB, { nowMs }: SeedContext): void {
  entries.forEach(([username, name, module, action, targetType, target, path, hoursAgo, status], i) => {
    const id = seedId(`operation-log:${i}`);
    const at = new Date(nowMs - hoursAgo * 3600 * 1000).toISOString();
    insertRecord(db, LOGS, id, {
      log_id: id, user_id: userId(username), username, real_name: name, module, action, target_type: targetType, target_id: target,
      path, ip_address: '192.168.1.' + (20 + i), status, created_at: at,
      // the oldest entry only has its creation time, as older servers wrote them
      ...(i === entries.length - 1 ? {} : { happened_at: at }),
    });
  });
}
