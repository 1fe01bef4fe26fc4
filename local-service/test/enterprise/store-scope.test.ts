import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { employeeId, roleId, storeId } from '../../src/seed.ts';
import { useResetService } from '../helpers.ts';

const { call, data } = useResetService(['admin', 'manager', 'rootmanager']);

const chaoyang = storeId('chaoyang');
const haidian = storeId('haidian');
const STORE_CODES = ['store.view', 'store.update', 'store.profile.update', 'store.delete', 'store.member.view', 'store.member.manage'];

/** The store manager's role also holds every store write code: only the store scope stands in the way. */
async function managerHoldsEveryStoreCode(): Promise<void> {
  const role = await data('admin', 'GET', `/api/roles/${roleId('store_manager')}`);
  await data('admin', 'PUT', `/api/roles/${role.role_id}`, {
    name: role.name, code: role.code, description: role.description ?? '', menus: role.menus, sort: role.sort ?? 0, status: 'active',
    permissions: [...new Set([...role.permissions, ...STORE_CODES])],
  });
}

/** Every write to one existing store, with a body that would pass. */
const writes = (store: string): [string, string, unknown][] => [
  ['PUT', `stores/${store}`, { store_name: '改名门店', status: 'active', sort: 1 }],
  ['PUT', `stores/${store}/status`, { status: 'inactive' }],
  ['PUT', `stores/${store}/primary`, undefined],
  ['PUT', `stores/${store}/profile`, { phone: '010-1', address: '被改的地址' }],
  ['GET', `stores/${store}/delete-impact`, undefined],
  ['POST', `stores/${store}/transfer-delete`, { target_store_id: store === haidian ? chaoyang : haidian }],
  ['POST', `stores/${store}/members`, { employee_id: employeeId('finance'), role_in_store: 'sales', data_scope: 'own_stores' }],
  ['PUT', `stores/${store}/members/${employeeId('admin')}`, { role_in_store: 'sales' }],
  ['DELETE', `stores/${store}/members/${employeeId('admin')}`, undefined],
  ['PUT', `stores/${store}/manager`, { employee_id: employeeId('admin') }],
];

describe('stores: a store-level role writes only its own stores', () => {
  test('every write to another store is refused with 403 and a clear text, and changes nothing', async () => {
    await managerHoldsEveryStoreCode();
    const before = await data('admin', 'GET', `/api/stores/${chaoyang}`);
    const members = await data('admin', 'GET', `/api/stores/${chaoyang}/members`);
    for (const [method, path, body] of writes(chaoyang)) {
      const res = await call('manager', method, `/api/${path}`, body);
      assert.deepEqual([res.status, res.json?.message], [403, '权限不足，只能维护本人所属门店的数据'], `${method} ${path}: ${res.text}`);
    }
    assert.deepEqual(await data('admin', 'GET', `/api/stores/${chaoyang}`), before);
    assert.deepEqual(await data('admin', 'GET', `/api/stores/${chaoyang}/members`), members);
  });

  test('the own store stays writable; moving assets into a store the user does not act for is refused', async () => {
    await managerHoldsEveryStoreCode();
    const profile = await call('manager', 'PUT', `/api/stores/${haidian}/profile`, { phone: '010-2', address: '海淀新址' });
    assert.equal(profile.status, 204, profile.text);
    const joined = await call('manager', 'POST', `/api/stores/${haidian}/members`, { employee_id: employeeId('finance'), role_in_store: 'sales' });
    assert.equal(joined.status, 204, joined.text);
    const moved = await call('manager', 'POST', `/api/stores/${haidian}/transfer-delete`, { target_store_id: chaoyang });
    assert.deepEqual([moved.status, moved.json?.message], [403, '权限不足，只能维护本人所属门店的数据']);
    assert.equal((await call('admin', 'GET', `/api/stores/${haidian}`)).status, 200, 'the store is still there');
  });

  test('a membership of a second store lets the user act for it; stores/current lists the same stores', async () => {
    const current = async (user: string) => ((await data(user, 'GET', '/api/stores/current')) as any[]).map((s) => s.store_name);
    assert.deepEqual(await current('manager'), ['海淀门店']);
    assert.deepEqual(await current('rootmanager'), ['朝阳总店', '海淀门店', '通州门店'], 'a root account acts for every store');
    await data('admin', 'POST', `/api/stores/${chaoyang}/members`, { employee_id: employeeId('manager'), role_in_store: 'member' });
    assert.deepEqual(await current('manager'), ['朝阳总店', '海淀门店']);
    const profile = await call('manager', 'PUT', `/api/stores/${chaoyang}/profile`, { phone: '010-3', address: '朝阳新址' });
    assert.equal(profile.status, 204, profile.text);
    const summary = await call('manager', 'GET', `/api/statistics/dashboard-summary?store_id=${chaoyang}`);
    assert.equal(summary.status, 200, 'the figures of a member store are open too');
    assert.equal((await call('manager', 'GET', `/api/statistics/dashboard-summary?store_id=${storeId('tongzhou')}`)).status, 403);
  });

  test('administrators and root accounts write every store', async () => {
    for (const user of ['admin', 'rootmanager']) {
      const res = await call(user, 'PUT', `/api/stores/${haidian}/profile`, { phone: '010-4', address: `${user} 维护` });
      assert.equal(res.status, 204, `${user}: ${res.text}`);
    }
  });

  test('an order is written for a store the user acts for only', async () => {
    const body = (store: string) => ({ customer_name: '跨店客户', auto_create_customer: true, product_name: '自由行', total_amount: 100, store_id: store });
    const other = await call('manager', 'POST', '/api/orders', body(chaoyang));
    assert.deepEqual([other.status, other.json?.message], [403, '权限不足，只能维护本人所属门店的数据']);
    const own = await call('manager', 'POST', '/api/orders', body(haidian));
    assert.equal(own.status, 200, own.text);
    const moved = await call('manager', 'PUT', `/api/orders/${own.json.data.order_id}`, { store_id: chaoyang });
    assert.equal(moved.status, 403, 'nor moved to another store');
    assert.equal((await call('admin', 'POST', '/api/orders', body(haidian))).status, 200);
  });

  test('a customer is written for a store the user acts for only', async () => {
    const body = (store: string, phone: string) => ({ customer_name: '跨店客户', phone, store_id: store });
    const other = await call('manager', 'POST', '/api/customers', body(chaoyang, '13912340001'));
    assert.deepEqual([other.status, other.json?.message], [403, '权限不足，只能维护本人所属门店的数据']);
    const own = await call('manager', 'POST', '/api/customers', body(haidian, '13912340002'));
    assert.equal(own.status, 200, own.text);
    const moved = await call('manager', 'PUT', `/api/customers/${own.json.data.customer_id}`, { store_id: chaoyang });
    assert.equal(moved.status, 403, 'nor moved to another store');
    assert.equal((await call('manager', 'PUT', `/api/customers/${own.json.data.customer_id}`, { remark: '同店修改' })).status, 200);
  });
});
