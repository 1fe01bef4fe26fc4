import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import ExcelJS from 'exceljs';
import { employeeId, seedId, storeId } from '../../src/seed.ts';
import { useResetService } from '../helpers.ts';

const { service, tokens, call, data } = useResetService(['admin', 'staff', 'finance', 'custom']);

const control = (path: string, body: unknown) =>
  fetch(`${service().base}/__control/${path}`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(body) }).then((r) => r.json());
const list = (query: string) => data('admin', 'GET', `/api/orders?per_page=100&${query}`);

async function departureOf(productIndex = 2) {
  const product = await data('admin', 'GET', `/api/products/${seedId(`product:${productIndex}`)}`);
  const departures = await data('admin', 'GET', `/api/tour-departures?product_id=${product.product_id}`);
  return { product, departure: departures.data.find((d: any) => d.status === 'recruiting') };
}

async function newOrder(extra: Record<string, unknown> = {}) {
  const { product, departure } = await departureOf();
  return data('admin', 'POST', '/api/orders', {
    customer_name: '测试客户',
    contact_phone: '13900000000',
    auto_create_customer: true,
    product_id: product.product_id,
    departure_id: departure.departure_id,
    total_amount: 3000,
    order_type: 'confirmed',
    status: 'pending',
    tourists: [{ name: '测试客户', tourist_type: 'adult', tourist_price: 2000 }, { name: '家属', tourist_type: 'child', tourist_price: 1000 }],
    items: [{ type: 'tour', name: 'x', quantity: 1, unit_price: 2000, amount: 2000 }, { type: 'package', name: '保险', quantity: 1, unit_price: 0, amount: 0 }],
    ...extra,
  });
}

describe('order list', () => {
  test('seed: 30+ orders over every type, status and payment state', async () => {
    const all = await list('');
    assert.ok(all.total >= 30);
    const codes = (f: string) => new Set(all.data.map((o: any) => o[f]));
    for (const s of ['pending', 'confirmed', 'processing', 'deposit_paid', 'group_fee_paid', 'paid', 'completed', 'cancelled', 'refunding', 'refunded']) {
      assert.ok(codes('status').has(s), s);
    }
    for (const p of ['unpaid', 'partial', 'paid', 'pending']) assert.ok(codes('payment_status').has(p), p);
    for (const t of ['confirmed', 'reserved', 'offline_adjustment', 'team', 'single', 'custom_tour']) assert.ok(codes('order_type').has(t), t);
    assert.ok(all.data.some((o: any) => o.items.some((i: any) => i.type === 'fee_package')));
  });

  test('filters of the list page', async () => {
    const all = (await list('')).data;
    const sample = all.find((o: any) => o.activity_id);
    const cases: [string, (o: any) => boolean][] = [
      ['status_group=pending', (o) => ['pending', 'confirmed', 'processing'].includes(o.status)],
      ['status_group=group_fee_paid', (o) => ['group_fee_paid', 'paid', 'shipped'].includes(o.status)],
      ['status_group=cancelled', (o) => o.status === 'cancelled' || o.status === 'revoked'],
      ['status=pending', (o) => o.status === 'pending'],
      ['order_type=reserved', (o) => o.order_type === 'reserved'],
      ['order_type=offline_adjustment', (o) => ['offline_adjustment', 'custom_tour'].includes(o.order_type)],
      ['order_type=confirmed', (o) => !['reserved', 'offline_adjustment', 'custom_tour'].includes(o.order_type)],
      [`store_id=${storeId('haidian')}`, (o) => o.store_id === storeId('haidian')],
      [`handler_id=${employeeId('staff')}`, (o) => o.handler_id === employeeId('staff')],
      [`product_id=${sample.product_id}`, (o) => o.product_id === sample.product_id],
      [`product_name=${encodeURIComponent(sample.product_name.slice(0, 4))}`, (o) => o.product_name.includes(sample.product_name.slice(0, 4))],
      [`departure_id=${sample.departure_id}`, (o) => o.departure_id === sample.departure_id],
      [`keyword=${encodeURIComponent(sample.customer_name)}`, (o) => o.customer_name.includes(sample.customer_name)],
      [`keyword=${sample.order_no}`, (o) => o.order_no === sample.order_no],
      [`date_from=${sample.order_date}&date_to=${sample.order_date}`, (o) => o.order_date === sample.order_date],
      [`departure_from=${sample.departure_date}&departure_to=${sample.departure_date}`, (o) => o.departure_date === sample.departure_date],
      [`start_date=${sample.order_date}&end_date=${sample.order_date}`, (o) => o.order_date === sample.order_date],
      ['is_activity_order=true', (o) => Boolean(o.activity_id)],
      ['pending_refund=true', (o) => o.status === 'refunding'],
      ['pending_final_payment=true', (o) => o.paid_amount > 0 && o.remaining_amount > 0 && !['cancelled', 'refunded'].includes(o.status)],
    ];
    for (const [query, expected] of cases) {
      const page = await list(query);
      const want = all.filter(expected).map((o: any) => o.order_id).sort();
      assert.deepEqual(page.data.map((o: any) => o.order_id).sort(), want, query);
      assert.ok(want.length > 0, `${query} selects something`);
    }
  });

  test('paging, and statistics under the same filters', async () => {
    const first = await data('admin', 'GET', '/api/orders?page=1&per_page=10');
    const fourth = await data('admin', 'GET', '/api/orders?page=4&per_page=10');
    assert.equal(first.data.length, 10);
    assert.equal(fourth.data.length, first.total - 30);
    assert.equal(first.last_page, 4);
    const reserved = await list('order_type=reserved');
    const stats = await data('admin', 'GET', '/api/orders/statistics?order_type=reserved');
    assert.equal(stats.total_count, reserved.total);
    assert.equal(stats.pending_count, reserved.data.filter((o: any) => o.status === 'pending').length);
    for (const key of ['total_amount', 'confirmed_count', 'completed_count', 'cancelled_count', 'unpaid_amount', 'paid_amount']) {
      assert.equal(typeof stats[key], 'number', key);
    }
  });

  test('permissions: 401, then the catalogue codes', async () => {
    assert.equal((await service().call('GET', '/api/orders')).status, 401);
    const id = (await list('')).data[0].order_id;
    const cases: [string, string, string, number][] = [
      ['staff', 'GET', '/api/orders', 200],
      ['staff', 'PUT', `/api/orders/${id}`, 403],
      ['staff', 'DELETE', `/api/orders/${id}`, 403],
      ['staff', 'GET', `/api/orders/export?order_ids=${id}`, 403],
      ['finance', 'POST', '/api/orders', 403],
      ['custom', 'POST', `/api/orders/${id}/refunds`, 403],
      ['staff', 'GET', `/api/orders/employee-sales-statistics?handler_id=${employeeId('staff')}`, 403],
    ];
    for (const [user, method, path, status] of cases) {
      const res = await call(user, method, path, method === 'GET' || method === 'DELETE' ? undefined : {});
      assert.equal(res.status, status, `${user} ${method} ${path}: ${res.text}`);
    }
  });
});

