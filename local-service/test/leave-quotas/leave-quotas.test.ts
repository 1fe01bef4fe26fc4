import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { useResetService } from '../helpers.ts';

const { service, tokens, call, data } = useResetService(['admin', 'staff', 'manager']);

const year = new Date(Date.now() + 8 * 3600 * 1000).getUTCFullYear();
const usersByName = async () => Object.fromEntries(((await data('admin', 'GET', '/api/users?per_page=100&status=active')).data as any[]).map((u) => [u.username, u.user_id]));

describe('leave quotas', () => {
  test('upsert by user, year and type; totals not below used plus reserved; deletes refused while in use', async () => {
    const ids = await usersByName();
    const staffAnnual = (await data('admin', 'GET', `/api/leave-quotas?user_id=${ids.staff}&type=annual&year=${year}`)).data[0];
    assert.deepEqual([staffAnnual.total_days, staffAnnual.used_days, staffAnnual.reserved_days, staffAnnual.remaining_days], [10, 3, 2, 5]);
    for (const [total, status] of [[4.5, 400], [5, 200]] as const) {
      const res = await call('admin', 'PUT', '/api/leave-quotas', { user_id: ids.staff, year, type: 'annual', total_days: total });
      assert.equal(res.status, status, String(total));
    }
    assert.equal((await call('admin', 'PUT', '/api/leave-quotas', { user_id: ids.staff, year, type: 'annual', total_days: 4 })).json?.message, '总额度不能小于已用与预占天数之和');
    const after = (await data('admin', 'GET', `/api/leave-quotas?user_id=${ids.staff}&type=annual&year=${year}`));
    assert.deepEqual([after.total, after.data[0].quota_id, after.data[0].remaining_days], [1, staffAnnual.quota_id, 0]);
    const refused = await call('admin', 'DELETE', `/api/leave-quotas/${staffAnnual.quota_id}`);
    assert.deepEqual([refused.status, refused.json?.message], [400, '已使用或已预占的配额不可删除']);
    const sick = (await data('admin', 'GET', `/api/leave-quotas?user_id=${ids.staff}&type=sick`)).data[0];
    assert.equal((await call('admin', 'DELETE', `/api/leave-quotas/${sick.quota_id}`)).status, 204);
  });

  test('batch counts made and updated rows; generate fills only the missing ones', async () => {
    const ids = await usersByName();
    const batch = await data('admin', 'PUT', '/api/leave-quotas/batch', { user_ids: [ids.admin, ids.staff, ids.finance], year, type: 'annual', total_days: 12 });
    assert.deepEqual(batch, { created: 1, updated: 2 });
    const refused = await call('admin', 'PUT', '/api/leave-quotas/batch', { user_ids: [ids.finance, ids.staff], year, type: 'annual', total_days: 4 });
    assert.equal(refused.status, 400);
    assert.equal((await data('admin', 'GET', `/api/leave-quotas?user_id=${ids.finance}&type=annual`)).data[0].total_days, 12, 'a refused batch changes nothing');

    assert.deepEqual(await data('admin', 'POST', '/api/leave-quotas/auto-generate', { user_id: ids.staff, year, days: 7 }), { created: 0 });
    assert.deepEqual(await data('admin', 'POST', '/api/leave-quotas/auto-generate', { user_id: ids.custom, year: year + 1, days: 7 }), { created: 3 });
    const made = (await data('admin', 'GET', `/api/leave-quotas?user_id=${ids.custom}&year=${year + 1}`)).data as any[];
    assert.deepEqual(made.map((q) => [q.type, q.total_days]).sort(), [['annual', 7], ['personal', 3], ['sick', 5]]);
    assert.equal((await call('admin', 'POST', '/api/leave-quotas/auto-generate', { user_id: ids.custom, year, days: 0 })).status, 400);
  });

  test('others read only their own rows and maintain nothing', async () => {
    const ids = await usersByName();
    const own = (await data('staff', 'GET', `/api/leave-quotas?user_id=${ids.manager}&per_page=50`)).data as any[];
    assert.ok(own.length > 0 && own.every((q) => q.user_id === ids.staff));
    for (const [method, path, body] of [
      ['GET', '/api/users', undefined],
      ['PUT', '/api/leave-quotas', { user_id: ids.staff, year, type: 'annual', total_days: 30 }],
      ['PUT', '/api/leave-quotas/batch', { user_ids: [ids.staff], year, type: 'annual', total_days: 30 }],
      ['POST', '/api/leave-quotas/auto-generate', { user_id: ids.staff, year, days: 30 }],
      ['DELETE', `/api/leave-quotas/${own[0].quota_id}`, undefined],
    ] as const) {
      const res = await call('manager', method, path, body);
      assert.deepEqual([res.status, res.json?.message], [403, '仅管理员可维护请假配额'], `${method} ${path}`);
    }
  });
});
