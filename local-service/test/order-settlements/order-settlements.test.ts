import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { finalizeRefusal, type PrecheckItem } from '../../src/families/order-settlements/rules.ts';
import { seedId } from '../../src/seed.ts';
import { useResetService } from '../helpers.ts';

const { service, tokens, call, data } = useResetService(['admin', 'finance', 'manager']);

const control = (path: string, body: unknown) =>
  fetch(`${service().base}/__control/${path}`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(body) });

/** A completed order without any settlement yet, its pending payments confirmed. */
async function completedOrder(): Promise<any> {
  const orders = (await data('admin', 'GET', '/api/orders?per_page=500')).data as any[];
  for (const o of orders.filter((x) => x.status === 'completed')) {
    if ((await data('finance', 'GET', `/api/order-settlements/orders/${o.order_id}`)).length === 0) return o;
  }
  throw new Error('no unsettled completed order');
}

describe('order settlement rules', () => {
  const item = (code: string, status: PrecheckItem['status'], waivable = false, required = true): PrecheckItem => ({ code, name: code, status, message: '', required, waivable });
  const cases: [string, PrecheckItem[], { code: string; reason: string }[], string | null][] = [
    ['all passed', [item('a', 'passed')], [], null],
    ['a required failure', [item('a', 'failed')], [], '预检项“a”未通过，不能最终结算'],
    ['waivable with a reason', [item('a', 'failed', true)], [{ code: 'a', reason: '客户线下结清' }], null],
    ['waivable with a blank reason', [item('a', 'failed', true)], [{ code: 'a', reason: '  ' }], '预检项“a”未通过，不能最终结算'],
    ['an exception for a non-waivable item', [item('a', 'pending')], [{ code: 'a', reason: 'x' }], '预检项“a”未通过，不能最终结算'],
    ['not required', [item('a', 'failed', false, false)], [], null],
    ['stale base cost, even excepted', [item('product_base_cost_fresh', 'warning', true)], [{ code: 'product_base_cost_fresh', reason: 'x' }], '线路基础成本待重新分摊，不能最终结算'],
  ];
  for (const [name, items, exceptions, expected] of cases) {
    test(name, () => assert.equal(finalizeRefusal(items, exceptions), expected));
  }
});

