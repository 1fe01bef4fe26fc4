import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import ExcelJS from 'exceljs';
import { seedId } from '../../src/seed.ts';
import { departureId } from '../../src/families/tour-departures/seed.ts';
import { useResetService } from '../helpers.ts';

const { service, tokens, call, data } = useResetService(['admin', 'custom', 'staff', 'planner']);

const control = (path: string, body: unknown) =>
  fetch(`${service().base}/__control/${path}`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(body) }).then((r) => r.json());

describe('departures', () => {
  test('permissions: a user without tour_departure.view is refused; ground agents need their code', async () => {
    assert.equal((await service().call('GET', '/api/tour-departures')).status, 401);
    const refused = await call('custom', 'GET', '/api/tour-departures');
    assert.equal(refused.status, 403);
    assert.equal(refused.json.data.required_permission, 'tour_departure.view');
    assert.equal((await call('staff', 'GET', '/api/tour-departures')).status, 200);
    assert.equal((await call('staff', 'POST', '/api/tour-departures', {})).status, 403);
    assert.equal((await call('staff', 'GET', '/api/ground-agents')).status, 403);
    const agents = await data('admin', 'GET', '/api/ground-agents?per_page=500');
    assert.ok(agents.total >= 5 && agents.data.every((a: any) => a.agent_id && a.name));
  });

  test('seed per product: a full one, one under way, a cancelled one, past ones (one accounted)', async () => {
    const product = seedId('product:0');
    const page = await data('admin', 'GET', `/api/tour-departures?product_id=${product}&per_page=20`);
    const byId = new Map(page.data.map((d: any) => [d.departure_id, d]));
    const full: any = byId.get(departureId(0, 3));
    assert.equal(full.booked_seats, full.max_capacity);
    assert.equal((byId.get(departureId(0, 4)) as any).status, 'in_progress');
    assert.equal((byId.get(departureId(0, 5)) as any).status, 'cancelled');
    assert.equal((byId.get(departureId(0, 6)) as any).accounting_status, 'accounted');
    const fullOnly = await data('admin', 'GET', `/api/tour-departures?product_id=${product}&desktop_status=full`);
    assert.deepEqual(fullOnly.data.map((d: any) => d.departure_id), [departureId(0, 3)]);
    const dates = page.data.map((d: any) => d.departure_date);
    assert.deepEqual(dates, [...dates].sort());
  });

  test('write, detail, account once, delete refused with orders', async () => {
    const created = await data('admin', 'POST', '/api/tour-departures', {
      product_id: seedId('product:3'), departure_date: '2031-01-10', return_date: '2031-01-16', adult_price: 3000, max_capacity: 12, status: 'recruiting',
    });
    assert.equal(created.product_name, (await data('admin', 'GET', `/api/products/${seedId('product:3')}`)).product_name);
    assert.equal((await call('admin', 'POST', '/api/tour-departures', { product_id: seedId('product:3'), departure_date: '2031-01-10', return_date: '2031-01-01' })).status, 400);
    await data('admin', 'PUT', `/api/tour-departures/${created.departure_id}`, { max_capacity: 15, internal_remark: '加座' });
    const detail = await data('admin', 'GET', `/api/tour-departures/${created.departure_id}/detail`);
    assert.deepEqual([detail.max_capacity, detail.internal_remark, detail.booked_seats], [15, '加座', 0]);
    await data('admin', 'PUT', `/api/tour-departures/${created.departure_id}/account`);
    const again = await call('admin', 'PUT', `/api/tour-departures/${created.departure_id}/account`);
    assert.equal(again.json.message, '该团期已报账，不能重复报账');
    const used = await call('admin', 'DELETE', `/api/tour-departures/${departureId(0, 6)}`);
    assert.equal(used.status, 400);
    assert.equal((await call('admin', 'DELETE', `/api/tour-departures/${created.departure_id}`)).status, 204);
  });

  test('roster: order tourists and registered ones, changes, the spreadsheet', async () => {
    const id = departureId(0, 6);
    const before = (await data('admin', 'GET', `/api/tour-departures/${id}/roster`)).tourists;
    assert.ok(before.length > 0 && before.every((t: any) => t.order_no));
    await data('admin', 'POST', `/api/tour-departures/${id}/register`, { tourists: [{ name: '临时游客', gender: '女', tourist_type: 'adult' }] });
    const after = (await data('admin', 'GET', `/api/tour-departures/${id}/roster`)).tourists;
    const added = after.find((t: any) => t.name === '临时游客');
    assert.ok(added.roster_id);
    await data('admin', 'PUT', `/api/tour-departures/${id}/roster/${added.roster_id}`, { name: '临时游客', remark: '靠窗' });
    assert.equal((await call('admin', 'PUT', `/api/tour-departures/${id}/roster/${before[0].order_tourist_id}`, { name: 'x' })).status, 400);
    const res = await fetch(`${service().base}/api/tour-departures/${id}/roster/export?format=excel`, { headers: { authorization: `Bearer ${tokens.admin}` } });
    const book = new ExcelJS.Workbook();
    await book.xlsx.load(Buffer.from(await res.arrayBuffer()) as never);
    assert.equal(book.worksheets[0].rowCount, after.length + 1);
    assert.equal((await call('admin', 'DELETE', `/api/tour-departures/${id}/roster/${added.roster_id}`)).status, 204);
  });

  test('capacity: only finance-confirmed full payments take seats, within the planned seats', async () => {
    const id = departureId(2, 1);
    const product = seedId('product:2');
    const order = await data('admin', 'POST', '/api/orders', {
      customer_name: '容量客户', auto_create_customer: true, product_id: product, departure_id: id, total_amount: 1000,
      tourists: [{ name: 'a', tourist_type: 'adult', tourist_price: 1000 }],
    });
    const listed = (await data('admin', 'GET', `/api/tour-departures/${id}/capacity-orders`)).find((o: any) => o.order_id === order.order_id);
    assert.deepEqual([listed.capacity_status, listed.is_fully_paid, listed.capacity_seats], ['pending', false, 1]);
    const confirm = () => call('admin', 'POST', `/api/tour-departures/${id}/capacity-confirm`, { order_ids: [order.order_id], remark: '' });
    assert.match((await confirm()).json.message, /尚未由财务确认全款/);
    await call('admin', 'POST', `/api/orders/${order.order_id}/payments`, { amount: 1000, payment_method: 'cash' });
    assert.match((await confirm()).json.message, /尚未由财务确认全款/);
    await control('orders/confirm-payments', { order_id: order.order_id });
    const seatsBefore = (await data('admin', 'GET', `/api/tour-departures/${id}/detail`)).booked_seats;
    assert.equal((await confirm()).status, 200);
    assert.equal((await data('admin', 'GET', `/api/tour-departures/${id}/detail`)).booked_seats, seatsBefore + 1);
    assert.match((await confirm()).json.message, /不在待确认状态/);

    // a full departure takes no new order; one whose plan shrank after the order asked for seats
    // cannot confirm it
    const refusedOnFull = await call('admin', 'POST', '/api/orders', {
      customer_name: '满员客户', auto_create_customer: true, product_id: seedId('product:0'), departure_id: departureId(0, 3), total_amount: 500,
      tourists: [{ name: 'b', tourist_type: 'adult', tourist_price: 500 }],
    });
    assert.equal(refusedOnFull.status, 400);
    const full = departureId(2, 2);
    const late = await data('admin', 'POST', '/api/orders', {
      customer_name: '满员客户', auto_create_customer: true, product_id: product, departure_id: full, total_amount: 500,
      tourists: [{ name: 'b', tourist_type: 'adult', tourist_price: 500 }],
    });
    await call('admin', 'POST', `/api/orders/${late.order_id}/payments`, { amount: 500, payment_method: 'cash' });
    await control('orders/confirm-payments', { order_id: late.order_id });
    const plan = await data('admin', 'GET', `/api/tour-departures/${full}/detail`);
    await data('admin', 'PUT', `/api/tour-departures/${full}`, {
      product_id: plan.product_id, departure_date: plan.departure_date, return_date: plan.return_date, max_capacity: plan.booked_seats, total_seats: plan.booked_seats,
    });
    const res = await call('admin', 'POST', `/api/tour-departures/${full}/capacity-confirm`, { order_ids: [late.order_id] });
    assert.equal(res.json.message, '团期余位不足，无法确认容量');
    assert.equal((await call('admin', 'POST', `/api/tour-departures/${full}/capacity-reject`, { order_ids: [late.order_id], remark: '满员' })).status, 200);
    const two = await call('admin', 'POST', `/api/tour-departures/${id}/capacity-reject`, { order_ids: [order.order_id, seedId('x')] });
    assert.equal(two.json.message, '每次只能驳回一个订单');
  });

  test('ground arrangements and the departure ledger', async () => {
    const id = departureId(0, 6);
    const arrangements = await data('admin', 'GET', `/api/tour-departures/${id}/ground-arrangements`);
    assert.ok(arrangements[0].agent_name && arrangements[0].total_cost > 0);
    const summary = await data('admin', 'GET', `/api/statistics/departures/${id}/finance-summary`);
    const income = await data('admin', 'GET', `/api/statistics/departures/${id}/income-details`);
    const costs = await data('admin', 'GET', `/api/statistics/departures/${id}/cost-details`);
    assert.equal(summary.accounting_status, 'accounted');
    assert.equal(summary.total_order_amount, Math.round(income.reduce((s: number, r: any) => s + r.total_amount, 0) * 100) / 100);
    assert.equal(summary.actual_cost, costs.reduce((s: number, r: any) => s + r.confirmed_expense, 0));
    assert.ok(summary.settled_at);
  });

  test('each write asks for its own code: the planner may do all but delete', async () => {
    const id = departureId(2, 2);
    const body = { product_id: seedId('product:2'), departure_date: '2031-02-01', return_date: '2031-02-03', max_capacity: 10, status: 'recruiting' };
    const cases: [string, string, string, unknown, string][] = [
      ['POST', '/api/tour-departures', 'tour_departure.create', body, 'planner'],
      ['PUT', `/api/tour-departures/${id}`, 'tour_departure.update', { internal_remark: 'x' }, 'planner'],
      ['PUT', `/api/tour-departures/${id}/account`, 'tour_departure.update', undefined, 'planner'],
      ['POST', `/api/tour-departures/${id}/register`, 'tour_departure.update', { tourists: [{ name: 'a' }] }, 'planner'],
      ['GET', `/api/tour-departures/${id}/roster/export?format=excel`, 'tour_departure.export', undefined, 'planner'],
      ['POST', `/api/tour-departures/${id}/capacity-confirm`, 'tour_departure.capacity_confirm', { order_ids: [seedId('x')] }, 'planner'],
      ['DELETE', `/api/tour-departures/${id}`, 'tour_departure.delete', undefined, ''],
    ];
    for (const [method, path, code, payload, allowed] of cases) {
      const refused = await call('staff', method, path, payload);
      assert.equal(refused.status, 403, `${method} ${path}`);
      assert.equal(refused.json.data.required_permission, code, `${method} ${path}`);
      const planner = await call('planner', method, path, payload);
      if (allowed) assert.notEqual(planner.status, 403, `${method} ${path}: ${planner.text}`);
      else assert.equal(planner.json.data.required_permission, code);
    }
  });

  test('creates replay their idempotency key; a settled departure cannot be accounted', async () => {
    const body = { product_id: seedId('product:2'), departure_date: '2031-03-01', return_date: '2031-03-02', max_capacity: 8, status: 'recruiting' };
    const post = () => service().call('POST', '/api/tour-departures', { token: tokens.planner, body, headers: { 'x-idempotency-key': 'departure-form-1' } });
    const [a, b] = [await post(), await post()];
    assert.equal(a.json.data.departure_id, b.json.data.departure_id);
    const settled = departureId(1, 3);
    const summary = await data('admin', 'GET', `/api/statistics/departures/${settled}/finance-summary`);
    assert.deepEqual([summary.accounting_status, summary.settled_by, Boolean(summary.settled_at)], ['settled', '李静', true]);
    const refused = await call('admin', 'PUT', `/api/tour-departures/${settled}/account`);
    assert.deepEqual([refused.status, refused.json.message], [400, '该团期已审结，不能报账']);
  });

  test('test control: an empty roster file, and reserved orders that page', async () => {
    const id = departureId(0, 6);
    const download = () => fetch(`${service().base}/api/tour-departures/${id}/roster/export?format=excel`, { headers: { authorization: `Bearer ${tokens.admin}` } });
    await control('tour-departures/roster-export-empty', { on: true });
    assert.equal((await (await download()).arrayBuffer()).byteLength, 0);
    await control('tour-departures/roster-export-empty', { on: false });
    assert.ok((await (await download()).arrayBuffer()).byteLength > 0);

    const target = departureId(0, 1);
    const before = await data('admin', 'GET', `/api/orders?departure_id=${target}&order_type=reserved&per_page=10`);
    assert.equal((await control('tour-departures/reserve-orders', { departure_id: target, count: 23 })).added, 23);
    const page3 = await data('admin', 'GET', `/api/orders?departure_id=${target}&order_type=reserved&per_page=10&page=3`);
    assert.equal(page3.total, before.total + 23);
    assert.ok(page3.data.every((o: any) => o.departure_id === target && o.reservation_until));
  });
});
