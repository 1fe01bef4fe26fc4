import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { useResetService } from '../helpers.ts';
import { seedId } from '../../src/seed.ts';

const { service, tokens, call, data } = useResetService(['admin', 'manager', 'finance']);

const batchBody = (over: Record<string, unknown> = {}) => ({
  name: '暑期亲子满减券', type: 'fixed', discount_value: 200, min_order_amount: 2000, total_count: 3,
  start_date: '2026-07-01T00:00:00+08:00', end_date: '2026-08-31T00:00:00+08:00', status: 'active',
  applicable_products: [], applicable_routes: [], rules: { scope_mode: 'all', scope: '全部线路', applicable_products: [], applicable_routes: [], description: '' },
  ...over,
});
const customerIds = async (n: number) => (await data('admin', 'GET', '/api/customers?per_page=20')).data.slice(0, n).map((c: any) => c.customer_id);

describe('coupon batches, gifts and packages', () => {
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

  test('a package names existing batches or gifts; issuing keeps to its state, dates and limits; an unused issue is cancelled once', async () => {
    const today = new Date(Date.now() + 8 * 3600_000).toISOString().slice(0, 10);
    const items = [{ item_type: 'coupon', item_uuid: seedId('coupon-batch:0'), quantity: 2, sort_order: 1 }, { item_type: 'gift', item_uuid: seedId('gift:0'), quantity: 1, sort_order: 2 }];
    const body = { name: '周年礼包', status: 'active', start_date: `${today}T00:00:00+08:00`, end_date: `${today}T00:00:00+08:00`, max_issue_count: 2, customer_limit: 1, description: '', items };
    assert.equal((await call('admin', 'POST', '/api/coupon-packages', { ...body, items: [{ item_type: 'gift', item_uuid: seedId('coupon-batch:0'), quantity: 1 }] })).status, 400, 'a batch id as a gift');
    const pkg = await data('admin', 'POST', '/api/coupon-packages', body);
    assert.deepEqual([pkg.item_count, pkg.items.map((i: any) => i.item_name).every(Boolean)], [2, true]);
    const [a, b, c] = await customerIds(3);
    const issue = (ids: string[]) => call('admin', 'POST', `/api/coupon-packages/${pkg.package_id}/issue`, { customer_ids: ids, remark: '周年' });
    assert.equal((await issue([a])).status, 204);
    for (const [name, ids, status] of [['the customer limit', [a], 409], ['the issue limit', [b, c], 409]] as const) {
      assert.equal((await issue([...ids])).status, status, name);
    }
    const own = async (customer: string) => (await data('admin', 'GET', `/api/coupon-records/page?customer_id=${customer}&per_page=200`)).data.filter((r: any) => r.package_id === pkg.package_id);
    const records = await own(a);
    const packageRecord = records.find((r: any) => r.record_type === 'package');
    assert.deepEqual(records.map((r: any) => r.record_type).sort(), ['coupon', 'coupon', 'gift', 'package']);
    assert.equal(packageRecord.can_cancel, true);
    assert.equal((await call('admin', 'POST', `/api/coupon-packages/issues/${packageRecord.record_id}/cancel`)).status, 204);
    assert.equal((await call('admin', 'POST', `/api/coupon-packages/issues/${packageRecord.record_id}/cancel`)).status, 409, 'once');
    assert.deepEqual([...new Set((await own(a)).map((r: any) => r.status))], ['cancelled']);
    // a used coupon of an issue keeps it
    assert.equal((await issue([b])).status, 204);
    const coupon = (await own(b)).find((r: any) => r.record_type === 'coupon');
    await data('admin', 'POST', `/api/coupon-records/${coupon.record_id}/redeem`);
    const held = (await own(b)).find((r: any) => r.record_type === 'package');
    assert.equal(held.can_cancel, false);
    assert.equal((await call('admin', 'POST', `/api/coupon-packages/issues/${held.record_id}/cancel`)).status, 409);
    // switched off: no issue
    await data('admin', 'POST', `/api/coupon-packages/${pkg.package_id}/status`, { status: 'inactive' });
    assert.equal((await issue([c])).status, 400);
    const empty = await data('admin', 'GET', `/api/coupon-packages/${seedId('coupon-package:1')}`);
    assert.equal(empty.item_count, 0);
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
      ['POST', '/api/coupon-packages', { name: 'x', start_date: '2026-01-01', end_date: '2026-01-02', items: [] }],
      ['POST', `/api/coupon-packages/${seedId('coupon-package:0')}/status`, { status: 'inactive' }],
      ['POST', `/api/coupon-packages/${seedId('coupon-package:0')}/issue`, { customer_ids: [seedId('coupon-package:0')], remark: '' }],
      ['POST', `/api/coupon-gifts/${seedId('gift:0')}/distribute`, { scope: 'specified', customer_ids: [], quantity_per_customer: 1, idempotency_key: 'gift-distribution:x:y' }],
    ] as const) {
      assert.equal((await call('finance', method, path, body)).status, 403, `${method} ${path}`);
    }
  });

  test('issued coupons and the lists filter a type by its code or its label', async () => {
    const all = await data('manager', 'GET', '/api/coupons?per_page=500');
    assert.ok(all.total > 0);
    const first = all.data[0];
    assert.equal(first.batch.batch_name, first.coupon_name, 'each coupon names its batch');
    for (const [query, keep] of [
      ['status=claimed', (c: any) => c.status === 'claimed'],
      ['status=__none__', () => false],
      ['type=折扣券', (c: any) => c.coupon_type === 'percentage'],
      [`customer_id=${first.customer_id}`, (c: any) => c.customer_id === first.customer_id],
    ] as const) {
      assert.equal((await data('manager', 'GET', `/api/coupons?per_page=500&${query}`)).total, all.data.filter(keep).length, query);
    }
    const byLabel = await data('manager', 'GET', `/api/coupon-batches?per_page=100&type=${encodeURIComponent('满减券')}&display_search=true`);
    const byCode = await data('manager', 'GET', '/api/coupon-batches?per_page=100&type=fixed');
    assert.ok(byCode.total > 0);
    assert.deepEqual(byLabel.data.map((b: any) => b.batch_id), byCode.data.map((b: any) => b.batch_id));
    const gifts = await data('manager', 'GET', `/api/coupon-gifts?per_page=100&type=${encodeURIComponent('实物礼品')}`);
    assert.ok(gifts.data.length > 0 && gifts.data.every((g: any) => g.type === 'physical'));
    assert.equal((await call('finance', 'GET', '/api/coupons')).status, 403);
  });
});
