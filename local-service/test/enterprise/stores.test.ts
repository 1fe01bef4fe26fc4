import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { employeeId, roleId, storeId } from '../../src/seed.ts';
import { startService, type TestService } from '../helpers.ts';

let svc: TestService;
let t = '';
before(async () => {
  svc = await startService();
  t = await svc.login('admin');
});
after(() => svc.close());

const call = (method: string, path: string, body?: unknown, token = t) => svc.call(method, `/api/${path}`, { token, body });
const ok = async (method: string, path: string, body?: unknown) => {
  const res = await call(method, path, body);
  assert.ok(res.status < 300, `${method} ${path}: ${res.text}`);
  return res.json?.data;
};
const refused = async (method: string, path: string, body: unknown, message: string | RegExp) => {
  const res = await call(method, path, body);
  assert.equal(res.status, 400, res.text);
  if (typeof message === 'string') assert.equal(res.json.message, message);
  else assert.match(res.json.message, message);
};
const primaries = async () => (await ok('GET', 'stores')).filter((s: any) => s.is_primary).map((s: any) => s.store_name);

describe('stores: a name and a code name one store', () => {
  test('another store\'s name or code is refused on create and rename (spaces and case aside); a store keeps its own', async () => {
    const cases: [string, string, unknown][] = [
      ['POST', 'stores', { store_name: ' 海淀门店 ', status: 'active', sort: 20 }],
      ['POST', 'stores', { store_name: '城西门店', store_code: 'bj-hd', status: 'active', sort: 20 }],
      ['PUT', `stores/${storeId('tongzhou')}`, { store_name: '朝阳总店', status: 'inactive', sort: 3 }],
      ['PUT', `stores/${storeId('tongzhou')}`, { store_name: '通州门店', store_code: 'BJ-CY', status: 'inactive', sort: 3 }],
    ];
    for (const [method, path, body] of cases) {
      const res = await call(method, path, body);
      assert.deepEqual([res.status, res.json?.message], [409, (body as any).store_code ? '门店编码已存在' : '门店名称已存在'], `${method} ${path} ${JSON.stringify(body)}: ${res.text}`);
    }
    assert.equal((await ok('GET', `stores/${storeId('tongzhou')}`)).store_name, '通州门店');
    await ok('PUT', `stores/${storeId('tongzhou')}`, { store_name: '通州门店', store_code: 'BJ-TZ', status: 'inactive', sort: 3, address: '新华大街' });
  });
});

describe('stores: one primary store', () => {
  test('a store created as primary takes the mark; the primary store is never disabled or deleted', async () => {
    assert.deepEqual(await primaries(), ['朝阳总店']);
    const created = await ok('POST', 'stores', { store_name: '城东门店', phone: '010-1', status: 'active', address: '城东', sort: 9, is_primary: true });
    assert.equal(created.employee_count, 0);
    assert.deepEqual(await primaries(), ['城东门店']);
    await refused('PUT', `stores/${created.store_id}/status`, { status: 'inactive' }, '主门店不能停用');
    await refused('POST', `stores/${created.store_id}/transfer-delete`, { target_store_id: storeId('chaoyang') }, '主门店不能删除');
    await refused('PUT', `stores/${storeId('tongzhou')}/primary`, undefined, '停用门店不能设为主门店');
    await ok('PUT', `stores/${storeId('chaoyang')}/primary`);
    assert.deepEqual(await primaries(), ['朝阳总店']);
    await ok('POST', `stores/${created.store_id}/transfer-delete`, { target_store_id: storeId('chaoyang') });
  });

  test('operating data alone with store.profile.update', async () => {
    const manager = await svc.login('manager');
    const res = await call('PUT', `stores/${storeId('haidian')}/profile`, { phone: ' 010-9 ', address: '新地址', store_name: '改名' }, manager);
    assert.ok(res.status < 300, res.text);
    const store = await ok('GET', `stores/${storeId('haidian')}`);
    assert.deepEqual([store.phone, store.address, store.store_name], ['010-9', '新地址', '海淀门店']);
    assert.equal((await call('PUT', `stores/${storeId('haidian')}`, { store_name: '改名' }, manager)).status, 403);
  });
});

