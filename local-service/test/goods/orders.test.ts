import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { skuId } from '../../src/families/goods/seed.ts';
import { GOODS_POINTS } from '../../src/families/goods/orders.ts';
import { availableCents } from '../../src/families/customer-balances/rules.ts';
import { LEDGER } from '../../src/families/workbench/ledger.ts';
import { allRecords, getRecord } from '../../src/records.ts';
import { seedId, storeId } from '../../src/seed.ts';
import { useResetService } from '../helpers.ts';

const { service, call, data } = useResetService(['admin', 'finance', 'staff']);
const chaoyang = storeId('chaoyang');
const account = seedId('receiving-account:0');
const pillow = skuId('pillow');
const tea = skuId('tea');
const cake = skuId('flower-cake');
const suitcase = skuId('suitcase');
const db = () => service().running.db;
const stock = (sku: string) => {
  const row = getRecord(db(), 'goods-inventory', `${chaoyang}:${sku}`)!.data as Record<string, number>;
  return { on_hand: row.on_hand, reserved: row.reserved ?? 0, frozen: row.frozen ?? 0 };
};
/** A customer with both balance and points. */
const richCustomer = () => allRecords(db(), GOODS_POINTS).map((r) => r.id).find((id) => availableCents(db(), id) > 0)!;

const quote = (body: Record<string, unknown>) => data('admin', 'POST', '/api/goods-orders/quote', body);
const walkIn = { customer_name: '散客甲', customer_phone: '13900001111', customer_id_card: '110101199001011234' };

async function createOrder(items: { sku_id: string; qty: number }[], extra: Record<string, unknown> = {}) {
  const cart = { store_id: chaoyang, items, ...extra };
  const q = await quote(cart);
  const order = await data('admin', 'POST', '/api/goods-orders', { ...walkIn, ...cart, expected_quote_hash: q.quote_hash, idempotency_key: crypto.randomUUID() });
  return { q, order, read: () => data('admin', 'GET', `/api/goods-orders/${order.goods_order_id}`) };
}

describe('quote', () => {
  test('pricing order: store rule, else customer rule, else standard; sale modes', async () => {
    const customer = richCustomer();
    const rule = (scope_kind: string, target_id: string, cash_price: string, sku_id = pillow) =>
      data('admin', 'POST', '/api/goods-orders/prices', { scope_kind, target_id, sku_id, cash_price, revision: 0 });
    await rule('customer', customer, '70.00');
    await rule('customer', customer, '150.00', tea);
    await rule('store', chaoyang, '80.00');
    const q = await quote({ store_id: chaoyang, customer_id: customer, items: [{ sku_id: pillow, qty: 2 }, { sku_id: tea, qty: 1 }, { sku_id: cake, qty: 3 }, { sku_id: suitcase, qty: 1 }] });
    const line = (sku: string) => q.items.find((i: any) => i.sku_id === sku);
    const cases: [string, string, string, number][] = [
      [pillow, 'store', '160.00', 0],
      [tea, 'customer', '150.00', 0],
      [cake, 'standard', '0.00', 1800],
      [suitcase, 'standard', '199.00', 2000],
    ];
    for (const [sku, source, cash, points] of cases) {
      assert.deepEqual([line(sku).price_source, line(sku).cash_due, line(sku).points_due], [source, cash, points], sku);
    }
    assert.deepEqual([q.payable_amount, q.cash_due, q.points_due, q.can_submit], ['509.00', '509.00', 3800, true]);
    const walk = await quote({ store_id: chaoyang, items: [{ sku_id: tea, qty: 1 }] });
    assert.equal(walk.items[0].price_source, 'standard');
  });

  test('discounts: order or lines, never both, at least a cent a cash line; points never discounted', async () => {
    const items = [{ sku_id: pillow, qty: 1 }, { sku_id: tea, qty: 1 }, { sku_id: cake, qty: 1 }];
    const q = await quote({ store_id: chaoyang, items, pricing: { order_discount: '25.75', line_discounts: {}, reason: '老客' } });
    assert.equal(q.cash_due, '231.75');
    assert.equal(q.points_due, 600);
    assert.equal(q.items.find((i: any) => i.sku_id === cake).discount_amount, '0.00');
    const lines = await quote({ store_id: chaoyang, items, pricing: { order_discount: '', line_discounts: { [tea]: '8.50' } } });
    assert.deepEqual(lines.items.map((i: any) => i.discount_amount), ['0.00', '8.50', '0.00']);
    const refused: [Record<string, unknown>, number][] = [
      [{ order_discount: '1.00', line_discounts: { [tea]: '1.00' } }, 400],
      [{ order_discount: '257.50' }, 400],
      [{ line_discounts: { [pillow]: '89.00' } }, 400],
      [{ line_discounts: { [suitcase]: '1.00' } }, 400],
      [{ order_discount: '1.234' }, 400],
    ];
    for (const [pricing, status] of refused) {
      assert.equal((await call('admin', 'POST', '/api/goods-orders/quote', { store_id: chaoyang, items, pricing })).status, status, JSON.stringify(pricing));
    }
  });

  test('unsellable lines and a changed hash', async () => {
    const q = await quote({ store_id: chaoyang, items: [{ sku_id: suitcase, qty: 7 }, { sku_id: skuId('umbrella'), qty: 1 }] });
    assert.equal(q.can_submit, false);
    assert.deepEqual(q.items.map((i: any) => [i.sellable, i.reason]), [[false, '库存不足（可售 6）'], [false, '商品未上架']]);
    const a = await quote({ store_id: chaoyang, items: [{ sku_id: pillow, qty: 1 }] });
    const b = await quote({ store_id: chaoyang, items: [{ sku_id: pillow, qty: 1 }] });
    const c = await quote({ store_id: chaoyang, items: [{ sku_id: pillow, qty: 2 }] });
    assert.equal(a.quote_hash, b.quote_hash);
    assert.notEqual(a.quote_hash, c.quote_hash);
  });
});

