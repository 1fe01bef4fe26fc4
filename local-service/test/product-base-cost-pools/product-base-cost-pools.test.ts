import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { allocate, cents, money } from '../../src/families/product-base-cost-pools/rules.ts';
import { useResetService } from '../helpers.ts';

const { service, tokens, call, data } = useResetService(['admin', 'planner', 'staff']);
const base = '/api/product-base-cost-pools';

const control = async (family: string, op: string, body: Record<string, unknown>) => {
  const res = await fetch(`${service().base}/__control/${family}/${op}`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(body) });
  assert.equal(res.status, 200, await res.clone().text());
};

/** The seeded product with the most valid orders, and those orders. */
async function productWithOrders() {
  const orders = (await data('admin', 'GET', '/api/orders?per_page=500')).data as any[];
  const valid = orders.filter((o) => o.product_id && !['cancelled', 'revoked', 'refunded'].includes(o.status));
  const counts = new Map<string, any[]>();
  for (const o of valid) counts.set(o.product_id, [...(counts.get(o.product_id) ?? []), o]);
  const [productId, list] = [...counts.entries()].sort((a, b) => b[1].length - a[1].length)[0]!;
  return { productId, orders: list };
}

describe('money and the split', () => {
  test('amounts as cents, sums past the safe-integer range, remainders to the first orders', () => {
    assert.deepEqual(['0.1', '100', '01.5', '1.005', '-5', '1e3', '12.5'].map((v) => cents(v)), [10n, 10000n, null, null, null, null, 1250n]);
    assert.equal(money(cents('90071992547409.91')! + cents('90071992547409.91')!), '180143985094819.82');
    const orders = ['a', 'b', 'c'].map((id, i) => ({ id, version: 1, created_at: `2026-01-0${i + 1}`, updated_at: '', data: { order_no: id } }));
    const rows = allocate(orders as any, [{ item_id: 'i', category_name: '推广', amount: '100.00', sort: 1 }]);
    assert.deepEqual(rows.map((r: any) => r.item_allocations[0].allocated_amount), ['33.34', '33.33', '33.33']);
  });
});

