import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { cents } from '../../src/families/goods/routes.ts';
import { categoryId, goodsId, purchaseId, skuId, supplierId } from '../../src/families/goods/seed.ts';
import { PAYABLE_BILLS } from '../../src/families/finance/rules.ts';
import { allRecords, getRecord, updateRecord } from '../../src/records.ts';
import { employeeId, roleId, storeId } from '../../src/seed.ts';
import { useResetService } from '../helpers.ts';

const { service, tokens, call, data } = useResetService(['admin', 'finance', 'manager', 'staff']);

const skus = async (query: string) => (await data('admin', 'GET', `/api/goods-skus?per_page=100&${query}`)).data as any[];
const chaoyang = storeId('chaoyang');
const haidian = storeId('haidian');

describe('sellable SKUs', () => {
  test('filters: keyword, scan code, status and what a store can sell', async () => {
    const cases: [string, string[]][] = [
      ['keyword=颈枕', ['U 型记忆棉颈枕']],
      ['keyword=sku-tea', ['普洱茶礼盒']],
      ['scan_code=6901234500028', ['20 寸登机箱']],
      ['scan_code=SKU-CAKE-12', ['鲜花饼（12 枚）']],
      ['scan_code=6901234500042', ['鲜花饼（12 枚）', '鲜花饼（6 枚）']],
      ['scan_code=颈枕', []],
      // the suitcase is out of stock in haidian; WiFi tracks no stock; draft and inactive goods never sell
      [`store_id=${haidian}&available_only=true&status=active&goods_status=active`, ['U 型记忆棉颈枕', '境外随身 WiFi 日租', '普洱茶礼盒', '鲜花饼（12 枚）']],
      [`store_id=${chaoyang}&available_only=true`, ['20 寸登机箱', 'U 型记忆棉颈枕', '境外随身 WiFi 日租', '普洱茶礼盒', '鲜花饼（12 枚）', '鲜花饼（6 枚）']],
    ];
    for (const [query, names] of cases) {
      assert.deepEqual((await skus(query)).map((r) => r.goods_name).sort(), [...names].sort(), query);
    }
    const [pillow] = await skus(`store_id=${chaoyang}&keyword=颈枕`);
    assert.equal(pillow.available, 30);
    assert.equal(pillow.sale_price, '89.00');
    const [wifi] = await skus(`store_id=${chaoyang}&keyword=WiFi`);
    assert.equal(wifi.track_stock, false);
    assert.equal('available' in wifi, false);
    const [unknown] = await skus('keyword=颈枕');
    assert.equal('available' in unknown, false, 'no store, no availability');
  });

  test('a store without a stock row has nothing available', async () => {
    const [umbrella] = await skus(`store_id=${haidian}&keyword=晴雨伞`);
    assert.equal(umbrella.available, 0);
  });
});

describe('goods suppliers', () => {
  test('bank accounts answer masked numbers only, the default first, inactive ones on request', async () => {
    const suppliers = (await data('finance', 'GET', '/api/goods-suppliers?status=active&per_page=100')).data as any[];
    assert.deepEqual(suppliers.map((s) => s.name).sort(), ['云南山货供应链有限公司', '北京行者箱包厂'].sort());
    const yunnan = suppliers.find((s) => s.name.startsWith('云南'));
    const accounts = (await data('finance', 'GET', `/api/goods-suppliers/${yunnan.supplier_id}/bank-accounts`)) as any[];
    assert.equal(accounts.length, 2);
    assert.equal(accounts[0].is_default, true);
    assert.equal(accounts.filter((a) => a.is_default).length, 1);
    for (const a of accounts) {
      assert.equal('account_no' in a, false);
      assert.match(a.masked_account_no, /^\d{4}\*{4}\d{4}$/);
    }
    assert.doesNotMatch(JSON.stringify(accounts), /6217000011112222333/);
  });

  test('the switch turns bank accounts off with its message', async () => {
    const [supplier] = (await data('admin', 'GET', '/api/goods-suppliers')).data as any[];
    await fetch(`${service().base}/__control/goods/bank-accounts`, {
      method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ enabled: false }),
    });
    const res = await call('admin', 'GET', `/api/goods-suppliers/${supplier.supplier_id}/bank-accounts`);
    assert.equal(res.status, 503);
    assert.equal(res.json.message, '商品供应商收款账户功能尚未启用');
  });

  test('the goods payables name a purchase whose supplier is listed', async () => {
    const bills = ((await data('finance', 'GET', '/api/payable-bills?per_page=100')).data as any[]).filter(
      (b) => b.source_type === 'goods_purchase',
    );
    assert.ok(bills.length > 0);
    for (const bill of bills) {
      const purchase = await data('finance', 'GET', `/api/goods-purchases/${bill.source_id}`);
      assert.equal(bill.counterparty_type, 'goods_supplier');
      assert.equal(purchase.supplier_name, bill.counterparty_name);
      assert.equal(purchase.goods_supplier_id, purchase.supplier_id);
      assert.match(purchase.total_amount, /^\d+\.\d{2}$/);
    }
  });
});

