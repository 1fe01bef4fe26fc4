import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { employeeId } from '../../src/seed.ts';
import { startService, type TestService } from '../helpers.ts';

let svc: TestService;
const tokens: Record<string, string> = {};
let productId = '';
let productName = '';
before(async () => {
  svc = await startService({ testControl: true });
  for (const u of ['admin', 'staff']) tokens[u] = await svc.login(u);
  const first = (await svc.call('GET', '/api/products?per_page=1', { token: tokens.admin })).json.data.data[0];
  productId = first.product_id ?? first.id;
  productName = first.product_name;
});
after(() => svc.close());

const base = `/api/employees/${employeeId('staff')}/sales-tasks`;
const call = (method: string, path: string, body?: unknown, user = 'admin') => svc.call(method, path, { token: tokens[user], body });
const amountTask = (extra: Record<string, unknown> = {}) => ({
  task_name: '三月销售额', start_date: '2026-03-01', end_date: '2026-03-31', target_type: 'amount',
  target_amount: 1000.01, product_id: '', product_name: '', target_order_count: 0, remark: '', ...extra,
});

describe('sales tasks', () => {
  test('create, list, update to a product target, delete', async () => {
    const created = await call('POST', base, amountTask({ product_id: 'ignored', target_order_count: 9 }));
    assert.equal(created.status, 200, created.text);
    const t = created.json.data;
    assert.deepEqual([t.target_amount, t.product_id, t.target_order_count], [1000.01, '', 0]);
    const updated = await call('PUT', `${base}/${t.task_id}`, amountTask({
      target_type: 'product_order_count', target_amount: 50, product_id: productId, product_name: '别名', target_order_count: 100,
    }));
    assert.equal(updated.status, 200, updated.text);
    // the stored product's own name, not the one sent
    assert.deepEqual([updated.json.data.target_amount, updated.json.data.product_name, updated.json.data.target_order_count], [0, productName, 100]);
    const list = (await call('GET', base)).json.data;
    assert.deepEqual(list.map((x: { task_id: string }) => x.task_id), [t.task_id]);
    assert.equal((await call('DELETE', `${base}/${t.task_id}`)).status, 204);
    assert.deepEqual((await call('GET', base)).json.data, []);
    assert.equal((await call('DELETE', `${base}/${t.task_id}`)).status, 404);
  });

  test('refusals', async () => {
    const cases: [string, unknown, number, RegExp?][] = [
      ['start after end', amountTask({ start_date: '2026-04-01' }), 400, /开始日期不能晚于结束日期/],
      ['an impossible date', amountTask({ end_date: '2026-02-30' }), 400, /参数错误/],
      ['an amount below the cent', amountTask({ target_amount: 1000.005 }), 400, /参数错误/],
      ['no amount', amountTask({ target_amount: 0 }), 400, /大于 0/],
      ['no product', amountTask({ target_type: 'product_order_count', target_order_count: 3 }), 400, /指定线路/],
      ['no order count', amountTask({ target_type: 'product_order_count', product_id: productId }), 400, /至少为 1 单/],
      ['an unknown kind', amountTask({ target_type: 'visits' }), 400],
      ['no name', amountTask({ task_name: '  ' }), 400],
    ];
    for (const [name, body, status, message] of cases) {
      const res = await call('POST', base, body);
      assert.equal(res.status, status, `${name}: ${res.text}`);
      if (message) assert.match(res.json.message, message, name);
    }
    assert.equal((await call('GET', base, undefined, 'staff')).status, 403);
    assert.equal((await call('GET', `/api/employees/${employeeId('nobody')}/sales-tasks`)).status, 404);
  });
});
