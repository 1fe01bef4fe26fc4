import { after, before, beforeEach, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { startService, userCalls, type TestService } from '../helpers.ts';
import { seedId } from '../../src/seed.ts';

let svc: TestService;
const tokens: Record<string, string> = {};
const { call, data } = userCalls(() => svc, tokens);
before(async () => {
  svc = await startService({ testControl: true });
});
beforeEach(async () => {
  await fetch(`${svc.base}/__control/reset`, { method: 'POST' });
  for (const u of ['admin', 'manager', 'finance']) tokens[u] = await svc.login(u);
});
after(() => svc.close());

const batchBody = (over: Record<string, unknown> = {}) => ({
  name: '暑期亲子满减券', type: 'fixed', discount_value: 200, min_order_amount: 2000, total_count: 3,
  start_date: '2026-07-01T00:00:00+08:00', end_date: '2026-08-31T00:00:00+08:00', status: 'active',
  applicable_products: [], applicable_routes: [], rules: { scope_mode: 'all', scope: '全部线路', applicable_products: [], applicable_routes: [], description: '' },
  ...over,
});
const customerIds = async (n: number) => (await data('admin', 'GET', '/api/customers?per_page=20')).data.slice(0, n).map((c: any) => c.customer_id);

describe('coupon batches and gifts', () => {
  test('the number of coupons is fixed once the batch exists; an edit without it keeps it', async () => {
    const made = await data('admin', 'POST', '/api/coupon-batches', batchBody());
    assert.equal(made.available_count, 3);
    const changed = await call('admin', 'PUT', `/api/coupon-batches/${made.batch_id}`, batchBody({ total_count: 10 }));
    assert.equal(changed.status, 400);
    const { total_count: _dropped, ...edit } = batchBody({ name: '暑期满减券' });
    const kept = await data('admin', 'PUT', `/api/coupon-batches/${made.batch_id}`, edit);
    assert.deepEqual([kept.name, kept.total_count, kept.available_count], ['暑期满减券', 3, 3]);
  });

  test('distribution stops beyond what is left, and hands out exactly the rest', async () => {
    const made = await data('admin', 'POST', '/api/coupon-batches', batchBody());
    const ids = await customerIds(2);
    const over = await call('admin', 'POST', `/api/coupon-batches/${made.batch_id}/distribute`, { scope: 'specified', customer_ids: ids, quantity_per_customer: 2 });
    assert.equal(over.status, 409);
    assert.equal((await data('admin', 'GET', `/api/coupon-batches/${made.batch_id}`)).available_count, 3, 'nothing handed out on a refusal');
    await data('manager', 'POST', `/api/coupon-batches/${made.batch_id}/distribute`, { scope: 'specified', customer_ids: ids, quantity_per_customer: 1 });
    assert.equal((await data('admin', 'GET', `/api/coupon-batches/${made.batch_id}`)).available_count, 1);
    const records = (await data('admin', 'GET', `/api/coupon-records/page?record_type=coupon&action=issue&per_page=200`)).data.filter((r: any) => r.item_name === '暑期亲子满减券');
    assert.deepEqual(records.map((r: any) => r.customer_id).sort(), [...ids].sort());
  });

  test('every customer at once only for an administrator', async () => {
    const made = await data('admin', 'POST', '/api/coupon-batches', batchBody({ total_count: 100000 }));
    const refused = await call('manager', 'POST', `/api/coupon-batches/${made.batch_id}/distribute`, { scope: 'all', customer_ids: [], quantity_per_customer: 1 });
    assert.equal(refused.status, 403);
    await data('admin', 'POST', `/api/coupon-batches/${made.batch_id}/distribute`, { scope: 'all', customer_ids: [], quantity_per_customer: 1 });
    assert.ok((await data('admin', 'GET', `/api/coupon-batches/${made.batch_id}`)).available_count < 100000);
  });

  test('a coupon is cancelled once while unused; a used one stays', async () => {
    const made = await data('admin', 'POST', '/api/coupon-batches', batchBody());
    const [id] = await customerIds(1);
    await data('admin', 'POST', `/api/coupon-batches/${made.batch_id}/distribute`, { scope: 'specified', customer_ids: [id], quantity_per_customer: 1 });
    const record = (await data('admin', 'GET', `/api/coupon-records/page?record_type=coupon&customer_id=${id}&per_page=200`)).data.find((r: any) => r.item_name === '暑期亲子满减券');
    assert.equal((await call('admin', 'POST', `/api/coupons/${record.coupon_id}/cancel`)).status, 204);
    assert.equal((await call('admin', 'POST', `/api/coupons/${record.coupon_id}/cancel`)).status, 409);
    // seeded: the first customer's coupon is used
    assert.equal((await call('admin', 'POST', `/api/coupons/${seedId('coupon:0')}/cancel`)).status, 409);
  });

  test('a gift distribution within its stock; the same key replays without a second hand-out, another body under it is refused', async () => {
    const gift = await data('admin', 'POST', '/api/coupon-gifts', { name: '定制行李牌', type: 'physical', stock_count: 5, points_cost: 0, status: 'active', description: '' });
    const ids = await customerIds(2);
    const body = { scope: 'specified', customer_ids: ids, quantity_per_customer: 2, idempotency_key: `gift-distribution:${gift.gift_id}:k1` };
    const stockAfter = async () => (await data('admin', 'GET', `/api/coupon-gifts/${gift.gift_id}`)).stock_count;
    const issued = async () => (await data('admin', 'GET', '/api/coupon-records/page?record_type=gift&action=issue&per_page=200')).data.filter((r: any) => r.gift_id === gift.gift_id).length;
    for (const [name, payload, status, stock, records] of [
      ['the first hand-out', body, 204, 1, 2],
      ['the same request again', body, 204, 1, 2],
      ['another body under the key', { ...body, quantity_per_customer: 1 }, 409, 1, 2],
      ['beyond the stock', { ...body, idempotency_key: `gift-distribution:${gift.gift_id}:k2` }, 409, 1, 2],
      ['every customer by a non-administrator', { ...body, scope: 'all', customer_ids: [], idempotency_key: `gift-distribution:${gift.gift_id}:k3` }, 403, 1, 2],
    ] as const) {
      const user = name.includes('non-administrator') ? 'manager' : 'admin';
      assert.equal((await call(user, 'POST', `/api/coupon-gifts/${gift.gift_id}/distribute`, payload)).status, status, name);
      assert.deepEqual([await stockAfter(), await issued()], [stock, records], name);
    }
  });

  test('each write needs its code', async () => {
    const batch = seedId('coupon-batch:0');
    for (const [method, path, body] of [
      ['POST', '/api/coupon-batches', batchBody()],
      ['PUT', `/api/coupon-batches/${batch}`, batchBody()],
      ['DELETE', `/api/coupon-batches/${batch}`, undefined],
      ['POST', `/api/coupon-batches/${batch}/distribute`, { scope: 'specified', customer_ids: [], quantity_per_customer: 1 }],
      ['POST', `/api/coupons/${seedId('coupon:1')}/cancel`, undefined],
      ['POST', '/api/coupon-gifts', { name: 'x', stock_count: 1 }],
      ['POST', `/api/coupon-gifts/${seedId('gift:0')}/distribute`, { scope: 'specified', customer_ids: [], quantity_per_customer: 1, idempotency_key: 'gift-distribution:x:y' }],
    ] as const) {
      assert.equal((await call('finance', method, path, body)).status, 403, `${method} ${path}`);
    }
  });
});