describe('goods status and stock filters', () => {
  test('status moves among draft, active and inactive only, with goods.update', async () => {
    const [pillow] = (await data('admin', 'GET', '/api/goods?keyword=颈枕')).data as any[];
    const steps: [string, unknown, number, string][] = [
      ['admin', { status: 'inactive' }, 200, 'inactive'],
      ['admin', { status: 'draft' }, 200, 'draft'],
      ['admin', { status: 'active' }, 200, 'active'],
      ['admin', {}, 400, 'active'],
      ['admin', { status: 'archived' }, 400, 'active'],
      ['manager', { status: 'inactive' }, 403, 'active'],
    ];
    for (const [user, body, status, after] of steps) {
      const res = await call(user, 'POST', `/api/goods/${pillow.id}/status`, body);
      assert.equal(res.status, status, `${user} ${JSON.stringify(body)}`);
      assert.equal((await data('admin', 'GET', `/api/goods/${pillow.id}`)).status, after);
    }
    assert.equal((await call('admin', 'POST', '/api/goods/none/status', { status: 'active' })).status, 404);
  });

  test('low stock is below the safety stock; idle is stock on hand without a sale in 30 days', async () => {
    const rows = async (query: string) => ((await data('admin', 'GET', `/api/goods-inventory?per_page=100&${query}`)).data as any[]);
    const everything = await rows('');
    const low = await rows('low_stock=true');
    assert.deepEqual(low.map((r) => `${r.goods_name}@${r.store_id}`).sort(), everything.filter((r) => r.available < r.safety_stock).map((r) => `${r.goods_name}@${r.store_id}`).sort());
    assert.ok(low.length > 0 && low.every((r) => r.low_stock === true));
    const idle = await rows('idle_only=true');
    assert.deepEqual(idle.length, everything.filter((r) => r.on_hand > 0).length, 'nothing was sold yet');
    assert.equal('idle' in idle[0], false);
  });

  test('stocktakes list empty until one is made', async () => {
    assert.deepEqual((await data('manager', 'GET', '/api/goods-stocktakes')).data, []);
    assert.equal((await call('staff', 'GET', '/api/goods-stocktakes')).status, 403);
  });
});

