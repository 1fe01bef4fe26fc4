// The order rules added for composing and paying orders: bookable departures and active
// products, balance entries in fen, coupons used once, batch rows with their keys, refunds to
// the balance and whole-order cancellation.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { seedId } from '../../src/seed.ts';
import { useResetService } from '../helpers.ts';

const { service, tokens, call, data } = useResetService(['admin', 'manager']);

const control = (path: string, body: unknown) =>
  fetch(`${service().base}/__control/${path}`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(body) });

async function route(productIndex = 2) {
  const product = await data('admin', 'GET', `/api/products/${seedId(`product:${productIndex}`)}`);
  const departures = (await data('admin', 'GET', `/api/tour-departures?product_id=${product.product_id}&per_page=100`)).data;
  return { product, departures, open: departures.find((d: any) => d.status === 'recruiting' && d.departure_date >= new Date().toISOString().slice(0, 10)) };
}
const customerWithBalance = seedId('customer:0');
const base = (product: any, departure: any, extra: Record<string, unknown> = {}) => ({
  customer_name: '下单客户', contact_phone: '13900000002', auto_create_customer: true, product_id: product.product_id,
  departure_id: departure.departure_id, total_amount: 1000, order_type: 'confirmed',
  tourists: [{ name: '下单客户', tourist_type: 'adult', tourist_price: 1000 }], ...extra,
});

describe('creating an order', () => {
  test('needs an active product and a bookable departure; its seats wait on the departure', async () => {
    const { product, departures, open } = await route();
    for (const d of departures.filter((x: any) => ['cancelled', 'in_progress', 'completed'].includes(x.status))) {
      assert.equal((await call('admin', 'POST', '/api/orders', base(product, d))).status, 400, d.status);
    }
    const before = (await data('admin', 'GET', `/api/tour-departures/${open.departure_id}/detail`)).pending_seats;
    await data('admin', 'POST', '/api/orders', base(product, open, { tourists: [{ name: 'a', tourist_type: 'adult' }, { name: 'b', tourist_type: 'child' }] }));
    assert.equal((await data('admin', 'GET', `/api/tour-departures/${open.departure_id}/detail`)).pending_seats, before + 2);
    const left = open.max_capacity - open.booked_seats - before - 2;
    const many = Array.from({ length: left + 1 }, (_, i) => ({ name: `t${i}`, tourist_type: 'adult' }));
    const refused = await call('admin', 'POST', '/api/orders', base(product, open, { tourists: many }));
    assert.equal(refused.status, 400);
    assert.match(refused.json.message, /余位不足/);
    // a product that is not on sale
    const inactive = (await data('admin', 'GET', '/api/products?per_page=100')).data.find((p: any) => p.status !== 'active');
    assert.equal((await call('admin', 'POST', '/api/orders', { ...base(product, open), product_id: inactive.product_id, departure_id: undefined })).status, 400);
  });

  test('balance entries deduct the balance in fen, refused when short; the key replays the order once', async () => {
    const { product, open } = await route();
    const available = Number((await data('admin', 'GET', `/api/customer-balances/${customerWithBalance}`)).available_cents);
    assert.ok(available > 100);
    const body = base(product, open, {
      customer_id: customerWithBalance, auto_create_customer: false, idempotency_key: 'desktop-order-balance:k1',
      payments: [
        { amount: 0.01, payment_method: 'customer_balance', idempotency_key: 'desktop-order-balance:k1:balance' },
        { amount: 99.99, payment_method: 'cash', idempotency_key: 'desktop-order-balance:k1:other' },
      ],
    });
    const first = await call('admin', 'POST', '/api/orders', body);
    const second = await call('admin', 'POST', '/api/orders', body);
    assert.equal(first.status, 200);
    assert.equal(second.json.data.order_id, first.json.data.order_id);
    assert.equal(Number((await data('admin', 'GET', `/api/customer-balances/${customerWithBalance}`)).available_cents), available - 1);
    assert.deepEqual(first.json.data.payments.map((p: any) => [p.payment_method, p.amount]).sort(), [['cash', 99.99], ['customer_balance', 0.01]]);
    const short = await call('admin', 'POST', '/api/orders', {
      ...body, idempotency_key: 'k2', payments: [{ amount: available / 100, payment_method: 'customer_balance' }],
    });
    assert.equal(short.status, 400);
    assert.match(short.json.message, /余额不足/);
    // a new customer has no balance to pay from
    const stranger = await call('admin', 'POST', '/api/orders', base(product, open, { payments: [{ amount: 1, payment_method: 'customer_balance' }] }));
    assert.equal(stranger.status, 400);
  });

  test('a coupon must be available to the customer and product and becomes used', async () => {
    const { product, open } = await route();
    let holder = '';
    let coupons: any[] = [];
    for (let i = 1; i < 16 && coupons.length === 0; i++) {
      holder = seedId(`customer:${i}`);
      coupons = await data('admin', 'GET', `/api/coupons/available?customer_id=${holder}&product_id=${product.product_id}`);
    }
    assert.ok(coupons.length > 0);
    const coupon = coupons[0];
    assert.ok('discount_value' in coupon && 'min_order_amount' in coupon && coupon.coupon_code === coupon.coupon_id);
    const body = base(product, open, { customer_id: holder, auto_create_customer: false, coupon_code: coupon.coupon_code, coupon_discount: 10 });
    const order = await data('admin', 'POST', '/api/orders', body);
    assert.equal(order.coupon_code, coupon.coupon_code);
    const after = await data('admin', 'GET', `/api/coupons/available?customer_id=${holder}&product_id=${product.product_id}`);
    assert.ok(!after.some((c: any) => c.coupon_id === coupon.coupon_id));
    const again = await call('admin', 'POST', '/api/orders', body);
    assert.equal(again.status, 400);
    assert.match(again.json.message, /优惠券不可用/);
    const usage = await data('admin', 'GET', `/api/coupon-records/usage?customer_id=${holder}`);
    assert.ok(usage.data.some((r: any) => r.order_no === order.order_no && r.status === 'used'));
  });
});

