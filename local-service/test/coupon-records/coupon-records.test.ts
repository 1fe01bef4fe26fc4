import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { seedId } from '../../src/seed.ts';
import { startService, type TestService } from '../helpers.ts';

let svc: TestService;
const tokens: Record<string, string> = {};

before(async () => {
  svc = await startService();
  for (const u of ['admin', 'manager', 'staff', 'finance']) tokens[u] = await svc.login(u);
});
after(() => svc.close());

const call = (user: string, method: string, path: string, body?: unknown) => svc.call(method, path, { token: tokens[user], body });
const data = async (user: string, path: string) => {
  const res = await call(user, 'GET', path);
  assert.equal(res.status, 200, `${user} ${path}: ${res.text}`);
  return res.json.data;
};

describe('coupon records', () => {
  test('permissions', async () => {
    assert.equal((await call('staff', 'GET', '/api/coupon-records/page')).status, 403);
    assert.equal((await call('finance', 'GET', '/api/coupons/available?customer_id=x')).status, 403);
    assert.equal((await call('staff', 'POST', `/api/coupon-records/${seedId('coupon-record:0')}/redeem`)).status, 403);
    assert.equal((await svc.call('GET', '/api/coupon-records/summary')).status, 401);
  });

  test('page filters and summary', async () => {
    const all = (await data('manager', '/api/coupon-records/page?per_page=500')).data;
    const issued = all.filter((r: any) => r.action === 'issue');
    // the cards count batches, the active gifts' stock, active packages and issues in force
    const batches = (await data('manager', '/api/coupon-batches?per_page=500')).data;
    const gifts = (await data('manager', '/api/coupon-gifts?per_page=500')).data.filter((g: any) => g.status === 'active');
    const packages = (await data('manager', '/api/coupon-packages?per_page=500')).data.filter((p: any) => p.status === 'active');
    assert.deepEqual(await data('manager', '/api/coupon-records/summary'), {
      coupons: batches.length,
      gifts: gifts.reduce((sum: number, g: any) => sum + g.stock_count, 0),
      packages: packages.length,
      issued: issued.filter((r: any) => r.status !== 'cancelled').length,
    });
    assert.deepEqual([batches.length, packages.length, gifts.reduce((sum: number, g: any) => sum + g.stock_count, 0)], [8, 2, 500]);
    assert.equal((await data('manager', '/api/coupon-records/page?action=use&record_type=gift')).total, all.filter((r: any) => r.action === 'use' && r.record_type === 'gift').length);
    assert.ok(all.every((r: any, i: number) => i === 0 || all[i - 1].created_at >= r.created_at));
    assert.equal((await call('manager', 'GET', '/api/coupon-records/page?action=give')).status, 400);
  });

  test("a customer's issue and usage lists; a gift is redeemed once and moves to usage", async () => {
    const gift = (await data('manager', '/api/coupon-records/page?record_type=gift&action=issue&status=pending')).data[0];
    const customer = gift.customer_id;
    // the customer detail reads them with customer.view alone, for customers the user sees
    const issue = await data('admin', `/api/coupon-records/issue?customer_id=${customer}&page=1&per_page=500`);
    assert.ok(issue.data.some((r: any) => r.record_id === gift.record_id));
    assert.ok(issue.data.every((r: any) => r.action === 'issue' && r.status === 'pending'));
    const usageBefore = (await data('admin', `/api/coupon-records/usage?customer_id=${customer}`)).total;
    assert.equal((await call('admin', 'GET', '/api/coupon-records/issue?customer_id=nope')).status, 400);

    assert.equal((await call('manager', 'POST', `/api/coupon-records/${gift.record_id}/redeem`)).status, 204);
    const second = await call('manager', 'POST', `/api/coupon-records/${gift.record_id}/redeem`);
    assert.equal(second.status, 409);
    assert.equal(second.json.message, '该礼品已领取，不能重复兑换');
    assert.equal((await data('manager', `/api/coupon-records/detail/${gift.record_id}`)).status, 'redeemed');
    assert.equal((await data('admin', `/api/coupon-records/usage?customer_id=${customer}`)).total, usageBefore + 1);
    const pkg = (await data('manager', '/api/coupon-records/page?record_type=package')).data[0];
    assert.equal((await call('manager', 'POST', `/api/coupon-records/${pkg.record_id}/redeem`)).status, 400);
  });

  test('available coupons: held, unused, active batch, in scope of the product', async () => {
    const pending = (await data('manager', '/api/coupon-records/page?record_type=coupon&action=issue&status=pending&per_page=500')).data;
    const holder = pending[0].customer_id;
    const product = seedId('product:0');
    const available = await data('manager', `/api/coupons/available?customer_id=${holder}&product_id=${product}`);
    assert.ok(available.length > 0);
    assert.ok(available.every((c: any) => c.customer_id === holder && c.batch.status === 'active' && ['claimed', 'available'].includes(c.status)));
    // redeeming the coupon takes it off the list
    const record = pending.find((r: any) => r.customer_id === holder);
    await call('manager', 'POST', `/api/coupon-records/${record.record_id}/redeem`);
    const after = await data('manager', `/api/coupons/available?customer_id=${holder}&product_id=${product}`);
    assert.ok(!after.some((c: any) => c.coupon_id === record.coupon_id));
    // a batch for outbound routes only: not on a domestic product
    const outbound = (await data('manager', '/api/coupon-records/page?per_page=500')).data.find((r: any) => r.item_name === '出境游满减券' && r.status === 'pending');
    if (outbound) {
      assert.ok(!(await data('manager', `/api/coupons/available?customer_id=${outbound.customer_id}&product_id=${product}`)).some((c: any) => c.coupon_id === outbound.coupon_id));
      assert.ok((await data('manager', `/api/coupons/available?customer_id=${outbound.customer_id}&product_id=${seedId('product:12')}`)).some((c: any) => c.coupon_id === outbound.coupon_id));
    }
    assert.equal((await call('manager', 'GET', '/api/coupons/available')).status, 400);
  });
});