describe('purchase drafts', () => {
  test('draft → confirmed → received writes purchase_in stock and a payable; refused steps leave it as it was', async () => {
    const drafts = ((await data('admin', 'GET', '/api/goods-purchases?per_page=100')).data as any[]).filter((p) => p.status === 'draft');
    assert.equal(drafts.length, 1);
    const id = drafts[0].id;
    const stock = async () => ((await data('admin', 'GET', `/api/goods-inventory?per_page=100&store_id=${chaoyang}&keyword=晴雨伞`)).data as any[])[0].on_hand;
    const before = await stock();
    const steps: [string, string, number, string][] = [
      ['admin', 'receive', 409, 'draft'],
      ['staff', 'confirm', 403, 'draft'],
      ['admin', 'confirm', 200, 'confirmed'],
      ['admin', 'confirm', 409, 'confirmed'],
      ['admin', 'receive', 200, 'received'],
      ['admin', 'cancel', 409, 'received'],
    ];
    for (const [user, verb, status, after] of steps) {
      assert.equal((await call(user, 'POST', `/api/goods-purchases/${id}/${verb}`)).status, status, `${user} ${verb}`);
      assert.equal((await data('admin', 'GET', `/api/goods-purchases/${id}`)).status, after, `${user} ${verb}`);
    }
    assert.equal(await stock(), before + 10);
    const bills = ((await data('finance', 'GET', '/api/payable-bills?per_page=100')).data as any[]).filter((b) => b.source_id === id);
    assert.equal(bills.length, 1);
    assert.equal(bills[0].source_type, 'goods_purchase');
    assert.equal(bills[0].planned_amount, 180);
    assert.equal((await data('admin', 'GET', `/api/goods-purchases/${id}`)).payable_amount, '180.00');
    assert.equal((await call('admin', 'POST', '/api/goods-purchases/none/confirm')).status, 404);
  });

  test('a file linked again (a retry after a lost answer, or picked twice) is one attachment', async () => {
    const [purchase] = (await data('admin', 'GET', '/api/goods-purchases?per_page=100')).data as any[];
    const form = new FormData();
    form.append('file', new Blob(['%PDF-1.4 invoice'], { type: 'application/pdf' }), '发票.pdf');
    const upload = await service().call('POST', '/api/files/upload', { token: tokens.admin, form });
    const fileId = upload.json.data.file_id;
    const link = () => data('admin', 'POST', `/api/goods-purchases/${purchase.id}/attachments`, { attachments: [{ file_id: fileId }, { file_id: fileId }] });
    const first = (await link()) as any[];
    const again = (await link()) as any[];
    assert.equal(first.filter((a) => a.file_id === fileId).length, 1);
    assert.deepEqual(again, first);
  });

  test('a draft or a confirmed purchase can be cancelled, and then never again moves', async () => {
    const [draft] = ((await data('admin', 'GET', '/api/goods-purchases?per_page=100')).data as any[]).filter((p) => p.status === 'draft');
    assert.equal((await call('admin', 'POST', `/api/goods-purchases/${draft.id}/cancel`)).status, 200);
    for (const verb of ['confirm', 'receive', 'cancel']) assert.equal((await call('admin', 'POST', `/api/goods-purchases/${draft.id}/${verb}`)).status, 409, verb);
  });
});

describe('rights and categories', () => {
  test('403 without the codes, 200 with them', async () => {
    const cases: [string, string, string, number][] = [
      ['staff', 'GET', '/api/goods-skus', 403],
      ['staff', 'GET', '/api/goods-suppliers', 403],
      ['manager', 'GET', '/api/goods-suppliers', 403],
      ['manager', 'GET', '/api/goods-skus', 200],
      ['finance', 'GET', '/api/goods-suppliers', 200],
      ['finance', 'GET', '/api/goods-inventory', 403],
      ['manager', 'GET', '/api/goods-inventory', 200],
      ['manager', 'POST', '/api/goods/categories', 403],
    ];
    for (const [user, method, path, status] of cases) {
      const res = await call(user, method, path, method === 'POST' ? { name: '新分类' } : undefined);
      assert.equal(res.status, status, `${user} ${method} ${path}`);
    }
  });

  test('a category is created once by name; deleting one leaves its goods uncategorised', async () => {
    const created = await data('admin', 'POST', '/api/goods/categories', { name: '纪念品', sort: 9 });
    assert.equal((await call('admin', 'POST', '/api/goods/categories', { name: '纪念品' })).status, 409);
    // a name that is no text is refused, never stored as "[object Object]" or "x"
    for (const name of [{}, ['x'], 7]) assert.equal((await call('admin', 'POST', '/api/goods/categories', { name })).status, 400, JSON.stringify(name));
    const list = (await data('admin', 'GET', '/api/goods/categories?per_page=500')).data as any[];
    assert.deepEqual(list.map((c) => c.name), ['旅行用品', '地方特产', '增值服务', '纪念品']);
    const inFirst = ((await data('admin', 'GET', `/api/goods?per_page=100&category_id=${list[0].category_id}`)).data as any[]).map((g) => g.id);
    assert.ok(inFirst.length > 0);
    assert.equal((await call('admin', 'DELETE', `/api/goods/categories/${list[0].category_id}`)).status, 204);
    assert.equal((await call('admin', 'DELETE', `/api/goods/categories/${created.category_id}`)).status, 204);
    assert.equal((await call('admin', 'DELETE', `/api/goods/categories/${created.category_id}`)).status, 404);
    for (const id of inFirst) assert.equal((await data('admin', 'GET', `/api/goods/${id}`)).category_id, '');
    assert.deepEqual(((await data('admin', 'GET', '/api/goods/categories?per_page=500')).data as any[]).map((c) => c.name), ['地方特产', '增值服务']);
  });

  test('cents of decimal texts', () => {
    const cases: [string, number | null][] = [['12.5', 1250], ['0', 0], ['3.05', 305], ['1.005', null], ['-1', null], ['', null]];
    for (const [input, expected] of cases) assert.equal(cents(input), expected, input);
  });
});