describe('batch orders', () => {
  test('answers per row; a failed row is retried alone and a repeated key replays its order', async () => {
    const { product, open } = await route();
    const common = { order_date: '2026-12-16', handler_id: seedId('employee:manager'), product_id: product.product_id, departure_id: open.departure_id, order_type: 'confirmed', status: 'pending' };
    const row = (no: number, phone: string, key: string) => ({
      client_row_no: no, idempotency_key: `desktop-batch-order:${key}`, customer_name: `批量客户${no}`, contact_person: `批量客户${no}`,
      contact_phone: phone, total_amount: 1200, paid_amount: 0, deposit_amount: 0, adult_count: 1, child_count: 0, baby_count: 0,
      items: [{ type: 'tour', name: 'x', quantity: 1, unit_price: 1200 }], tourists: [{ name: `批量客户${no}`, tourist_type: 'adult', tourist_price: 1200 }],
    });
    const first = await data('admin', 'POST', '/api/orders/batch-create', { common, rows: [row(1, '13900000011', 'r1'), row(2, '12345', 'r2'), 'junk'] });
    assert.deepEqual(first.rows.map((r: any) => [r.client_row_no, r.success]), [[1, true], [2, false], [3, false]]);
    assert.match(first.rows[1].error_message, /联系电话/);
    const retry = await data('admin', 'POST', '/api/orders/batch-create', { common, rows: [row(2, '13900000012', 'r2')] });
    assert.equal(retry.rows[0].success, true);
    const replay = await data('admin', 'POST', '/api/orders/batch-create', { common, rows: [row(1, '13900000011', 'r1')] });
    assert.deepEqual([replay.rows[0].success, replay.rows[0].order_id], [true, first.rows[0].order_id]);
    const listed = await data('admin', 'GET', '/api/orders?keyword=批量客户&per_page=100');
    assert.equal(listed.total, 2);
    assert.equal((await call('admin', 'POST', '/api/orders/batch-create', { common, rows: [] })).status, 400);
  });
});

