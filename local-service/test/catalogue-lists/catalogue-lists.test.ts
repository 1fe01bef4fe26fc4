import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { departmentId } from '../../src/seed.ts';
import { startService, type TestService } from '../helpers.ts';

let svc: TestService;
const tokens: Record<string, string> = {};
before(async () => {
  svc = await startService();
  for (const u of ['admin', 'manager', 'staff']) tokens[u] = await svc.login(u);
});
after(() => svc.close());

const get = async (user: string, path: string) => svc.call('GET', path, { token: tokens[user] });
const data = async (user: string, path: string) => {
  const res = await get(user, path);
  assert.equal(res.status, 200, `${user} ${path}: ${res.text}`);
  return res.json.data;
};

describe('permissions of the catalogue lists', () => {
  const cases: [string, string, number][] = [
    ['staff', '/api/coupon-gifts', 403],
    ['staff', '/api/coupon-batches', 403],
    ['staff', '/api/employees', 403],
    ['staff', '/api/products', 200],
    ['manager', '/api/coupon-gifts', 200],
  ];
  for (const [user, path, status] of cases) {
    test(`${user} GET ${path} -> ${status}`, async () => {
      const res = await get(user, path);
      assert.equal(res.status, status, res.text);
      if (status === 403) assert.ok(res.json.data.required_permission, 'names the missing code');
    });
  }
});

describe('catalogue lists', () => {
  const kinds: [string, string, string][] = [
    ['products', 'product_id', 'product_name'],
    ['coupon-batches', 'batch_id', 'name'],
    ['coupon-gifts', 'gift_id', 'name'],
    ['employees', 'employee_id', 'name'],
  ];
  for (const [path, idField, nameField] of kinds) {
    test(`${path}: ApiPage of 20, keyword, one record`, async () => {
      const p = await data('admin', `/api/${path}?keyword=&page=1&per_page=20`);
      assert.ok(p.data.length > 0 && p.data.length <= 20);
      assert.equal(p.per_page, 20);
      const sample = p.data[p.data.length - 1];
      const word = [...String(sample[nameField])].slice(0, 2).join('');
      const found = await data('admin', `/api/${path}?keyword=${encodeURIComponent(word)}&page=1&per_page=20`);
      assert.ok(found.data.some((r: any) => r[idField] === sample[idField]));
      assert.ok(found.total <= p.total);
      const one = await data('admin', `/api/${path}/${sample[idField]}`);
      assert.equal(one[nameField], sample[nameField]);
      assert.equal((await get('admin', `/api/${path}/00000000-0000-4000-8000-000000000000`)).status, 404);
    });
  }

  test('products page at 20: two pages', async () => {
    const second = await data('staff', '/api/products?page=2&per_page=20');
    assert.equal(second.total, 25);
    assert.equal(second.data.length, 5);
    assert.equal(second.last_page, 2);
    const p = second.data[0];
    for (const k of ['product_name', 'adult_price', 'status', 'destination', 'price_options']) assert.ok(k in p, k);
  });

  test('employees: active only and by department', async () => {
    const all = await data('admin', '/api/employees?per_page=500');
    const active = await data('admin', '/api/employees?per_page=500&status=active');
    assert.ok(active.total < all.total);
    assert.ok(active.data.every((e: any) => e.status === 'active'));
    const dept = departmentId('store-sales');
    const inDept = await data('admin', `/api/employees?per_page=500&status=active&department_id=${dept}`);
    assert.ok(inDept.total > 0 && inDept.data.every((e: any) => e.department_id === dept && e.status === 'active'));
    const e = inDept.data[0];
    for (const k of ['employee_id', 'name', 'phone', 'department_name', 'primary_store_name', 'role_code', 'role_name', 'employee_no', 'is_root']) assert.ok(k in e, k);
  });
});