const tea = skuId('tea');
const stock = async (store: string, sku: string) => {
  const rows = (await data('admin', 'GET', `/api/goods-inventory?store_id=${store}&per_page=100`)).data as any[];
  const row = rows.find((r) => r.sku_id === sku);
  return row ? { on_hand: row.on_hand, frozen: row.frozen, available: row.available } : null;
};
const movements = async (query: string) => (await data('admin', 'GET', `/api/goods-inventory/movements?per_page=100&${query}`)).data as any[];
/** Gives the store manager's role (code store_manager, not a managing role) the inventory right. */
function letManagerAdjust(): void {
  const db = service().running.db;
  const role = getRecord(db, 'roles', roleId('store_manager'))!;
  updateRecord(db, 'roles', role.id, { ...role.data, permissions: [...(role.data.permissions as string[]), 'goods.inventory.adjust'] });
  // a member of both stores, so the store scope lets the documents between them through
  const me = getRecord(db, 'employees', employeeId('manager'))!;
  updateRecord(db, 'employees', me.id, { ...me.data, store_ids: [...new Set([...(me.data.store_ids as string[]), chaoyang])] });
}

describe('stock-in', () => {
  const body = (key: string, extra: Record<string, unknown> = {}) => ({
    store_id: chaoyang, goods_supplier_id: supplierId('yunnan'), supplier_name: '云南山货供应链有限公司', idempotency_key: key,
    items: [{ new_goods: { name: '旅行收纳包', category_id: categoryId('travel') }, qty: 5, unit_price: '12.50' }], ...extra,
  });

  test('a new goods: a received purchase, a draft goods with a generated SKU, its movement and payable; a replay books nothing more', async () => {
    const first = await data('admin', 'POST', '/api/goods-purchases/stock-in', body('k-1'));
    assert.equal(first.status, 'received');
    assert.equal(first.payable_amount, '62.50');
    const [line] = first.items;
    assert.equal(line.goods_name, '旅行收纳包');
    assert.match(line.sku_code, /^SKU-[0-9A-F]{8}$/);
    const goods = (await data('admin', 'GET', '/api/goods?keyword=旅行收纳包')).data as any[];
    assert.deepEqual(goods.map((g) => g.status), ['draft']);
    const again = await data('admin', 'POST', '/api/goods-purchases/stock-in', body('k-1'));
    assert.equal(again.purchase_id, first.purchase_id);
    assert.deepEqual(await stock(chaoyang, line.sku_id), { on_hand: 5, frozen: 0, available: 5 });
    assert.deepEqual((await movements(`biz_id=${first.purchase_id}`)).map((m) => [m.movement_type, m.qty, m.biz_type]), [['purchase_in', 5, 'goods_purchase']]);
    const bills = allRecords(service().running.db, PAYABLE_BILLS).filter((b) => b.data.source_id === first.purchase_id);
    assert.deepEqual(bills.map((b) => [b.data.source_type, b.data.outstanding_amount]), [['goods_purchase', 62.5]]);
    assert.equal((await data('admin', 'GET', '/api/goods?keyword=旅行收纳包')).data.length, 1);
    assert.equal((await call('admin', 'POST', '/api/goods-purchases/stock-in', body('k-1', { remark: '另一单' }))).status, 409);
  });

  test('received stock moves the moving average cost of the store and SKU', async () => {
    const avg = () => getRecord(service().running.db, 'goods-inventory', `${chaoyang}:${skuId('pillow')}`)!.data.avg_cost_cents;
    // 30 on hand at the seeded 42.50, then 10 at 52.50 and 20 at 40.00
    assert.equal(avg(), 4250);
    const cases: [string, number, string, number][] = [['avg-1', 10, '52.50', 4500], ['avg-2', 20, '40.00', 4333]];
    for (const [key, qty, price, expected] of cases) {
      await data('admin', 'POST', '/api/goods-purchases/stock-in', body(key, { goods_supplier_id: supplierId('luggage'), supplier_name: '北京行者箱包厂', items: [{ sku_id: skuId('pillow'), qty, unit_price: price }] }));
      assert.equal(avg(), expected, key);
    }
  });

  test('refusals: prices, quantities, keys and rights', async () => {
    const cases: [string, Record<string, unknown>, number][] = [
      ['three decimals', { items: [{ sku_id: tea, qty: 1, unit_price: '12.345' }] }, 400],
      ['a fraction of a piece', { items: [{ sku_id: tea, qty: 1.5, unit_price: '1' }] }, 400],
      ['no key', { idempotency_key: '' }, 400],
      ['an unknown SKU', { items: [{ sku_id: 'nope', qty: 1, unit_price: '1' }] }, 400],
      ['an inactive supplier', { goods_supplier_id: supplierId('closed') }, 400],
      ['a remark of 100,000 characters', { remark: 'x'.repeat(100_000) }, 400],
      ['a remark that is no text', { remark: { note: 'x' } }, 400],
    ];
    for (const [name, extra, status] of cases) {
      assert.equal((await call('admin', 'POST', '/api/goods-purchases/stock-in', body(`r-${name}`, extra))).status, status, name);
    }
    assert.equal((await call('manager', 'POST', '/api/goods-purchases/stock-in', body('m'))).status, 403);
    const zero = await data('admin', 'POST', '/api/goods-purchases/stock-in', body('zero', { items: [{ sku_id: tea, qty: 2, unit_price: '0' }] }));
    assert.equal(zero.payable_amount, '0.00');
    assert.equal((await stock(chaoyang, tea))?.on_hand, 22);
  });
});

