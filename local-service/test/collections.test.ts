import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { registerCollection } from '../src/collections.ts';
import { startService, type TestService } from './helpers.ts';

let svc: TestService;
const tokens: Record<string, string> = {};

before(async () => {
  svc = await startService({}, {
    // A family paged the payment-list way, to check that paging style too.
    extend: (app, service) =>
      registerCollection(app, service, {
        name: 'widgets',
        idField: 'widget_id',
        struct: 'WidgetRequest',
        operations: { list: 'order.view', create: 'order.create' },
        paging: 'items',
        filters: { kind: { op: 'eq' }, qty_min: { op: 'gte', field: 'qty', type: 'number' } },
        sortable: ['qty'],
        rules: { name: { type: 'string', required: true }, kind: { type: 'string' }, qty: { type: 'integer' } },
      }),
  });
  for (const u of ['admin', 'manager', 'finance', 'staff']) tokens[u] = await svc.login(u);
});
after(() => svc.close());

describe('permissions per operation', () => {
  const cases: [string, string, string, number][] = [
    ['staff', 'GET', '/api/departments', 403],
    ['manager', 'GET', '/api/departments', 200],
    ['manager', 'POST', '/api/departments', 403],
    ['finance', 'GET', '/api/roles', 403],
    ['admin', 'GET', '/api/roles', 200],
    ['finance', 'GET', '/api/stores', 403],
    ['manager', 'GET', '/api/stores', 200],
    ['staff', 'GET', '/api/stores/current', 200],
  ];
  for (const [user, method, path, status] of cases) {
    test(`${user} ${method} ${path} -> ${status}`, async () => {
      const res = await svc.call(method, path, { token: tokens[user], body: method === 'POST' ? { name: '测试部门' } : undefined });
      assert.equal(res.status, status, res.text);
      if (status === 403) {
        assert.equal(res.json.code, 403);
        assert.equal(res.json.message, '权限不足，无法执行此操作');
        assert.equal(res.json.errors, null);
      }
    });
  }

  test('401 comes before 403', async () => {
    const res = await svc.call('GET', '/api/roles');
    assert.equal(res.status, 401);
  });
});

describe('paging', () => {
  test('ApiPage with page and per_page', async () => {
    const res = await svc.call('GET', '/api/roles?page=2&per_page=2', { token: tokens.admin });
    assert.equal(res.status, 200);
    const page = res.json.data;
    assert.equal(page.total, 11);
    assert.equal(page.current_page, 2);
    assert.equal(page.per_page, 2);
    assert.deepEqual(page.data.map((r: any) => r.code), ['staff', 'finance']);
    assert.equal(page.data[0].id, page.data[0].role_id);
  });

  test('past the last page gives an empty page with the total', async () => {
    const res = await svc.call('GET', '/api/roles?page=9&per_page=5', { token: tokens.admin });
    assert.deepEqual(res.json.data.data, []);
    assert.equal(res.json.data.total, 11);
  });

  const bad: [string, string][] = [['per_page=0', 'min'], ['per_page=501', 'max'], ['page=0', 'min']];
  for (const [query, tag] of bad) {
    test(`${query} is refused (${tag})`, async () => {
      const res = await svc.call('GET', `/api/roles?${query}`, { token: tokens.admin });
      assert.equal(res.status, 400);
      assert.equal(res.json.errors[0].tag, tag);
    });
  }

  test('a page number that is not a number is refused', async () => {
    const res = await svc.call('GET', '/api/roles?page=abc', { token: tokens.admin });
    assert.equal(res.status, 400);
  });

  test('ApiItemsPage with page and page_size, filters and sorting', async () => {
    for (const [name, kind, qty] of [['a', 'x', 3], ['b', 'y', 5], ['c', 'x', 9], ['d', 'x', 1]] as const) {
      const res = await svc.call('POST', '/api/widgets', { token: tokens.manager, body: { name, kind, qty } });
      assert.equal(res.status, 200, res.text);
    }
    const res = await svc.call('GET', '/api/widgets?kind=x&qty_min=2&sort=qty&order=desc&page=1&page_size=1', { token: tokens.manager });
    assert.equal(res.status, 200);
    assert.deepEqual(Object.keys(res.json.data).sort(), ['items', 'page', 'page_size', 'total']);
    assert.equal(res.json.data.total, 2);
    assert.deepEqual(res.json.data.items.map((w: any) => w.name), ['c']);
    const unsortable = await svc.call('GET', '/api/widgets?sort=name', { token: tokens.manager });
    assert.equal(unsortable.status, 400);
  });

  test('bare arrays, with a keyword filter that treats % and _ literally', async () => {
    const all = await svc.call('GET', '/api/stores', { token: tokens.admin });
    assert.ok(Array.isArray(all.json.data));
    assert.equal(all.json.data.length, 3);
    const some = await svc.call('GET', `/api/stores?keyword=${encodeURIComponent('海淀')}`, { token: tokens.admin });
    assert.deepEqual(some.json.data.map((s: any) => s.store_name), ['海淀门店']);
    const literal = await svc.call('GET', '/api/stores?keyword=%25', { token: tokens.admin });
    assert.deepEqual(literal.json.data, []);
  });
});