describe('order settlements', () => {
  test('the seeded history: a revised V1 and the settled V2, with commissions by order', async () => {
    const orders = (await data('admin', 'GET', '/api/orders?per_page=500')).data as any[];
    const withHistory = [];
    for (const o of orders.filter((x) => x.status === 'completed')) {
      const h = await data('finance', 'GET', `/api/order-settlements/orders/${o.order_id}`);
      if (h.length) withHistory.push([o, h]);
    }
    const [order, history] = withHistory.find(([, h]) => h.length === 2)!;
    assert.deepEqual(history.map((s: any) => [s.settlement_version, s.status]), [[2, 'settled'], [1, 'revised']]);
    assert.equal(history[0].revision_reason, '补录地接费用发票');
    assert.ok(history[0].lines.some((l: any) => l.line_type === 'product_base_cost' && l.pool_no));
    const commissions = await data('finance', 'GET', `/api/commission-records?order_id=${order.order_id}&per_page=100`);
    assert.ok(commissions.total >= 2 && commissions.data.every((c: any) => c.order_id === order.order_id));
    assert.ok(commissions.data.some((c: any) => c.status === 'reversed') && commissions.data.some((c: any) => c.status === 'eligible'));
    assert.equal((await call('manager', 'GET', `/api/order-settlements/orders/${order.order_id}`)).status, 403);
    assert.equal((await call('manager', 'GET', '/api/commission-records')).status, 403);
  });

  test('precheck items follow the order; an unfinished order cannot be finalized', async () => {
    const orders = (await data('admin', 'GET', '/api/orders?per_page=500')).data as any[];
    const open = orders.find((o) => o.status === 'processing');
    const check = await data('finance', 'POST', `/api/order-settlements/orders/${open.order_id}/precheck`);
    assert.equal(check.can_finalize, false);
    const byCode = Object.fromEntries(check.items.map((i: any) => [i.code, i]));
    assert.deepEqual(Object.keys(byCode).sort(), ['income_confirmed', 'order_completed', 'product_base_cost_fresh', 'refunds_settled']);
    assert.equal(byCode.order_completed.status, 'failed');
    assert.equal(byCode.income_confirmed.waivable, true);
    const [precheck] = await data('finance', 'GET', `/api/order-settlements/orders/${open.order_id}`);
    assert.equal(precheck.status, 'precheck_failed');
    const res = await call('finance', 'POST', `/api/order-settlements/orders/${open.order_id}/finalize`, {
      expected_version: precheck.version, exceptions: [{ code: 'order_completed', reason: '强制' }],
    });
    assert.deepEqual([res.status, res.json.message], [400, '预检项“订单已完成”未通过，不能最终结算']);
  });

  test('finalize: versions, a stale base cost, one settled version, then a revision', async () => {
    const order = await completedOrder();
    const path = `/api/order-settlements/orders/${order.order_id}`;
    assert.equal((await call('finance', 'POST', `${path}/finalize`, { expected_version: 0 })).json.message, '请先执行结算预检');

    await control('order-settlements/base-cost', { order_id: order.order_id, stale: true });
    const stale = await data('finance', 'POST', `${path}/precheck`);
    assert.equal(stale.items.find((i: any) => i.code === 'product_base_cost_fresh').status, 'warning');
    let [open] = await data('finance', 'GET', path);
    const refused = await call('finance', 'POST', `${path}/finalize`, { expected_version: open.version, exceptions: [{ code: 'product_base_cost_fresh', reason: 'x' }] });
    assert.deepEqual([refused.status, refused.json.message], [400, '线路基础成本待重新分摊，不能最终结算']);

    await control('order-settlements/base-cost', { order_id: order.order_id, stale: false });
    const fresh = await data('finance', 'POST', `${path}/precheck`);
    assert.equal(fresh.can_finalize, true);
    // one open precheck per order, rerun in place: the version read before is stale now
    const history = await data('finance', 'GET', path);
    assert.equal(history.length, 1);
    const conflict = await call('finance', 'POST', `${path}/finalize`, { expected_version: open.version });
    assert.equal(conflict.status, 409);
    open = history[0];
    assert.equal((await call('manager', 'POST', `${path}/finalize`, { expected_version: open.version })).status, 403);
    const settled = await data('finance', 'POST', `${path}/finalize`, { expected_version: open.version, remark: '桌面端财务最终确认', exceptions: [] });
    assert.deepEqual([settled.status, settled.settlement_version, settled.settled_by_name], ['settled', 1, '李静']);
    assert.equal(settled.net_profit, Math.round((settled.gross_revenue - settled.coupon_cost - settled.direct_cost_total - settled.refund_amount) * 100) / 100);
    assert.equal((await call('finance', 'POST', `${path}/finalize`, { expected_version: settled.version })).status, 409);
    const commissions = await data('finance', 'GET', `/api/commission-records?order_id=${order.order_id}`);
    assert.equal(commissions.total, 2);

    const revisePath = `/api/order-settlements/${settled.settlement_id}/revise`;
    assert.equal((await call('finance', 'POST', revisePath, { expected_version: settled.version - 1, reason: '补录' })).status, 409);
    assert.equal((await call('finance', 'POST', revisePath, { expected_version: settled.version, reason: '   ' })).status, 400);
    const revised = await data('finance', 'POST', revisePath, { expected_version: settled.version, reason: ' 补录发票 ', remark: '财务复核' });
    assert.deepEqual([revised.settlement_version, revised.status, revised.revision_reason], [2, 'settled', '补录发票']);
    const after = await data('finance', 'GET', path);
    assert.deepEqual(after.map((s: any) => s.status), ['settled', 'revised']);
    // the old version is no longer revisable
    assert.equal((await call('finance', 'POST', revisePath, { expected_version: after[1].version, reason: '再改' })).status, 400);
    const all = (await data('finance', 'GET', `/api/commission-records?order_id=${order.order_id}`)).data;
    assert.deepEqual(all.map((c: any) => c.status).sort(), ['eligible', 'eligible', 'reversed', 'reversed']);
  });

  test('a waivable failed item needs its exception reason', async () => {
    // an order still waiting for finance to confirm its payment, marked completed
    const orders = (await data('admin', 'GET', '/api/orders?per_page=500')).data as any[];
    const order = orders.find((o) => o.status === 'processing' && o.finance_payment_status === 'pending_review');
    await data('admin', 'PUT', `/api/orders/${order.order_id}`, { status: 'completed' });
    const path = `/api/order-settlements/orders/${order.order_id}`;
    const check = await data('finance', 'POST', `${path}/precheck`);
    assert.deepEqual(check.items.filter((i: any) => i.status !== 'passed').map((i: any) => [i.code, i.waivable]), [['income_confirmed', true]]);
    const [open] = await data('finance', 'GET', path);
    assert.equal((await call('finance', 'POST', `${path}/finalize`, { expected_version: open.version })).status, 400);
    const settled = await data('finance', 'POST', `${path}/finalize`, { expected_version: open.version, exceptions: [{ code: 'income_confirmed', reason: ' 差额线下结清 ' }] });
    assert.equal(settled.items.find((i: any) => i.code === 'income_confirmed').status, 'exempted');
    assert.deepEqual(settled.exceptions, [{ code: 'income_confirmed', reason: '差额线下结清' }]);
  });

  test('unknown orders and settlements are 404', async () => {
    assert.equal((await call('finance', 'GET', `/api/order-settlements/orders/${seedId('nothing')}`)).status, 404);
    assert.equal((await call('finance', 'POST', `/api/order-settlements/${seedId('nothing')}/revise`, { expected_version: 1, reason: 'x' })).status, 404);
  });
});