describe('purchase drafts and returns', () => {
  test('a draft edit replaces its lines; only drafts are edited', async () => {
    const id = purchaseId('umbrella-draft');
    const edit = { store_id: haidian, goods_supplier_id: supplierId('luggage'), remark: '改到海淀', items: [{ sku_id: tea, qty: 3, unit_price: '90.00' }] };
    const out = await data('admin', 'PUT', `/api/goods-purchases/${id}`, edit);
    assert.deepEqual(out.items.map((i: any) => [i.sku_id, i.qty, i.unit_price]), [[tea, 3, '90.00']]);
    assert.equal(out.payable_amount, '270.00');
    const twice = { ...edit, items: [edit.items[0], { sku_id: tea, qty: 1, unit_price: '1.00' }] };
    assert.equal((await call('admin', 'PUT', `/api/goods-purchases/${id}`, twice)).status, 409);
    assert.equal((await call('admin', 'PUT', `/api/goods-purchases/${purchaseId('tea-spring')}`, edit)).status, 409);
  });

  test('returns: the cap per SKU, one return_out on confirm, the reversal refusal and the allowed steps', async () => {
    const source = purchaseId('tea-spring');
    const bill = allRecords(service().running.db, PAYABLE_BILLS).find((b) => b.data.source_id === source && b.data.status === 'paid');
    if (bill) updateRecord(service().running.db, PAYABLE_BILLS, bill.id, { ...bill.data, status: 'pending' });
    const create = (qty: number) => call('admin', 'POST', `/api/goods-purchases/${source}/returns`, { items: [{ sku_id: tea, qty }], idempotency_key: `ret-${qty}-${Math.random()}` });
    assert.equal((await create(21)).status, 409, 'above the purchased 20');
    assert.equal((await call('admin', 'POST', `/api/goods-purchases/${purchaseId('umbrella-draft')}/returns`, { items: [{ sku_id: skuId('umbrella'), qty: 1 }] })).status, 409, 'not received');
    const first = (await create(15)).json.data;
    assert.equal(first.status, 'draft');
    assert.equal(first.return_amount, '1425.00');
    assert.equal(first.finance_sync_status, 'not_required');
    const before = (await stock(chaoyang, tea))!.on_hand;
    await data('admin', 'POST', `/api/goods-purchase-returns/${first.return_id}/confirm`);
    assert.equal((await stock(chaoyang, tea))!.on_hand, before - 15);
    assert.deepEqual((await movements(`biz_id=${first.return_id}`)).map((m) => [m.movement_type, m.qty]), [['return_out', -15]]);
    const steps: [string, number][] = [['confirm', 409], ['void', 409]];
    for (const [verb, status] of steps) assert.equal((await call('admin', 'POST', `/api/goods-purchase-returns/${first.return_id}/${verb}`, {})).status, status, verb);
    assert.equal((await create(6)).status, 409, 'only 5 are left to return');
    const second = (await create(5)).json.data;
    // the payable was paid meanwhile: finance reverses it first
    const paid = allRecords(service().running.db, PAYABLE_BILLS).find((b) => b.data.source_id === source)!;
    updateRecord(service().running.db, PAYABLE_BILLS, paid.id, { ...paid.data, status: 'paid' });
    assert.equal((await data('admin', 'GET', `/api/goods-purchase-returns/${second.return_id}`)).finance_sync_status, 'finance_reversal_required');
    assert.equal((await call('admin', 'POST', `/api/goods-purchase-returns/${second.return_id}/confirm`)).status, 409);
    assert.equal((await stock(chaoyang, tea))!.on_hand, before - 15);
    const voided = await data('admin', 'POST', `/api/goods-purchase-returns/${second.return_id}/void`, { reason: '供应商不收' });
    assert.deepEqual([voided.status, voided.void_reason], ['voided', '供应商不收']);
  });
});