describe('dates and money of an order', () => {
  const offline = (extra: Record<string, unknown>) => ({
    customer_name: '补录客户', contact_phone: '13900000002', product_name: '自定线路', order_type: 'offline_adjustment', total_amount: 100, ...extra,
  });
  test('a departure date is a calendar day and a total has whole cents; nothing is stored otherwise', async () => {
    const count = async () => (await data('admin', 'GET', '/api/orders?per_page=1')).total;
    const before = await count();
    for (const extra of [
      { departure_date: '2026-13-01' }, { departure_date: '2026-02-30' }, { departure_date: '0000-01-01' }, { departure_date: 'yesterday' },
      { departure_date: '2026-12-16T25:61:00Z' }, { total_amount: 0.001 },
    ]) assert.equal((await call('admin', 'POST', '/api/orders', offline(extra))).status, 400, JSON.stringify(extra));
    assert.equal(await count(), before);
    const made = await data('admin', 'POST', '/api/orders', offline({ departure_date: '2028-02-29', total_amount: 100.1 }));
    assert.deepEqual([made.departure_date, made.total_amount], ['2028-02-29', 100.1]);
  });

  test('a refund date is a calendar day', async () => {
    const paid = (await data('admin', 'GET', '/api/orders?per_page=100')).data.find((o: any) => o.paid_amount > 0);
    const refunds = async () => (await data('admin', 'GET', `/api/orders/${paid.order_id}/refunds`)).length;
    const before = await refunds();
    for (const refund_date of ['2026-13-01', '2026-02-30', '0000-01-01', 'yesterday', '2026-12-16T25:61:00Z']) {
      const res = await call('admin', 'POST', `/api/orders/${paid.order_id}/refunds`, { refund_scope: 'order', amount: 1, reason: '行程变更', refund_date });
      assert.equal(res.status, 400, refund_date);
    }
    assert.equal(await refunds(), before);
  });
});

describe('refunds', () => {
  async function paidOrder() {
    const { product, open } = await route();
    const order = await data('admin', 'POST', '/api/orders', base(product, open, { customer_id: customerWithBalance, auto_create_customer: false, payments: [{ amount: 1000, payment_method: 'cash' }] }));
    await control('orders/confirm-payments', { order_id: order.order_id });
    return order;
  }

  test('to the balance needs order.refund.to_balance; completing it credits the balance', async () => {
    const order = await paidOrder();
    const body = { refund_scope: 'order', amount: 100, reason: '行程变更', refund_method: 'customer_balance', refund_date: '2026-12-16', order_disposition: 'financial_only' };
    assert.equal((await call('manager', 'POST', `/api/orders/${order.order_id}/refunds`, body)).status, 403);
    const before = Number((await data('admin', 'GET', `/api/customer-balances/${customerWithBalance}`)).available_cents);
    await data('admin', 'POST', `/api/orders/${order.order_id}/refunds`, body);
    await control('orders/complete-refunds', { order_id: order.order_id });
    assert.equal(Number((await data('admin', 'GET', `/api/customer-balances/${customerWithBalance}`)).available_cents), before + 10000);
  });

  test('a whole-order refund cancels the order and gives its seats back', async () => {
    const order = await paidOrder();
    const pending = async () => (await data('admin', 'GET', `/api/tour-departures/${order.departure_id}/detail`)).pending_seats;
    const seats = await pending();
    await data('admin', 'POST', `/api/orders/${order.order_id}/refunds`, { refund_scope: 'order', amount: 1000, reason: '取消', refund_method: 'cash', order_disposition: 'full_cancel' });
    assert.equal(await pending(), seats - 1);
    await control('orders/complete-refunds', { order_id: order.order_id });
    assert.equal((await data('admin', 'GET', `/api/orders/${order.order_id}`)).status, 'refunded');
  });
});
