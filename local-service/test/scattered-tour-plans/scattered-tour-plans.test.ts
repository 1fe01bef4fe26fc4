import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { useResetService } from '../helpers.ts';

const { service, tokens, call, data } = useResetService(['admin', 'custom', 'staff', 'planner']);

const LIST = '/api/orders/scattered-tour-plans';

describe('scattered-tour plans', () => {
  test('seeds in each state, paid and unpaid; filters by state, keyword, customer, store and date', async () => {
    const all = await data('planner', 'GET', `${LIST}?per_page=50`);
    const states = new Set(all.data.map((p: any) => p.scattered_plan_status));
    assert.deepEqual([...states].sort(), ['confirmed', 'pending', 'rejected']);
    const pending = all.data.filter((p: any) => p.scattered_plan_status === 'pending');
    assert.ok(pending.some((p: any) => p.is_fully_paid) && pending.some((p: any) => !p.is_fully_paid), 'pending plans paid and unpaid');
    const confirmed = all.data.find((p: any) => p.scattered_plan_status === 'confirmed');
    assert.equal(confirmed.scattered_plan_confirmed_by_name, '钱立');
    assert.equal(confirmed.travel_days, 5);

    const one = pending[0];
    for (const [query, expected] of [
      [`confirmation_status=rejected`, (p: any) => p.scattered_plan_status === 'rejected'],
      [`keyword=${encodeURIComponent(one.order_no)}`, (p: any) => p.order_no === one.order_no],
      [`customer_name=${encodeURIComponent(one.customer_name)}`, (p: any) => p.customer_name.includes(one.customer_name)],
      [`store_id=${one.store_id}`, (p: any) => p.store_id === one.store_id],
      [`departure_date=${one.departure_date}`, (p: any) => p.departure_date === one.departure_date],
      [`confirmation_status=all`, () => true],
    ] as const) {
      const page = await data('planner', 'GET', `${LIST}?per_page=50&${query}`);
      assert.ok(page.total > 0, query);
      assert.equal(page.total, all.data.filter(expected).length, query);
    }
    const paged = await data('planner', 'GET', `${LIST}?per_page=1&page=2`);
    assert.deepEqual([paged.current_page, paged.per_page, paged.data.length], [2, 1, 1]);
  });

  test('confirm: 1 to 365 whole days, fully paid only, from pending only; the decision keeps author, time and remark', async () => {
    const all = (await data('planner', 'GET', `${LIST}?per_page=50&confirmation_status=pending`)).data;
    const paid = all.find((p: any) => p.is_fully_paid);
    const unpaid = all.find((p: any) => !p.is_fully_paid);
    for (const travel_days of [0, 366, 2.5, '5']) {
      assert.equal((await call('planner', 'PUT', `/api/orders/${paid.order_id}/scattered-tour-plan/confirm`, { travel_days })).status, 400, String(travel_days));
    }
    const refused = await call('planner', 'PUT', `/api/orders/${unpaid.order_id}/scattered-tour-plan/confirm`, { travel_days: 3 });
    assert.equal(refused.status, 400);
    assert.match(refused.json.message, /全款/);
    const done = await data('planner', 'PUT', `/api/orders/${paid.order_id}/scattered-tour-plan/confirm`, { travel_days: 6, remark: ' 核对无误 ' });
    assert.equal(done.scattered_plan_status, 'confirmed');
    assert.equal(done.scattered_plan_confirmed_by_name, '钱立');
    assert.equal(done.scattered_plan_confirm_remark, '核对无误');
    assert.equal(done.travel_days, 6);
    assert.ok(Date.parse(done.scattered_plan_confirmed_at) > Date.now() - 60_000);
    for (const action of ['confirm', 'reject']) {
      assert.equal((await call('planner', 'PUT', `/api/orders/${paid.order_id}/scattered-tour-plan/${action}`, { travel_days: 2 })).status, 409, action);
    }
    const detail = await data('planner', 'GET', `/api/orders/${paid.order_id}/scattered-tour-plan`);
    assert.equal(detail.scattered_plan_status, 'confirmed');
  });

  test('reject from pending with a remark; rights per code; other orders are no plans', async () => {
    const pending = (await data('planner', 'GET', `${LIST}?per_page=50&confirmation_status=pending`)).data[0];
    assert.equal((await call('custom', 'GET', LIST)).status, 403);
    assert.equal((await call('staff', 'PUT', `/api/orders/${pending.order_id}/scattered-tour-plan/reject`, {})).status, 403);
    const rejected = await data('planner', 'PUT', `/api/orders/${pending.order_id}/scattered-tour-plan/reject`, { remark: '证件不全' });
    assert.deepEqual([rejected.scattered_plan_status, rejected.scattered_plan_reject_remark, rejected.scattered_plan_rejected_by_name], ['rejected', '证件不全', '钱立']);
    const other = (await data('admin', 'GET', '/api/orders?per_page=50')).data.find((o: any) => !['offline_adjustment', 'custom_tour'].includes(o.order_type));
    assert.equal((await call('planner', 'GET', `/api/orders/${other.order_id}/scattered-tour-plan`)).status, 404);
    assert.equal((await call('planner', 'GET', '/api/orders/not-an-id/scattered-tour-plan')).status, 404);
  });
});