describe('product-base-cost-pools', () => {
  test('draft, preview, confirm against that preview, stale when the set changes, V2, a referenced pool refused', async () => {
    const { productId, orders } = await productWithOrders();
    const items = [{ category_name: '线路推广费', amount: '100', sort: 1 }, { category_name: '宣传物料', amount: '0.1', sort: 2 }];
    // planners manage; staff may not see
    assert.equal((await call('staff', 'GET', `${base}?product_id=${productId}`)).status, 403);
    let pool = await data('planner', 'POST', base, { product_id: productId, items });
    assert.deepEqual([pool.status, pool.total_amount, pool.items.map((i: any) => i.amount)], ['draft', '100.10', ['100.00', '0.10']]);
    assert.equal((await call('planner', 'PUT', `${base}/${pool.pool_id}/draft`, { product_id: productId, items, version: pool.version + 1 })).status, 409);
    pool = await data('planner', 'PUT', `${base}/${pool.pool_id}/draft`, { product_id: productId, items: [...items, { category_name: '杂费', amount: '0.2' }], version: pool.version });
    assert.equal(pool.total_amount, '100.30');

    const preview = await data('planner', 'POST', `${base}/${pool.pool_id}/preview?per_page=50`);
    assert.equal(preview.eligible_order_count, orders.length);
    const sum = preview.allocation_page.data.flatMap((r: any) => r.item_allocations).reduce((s: bigint, a: any) => s + cents(a.allocated_amount)!, 0n);
    assert.equal(money(sum), '100.30');
    const confirm = { version: preview.version, order_fingerprint: preview.order_fingerprint, preview_token: preview.preview_token };
    // a token, fingerprint or version of another moment is refused
    for (const wrong of [{ ...confirm, preview_token: 'x' }, { ...confirm, order_fingerprint: 'x' }, { ...confirm, version: confirm.version + 1 }]) {
      assert.equal((await call('planner', 'POST', `${base}/${pool.pool_id}/confirm`, wrong)).status, 409);
    }
    pool = await data('planner', 'POST', `${base}/${pool.pool_id}/confirm`, confirm);
    assert.deepEqual([pool.status, pool.current_run_no, pool.current_order_count], ['active', 1, orders.length]);
    assert.equal((await call('planner', 'POST', `${base}/${pool.pool_id}/confirm`, confirm)).status, 409);
    const allocations = await data('planner', 'GET', `${base}/${pool.pool_id}/allocations?per_page=100`);
    assert.equal(allocations.total, orders.length);

    // one order fewer: the pool goes stale, the re-allocation makes V2
    const gone = orders.at(-1);
    const cancel = await call('admin', 'PUT', `/api/orders/${gone.order_id}`, { status: 'cancelled' });
    assert.ok(cancel.status < 300, cancel.text);
    pool = await data('planner', 'GET', `${base}/${pool.pool_id}`);
    assert.equal(pool.status, 'stale');
    assert.equal((await call('planner', 'POST', `${base}/${pool.pool_id}/reallocation-preview`)).status, 403);
    const re = await data('admin', 'POST', `${base}/${pool.pool_id}/reallocation-preview`);
    assert.deepEqual([re.is_stale, re.current_order_count, re.eligible_order_count], [true, orders.length, orders.length - 1]);
    pool = await data('admin', 'POST', `${base}/${pool.pool_id}/reallocate`, { version: re.version, order_fingerprint: re.order_fingerprint, preview_token: re.preview_token });
    assert.deepEqual([pool.status, pool.current_run_no, pool.runs.map((r: any) => r.status)], ['active', 2, ['superseded', 'active']]);

    // referenced by a final settlement: no re-allocation, no void (400 with the reason, not 409)
    await control('product-base-cost-pools', 'reference', { product_id: productId, reason: '订单 A 已最终结算' });
    assert.deepEqual(await data('planner', 'GET', `${base}/${pool.pool_id}/settlement-impact`), { has_settled_impact: true, reason: '订单 A 已最终结算' });
    const refused = await call('admin', 'POST', `${base}/${pool.pool_id}/void`, { reason: '录入错误' });
    assert.deepEqual([refused.status, refused.json?.message], [400, '订单 A 已最终结算']);
    assert.equal((await call('admin', 'POST', `${base}/${pool.pool_id}/void`, { reason: ' ' })).status, 400);
    await control('product-base-cost-pools', 'reference', { product_id: productId, reason: '' });
    pool = await data('admin', 'POST', `${base}/${pool.pool_id}/void`, { reason: '录入错误' });
    assert.equal(pool.status, 'voided');
    const list = await data('planner', 'GET', `${base}?product_id=${productId}`);
    assert.deepEqual(list.data.map((p: any) => p.status), ['voided']);
  });

  test('bad drafts are refused; a product without valid orders cannot be confirmed', async () => {
    const { productId } = await productWithOrders();
    for (const items of [[], [{ category_name: ' ', amount: '1' }], [{ category_name: 'a', amount: '0' }], [{ category_name: 'a', amount: '1.005' }]]) {
      assert.equal((await call('planner', 'POST', base, { product_id: productId, items })).status, 400, JSON.stringify(items));
    }
    const products = (await data('admin', 'GET', '/api/products?per_page=200')).data as any[];
    const orders = (await data('admin', 'GET', '/api/orders?per_page=500')).data as any[];
    const empty = products.find((p) => !orders.some((o) => o.product_id === (p.product_id ?? p.id)));
    if (!empty) return;
    const pool = await data('planner', 'POST', base, { product_id: empty.product_id ?? empty.id, items: [{ category_name: '推广', amount: '10' }] });
    const preview = await data('planner', 'POST', `${base}/${pool.pool_id}/preview`);
    assert.equal(preview.eligible_order_count, 0);
    const res = await call('planner', 'POST', `${base}/${pool.pool_id}/confirm`, { version: preview.version, order_fingerprint: preview.order_fingerprint, preview_token: preview.preview_token });
    assert.deepEqual([res.status, res.json?.message], [400, '当前线路没有可参与分摊的有效订单，不能确认分摊']);
  });
});
