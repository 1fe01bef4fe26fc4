import { after, before, beforeEach, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { cents } from '../../src/families/goods/routes.ts';
import { storeId } from '../../src/seed.ts';
import { startService, userCalls, type TestService } from '../helpers.ts';

let svc: TestService;
const tokens: Record<string, string> = {};
before(async () => {
  svc = await startService({ testControl: true });
});
beforeEach(async () => {
  await fetch(`${svc.base}/__control/reset`, { method: 'POST' });
  for (const u of ['admin', 'finance', 'manager', 'staff']) tokens[u] = await svc.login(u);
});
after(() => svc.close());

const { call, data } = userCalls(() => svc, tokens);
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
    await fetch(`${svc.base}/__control/goods/bank-accounts`, {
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