describe('freezing, transfers and stocktakes', () => {
  test('freezing within available, unfreezing within frozen, one movement each', async () => {
    const freeze = (verb: string, qty: number, key: string) => call('admin', 'POST', `/api/goods-inventory/${verb}`, { store_id: haidian, sku_id: tea, qty, idempotency_key: key });
    const steps: [string, number, number, { on_hand: number; frozen: number; available: number }][] = [
      ['freeze', 9, 409, { on_hand: 8, frozen: 0, available: 8 }],
      ['freeze', 8, 200, { on_hand: 8, frozen: 8, available: 0 }],
      ['unfreeze', 9, 409, { on_hand: 8, frozen: 8, available: 0 }],
      ['unfreeze', 3, 200, { on_hand: 8, frozen: 5, available: 3 }],
    ];
    for (const [i, [verb, qty, status, after]] of steps.entries()) {
      assert.equal((await freeze(verb, qty, `f-${i}`)).status, status, `${verb} ${qty}`);
      assert.deepEqual(await stock(haidian, tea), after, `${verb} ${qty}`);
    }
    assert.equal((await freeze('unfreeze', 3, 'f-3')).status, 200, 'a replay');
    assert.deepEqual(await stock(haidian, tea), { on_hand: 8, frozen: 5, available: 3 });
    assert.deepEqual((await movements(`store_id=${haidian}&sku_id=${tea}`)).map((m) => m.movement_type).sort(), ['freeze', 'unfreeze']);
    assert.equal((await call('manager', 'POST', '/api/goods-inventory/freeze', { store_id: haidian, sku_id: tea, qty: 1, idempotency_key: 'm' })).status, 403);
  });

  test('a transfer: refusals on creation, the re-check on confirm, out and in together, and the managing role', async () => {
    letManagerAdjust();
    const draft = (extra: Record<string, unknown> = {}) =>
      call('manager', 'POST', '/api/goods-stock-transfers', { source_store_id: chaoyang, destination_store_id: haidian, idempotency_key: `t-${Math.random()}`, items: [{ sku_id: tea, qty: 15 }], ...extra });
    const refused: [string, Record<string, unknown>, number][] = [
      ['same store', { destination_store_id: chaoyang }, 409],
      ['SKU twice', { items: [{ sku_id: tea, qty: 1 }, { sku_id: tea, qty: 2 }] }, 409],
      ['no pieces', { items: [{ sku_id: tea, qty: 0 }] }, 400],
      ['no key', { idempotency_key: '' }, 400],
    ];
    for (const [name, extra, status] of refused) assert.equal((await draft(extra)).status, status, name);
    const t = (await draft()).json.data;
    assert.deepEqual([t.status, t.items[0].unit_cost, t.items[0].goods_name], ['draft', '95.00', '普洱茶礼盒']);
    assert.equal((await call('manager', 'POST', `/api/goods-stock-transfers/${t.transfer_id}/confirm`)).status, 403, 'store_manager is not a managing role');
    await data('admin', 'POST', '/api/goods-inventory/freeze', { store_id: chaoyang, sku_id: tea, qty: 10, idempotency_key: 'fz' });
    assert.equal((await call('admin', 'POST', `/api/goods-stock-transfers/${t.transfer_id}/confirm`)).status, 409, 'only 10 available now');
    await data('admin', 'POST', '/api/goods-inventory/unfreeze', { store_id: chaoyang, sku_id: tea, qty: 10, idempotency_key: 'ufz' });
    await data('admin', 'POST', `/api/goods-stock-transfers/${t.transfer_id}/confirm`);
    assert.deepEqual([(await stock(chaoyang, tea))!.on_hand, (await stock(haidian, tea))!.on_hand], [5, 23]);
    assert.deepEqual((await movements(`biz_id=${t.transfer_id}`)).map((m) => [m.movement_type, m.qty]).sort(), [['transfer_in', 15], ['transfer_out', -15]]);
    assert.equal((await call('admin', 'POST', `/api/goods-stock-transfers/${t.transfer_id}/void`, {})).status, 409);
  });

  test('a stocktake books the differences against the stock of the confirmation', async () => {
    letManagerAdjust();
    const pillow = skuId('pillow');
    const cake = skuId('flower-cake');
    const st = (await call('manager', 'POST', '/api/goods-stocktakes', { store_id: chaoyang, remark: '月末', items: [{ sku_id: tea, counted_qty: 18 }, { sku_id: pillow, counted_qty: 33 }, { sku_id: cake, counted_qty: 40 }] })).json.data;
    assert.equal(st.status, 'draft');
    assert.equal((await movements(`biz_id=${st.stocktake_id}`)).length, 0, 'a draft moves nothing');
    assert.equal((await call('manager', 'POST', `/api/goods-stocktakes/${st.stocktake_id}/confirm`)).status, 403);
    const done = await data('admin', 'POST', `/api/goods-stocktakes/${st.stocktake_id}/confirm`);
    assert.deepEqual(done.items.map((i: any) => [i.goods_name, i.system_qty, i.counted_qty, i.diff_qty]), [['普洱茶礼盒', 20, 18, -2], ['U 型记忆棉颈枕', 30, 33, 3], ['鲜花饼（12 枚）', 40, 40, 0]]);
    const moved = (await data('admin', 'GET', `/api/goods-stocktakes/${st.stocktake_id}/movements?per_page=20`)).data as any[];
    assert.deepEqual(moved.map((m) => [m.movement_type, m.qty]).sort(), [['adjust_gain', 3], ['adjust_loss', -2]]);
    assert.deepEqual([(await stock(chaoyang, tea))!.on_hand, (await stock(chaoyang, pillow))!.on_hand], [18, 33]);
    assert.equal((await call('admin', 'POST', `/api/goods-stocktakes/${st.stocktake_id}/void`, {})).status, 409);
    assert.equal((await call('manager', 'POST', '/api/goods-stocktakes', { store_id: chaoyang, items: [{ sku_id: tea, counted_qty: -1 }] })).status, 400);
  });
});