describe('stores: transfer-delete', () => {
  test('the impact lists what moves; members, customers and orders move to an enabled store', async () => {
    const store = await ok('POST', 'stores', { store_name: '待撤门店', status: 'active', sort: 10 });
    const e = await ok('POST', 'employees', { name: '迁移员工', gender: 'male', role_id: roleId('staff'), phone: '13911112222', department_id: (await ok('GET', 'departments'))[0].department_id, store_ids: [store.store_id], primary_store_id: store.store_id });
    const impact = await ok('GET', `stores/${store.store_id}/delete-impact`);
    assert.deepEqual(impact.items, [{ asset_label: '员工成员关系', count: 1 }]);
    assert.ok(!impact.target_candidates.some((c: any) => c.store_id === storeId('tongzhou') || c.store_id === store.store_id), 'only other enabled stores');
    await refused('POST', `stores/${store.store_id}/transfer-delete`, { target_store_id: storeId('tongzhou') }, '资产转入门店需为其它启用门店');
    await ok('POST', `stores/${store.store_id}/transfer-delete`, { target_store_id: storeId('haidian') });
    assert.equal((await call('GET', `stores/${store.store_id}`)).status, 404);
    const moved = await ok('GET', `employees/${e.employee_id}`);
    assert.deepEqual([moved.store_ids, moved.primary_store_id, moved.primary_store_name], [[storeId('haidian')], storeId('haidian'), '海淀门店']);
  });
});

describe('stores: members and manager', () => {
  const haidian = storeId('haidian');
  test('add, post, primary, remove; the manager and a primary membership stay', async () => {
    const members = await ok('GET', `stores/${haidian}/members`);
    const manager = members.find((m: any) => m.employee_id === employeeId('manager'));
    assert.deepEqual([manager.role_in_store, manager.data_scope, manager.is_primary, manager.status], ['manager', 'own_stores', true, 'active']);
    const finance = employeeId('finance');
    await ok('POST', `stores/${haidian}/members`, { employee_id: finance, role_in_store: 'sales', data_scope: 'own_stores' });
    await refused('POST', `stores/${haidian}/members`, { employee_id: finance, role_in_store: 'sales' }, '该员工已是本门店成员');
    await refused('POST', `stores/${storeId('tongzhou')}/members`, { employee_id: finance }, '停用门店不能添加成员');
    let joined = (await ok('GET', `stores/${haidian}/members`)).find((m: any) => m.employee_id === finance);
    assert.deepEqual([joined.role_in_store, joined.is_primary], ['sales', false], 'the other store stays primary');
    assert.equal((await call('PUT', `stores/${haidian}/members/${finance}`, { role_in_store: 'manager' })).status, 400, 'manager only by appointment');
    await ok('PUT', `stores/${haidian}/members/${finance}`, { role_in_store: 'finance' });
    await refused('DELETE', `stores/${haidian}/members/${employeeId('manager')}`, undefined, '门店负责人不能移出门店，请先任命其他负责人');
    await ok('PUT', `stores/${haidian}/members/${finance}`, { is_primary: true });
    await refused('DELETE', `stores/${haidian}/members/${finance}`, undefined, '请先为该员工设置其它主门店，再移出当前门店');
    await ok('PUT', `stores/${storeId('chaoyang')}/members/${finance}`, { is_primary: true });
    await ok('DELETE', `stores/${haidian}/members/${finance}`);
    joined = (await ok('GET', `stores/${haidian}/members`)).find((m: any) => m.employee_id === finance);
    assert.equal(joined, undefined);
  });

  test('the manager must be an active member with an enabled account; the post moves with the appointment', async () => {
    const noAccount = await ok('POST', 'employees', { name: '无账号成员', gender: 'female', role_id: roleId('staff'), phone: '13911113333', department_id: (await ok('GET', 'departments'))[0].department_id, store_ids: [haidian], primary_store_id: haidian });
    await refused('PUT', `stores/${haidian}/manager`, { employee_id: noAccount.employee_id }, '负责人需已开通并启用登录账号');
    await refused('PUT', `stores/${haidian}/manager`, { employee_id: employeeId('finance') }, '负责人必须是本门店在职成员');
    await ok('PUT', `stores/${haidian}/manager`, { employee_id: employeeId('staff') });
    const store = await ok('GET', `stores/${haidian}`);
    assert.equal(store.manager_employee_id, employeeId('staff'));
    const posts = Object.fromEntries((await ok('GET', `stores/${haidian}/members`)).map((m: any) => [m.employee_id, m.role_in_store]));
    assert.deepEqual([posts[employeeId('staff')], posts[employeeId('manager')]], ['manager', 'member']);
  });
});
