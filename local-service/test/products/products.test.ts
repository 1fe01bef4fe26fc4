import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { startService, type TestService } from '../helpers.ts';

let svc: TestService;
const tokens: Record<string, string> = {};
before(async () => {
  svc = await startService({ testControl: true });
  for (const u of ['admin', 'staff']) tokens[u] = await svc.login(u);
});
after(() => svc.close());

const call = (user: string, method: string, path: string, body?: unknown) => svc.call(method, path, { token: tokens[user], body });
const data = async (user: string, method: string, path: string, body?: unknown) => {
  const res = await call(user, method, path, body);
  assert.ok(res.status < 300, `${method} ${path}: ${res.status} ${res.text}`);
  return res.json?.data;
};

describe('products', () => {
  test('401 before 403; staff reads but may not write', async () => {
    assert.equal((await svc.call('GET', '/api/products')).status, 401);
    assert.equal((await call('staff', 'POST', '/api/products', { product_name: 'x' })).status, 403);
    assert.equal((await call('staff', 'GET', '/api/products/tour-types')).status, 200);
    assert.equal((await call('staff', 'POST', '/api/products/tour-types', { name: 'x', code: 'x' })).status, 403);
  });

  test('the type filter takes a code and finds the products carrying its name', async () => {
    const page = await data('admin', 'GET', '/api/products?tour_type=international&per_page=50');
    assert.ok(page.total >= 4);
    assert.ok(page.data.every((p: any) => p.tour_type === '出境游'));
    assert.ok(page.data.every((p: any) => /^XL\d{4}$/.test(p.product_no)));
  });

  test('create, update, share only when active, delete refused while a departure uses it', async () => {
    const created = await data('admin', 'POST', '/api/products', { product_name: '  测试新线路 ', status: 'draft', adult_price: 1999, duration_days: 4 });
    assert.equal(created.product_name, '测试新线路');
    assert.equal(created.product_status_code, 'draft');
    assert.equal((await call('admin', 'POST', '/api/products', { status: 'active' })).status, 400);
    const refused = await call('admin', 'POST', `/api/products/${created.product_id}/share`);
    assert.equal(refused.status, 400);
    const updated = await data('admin', 'PUT', `/api/products/${created.product_id}`, { status: 'active' });
    assert.equal(updated.status, 'active');
    const share = await data('admin', 'POST', `/api/products/${created.product_id}/share`);
    assert.match(share.share_url, /^\/share\/routes\/[\w-]+$/);
    assert.equal((await data('admin', 'GET', `/api/products/${created.product_id}`)).share_url, share.share_url);

    const departure = await data('admin', 'POST', '/api/tour-departures', { product_id: created.product_id, departure_date: '2030-05-01', max_capacity: 10 });
    const blocked = await call('admin', 'DELETE', `/api/products/${created.product_id}`);
    assert.equal(blocked.status, 400);
    assert.equal(blocked.json.message, '该线路已有团期计划，不能删除');
    assert.equal((await call('admin', 'DELETE', `/api/tour-departures/${departure.departure_id}`)).status, 204);
    assert.equal((await call('admin', 'DELETE', `/api/products/${created.product_id}`)).status, 204);
  });

  test('route types: list by sort, write, refuse deleting a used one', async () => {
    const types = await data('admin', 'GET', '/api/products/tour-types');
    assert.deepEqual(types.map((t: any) => t.code), ['domestic', 'international', 'local', 'group_tour', 'self_tour']);
    const added = await data('admin', 'POST', '/api/products/tour-types', { name: '研学游', code: 'study', sort: 60 });
    const renamed = await data('admin', 'PUT', `/api/products/tour-types/${added.tour_type_id}`, { name: '研学旅行', code: 'study', sort: 5 });
    assert.equal(renamed.name, '研学旅行');
    assert.equal((await data('admin', 'GET', '/api/products/tour-types'))[0].code, 'study');
    assert.equal((await call('admin', 'DELETE', `/api/products/tour-types/${added.tour_type_id}`)).status, 204);
    const used = types.find((t: any) => t.code === 'international');
    assert.equal((await call('admin', 'DELETE', `/api/products/tour-types/${used.tour_type_id}`)).status, 400);
  });

  test('route types: a code or name names one type; codes up to the form limit of 100 characters', async () => {
    const taken = await call('admin', 'POST', '/api/products/tour-types', { name: '国内精品游', code: 'domestic', sort: 70 });
    assert.equal(taken.status, 409);
    assert.equal(taken.json.message, '类型编码“domestic”已被其他线路类型使用');
    assert.equal((await call('admin', 'POST', '/api/products/tour-types', { name: '国内游', code: 'domestic_2' })).status, 409);
    const long = await data('admin', 'POST', '/api/products/tour-types', { name: '研学游', code: 'c'.repeat(100), sort: 60 });
    assert.equal(long.code.length, 100);
    assert.equal((await call('admin', 'POST', '/api/products/tour-types', { name: '研学游二', code: 'd'.repeat(101) })).status, 400);
    // an edit keeps its own code; taking another type's is refused
    assert.equal((await call('admin', 'PUT', `/api/products/tour-types/${long.tour_type_id}`, { name: '研学旅行', code: 'c'.repeat(100), sort: 5 })).status, 200);
    assert.equal((await call('admin', 'PUT', `/api/products/tour-types/${long.tour_type_id}`, { name: '研学旅行', code: 'DOMESTIC', sort: 5 })).status, 409);
    const codes = (await data('admin', 'GET', '/api/products/tour-types')).map((t: any) => t.code);
    assert.equal(codes.filter((c: string) => c.toLowerCase() === 'domestic').length, 1);
  });

  test('test control adds generated products: paging past 100 and 500', async () => {
    const res = await fetch(`${svc.base}/__control/generate`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ family: 'products', count: 500 }) });
    assert.deepEqual(await res.json(), { ok: true, generated: 500 });
    const last = await data('admin', 'GET', '/api/products?page=2&per_page=500');
    assert.equal(last.total, 525);
    assert.equal(last.data.length, 25);
    const none = await fetch(`${svc.base}/__control/generate`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ family: 'session', count: 1 }) });
    assert.equal(none.status, 404);
  });
});
