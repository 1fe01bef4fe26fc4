import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { departmentId, roleId, storeId } from '../../src/seed.ts';
import { startService, type TestService } from '../helpers.ts';

let svc: TestService;
const tokens: Record<string, string> = {};
before(async () => {
  svc = await startService({ testControl: true });
  for (const u of ['admin', 'manager']) tokens[u] = await svc.login(u);
});
after(() => svc.close());

const data = async (user: string, path: string) => {
  const res = await svc.call('GET', path, { token: tokens[user] });
  assert.equal(res.status, 200, `${user} ${path}: ${res.text}`);
  return res.json.data;
};

describe('departments: a full collection', () => {
  test('inactive departments only with include_inactive', async () => {
    const active = await svc.call('GET', '/api/departments', { token: tokens.admin });
    const all = await svc.call('GET', '/api/departments?include_inactive=true', { token: tokens.admin });
    assert.equal(active.json.data.length + 1, all.json.data.length);
    assert.ok(all.json.data.some((d: any) => d.status === 'inactive'));
  });

  test('create, read, update with versions, delete', async () => {
    const t = tokens.admin;
    const created = await svc.call('POST', '/api/departments', {
      token: t,
      body: { name: ' 客服部 ', description: '售后服务', parent_id: departmentId('sales'), sort: 5 },
    });
    assert.equal(created.status, 200, created.text);
    const d = created.json.data;
    assert.equal(d.name, '客服部');
    assert.equal(d.parent_name, '销售部');
    assert.equal(d.status, 'active');
    assert.equal(d.version, 1);
    assert.equal(d.id, d.department_id);

    const read = await svc.call('GET', `/api/departments/${d.department_id}`, { token: t });
    assert.equal(read.json.data.name, '客服部');

    const upd = await svc.call('PUT', `/api/departments/${d.department_id}`, { token: t, body: { name: '客户服务部', version: 1 } });
    assert.equal(upd.status, 200, upd.text);
    assert.equal(upd.json.data.version, 2);
    assert.equal(upd.json.data.description, '售后服务');

    const stale = await svc.call('PUT', `/api/departments/${d.department_id}`, { token: t, body: { name: '旧名称', version: 1 } });
    assert.equal(stale.status, 409);
    assert.equal(stale.json.code, 409);
    assert.equal(stale.json.message, '数据已被其他操作更新，请刷新后重试');

    const staleHeader = await svc.call('PUT', `/api/departments/${d.department_id}`, {
      token: t, body: { name: '旧名称' }, headers: { 'if-match': '"1"' },
    });
    assert.equal(staleHeader.status, 409);
    const expected = await svc.call('PUT', `/api/departments/${d.department_id}`, { token: t, body: { name: '客户服务部', expected_version: 2 } });
    assert.equal(expected.json.data.version, 3);
    const unversioned = await svc.call('PUT', `/api/departments/${d.department_id}`, { token: t, body: { name: '客户服务中心' } });
    assert.equal(unversioned.json.data.version, 4);

    const del = await svc.call('DELETE', `/api/departments/${d.department_id}`, { token: t });
    assert.equal(del.status, 204);
    assert.equal(del.text, '');
    const gone = await svc.call('GET', `/api/departments/${d.department_id}`, { token: t });
    assert.equal(gone.status, 404);
    assert.deepEqual(gone.json, { code: 404, message: 'record not found', data: null, errors: null });
    assert.equal((await svc.call('DELETE', `/api/departments/${d.department_id}`, { token: t })).status, 404);
  });

  test('refuses a cycle, a missing parent and deleting a department that still has members', async () => {
    const t = tokens.admin;
    const sales = departmentId('sales');
    const cycle = await svc.call('PUT', `/api/departments/${sales}`, { token: t, body: { name: '销售部', parent_id: departmentId('store-sales') } });
    assert.equal(cycle.status, 400);
    assert.equal(cycle.json.message, '上级部门不能是本部门或其下级部门');
    const missing = await svc.call('POST', '/api/departments', { token: t, body: { name: 'x', parent_id: '00000000-0000-4000-8000-000000000000' } });
    assert.equal(missing.status, 400);
    const busy = await svc.call('DELETE', `/api/departments/${departmentId('finance')}`, { token: t });
    assert.equal(busy.status, 400);
    assert.match(busy.json.message, /员工/);
  });

  test('head counts come from the employee files; an employee without account keeps the department', async () => {
    const t = tokens.admin;
    const dept = (await svc.call('POST', '/api/departments', { token: t, body: { name: '无账号部门' } })).json.data;
    assert.equal(dept.employee_count, 0);
    const e = await svc.call('POST', '/api/employees', { token: t, body: { name: '无账号员工', gender: 'female', role_id: roleId('staff'), phone: '13911110001', department_id: dept.department_id, store_ids: [storeId('chaoyang')], primary_store_id: storeId('chaoyang') } });
    assert.equal(e.status, 200, e.text);
    assert.equal(e.json.data.user_id ?? '', '', 'no account opened');
    assert.equal((await data('admin', `/api/departments/${dept.department_id}`)).employee_count, 1);
    const busy = await svc.call('DELETE', `/api/departments/${dept.department_id}`, { token: t });
    assert.equal(busy.status, 400);
    assert.equal(busy.json.message, '该部门下仍有员工，请先调整员工部门后再删除');
    assert.equal((await svc.call('DELETE', `/api/employees/${e.json.data.employee_id}`, { token: t })).status < 300, true);
    assert.equal((await svc.call('DELETE', `/api/departments/${dept.department_id}`, { token: t })).status, 204);
  });

  test('the tree switch answers the list nested under the parents', async () => {
    const control = (on: boolean) => fetch(`${svc.base}/__control/enterprise/departments-tree`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ on }) })
    const flat = await data('admin', '/api/departments?include_inactive=true');
    assert.equal((await control(true)).status, 200);
    try {
      const tree = await data('admin', '/api/departments?include_inactive=true');
      const walk = (nodes: any[]): any[] => nodes.flatMap((n) => [n, ...walk(n.children ?? [])]);
      assert.deepEqual(walk(tree).map((d) => d.department_id).sort(), flat.map((d: any) => d.department_id).sort());
      const sales = walk(tree).find((d) => d.department_id === departmentId('sales'));
      assert.ok(sales.children.some((c: any) => c.department_id === departmentId('store-sales')));
      assert.ok(tree.every((d: any) => !d.parent_id || !flat.some((f: any) => f.department_id === d.parent_id)), 'only departments without a listed parent are roots');
    } finally {
      await control(false);
    }
    assert.ok((await data('admin', '/api/departments')).every((d: any) => !('children' in d)));
  });

  const invalid: [string, unknown, string | RegExp][] = [
    ['name missing', { description: 'x' }, 'required'],
    ['name too long', { name: '部'.repeat(51) }, 'max'],
    ['parent not a uuid', { name: 'x', parent_id: '../x' }, 'uuid'],
    ['status not allowed', { name: 'x', status: 'deleted' }, 'oneof'],
    ['sort negative', { name: 'x', sort: -1 }, 'gte'],
    ['sort a string', { name: 'x', sort: '1' }, /cannot unmarshal string/],
    ['body an array', [], /cannot unmarshal array/],
  ];
  for (const [name, body, expected] of invalid) {
    test(`validation: ${name}`, async () => {
      const res = await svc.call('POST', '/api/departments', { token: tokens.admin, body });
      assert.equal(res.status, 400);
      if (typeof expected === 'string') assert.equal(res.json.errors[0].tag, expected);
      else assert.match(res.json.message, expected);
    });
  }
});

describe('stores/current', () => {
  test('an administrator gets every store, a switched-off one as disabled', async () => {
    const stores = await data('admin', '/api/stores/current');
    assert.deepEqual(stores.map((s: any) => s.store_name), ['朝阳总店', '海淀门店', '通州门店']);
    assert.equal(stores.find((s: any) => s.store_name === '通州门店').status, 'disabled');
    for (const s of stores) for (const k of ['store_id', 'store_name', 'status', 'is_primary', 'is_current_user_primary', 'sort']) assert.ok(k in s, k);
  });

  test('others get their own store, marked as their primary', async () => {
    const stores = await data('manager', '/api/stores/current');
    assert.equal(stores.length, 1);
    assert.equal(stores[0].store_id, storeId('haidian'));
    assert.equal(stores[0].is_current_user_primary, true);
  });
});