describe('idempotency keys', () => {
  const count = async () => (await svc.call('GET', '/api/departments?include_inactive=1', { token: tokens.admin })).json.data.length;

  test('same key and body gives the first answer again, once created', async () => {
    const before = await count();
    const send = () => svc.call('POST', '/api/departments', { token: tokens.admin, body: { name: '幂等部' }, headers: { 'x-idempotency-key': 'k-1' } });
    const first = await send();
    const second = await send();
    assert.equal(first.status, 200);
    assert.equal(second.status, 200);
    assert.deepEqual(second.json, first.json);
    assert.equal(second.headers.get('idempotent-replayed'), 'true');
    assert.equal(await count(), before + 1);
  });

  test('same key with another body is a 409', async () => {
    await svc.call('POST', '/api/departments', { token: tokens.admin, body: { name: '甲' }, headers: { 'x-idempotency-key': 'k-2' } });
    const other = await svc.call('POST', '/api/departments', { token: tokens.admin, body: { name: '乙' }, headers: { 'x-idempotency-key': 'k-2' } });
    assert.equal(other.status, 409);
    assert.equal(other.json.code, 409);
  });

  test('the key may come in the body as idempotency_key', async () => {
    const body = { name: '丙', idempotency_key: 'order-create:5b0c' };
    const a = await svc.call('POST', '/api/departments', { token: tokens.admin, body });
    const b = await svc.call('POST', '/api/departments', { token: tokens.admin, body: { ...body } });
    assert.equal(a.json.data.department_id, b.json.data.department_id);
    const c = await svc.call('POST', '/api/departments', { token: tokens.admin, body: { ...body, name: '丁' } });
    assert.equal(c.status, 409);
  });

  test('a failed attempt does not use the key up', async () => {
    const h = { 'x-idempotency-key': 'k-3' };
    const bad = await svc.call('POST', '/api/departments', { token: tokens.admin, body: { name: '' }, headers: h });
    assert.equal(bad.status, 400);
    const good = await svc.call('POST', '/api/departments', { token: tokens.admin, body: { name: '戊' }, headers: h });
    assert.equal(good.status, 200);
  });

  test('keys are per user', async () => {
    const h = { 'x-idempotency-key': 'shared-key' };
    const a = await svc.call('POST', '/api/widgets', { token: tokens.manager, body: { name: 'm' }, headers: h });
    const b = await svc.call('POST', '/api/widgets', { token: tokens.admin, body: { name: 'n' }, headers: h });
    assert.equal(a.status, 200);
    assert.equal(b.status, 200);
    assert.notEqual(a.json.data.widget_id, b.json.data.widget_id);
  });

  test('a replayed delete answers 204 again', async () => {
    const made = await svc.call('POST', '/api/departments', { token: tokens.admin, body: { name: '待删' } });
    const path = `/api/departments/${made.json.data.department_id}`;
    const h = { 'x-idempotency-key': 'del-1' };
    assert.equal((await svc.call('DELETE', path, { token: tokens.admin, headers: h })).status, 204);
    assert.equal((await svc.call('DELETE', path, { token: tokens.admin, headers: h })).status, 204);
  });
});