describe('goods write and price rules', () => {
  test('the update never touches the status; money is checked', async () => {
    const id = goodsId('sim');
    const body = { name: '东南亚流量卡 7 天', type: 'virtual', category_id: '', sale_mode: 'cash', description: '', cover_url: '', supplier_ids: [], status: 'active',
      sku: { barcode: '1', sale_price: '59.90', points_price: 0, min_cash_amount: '0', safety_stock: 0, track_stock: false } };
    const out = await data('admin', 'PUT', `/api/goods/${id}`, body);
    assert.deepEqual([out.name, out.status, out.skus[0].sale_price, out.skus[0].sku_code], ['东南亚流量卡 7 天', 'draft', '59.90', 'SKU-SIM-SEA']);
    assert.equal((await call('admin', 'PUT', `/api/goods/${id}`, { ...body, sku: { ...body.sku, sale_price: '1.234' } })).status, 400);
    assert.equal((await call('staff', 'PUT', `/api/goods/${id}`, body)).status, 403);
  });

  test('a rule is saved at its revision; a stale one is refused; the cash price is at least 0.01', async () => {
    const rule = { sku_id: tea, scope_kind: 'store', target_id: chaoyang, cash_price: '150.00', enabled: true, revision: 0 };
    const saved = await data('admin', 'POST', '/api/goods-orders/prices', rule);
    assert.equal(saved.revision, 1);
    const cases: [Record<string, unknown>, number][] = [[{ revision: 0 }, 409], [{ revision: 1, cash_price: '0.00' }, 400], [{ revision: 1, cash_price: '149.5' }, 200]];
    for (const [extra, status] of cases) assert.equal((await call('admin', 'POST', '/api/goods-orders/prices', { ...rule, ...extra })).status, status, JSON.stringify(extra));
    const list = (await data('admin', 'GET', '/api/goods-orders/prices?keyword=普洱')).data as any[];
    assert.deepEqual(list.map((r) => [r.target_name, r.cash_price, r.revision]), [['朝阳总店', '149.50', 2]]);
  });
});
