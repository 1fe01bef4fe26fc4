import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { allPermissionCodes } from '../../src/catalogue.ts';
import { roleId } from '../../src/seed.ts';
import { startService, type TestService } from '../helpers.ts';

let svc: TestService;
const tokens: Record<string, string> = {};
before(async () => {
  svc = await startService();
  for (const u of ['admin', 'hr', 'nocodes']) tokens[u] = await svc.login(u);
});
after(() => svc.close());

const call = (user: string, method: string, path: string, body?: unknown, headers?: Record<string, string>) =>
  svc.call(method, path, { token: tokens[user], body, headers });

const newRole = (permissions: string[], extra: Record<string, unknown> = {}) => ({
  name: '临时角色',
  description: '',
  permissions,
  menus: ['/dashboard'],
  sort: 0,
  status: 'active',
  ...extra,
});

describe('roles: writes', () => {
  test('create makes a custom role with a code of its own; update keeps it; delete removes it', async () => {
    const created = await call('admin', 'POST', '/api/roles', newRole(['dashboard.view', ' order.view ', 'order.view', ''], { code: 'admin', is_system: true }));
    assert.equal(created.status, 200, created.text);
    const r = created.json.data;
    assert.match(r.code, /^custom_[0-9a-f]{8}$/);
    assert.equal(r.is_system, false);
    assert.deepEqual(r.permissions, ['dashboard.view', 'order.view']);

    const renamed = await call('admin', 'PUT', `/api/roles/${r.role_id}`, { ...newRole(['order.view']), name: '订单专员', code: r.code });
    assert.equal(renamed.status, 200, renamed.text);
    assert.equal(renamed.json.data.name, '订单专员');
    assert.equal(renamed.json.data.code, r.code);

    const recoded = await call('admin', 'PUT', `/api/roles/${r.role_id}`, { ...newRole([]), code: 'other_code' });
    assert.equal(recoded.status, 400);
    assert.equal(recoded.json.message, '角色编码不可修改');
    const noCode = await call('admin', 'PUT', `/api/roles/${r.role_id}`, newRole([]));
    assert.equal(noCode.status, 400);

    assert.equal((await call('admin', 'DELETE', `/api/roles/${r.role_id}`)).status, 204);
    assert.equal((await call('admin', 'GET', `/api/roles/${r.role_id}`)).status, 404);
  });

  test('system roles keep their code and are never deleted', async () => {
    for (const code of ['admin', 'store_manager', 'staff', 'finance', 'planner']) {
      const res = await call('admin', 'DELETE', `/api/roles/${roleId(code)}`);
      assert.equal(res.status, 400, code);
      assert.equal(res.json.message, '系统默认角色不可删除，请调整自定义角色');
    }
    const staff = (await call('admin', 'GET', `/api/roles/${roleId('staff')}`)).json.data;
    const upd = await call('admin', 'PUT', `/api/roles/${staff.role_id}`, { ...newRole(staff.permissions), name: staff.name, code: staff.code });
    assert.equal(upd.status, 200, upd.text);
    assert.equal(upd.json.data.code, 'staff');
    assert.equal(upd.json.data.is_system, true);
  });

  test('a repeated creation with one idempotency key makes one role', async () => {
    const headers = { 'x-idempotency-key': 'role-form-test-once' };
    const first = await call('admin', 'POST', '/api/roles', newRole(['dashboard.view'], { name: '只建一次' }), headers);
    const again = await call('admin', 'POST', '/api/roles', newRole(['dashboard.view'], { name: '只建一次' }), headers);
    assert.equal(first.json.data.role_id, again.json.data.role_id);
    const list = (await call('admin', 'GET', '/api/roles?keyword=只建一次')).json.data;
    assert.equal(list.total, 1);
  });
});

describe('roles: a caller who is not an administrator gives no more than they hold', () => {
  // Forged requests straight to the service, past anything the client would stop.
  const cases: { name: string; run: () => Promise<{ status: number; json: any }>; status: number }[] = [
    { name: 'create with a code the caller lacks', run: () => call('hr', 'POST', '/api/roles', newRole(['role.view', 'finance.view'])), status: 403 },
    {
      name: 'update a custom role to a code the caller lacks',
      run: async () => {
        const r = (await call('admin', 'GET', `/api/roles/${roleId('reception')}`)).json.data;
        return call('hr', 'PUT', `/api/roles/${r.role_id}`, { ...newRole(['role.view', 'salary.view']), code: r.code });
      },
      status: 403,
    },
    {
      name: 'change the administrator role, even within the caller\'s codes',
      run: () => call('hr', 'PUT', `/api/roles/${roleId('admin')}`, { ...newRole(['role.view']), name: '管理员', code: 'admin' }),
      status: 403,
    },
    { name: 'delete without role.delete', run: () => call('hr', 'DELETE', `/api/roles/${roleId('reception')}`), status: 403 },
    { name: 'create without role.create', run: () => call('nocodes', 'POST', '/api/roles', newRole([])), status: 403 },
  ];
  for (const c of cases) {
    test(c.name, async () => {
      const res = await c.run();
      assert.equal(res.status, c.status, JSON.stringify(res.json));
    });
  }

  test('within the caller\'s own codes the write goes through; the administrator may grant anything', async () => {
    const own = await call('hr', 'POST', '/api/roles', newRole(['employee.view', 'account.reset_password'], { name: '账号助理' }));
    assert.equal(own.status, 200, own.json?.message);
    const all = await call('admin', 'POST', '/api/roles', newRole(allPermissionCodes, { name: '全权角色' }));
    assert.equal(all.status, 200);
    assert.equal(all.json.data.permissions.length, 281);
    const reception = (await call('admin', 'GET', `/api/roles/${roleId('reception')}`)).json.data;
    assert.ok(reception.permissions.includes('customer.view'), 'refused writes changed nothing');
  });
});