describe('orders', () => {
  test('a stale hash is refused with stock unchanged; the key replays; reserving, then waiting for payment', async () => {
    const cart = { ...walkIn, store_id: chaoyang, items: [{ sku_id: pillow, qty: 2 }], idempotency_key: crypto.randomUUID() };
    const before = stock(pillow);
    const stale = await call('admin', 'POST', '/api/goods-orders', { ...cart, expected_quote_hash: 'old' });
    assert.equal(stale.status, 409);
    assert.deepEqual(stock(pillow), before);
    assert.equal(allRecords(db(), 'goods-orders').length, 0);
    const q = await quote(cart);
    const first = await data('admin', 'POST', '/api/goods-orders', { ...cart, expected_quote_hash: q.quote_hash });
    const again = await call('admin', 'POST', '/api/goods-orders', { ...cart, expected_quote_hash: q.quote_hash });
    assert.equal(again.json.data.goods_order_id, first.goods_order_id);
    assert.equal(allRecords(db(), 'goods-orders').length, 1);
    assert.equal(first.status, 'reserving');
    const read = await data('admin', 'GET', `/api/goods-orders/${first.goods_order_id}`);
    assert.equal(read.status, 'pending_pay');
    assert.equal(stock(pillow).reserved, before.reserved + 2);
    // the walk-in customer was filed by ID card and is matched next time
    assert.ok(read.customer_id);
  });

  test('cash waits for finance; balance and points; fulfilment consumes the reservation', async () => {
    const customer = richCustomer();
    const balanceBefore = availableCents(db(), customer);
    const { order, read } = await createOrder([{ sku_id: pillow, qty: 1 }, { sku_id: suitcase, qty: 1 }], { customer_id: customer });
    await read();
    const pay = (body: Record<string, unknown>) => call('admin', 'POST', `/api/goods-orders/${order.goods_order_id}/payments`, { idempotency_key: crypto.randomUUID(), remark: '', receiving_account_id: '', ...body });
    const cashBody = { method: 'cash', amount: '100.00', points: 0, receiving_account_id: account, idempotency_key: crypto.randomUUID() };
    const cash = await pay(cashBody);
    assert.equal(cash.status, 200);
    assert.equal((await pay(cashBody)).json.data.payments.length, 1);
    let now = await read();
    assert.deepEqual([now.pending_cash_amount, now.paid_cash_amount, now.status], ['100.00', '0.00', 'pending_pay']);
    const record = allRecords(db(), LEDGER).find((r) => r.data.goods_order_id === order.goods_order_id)!;
    assert.equal((await call('finance', 'POST', `/api/financial-records/${record.id}/confirm`, {})).status, 200);
    now = await read();
    assert.deepEqual([now.paid_cash_amount, now.status, now.remaining_cash], ['100.00', 'partial_paid', '188.00']);
    const refused: [Record<string, unknown>, number][] = [
      [{ method: 'cash', amount: '0', receiving_account_id: account }, 400],
      [{ method: 'cash', amount: '10.00' }, 400],
      [{ method: 'customer_balance', amount: '188.01' }, 409],
      [{ method: 'points', points: 0 }, 400],
      [{ method: 'points', points: 2001 }, 409],
      [{ method: 'wechat', amount: '1.00' }, 400],
    ];
    for (const [body, status] of refused) assert.equal((await pay(body)).status, status, JSON.stringify(body));
    assert.equal((await pay({ method: 'customer_balance', amount: '188.00', points: 0 })).status, 200);
    assert.equal((await pay({ method: 'points', points: 2000 })).status, 200);
    now = await read();
    assert.deepEqual([now.balance_amount, now.points_amount, now.status], ['188.00', 2000, 'paid']);
    assert.equal(availableCents(db(), customer), balanceBefore - 18800);
    const held = stock(pillow);
    assert.equal((await call('admin', 'POST', `/api/goods-orders/${order.goods_order_id}/fulfill`)).status, 200);
    now = await read();
    assert.equal(now.status, 'completed');
    assert.deepEqual(stock(pillow), { ...held, on_hand: held.on_hand - 1, reserved: held.reserved - 1 });
    const pillowMoves = allRecords(db(), 'goods-movements').filter((m) => m.data.biz_id === order.goods_order_id && m.data.sku_id === pillow);
    assert.deepEqual(pillowMoves.map((m) => [m.data.movement_type, m.data.qty]), [['reserve', 1], ['release', -1], ['sale_out', -1]]);
  });

  test('refunds per line within the refundable quantity; damaged returns frozen; replays', async () => {
    const customer = richCustomer();
    const { order, read } = await createOrder([{ sku_id: pillow, qty: 3 }], { customer_id: customer });
    await read();
    await data('admin', 'POST', `/api/goods-orders/${order.goods_order_id}/payments`, { method: 'customer_balance', amount: '267.00', points: 0, idempotency_key: crypto.randomUUID() });
    await read();
    await data('admin', 'POST', `/api/goods-orders/${order.goods_order_id}/fulfill`);
    const line = (await read()).items[0];
    const before = stock(pillow);
    const balance = availableCents(db(), customer);
    const refund = (items: Record<string, unknown>[], key = crypto.randomUUID(), destination = 'customer_balance', user = 'admin') =>
      call(user, 'POST', `/api/goods-orders/${order.goods_order_id}/refunds`, { amount: '0', destination, reason: '质量问题', idempotency_key: key, items });
    const refused: [Record<string, unknown>, number][] = [
      [{ refund_qty: 4, return_qty: 0, damaged_qty: 0, amount: '0' }, 409],
      [{ refund_qty: 0, return_qty: 1, damaged_qty: 0, amount: '0' }, 400],
      [{ refund_qty: 1, return_qty: 1, damaged_qty: 2, amount: '0' }, 400],
      [{ refund_qty: 1, return_qty: 0, damaged_qty: 0, amount: '89.01' }, 409],
      [{ refund_qty: 1, return_qty: 0, damaged_qty: 0, amount: '-1' }, 400],
    ];
    for (const [item, status] of refused) assert.equal((await refund([{ order_item_id: line.item_id, ...item }])).status, status, JSON.stringify(item));
    assert.equal((await refund([{ order_item_id: line.item_id, refund_qty: 1, return_qty: 0, damaged_qty: 0, amount: '1' }], crypto.randomUUID(), 'customer_balance', 'staff')).status, 403);
    const key = crypto.randomUUID();
    const body = [{ order_item_id: line.item_id, refund_qty: 2, return_qty: 2, damaged_qty: 1, amount: '178.00' }];
    assert.equal((await refund(body, key)).status, 200);
    assert.equal((await refund(body, key)).json.data.refunds.length, 1);
    const now = await read();
    assert.deepEqual([now.status, now.refunds[0].status, now.refunds[0].amount], ['after_sale', 'confirmed', '178.00']);
    assert.deepEqual(stock(pillow), { on_hand: before.on_hand + 2, reserved: before.reserved, frozen: before.frozen + 1 });
    assert.equal(availableCents(db(), customer), balance + 17800);
    assert.equal((await refund([{ order_item_id: line.item_id, refund_qty: 2, return_qty: 0, damaged_qty: 0, amount: '0' }])).status, 409);
    assert.equal((await refund([{ order_item_id: line.item_id, refund_qty: 1, return_qty: 0, damaged_qty: 0, amount: '0' }])).status, 200);
    assert.equal((await read()).status, 'refunded');
  });

  test('a dead step is replayed under its original key; cancelling releases the reservation', async () => {
    assert.equal((await fetch(`${service().base}/__control/goods/goods-order-fail-next`, { method: 'POST' })).status, 200);
    const before = stock(pillow);
    const { order, read } = await createOrder([{ sku_id: pillow, qty: 3 }]);
    let now = await read();
    const event = now.outbox_events[0];
    assert.deepEqual([now.status, event.status, event.event_type], ['reserving', 'dead', 'goods_order_stock.reserve']);
    assert.equal((await call('staff', 'POST', `/api/goods-orders/${order.goods_order_id}/outbox/${event.event_id}/replay`)).status, 403);
    now = await data('admin', 'POST', `/api/goods-orders/${order.goods_order_id}/outbox/${event.event_id}/replay`);
    assert.deepEqual([now.status, now.outbox_events[0].status, now.outbox_events[0].idempotency_key], ['pending_pay', 'processed', event.idempotency_key]);
    assert.equal(stock(pillow).reserved, before.reserved + 3);
    assert.equal((await call('admin', 'POST', `/api/goods-orders/${order.goods_order_id}/outbox/${event.event_id}/replay`)).status, 409);
    now = await data('admin', 'POST', `/api/goods-orders/${order.goods_order_id}/cancel`);
    assert.equal(now.status, 'cancelled');
    assert.deepEqual(stock(pillow), before);
    assert.equal((await call('admin', 'POST', `/api/goods-orders/${order.goods_order_id}/fulfill`)).status, 409);
  });

  test('reserving, releasing and consuming stock are movements of the order that add up to the stock row', async () => {
    const moves = (orderId: string) =>
      allRecords(db(), 'goods-movements').filter((m) => m.data.biz_id === orderId).map((m) => [m.data.movement_type, m.data.sku_id, m.data.qty, m.data.biz_type]);
    const cases: [string, string | null, [string, string, number, string][]][] = [
      ['created', null, [['reserve', pillow, 2, 'goods_order']]],
      ['cancelled', 'cancel', [['reserve', pillow, 2, 'goods_order'], ['release', pillow, -2, 'goods_order']]],
    ];
    for (const [name, action, expected] of cases) {
      const { order, read } = await createOrder([{ sku_id: pillow, qty: 2 }]);
      await read();
      if (action) await data('admin', 'POST', `/api/goods-orders/${order.goods_order_id}/${action}`);
      assert.deepEqual(moves(order.goods_order_id), expected, name);
    }
    // what the movements say is reserved is what the stock row holds
    const reservedByMoves = allRecords(db(), 'goods-movements')
      .filter((m) => m.data.sku_id === pillow && m.data.store_id === chaoyang && ['reserve', 'release'].includes(String(m.data.movement_type)))
      .reduce((sum, m) => sum + Number(m.data.qty), 0);
    assert.equal(stock(pillow).reserved, reservedByMoves);
  });

  test('list: keyword, status and store', async () => {
    const { read } = await createOrder([{ sku_id: pillow, qty: 1 }]);
    const order = await read();
    const cases: [string, number][] = [['', 1], [`keyword=${order.order_no}`, 1], ['keyword=散客甲', 1], ['status=pending_pay', 1], ['status=paid', 0], [`store_id=${storeId('haidian')}`, 0]];
    for (const [query, total] of cases) assert.equal((await data('admin', 'GET', `/api/goods-orders?${query}`)).total, total, query);
  });

  test('analytics by store, goods and employee; reconciliation; stock with 30-day figures', async () => {
    const customer = richCustomer();
    const { order, read } = await createOrder([{ sku_id: pillow, qty: 2 }, { sku_id: tea, qty: 1 }], { customer_id: customer });
    await read();
    await data('admin', 'POST', `/api/goods-orders/${order.goods_order_id}/payments`, { method: 'customer_balance', amount: '200.00', points: 0, idempotency_key: crypto.randomUUID() });
    await data('admin', 'POST', `/api/goods-orders/${order.goods_order_id}/payments`, { method: 'cash', amount: '146.50', points: 0, receiving_account_id: account, idempotency_key: crypto.randomUUID() });
    const now = await read();
    // the agency's day of the order, read independently of the service's own helper
    const day = new Intl.DateTimeFormat('en-CA', { timeZone: 'Asia/Shanghai' }).format(new Date(String(now.created_at)));
    const sales = async (group: string) => (await data('admin', 'GET', `/api/goods-orders/analytics?group=${group}&start_date=${day}&end_date=${day}`)).data;
    const [store] = await sales('store');
    assert.deepEqual([store.label, store.orders, store.received, store.pending, store.net_received, store.cost], ['朝阳总店', 1, '200.00', '146.50', '200.00', '0.00']);
    const goods = await sales('goods');
    assert.deepEqual(goods.map((g: any) => [g.label, g.received]).sort(), [['U 型记忆棉颈枕', '102.74'], ['普洱茶礼盒', '97.26']]);
    assert.equal((await data('admin', 'GET', `/api/goods-orders/analytics?group=store&start_date=2000-01-01&end_date=2000-01-02`)).total, 0);
    assert.equal((await call('admin', 'GET', '/api/goods-orders/analytics?group=city')).status, 400);
    const [row] = (await data('admin', 'GET', `/api/goods-orders/reconciliation?sku_id=${tea}`)).data;
    assert.deepEqual([row.order.order_no, row.finance_record_ids.length, row.outbox_events.map((e: any) => e.status)], [now.order_no, 1, ['processed', 'processed', 'processed']]);
    assert.equal((await data('admin', 'GET', `/api/goods-orders/reconciliation?sku_id=${cake}`)).total, 0);
    assert.equal((await data('admin', 'GET', `/api/goods-orders/reconciliation?business_id=${order.goods_order_id}`)).total, 1);
    const receipt = await data('admin', 'GET', `/api/goods-orders/${encodeURIComponent(order.goods_order_id)}/receipt`);
    assert.deepEqual([receipt.order_no, receipt.payments.length, receipt.cash_due, 'outbox_events' in receipt], [now.order_no, 2, '346.50', false]);
    await data('finance', 'POST', `/api/financial-records/${row.finance_record_ids[0]}/confirm`, {});
    await data('admin', 'POST', `/api/goods-orders/${order.goods_order_id}/fulfill`);
    await read();
    // delivered at the seeded purchases' average cost: pillows 2 × 42.50, tea 95.00
    const [sold] = await sales('store');
    assert.deepEqual([sold.fulfilled_qty, sold.cost, sold.margin, sold.missing_cost_qty], [3, '180.00', '166.50', 0]);
    assert.deepEqual((await sales('goods')).map((g: any) => [g.label, g.cost, g.margin]).sort(), [['U 型记忆棉颈枕', '85.00', '93.00'], ['普洱茶礼盒', '95.00', '73.50']]);
    const inv = (await data('admin', 'GET', `/api/goods-inventory?store_id=${chaoyang}&keyword=SKU-PILLOW`)).data[0];
    assert.equal(inv.sold_qty_30, 2);
    assert.ok(inv.last_sale_at);
    assert.equal(typeof inv.turnover_30, 'number');
  });
});