describe('order operating report', () => {
  const report = async (query: string) => data('finance', 'GET', `/api/statistics/order-operating-report?${query}`);

  test('settled orders with their final figures, completed ones as legacy rows; filters and paging', async () => {
    const all = await report('per_page=500&settlement_status=all&receipt_status=all&expense_status=all')
    const final = all.data.filter((r: any) => r.is_final_settlement);
    const legacy = all.data.filter((r: any) => !r.is_final_settlement);
    assert.ok(final.length >= 2 && legacy.length >= 1, JSON.stringify(all.data.map((r: any) => r.settlement_status)));
    const [order] = final;
    const [settled] = (await data('finance', 'GET', `/api/order-settlements/orders/${order.order_id}`)).filter((s: any) => s.status === 'settled');
    assert.deepEqual([order.income, order.coupon_cost, order.expense, order.profit], [settled.gross_revenue, settled.coupon_cost, settled.direct_cost_total, settled.net_profit]);
    // the reversed commissions of a revised version do not count
    const commissions = (await data('finance', 'GET', `/api/commission-records?order_id=${order.order_id}&per_page=100`)).data;
    const eligible = commissions.filter((c: any) => c.settlement_id === settled.settlement_id && c.status !== 'reversed');
    assert.equal(order.commission, Math.round(eligible.reduce((a: number, c: any) => a + c.amount, 0) * 100) / 100);
    assert.deepEqual([order.settlement_status, order.receipt_status, order.expense_status], ['已最终结算', '财务已确认', '已最终结算']);
    assert.deepEqual([legacy[0].settlement_status, legacy[0].receipt_status, legacy[0].expense_status], ['未最终结算', '未最终核对', '历史兼容口径']);

    const cases: [string, (r: any) => boolean][] = [
      ['include_unsettled=false', (r) => r.is_final_settlement],
      ['settlement_status=未最终结算', (r) => !r.is_final_settlement],
      ['expense_status=已最终结算', (r) => r.is_final_settlement],
      [`keyword=${encodeURIComponent(order.order_no)}`, (r) => r.order_id === order.order_id],
      [`start_date=${order.date}&end_date=${order.date}`, (r) => r.date === order.date],
      [`store_id=${order.store_id}`, (r) => r.store_id === order.store_id],
      [`sales=${encodeURIComponent(order.sales)}`, (r) => r.sales === order.sales],
    ];
    for (const [query, keep] of cases) {
      const page = await report(`per_page=500&${query}`);
      assert.deepEqual(page.data.map((r: any) => r.order_id), all.data.filter(keep).map((r: any) => r.order_id), query);
    }
    const second = await report('per_page=1&page=2');
    assert.deepEqual([second.total, second.data[0].order_id], [all.total, all.data[1].order_id]);
    assert.equal((await report('')).per_page, 10);
    assert.equal((await call('manager', 'GET', '/api/statistics/order-operating-report')).status, 403);
  });
});