describe('order writes', () => {
  test('create: names filled in, a new customer, capacity asked for, a key replays', async () => {
    const key = 'desktop-order:test-1';
    const body = { customer_name: '新客户', auto_create_customer: true, product_name: '自由行', total_amount: 100, idempotency_key: key };
    const first = await call('admin', 'POST', '/api/orders', body);
    assert.equal(first.status, 200, first.text);
    const again = await call('admin', 'POST', '/api/orders', body);
    assert.equal(again.headers.get('idempotent-replayed'), 'true');
    assert.equal(again.json.data.order_id, first.json.data.order_id);
    assert.equal((await call('admin', 'POST', '/api/orders', { ...body, total_amount: 200 })).status, 409);
    const order = first.json.data;
    assert.match(order.order_no, /^TO\d{12}$/);
    assert.ok(order.customer_id);
    assert.equal(order.handler_name, '系统管理员');
    assert.equal(order.store_name_snapshot, '朝阳总店');
    assert.equal(order.payment_status, 'unpaid');

    const withDeparture = await newOrder();
    assert.equal(withDeparture.capacity_status, 'pending');
    assert.equal(withDeparture.capacity_seats, 2);
    assert.deepEqual(withDeparture.order_packages.map((p: any) => p.name), ['保险']);
    assert.equal((await call('admin', 'POST', '/api/orders', { ...body, idempotency_key: undefined, product_id: seedId('nothing') })).status, 400);
  });

  test('update keeps lines and tourists when they are left out or preserved', async () => {
    const order = await newOrder();
    const kept = await data('admin', 'PUT', `/api/orders/${order.order_id}`, { remark: '改备注', tourists: [], preserve_order_tourists: 'true' });
    assert.equal(kept.remark, '改备注');
    assert.equal(kept.tourists.length, 2);
    assert.equal(kept.items.length, 2);
    const replaced = await data('admin', 'PUT', `/api/orders/${order.order_id}`, { tourists: [{ name: '唯一游客', tourist_type: 'adult' }] });
    assert.deepEqual(replaced.tourists.map((t: any) => t.name), ['唯一游客']);
    assert.equal(replaced.order_no, order.order_no);
  });

  test('payments: pending until confirmed, refusals, payment status from confirmed amounts; delete refused', async () => {
    const order = await newOrder();
    const pay = (amount: number, key?: string) => call('admin', 'POST', `/api/orders/${order.order_id}/payments`, { amount, payment_method: 'cash', idempotency_key: key });
    assert.equal((await pay(0)).json.message, '收款金额必须大于 0');
    assert.equal((await pay(3000.01)).json.message, '收款金额不能超过订单未收金额');
    const first = await pay(1000, 'desktop-order-payment:a');
    assert.equal(first.json.data.status, 'pending');
    assert.equal((await pay(1000, 'desktop-order-payment:a')).headers.get('idempotent-replayed'), 'true');
    let read = await data('admin', 'GET', `/api/orders/${order.order_id}`);
    assert.equal(read.payment_status, 'pending');
    assert.equal(read.paid_amount, 0);
    // the pending 1000 counts against what is still open
    assert.equal((await pay(2000.01)).status, 400);

    assert.deepEqual(await control('orders/confirm-payments', { order_id: order.order_id }), { ok: true, confirmed: 1 });
    read = await data('admin', 'GET', `/api/orders/${order.order_id}`);
    assert.deepEqual([read.payment_status, read.paid_amount, read.remaining_amount, read.status], ['partial', 1000, 2000, 'deposit_paid']);
    await pay(2000);
    await control('orders/confirm-payments', { order_id: order.order_id });
    read = await data('admin', 'GET', `/api/orders/${order.order_id}`);
    assert.deepEqual([read.payment_status, read.is_fully_paid, read.status, read.payments.length], ['paid', true, 'group_fee_paid', 2]);

    const blocked = await call('admin', 'DELETE', `/api/orders/${order.order_id}`);
    assert.equal(blocked.status, 400);
    const fresh = await newOrder();
    assert.equal((await call('admin', 'DELETE', `/api/orders/${fresh.order_id}`)).status, 204);
    assert.equal((await call('admin', 'GET', `/api/orders/${fresh.order_id}`)).status, 404);
  });

  test('payments are refused on cancelled and refunded orders', async () => {
    for (const status of ['cancelled', 'refunded']) {
      const order = (await list(`status=${status}`)).data[0];
      const res = await call('admin', 'POST', `/api/orders/${order.order_id}/payments`, { amount: 1, payment_method: 'cash' });
      assert.equal(res.json.message, '当前订单不能登记收款', status);
    }
  });

  test('refunds within the eligibility, per order and per tourist', async () => {
    const order = await newOrder();
    await call('admin', 'POST', `/api/orders/${order.order_id}/payments`, { amount: 3000, payment_method: 'cash' });
    let eligibility = await data('admin', 'GET', `/api/orders/${order.order_id}/refund-eligibility`);
    assert.deepEqual([eligibility.available_refund_amount, eligibility.pending_review_amount], [0, 3000]);
    await control('orders/confirm-payments', { order_id: order.order_id });
    eligibility = await data('admin', 'GET', `/api/orders/${order.order_id}/refund-eligibility`);
    assert.equal(eligibility.available_refund_amount, 3000);
    const [adult, child] = eligibility.tourists;
    assert.deepEqual([adult.available_amount, child.available_amount], [2000, 1000]);

    const refund = (body: Record<string, unknown>) => call('admin', 'POST', `/api/orders/${order.order_id}/refunds`, { reason: '测试', refund_method: 'cash', ...body });
    const refusals: [Record<string, unknown>, string][] = [
      [{ refund_scope: 'order', amount: 3000.01 }, '退款金额不能超过已收款可退金额 3000.00 元'],
      [{ refund_scope: 'order', amount: -1 }, '退款金额不能小于 0'],
      [{ refund_scope: 'order', amount: 0 }, '请填写退款金额，最多 3000.00 元（已收款可退）'],
      [{ refund_scope: 'tourist', tourist_items: [] }, '请至少选择一名游客并填写退款金额'],
      [{ refund_scope: 'tourist', tourist_items: [{ tourist_id: seedId('other'), amount: 1 }] }, '请至少选择一名游客并填写退款金额'],
      [{ refund_scope: 'tourist', tourist_items: [{ tourist_id: child.tourist_id, amount: 1000.01 }] }, '游客退款金额不能超过该游客可退金额，且合计不能超过已收款'],
    ];
    for (const [body, message] of refusals) assert.equal((await refund(body)).json.message, message, JSON.stringify(body));

    const made = await refund({ refund_scope: 'tourist', tourist_items: [{ tourist_id: child.tourist_id, amount: 600 }], idempotency_key: 'desktop-tourist-refund:1' });
    assert.equal(made.json.data.status, 'pending');
    // the form resent with its key (a window past its time limit): the same refund, not a second one
    const again = await refund({ refund_scope: 'tourist', tourist_items: [{ tourist_id: child.tourist_id, amount: 600 }], idempotency_key: 'desktop-tourist-refund:1' });
    assert.equal(again.json.data.refund_id, made.json.data.refund_id);
    assert.equal((await data('admin', 'GET', `/api/orders/${order.order_id}/refunds`)).length, 1);
    eligibility = await data('admin', 'GET', `/api/orders/${order.order_id}/refund-eligibility`);
    assert.deepEqual([eligibility.available_refund_amount, eligibility.processing_amount, eligibility.tourists[1].available_amount], [2400, 600, 400]);
    assert.equal((await data('admin', 'GET', `/api/orders/${order.order_id}`)).status, 'refunding');
    await control('orders/complete-refunds', { order_id: order.order_id });
    const read = await data('admin', 'GET', `/api/orders/${order.order_id}`);
    assert.deepEqual([read.refunded_amount, read.status], [600, 'group_fee_paid']);
  });

  test('an order without any collection cancels with a refund of 0', async () => {
    const order = await newOrder();
    const res = await call('admin', 'POST', `/api/orders/${order.order_id}/refunds`, { refund_scope: 'order', amount: 0, refund_method: 'other', order_disposition: 'full_cancel' });
    assert.equal(res.status, 200, res.text);
    assert.equal((await data('admin', 'GET', `/api/orders/${order.order_id}`)).status, 'cancelled');
  });

  test('export: a real spreadsheet of the ids asked for', async () => {
    const ids = (await list('order_type=reserved')).data.map((o: any) => o.order_id);
    const res = await fetch(`${service().base}/api/orders/export?order_ids=${ids.join(',')}`, { headers: { authorization: `Bearer ${tokens.admin}` } });
    assert.equal(res.status, 200);
    assert.match(res.headers.get('content-disposition') ?? '', /attachment/);
    const book = new ExcelJS.Workbook();
    await book.xlsx.load(Buffer.from(await res.arrayBuffer()) as never);
    const sheet = book.worksheets[0];
    assert.equal(sheet.rowCount, ids.length + 1);
    assert.equal(sheet.getCell('A1').value, '订单编号');
    assert.equal(sheet.getCell('B2').value, '预留订单');
    assert.equal((await call('admin', 'GET', '/api/orders/export?order_ids=')).status, 400);
    assert.equal((await call('admin', 'GET', '/api/orders/export?order_ids=../x')).status, 400);
  });

  test('employee sales statistics', async () => {
    const mine = (await list(`handler_id=${employeeId('staff')}`)).data.filter((o: any) => !['cancelled', 'revoked'].includes(o.status));
    const stats = await data('admin', 'GET', `/api/orders/employee-sales-statistics?handler_id=${employeeId('staff')}`);
    assert.equal(stats.order_count, mine.length);
    assert.equal(stats.total_amount, Math.round(mine.reduce((s: number, o: any) => s + o.total_amount, 0) * 100) / 100);
    assert.equal((await call('admin', 'GET', '/api/orders/employee-sales-statistics')).status, 400);
  });

  test('generated orders page past 500', async () => {
    await control('generate', { family: 'orders', count: 240 });
    await control('generate', { family: 'orders', count: 240 });
    const page = await data('admin', 'GET', '/api/orders?page=2&per_page=500');
    assert.equal(page.total, 516);
    assert.equal(page.data.length, 16);
    const numbers = [...(await data('admin', 'GET', '/api/orders?per_page=500')).data, ...page.data].map((o: any) => o.order_no);
    assert.equal(new Set(numbers).size, 516, 'two batches share no order number');
  });
});
