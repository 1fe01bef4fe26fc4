import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { permissionGroups } from '../../src/catalogue.ts';
import { purchaseId, skuId, supplierId } from '../../src/families/goods/seed.ts';
import { channelBinding } from '../../src/families/payments/seed.ts';
import { departmentId, employeeId, roleId, seedId, storeId, userId } from '../../src/seed.ts';
import { useResetService } from '../helpers.ts';

const { service, tokens, call, data } = useResetService(['admin', 'manager', 'rootmanager', 'finance', 'financeclerk'], { scanDelayMs: 0 });
const svcCall = (user: string, method: string, path: string, body?: unknown, headers?: Record<string, string>) => service().call(method, path, { token: tokens[user], body, headers });

const chaoyang = storeId('chaoyang');
const haidian = storeId('haidian');
const STORE_CODES = ['store.view', 'store.update', 'store.profile.update', 'store.delete', 'store.member.view', 'store.member.manage'];

/** The store manager's role also holds every store write code: only the store scope stands in the way. */
async function managerHoldsEveryStoreCode(): Promise<void> {
  const role = await data('admin', 'GET', `/api/roles/${roleId('store_manager')}`);
  await data('admin', 'PUT', `/api/roles/${role.role_id}`, {
    name: role.name, code: role.code, description: role.description ?? '', menus: role.menus, sort: role.sort ?? 0, status: 'active',
    permissions: [...new Set([...role.permissions, ...STORE_CODES])],
  });
}

/** Every write to one existing store, with a body that would pass. */
const writes = (store: string): [string, string, unknown][] => [
  ['PUT', `stores/${store}`, { store_name: '改名门店', status: 'active', sort: 1 }],
  ['PUT', `stores/${store}/status`, { status: 'inactive' }],
  ['PUT', `stores/${store}/primary`, undefined],
  ['PUT', `stores/${store}/profile`, { phone: '010-1', address: '被改的地址' }],
  ['GET', `stores/${store}/delete-impact`, undefined],
  ['POST', `stores/${store}/transfer-delete`, { target_store_id: store === haidian ? chaoyang : haidian }],
  ['POST', `stores/${store}/members`, { employee_id: employeeId('finance'), role_in_store: 'sales', data_scope: 'own_stores' }],
  ['PUT', `stores/${store}/members/${employeeId('admin')}`, { role_in_store: 'sales' }],
  ['DELETE', `stores/${store}/members/${employeeId('admin')}`, undefined],
  ['PUT', `stores/${store}/manager`, { employee_id: employeeId('admin') }],
];

describe('stores: a store-level role writes only its own stores', () => {
  test('every write to another store is refused with 403 and a clear text, and changes nothing', async () => {
    await managerHoldsEveryStoreCode();
    const before = await data('admin', 'GET', `/api/stores/${chaoyang}`);
    const members = await data('admin', 'GET', `/api/stores/${chaoyang}/members`);
    for (const [method, path, body] of writes(chaoyang)) {
      const res = await call('manager', method, `/api/${path}`, body);
      assert.deepEqual([res.status, res.json?.message], [403, '权限不足，只能维护本人所属门店的数据'], `${method} ${path}: ${res.text}`);
    }
    assert.deepEqual(await data('admin', 'GET', `/api/stores/${chaoyang}`), before);
    assert.deepEqual(await data('admin', 'GET', `/api/stores/${chaoyang}/members`), members);
  });

  test('the own store stays writable; moving assets into a store the user does not act for is refused', async () => {
    await managerHoldsEveryStoreCode();
    const profile = await call('manager', 'PUT', `/api/stores/${haidian}/profile`, { phone: '010-2', address: '海淀新址' });
    assert.equal(profile.status, 204, profile.text);
    const joined = await call('manager', 'POST', `/api/stores/${haidian}/members`, { employee_id: employeeId('finance'), role_in_store: 'sales' });
    assert.equal(joined.status, 204, joined.text);
    const moved = await call('manager', 'POST', `/api/stores/${haidian}/transfer-delete`, { target_store_id: chaoyang });
    assert.deepEqual([moved.status, moved.json?.message], [403, '权限不足，只能维护本人所属门店的数据']);
    assert.equal((await call('admin', 'GET', `/api/stores/${haidian}`)).status, 200, 'the store is still there');
  });

  test('a membership of a second store lets the user act for it; stores/current lists the same stores', async () => {
    const current = async (user: string) => ((await data(user, 'GET', '/api/stores/current')) as any[]).map((s) => s.store_name);
    assert.deepEqual(await current('manager'), ['海淀门店']);
    assert.deepEqual(await current('rootmanager'), ['朝阳总店', '海淀门店', '通州门店'], 'a root account acts for every store');
    await data('admin', 'POST', `/api/stores/${chaoyang}/members`, { employee_id: employeeId('manager'), role_in_store: 'member' });
    assert.deepEqual(await current('manager'), ['朝阳总店', '海淀门店']);
    const profile = await call('manager', 'PUT', `/api/stores/${chaoyang}/profile`, { phone: '010-3', address: '朝阳新址' });
    assert.equal(profile.status, 204, profile.text);
    const summary = await call('manager', 'GET', `/api/statistics/dashboard-summary?store_id=${chaoyang}`);
    assert.equal(summary.status, 200, 'the figures of a member store are open too');
    assert.equal((await call('manager', 'GET', `/api/statistics/dashboard-summary?store_id=${storeId('tongzhou')}`)).status, 403);
  });

  test('administrators and root accounts write every store', async () => {
    for (const user of ['admin', 'rootmanager']) {
      const res = await call(user, 'PUT', `/api/stores/${haidian}/profile`, { phone: '010-4', address: `${user} 维护` });
      assert.equal(res.status, 204, `${user}: ${res.text}`);
    }
  });

  test('an order is written for a store the user acts for only', async () => {
    const body = (store: string) => ({ customer_name: '跨店客户', auto_create_customer: true, product_name: '自由行', total_amount: 100, store_id: store });
    const other = await call('manager', 'POST', '/api/orders', body(chaoyang));
    assert.deepEqual([other.status, other.json?.message], [403, '权限不足，只能维护本人所属门店的数据']);
    const own = await call('manager', 'POST', '/api/orders', body(haidian));
    assert.equal(own.status, 200, own.text);
    const moved = await call('manager', 'PUT', `/api/orders/${own.json.data.order_id}`, { store_id: chaoyang });
    assert.equal(moved.status, 403, 'nor moved to another store');
    assert.equal((await call('admin', 'POST', '/api/orders', body(haidian))).status, 200);
  });

  test('a customer is written for a store the user acts for only', async () => {
    const body = (store: string, phone: string) => ({ customer_name: '跨店客户', phone, store_id: store });
    const other = await call('manager', 'POST', '/api/customers', body(chaoyang, '13912340001'));
    assert.deepEqual([other.status, other.json?.message], [403, '权限不足，只能维护本人所属门店的数据']);
    const own = await call('manager', 'POST', '/api/customers', body(haidian, '13912340002'));
    assert.equal(own.status, 200, own.text);
    const moved = await call('manager', 'PUT', `/api/customers/${own.json.data.customer_id}`, { store_id: chaoyang });
    assert.equal(moved.status, 403, 'nor moved to another store');
    assert.equal((await call('manager', 'PUT', `/api/customers/${own.json.data.customer_id}`, { remark: '同店修改' })).status, 200);
  });
});

describe('writes that name a store: a store-level role names only its own stores', () => {
  /** The store manager's role holds every code, so the store scope alone decides. */
  async function managerHoldsEveryCode(): Promise<void> {
    const role = await data('admin', 'GET', `/api/roles/${roleId('store_manager')}`);
    await data('admin', 'PUT', `/api/roles/${role.role_id}`, {
      name: role.name, code: role.code, description: role.description ?? '', menus: role.menus, sort: role.sort ?? 0, status: 'active',
      permissions: permissionGroups.flatMap((g) => g.codes),
    });
  }
  const today = new Date(Date.now() + 8 * 3600_000).toISOString().slice(0, 10);
  const pillow = skuId('pillow');
  const key = () => crypto.randomUUID();
  const departure = async () => (await data('admin', 'GET', '/api/tour-departures?per_page=1')).data[0];
  /** A clean voucher of the manager's (a claim's unless another scene is named). */
  const voucher = async (scene = 'tour_cost_claim_business') => {
    const form = new FormData();
    form.append('scene', scene);
    form.append('file', new Blob(['%PDF-1.4 voucher'], { type: 'application/pdf' }), '发票.pdf');
    const file = (await service().call('POST', '/api/files/controlled-upload', { token: tokens.manager, form })).json.data;
    // the service scans at once (no scan delay): the first read of the status has the verdict
    assert.notEqual((await data('manager', 'GET', `/api/files/controlled/${file.file_id}/scan-status`)).scan_status, 'pending');
    return { file_id: file.file_id, file_name: file.original_name, content_type: file.content_type, size: file.size };
  };
  const event = async () => (await data('admin', 'GET', '/api/huixiao/events?status=ongoing')).data[0];
  // [what, method, path, body for a store (null: no write for that store alone), headers]
  type Case = [string, string, (store: string) => Promise<string>, (store: string) => Promise<unknown>, Record<string, string>?];
  const cases: Case[] = [
    ['goods order', 'POST', async () => '/api/goods-orders', async (store) => {
      const cart = { store_id: store, items: [{ sku_id: pillow, qty: 1 }] };
      const q = await data('admin', 'POST', '/api/goods-orders/quote', cart);
      return { ...cart, customer_name: '散客乙', customer_phone: '13900002222', customer_id_card: '110101199001011234', expected_quote_hash: q.quote_hash, idempotency_key: key() };
    }],
    ['stock-in', 'POST', async () => '/api/goods-purchases/stock-in', async (store) => ({
      store_id: store, goods_supplier_id: supplierId('luggage'), supplier_name: '北京行者箱包厂', idempotency_key: key(), items: [{ sku_id: pillow, qty: 1, unit_price: '40.00' }],
    })],
    ['freeze', 'POST', async () => '/api/goods-inventory/freeze', async (store) => ({ store_id: store, sku_id: pillow, qty: 1, idempotency_key: key() })],
    ['stocktake', 'POST', async () => '/api/goods-stocktakes', async (store) => ({ store_id: store, items: [{ sku_id: pillow, counted_qty: 3 }] })],
    // a transfer always names a second store, which the manager does not act for: refused either way
    ['transfer out of another store', 'POST', async () => '/api/goods-stock-transfers', async (store) => (store === chaoyang ? {
      source_store_id: chaoyang, destination_store_id: haidian, idempotency_key: key(), items: [{ sku_id: pillow, qty: 1 }],
    } : null)],
    ['transfer into another store', 'POST', async () => '/api/goods-stock-transfers', async (store) => (store === chaoyang ? {
      source_store_id: haidian, destination_store_id: chaoyang, idempotency_key: key(), items: [{ sku_id: pillow, qty: 1 }],
    } : null)],
    ['a purchase of the store confirmed', 'POST', async (store) => `/api/goods-purchases/${store === chaoyang ? purchaseId('umbrella-draft') : (await data('admin', 'PUT', `/api/goods-purchases/${purchaseId('umbrella-draft')}`, { store_id: haidian, goods_supplier_id: supplierId('luggage'), items: [{ sku_id: skuId('umbrella'), qty: 10, unit_price: '18.00' }] })).purchase_id}/confirm`, async () => undefined],
    ['store price', 'POST', async () => '/api/goods-orders/prices', async (store) => ({ scope_kind: 'store', target_id: store, sku_id: pillow, cash_price: '50.00', revision: 0 })],
    ['price of a store\'s customer', 'POST', async () => '/api/goods-orders/prices', async (store) => ({
      scope_kind: 'customer', sku_id: pillow, cash_price: '45.00', revision: 0,
      target_id: (await data('admin', 'POST', '/api/customers', { customer_name: '价格客户', phone: store === chaoyang ? '13955550011' : '13955550012', store_id: store })).customer_id,
    })],
    ['intent customer', 'POST', async () => '/api/intent-customers', async (store) => ({ customer_name: '跨店线索', phone: store === chaoyang ? '13933330001' : '13933330002', store_id: store })],
    // an order for a lead not yet converted converts it: the lead has to be of a store the user acts for
    ['order for a lead of the store', 'POST', async () => '/api/orders', async (store) => ({
      intent_customer_id: (await data('admin', 'POST', '/api/intent-customers', { customer_name: '下单线索', phone: store === chaoyang ? '13933330003' : '13933330004', store_id: store })).intent_customer_id,
      product_name: '自由行', total_amount: 100, store_id: haidian,
    })],
    ['finance record', 'POST', async () => '/api/financial-records', async (store) => ({ type: 'income', amount: 100, description: '门店收入：测试', record_date: today, store_id: store })],
    ['huixiao walk-in', 'POST', async () => `/api/huixiao/events/${(await event()).event_id}/invitations/temporary`, async (store) => ({
      customer_name: '临时客户', customer_phone: '13900003333', store_id: store, auto_checkin: false, attendance_date: today, attendance_period: 'morning',
    })],
    ['cost claim', 'POST', async () => '/api/tour-cost-claims', async (store) => ({
      store_id: store, departure_id: (await departure()).departure_id, expense_category: 'meal', cost_source: 'additional_cost', payee_type: 'temporary', payee_name: '丽江餐厅',
      requested_amount: 100, expense_date: today, description: '团餐费用', business_attachments: [await voucher()],
    }), { 'x-idempotency-key': 'scope-claim' }],
    ['customers moved by the batch', 'POST', async () => '/api/customers/batch-update-store', async (store) => ({
      customer_ids: (await data('manager', 'GET', '/api/customers?per_page=1')).data.map((c: any) => c.customer_id), store_id: store,
    })],
    ['customers imported', 'POST', async () => '/api/customers/batch-import', async (store) => ({
      owner_id: userId('manager'), store_id: store, customers: [{ customer_name: '导入客户', phone: store === chaoyang ? '13955550001' : '13955550002' }],
    })],
    ['pool customers imported', 'POST', async () => '/api/customer-pool/batch-import', async (store) => ({
      store_id: store, customers: [{ customer_name: '公海导入', phone: store === chaoyang ? '13955550003' : '13955550004' }],
    })],
    ['employee store_ids', 'POST', async () => '/api/employees', async (store) => ({
      name: '跨店员工', gender: 'male', phone: store === chaoyang ? '13944440001' : '13944440002', department_id: departmentId('sales'),
      store_ids: [store], primary_store_id: store, role_id: roleId('staff'), status: 'active', create_account: false,
    })],
  ];

  test('naming another store is refused with the clear text; the own store is accepted', async () => {
    await managerHoldsEveryCode();
    for (const [what, method, path, body, headers] of cases) {
      const other = await svcCall('manager', method, await path(chaoyang), await body(chaoyang), headers);
      assert.deepEqual([other.status, other.json?.message], [403, '权限不足，只能维护本人所属门店的数据'], `${what}: ${other.text}`);
      const ownBody = await body(haidian);
      if (ownBody === null) continue;
      const own = await svcCall('manager', method, await path(haidian), ownBody, headers && { 'x-idempotency-key': `${headers['x-idempotency-key']}-own` });
      assert.ok(own.status === 200 || own.status === 204, `${what} for the own store: ${own.status} ${own.text}`);
    }
  });

  test('a stored record of another store is not acted on; the own store\'s is', async () => {
    await managerHoldsEveryCode();
    let phone = 13966660000;
    const goodsOrder = async (store: string) => {
      const cart = { store_id: store, items: [{ sku_id: pillow, qty: 1 }] };
      const q = await data('admin', 'POST', '/api/goods-orders/quote', cart);
      const made = await data('admin', 'POST', '/api/goods-orders', { ...cart, customer_name: '散客丙', customer_phone: '13900004444', customer_id_card: '110101199001011234', expected_quote_hash: q.quote_hash, idempotency_key: key() });
      return `/api/goods-orders/${made.goods_order_id}`;
    };
    const tourOrder = async (store: string) =>
      `/api/orders/${(await data('admin', 'POST', '/api/orders', { customer_name: '跨店客户', auto_create_customer: true, product_name: '自由行', total_amount: 100, store_id: store })).order_id}`;
    const settlementOf = async (store: string) => (await tourOrder(store)).replace('/orders/', '/order-settlements/orders/');
    const lead = async (store: string) =>
      `/api/intent-customers/${(await data('admin', 'POST', '/api/intent-customers', { customer_name: '跨店线索', phone: String(++phone), store_id: store })).intent_customer_id}`;
    const invitation = async (store: string) => `/api/huixiao/invitations/${(await data('admin', 'POST', `/api/huixiao/events/${(await event()).event_id}/invitations/temporary`, {
      customer_name: '临时客户', customer_phone: String(++phone), store_id: store, auto_checkin: false, attendance_date: today, attendance_period: 'morning',
    })).invitation_id}`;
    const customer = async (store: string) =>
      `/api/customers/${(await data('admin', 'POST', '/api/customers', { customer_name: '跨店客户', phone: String(++phone), store_id: store })).customer_id}`;
    // [what, the record of a store, method, path below it, body, whether the own store's answer is a success too]
    const cases: [string, (store: string) => Promise<string>, string, string, unknown, boolean][] = [
      ['goods order edited', goodsOrder, 'PUT', '', { customer_name: '改名客户', remark: '跨店改' }, true],
      ['goods order cancelled', goodsOrder, 'POST', '/cancel', {}, true],
      ['goods order paid', goodsOrder, 'POST', '/payments', { method: 'cash', amount: '1.00', idempotency_key: key() }, false],
      ['goods order fulfilled', goodsOrder, 'POST', '/fulfill', {}, false],
      ['goods order refunded', goodsOrder, 'POST', '/refunds', { items: [], idempotency_key: key() }, false],
      ['goods order step replayed', goodsOrder, 'POST', `/outbox/${key()}/replay`, {}, false],
      ['tour order edited', tourOrder, 'PUT', '', { remark: '跨店改' }, true],
      ['tour order deleted', tourOrder, 'DELETE', '', undefined, true],
      ['tour order payment', tourOrder, 'POST', '/payments', { amount: 10, payment_date: today }, true],
      ['tour order refund', tourOrder, 'POST', '/refunds', { refund_scope: 'order', amount: 0, reason: '客户申请退款' }, false],
      ['tour order payment code', tourOrder, 'POST', '/payment-intents', { callback_binding_id: channelBinding('wechat-hq'), amount: 10 }, true],
      ['tour order payment code replaced', tourOrder, 'POST', '/payment-intents/replace', {}, true],
      ['tour order settlement prechecked', settlementOf, 'POST', '/precheck', undefined, true],
      ['tour order settled', settlementOf, 'POST', '/finalize', { expected_version: 0 }, false],
      ['lead edited', lead, 'PUT', '', { remark: '跨店改' }, true],
      ['lead deleted', lead, 'DELETE', '', undefined, true],
      ['lead assigned', lead, 'POST', '/assign', { owner_id: userId('manager') }, true],
      ['lead followed up', lead, 'POST', '/follow-ups', { content: '跨店跟进' }, true],
      ['lead converted', lead, 'POST', '/convert', {}, true],
      ['customer edited', customer, 'PUT', '', { remark: '跨店改' }, true],
      ['customer deleted', customer, 'DELETE', '', undefined, true],
      ['customer followed up', customer, 'POST', '/follow-ups', { content: '跨店跟进' }, true],
      ['customer assigned', customer, 'POST', '/assign', { owner_id: userId('manager') }, true],
      ['customer abandoned to the pool', customer, 'POST', '/abandon', { reason: '跨店' }, true],
      ['relative added', customer, 'POST', '/relatives', { name: '亲属', relation: 'spouse' }, true],
      ['customer balance adjusted', async (store) => (await customer(store)).replace('/customers/', '/customer-balances/'), 'POST', '/adjustments',
        { direction: 'increase', amount: '1.00', reason: '跨店', client_request_id: key() }, true],
      ['invitation edited', invitation, 'PUT', '', { remark: '跨店改' }, true],
      ['invitation deleted', invitation, 'DELETE', '', undefined, true],
    ];
    for (const [what, record, method, below, body, ownSucceeds] of cases) {
      const other = await record(chaoyang);
      const before = await call('admin', 'GET', other);
      const res = await call('manager', method, other + below, body);
      assert.deepEqual([res.status, res.json?.message], [403, '权限不足，只能维护本人所属门店的数据'], `${what}: ${res.text}`);
      assert.deepEqual((await call('admin', 'GET', other)).json, before.json, `${what}: unchanged`);
      if (!ownSucceeds) continue;
      const own = await call('manager', method, (await record(haidian)) + below, body);
      assert.ok(own.status === 200 || own.status === 204, `${what} of the own store: ${own.status} ${own.text}`);
    }
    const leads = [await lead(chaoyang), await lead(haidian)].map((p) => p.split('/').pop());
    const assigned = await data('manager', 'POST', '/api/intent-customers/batch-assign', { intent_customer_ids: leads, owner_id: userId('manager') });
    assert.equal(assigned.assigned_count, 1, 'the batch leaves the other store\'s lead alone');
    const customers = [await customer(chaoyang), await customer(haidian)].map((p) => p.split('/').pop());
    const batch = await data('manager', 'POST', '/api/customers/batch-assign', { customer_ids: customers, owner_id: userId('manager') });
    assert.equal(batch.assigned_count, 1, 'the batch leaves the other store\'s customer alone');
    const merged = await call('manager', 'POST', `/api/customers/${customers[1]}/merge`, { source_customer_id: customers[0] });
    assert.deepEqual([merged.status, merged.json?.message], [403, '权限不足，只能维护本人所属门店的数据'], 'nor merged into an own one');
    // a settled version of an order of another store is not revised
    const settled = [];
    for (const order of (await data('admin', 'GET', '/api/orders?status=completed&per_page=100')).data as any[]) {
      if (order.store_id === haidian) continue;
      settled.push(...((await data('admin', 'GET', `/api/order-settlements/orders/${order.order_id}`)) as any[]).filter((v) => v.status === 'settled'));
    }
    assert.ok(settled.length > 0, 'a settled order of another store');
    const revised = await call('manager', 'POST', `/api/order-settlements/${settled[0].settlement_id}/revise`, { expected_version: 0, reason: '跨店修订' });
    assert.deepEqual([revised.status, revised.json?.message], [403, '权限不足，只能维护本人所属门店的数据'], `revise: ${revised.text}`);
  });

  test('finance acts on a record of a store the user acts for only; the seeded finance accounts act for every store', async () => {
    await managerHoldsEveryCode();
    const record = async (store: string, type = 'income') => {
      const made = await data('admin', 'POST', '/api/financial-records', { type, amount: 100, description: '门店收入：测试', record_date: today, store_id: store });
      const path = `/api/financial-records/${made.record_id}`;
      return { path, read: async () => (await call('admin', 'GET', path)).json };
    };
    const bill = async (store: string) => {
      const purchase = await data('admin', 'POST', '/api/goods-purchases/stock-in', {
        store_id: store, goods_supplier_id: supplierId('luggage'), supplier_name: '北京行者箱包厂', idempotency_key: key(), items: [{ sku_id: pillow, qty: 1, unit_price: '40.00' }],
      });
      const read = async () => ((await data('admin', 'GET', '/api/payable-bills?per_page=100&source_type=goods_purchase')).data as any[]).find((b) => b.source_id === purchase.purchase_id);
      const made = await read();
      assert.equal(made?.store_id, store, 'a purchase\'s payable is of the purchase\'s store');
      return { path: `/api/payable-bills/${made.bill_id}`, read };
    };
    const order = async (store: string) => {
      const made = await data('admin', 'POST', '/api/orders', { customer_name: '跨店客户', auto_create_customer: true, product_name: '自由行', total_amount: 100, store_id: store });
      const path = `/api/orders/${made.order_id}`;
      return { path, read: async () => (await call('admin', 'GET', path)).json };
    };
    type Made = { path: string; read: () => Promise<unknown> };
    // [what, the record of a store, method, path below it, body]
    const cases: [string, (store: string) => Promise<Made>, string, string, () => Promise<unknown>][] = [
      ['record confirmed', record, 'POST', '/confirm', async () => ({})],
      ['record rejected', record, 'POST', '/reject', async () => ({ audit_remark: '跨店驳回' })],
      ['record voided', record, 'POST', '/void', async () => ({})],
      ['refund confirmed', (store) => record(store, 'expense'), 'POST', '/refund-confirm', async () => ({ payment_method: 'original_route', payment_date: today })],
      ['payable paid', bill, 'POST', '/payments', async () => ({
        amount: 1, payment_method: 'cash', paid_at: today, voucher_attachments: [await voucher('finance_payable_payment')], idempotency_key: key(),
      })],
      ['order corrected by finance', order, 'PUT', '/finance-correction', async () => ({ remark: '跨店改', correction_reason: '核对订单' })],
    ];
    for (const [what, make, method, below, body] of cases) {
      const other = await make(chaoyang);
      const before = await other.read();
      const res = await call('manager', method, other.path + below, await body());
      assert.deepEqual([res.status, res.json?.message], [403, '权限不足，只能维护本人所属门店的数据'], `${what}: ${res.text}`);
      assert.deepEqual(await other.read(), before, `${what}: unchanged`);
      const own = await call('manager', method, (await make(haidian)).path + below, await body());
      assert.equal(own.status, 200, `${what} of the own store: ${own.text}`);
    }
    // finance confirms a record of another store; its clerk (no audit right) books that store's receipts and records
    const others: [string, string, () => Promise<string>, unknown][] = [
      ['finance', 'POST', async () => `${(await record(haidian)).path}/confirm`, {}],
      ['financeclerk', 'POST', async () => `${(await order(haidian)).path}/payments`, { amount: 10, payment_date: today }],
      ['financeclerk', 'POST', async () => '/api/financial-records', { type: 'income', amount: 100, description: '门店收入：测试', record_date: today, store_id: haidian }],
    ];
    for (const [user, method, path, body] of others) {
      const at = await path();
      const res = await call(user, method, at, body);
      assert.equal(res.status, 200, `${user} ${method} ${at} for another store: ${res.text}`);
    }
  });

  test('a store the service does not know is refused for every user; the stored name is the store\'s', async () => {
    const unknown = crypto.randomUUID();
    const writes: [string, string, string, unknown][] = [
      ['admin', 'POST', '/api/financial-records', { type: 'income', amount: 100, description: '门店收入：测试', record_date: today, store_id: unknown }],
      ['finance', 'POST', '/api/financial-records', { type: 'income', amount: 100, description: '门店收入：测试', record_date: today, store_id: unknown }],
      ['admin', 'POST', '/api/intent-customers', { customer_name: '无店线索', phone: '13977770001', store_id: unknown }],
    ];
    for (const [user, method, path, body] of writes) {
      const res = await svcCall(user, method, path, body);
      assert.deepEqual([res.status, res.json?.message], [400, '门店不存在或已被删除，请重新选择'], `${user} ${path}: ${res.text}`);
    }
    const named = await data('admin', 'POST', '/api/financial-records', { type: 'income', amount: 100, description: '门店收入：测试', record_date: today, store_id: haidian, store_name_snapshot: '别的名字' });
    assert.equal(named.store_name_snapshot, '海淀门店');
  });

  test('a stored document of another store is not written; an employee does not leave or join one', async () => {
    await managerHoldsEveryCode();
    const stocktake = await data('admin', 'POST', '/api/goods-stocktakes', { store_id: chaoyang, items: [{ sku_id: pillow, counted_qty: 3 }] });
    const worker = await data('admin', 'POST', '/api/employees', {
      name: '两店员工', gender: 'male', phone: '13944440003', department_id: departmentId('sales'), store_ids: [haidian, chaoyang], primary_store_id: haidian,
      role_id: roleId('staff'), status: 'active', create_account: false,
    });
    const refused: [string, string, unknown][] = [
      ['POST', `/api/goods-stocktakes/${stocktake.stocktake_id}/void`, { reason: '作废' }],
      ['PUT', `/api/employees/${worker.employee_id}`, { ...worker, store_ids: [haidian], primary_store_id: haidian }],
    ];
    for (const [method, path, body] of refused) {
      const res = await call('manager', method, path, body);
      assert.deepEqual([res.status, res.json?.message], [403, '权限不足，只能维护本人所属门店的数据'], `${method} ${path}: ${res.text}`);
    }
    assert.equal((await data('admin', 'GET', `/api/goods-stocktakes/${stocktake.stocktake_id}`)).status, 'draft');
  });

  test('a customer\'s coupons and gifts are handed out, used and voided for customers of the stores the user acts for only', async () => {
    await managerHoldsEveryCode();
    let phone = 13988880000;
    const holder = async (store: string) =>
      (await data('admin', 'POST', '/api/customers', { customer_name: '领券客户', phone: String(++phone), store_id: store })).customer_id as string;
    const records = async (customer: string, type: string) =>
      (await data('admin', 'GET', `/api/coupon-records/page?customer_id=${customer}&record_type=${type}&per_page=200`)).data as any[];
    const batch = seedId('coupon-batch:0');
    const gift = seedId('gift:0');
    const pkg = seedId('coupon-package:0');
    const share = (customers: string[], k?: string) => ({ scope: 'specified', customer_ids: customers, quantity_per_customer: 1, ...(k ? { idempotency_key: k } : {}) });
    const handed = async (store: string, type: 'coupon' | 'gift') => {
      const customer = await holder(store);
      if (type === 'coupon') await data('admin', 'POST', `/api/coupon-batches/${batch}/distribute`, share([customer]));
      else await data('admin', 'POST', `/api/coupon-gifts/${gift}/distribute`, share([customer], key()));
      return { customer, record: (await records(customer, type))[0] };
    };
    const packaged = async (store: string) => {
      const customer = await holder(store);
      await data('admin', 'POST', `/api/coupon-packages/${pkg}/issue`, { customer_ids: [customer], remark: '' });
      return { customer, record: (await records(customer, 'package'))[0] };
    };
    // a write that names customers: for another store the own store's customer rides along, and gets nothing either
    const naming = (send: (customers: string[]) => Promise<{ path: string; body: unknown }>) => async (store: string) => {
      const customers = store === haidian ? [await holder(haidian)] : [await holder(haidian), await holder(store)];
      return { customers, ...(await send(customers)) };
    };
    type Write = { customers: string[]; path: string; body?: unknown };
    // [what, the write for a customer of a store]
    const cases: [string, (store: string) => Promise<Write>][] = [
      ['gift redeemed', async (store) => {
        const { customer, record } = await handed(store, 'gift');
        return { customers: [customer], path: `/api/coupon-records/${record.record_id}/redeem` };
      }],
      ['coupon redeemed', async (store) => {
        const { customer, record } = await handed(store, 'coupon');
        return { customers: [customer], path: `/api/coupon-records/${record.record_id}/redeem` };
      }],
      ['coupon voided', async (store) => {
        const { customer, record } = await handed(store, 'coupon');
        return { customers: [customer], path: `/api/coupons/${record.coupon_id}/cancel` };
      }],
      ['package issue cancelled', async (store) => {
        const { customer, record } = await packaged(store);
        return { customers: [customer], path: `/api/coupon-packages/issues/${record.record_id}/cancel` };
      }],
      ['coupons distributed', naming(async (customers) => ({ path: `/api/coupon-batches/${batch}/distribute`, body: share(customers) }))],
      ['gift distributed', naming(async (customers) => ({ path: `/api/coupon-gifts/${gift}/distribute`, body: share(customers, key()) }))],
      // a kept answer is no way round the store: the same request under a used key
      ['gift distribution sent again', async (store) => {
        const customer = await holder(store);
        const body = share([customer], key());
        await data('admin', 'POST', `/api/coupon-gifts/${gift}/distribute`, body);
        return { customers: [customer], path: `/api/coupon-gifts/${gift}/distribute`, body };
      }],
      ['package issued', naming(async (customers) => ({ path: `/api/coupon-packages/${pkg}/issue`, body: { customer_ids: customers, remark: '' } }))],
    ];
    const held = async (customers: string[]) => Promise.all(customers.map(async (c) => [
      (await data('admin', 'GET', `/api/coupon-records/page?customer_id=${c}&per_page=200`)).data,
      (await data('admin', 'GET', `/api/coupons?customer_id=${c}&per_page=200`)).data,
    ]));
    for (const [what, write] of cases) {
      const other = await write(chaoyang);
      const before = await held(other.customers);
      const res = await call('manager', 'POST', other.path, other.body);
      assert.deepEqual([res.status, res.json?.message], [403, '权限不足，只能维护本人所属门店的数据'], `${what}: ${res.text}`);
      assert.deepEqual(await held(other.customers), before, `${what}: nothing changed`);
      for (const [user, store] of [['manager', haidian], ['admin', chaoyang], ['rootmanager', chaoyang]]) {
        const w = await write(store);
        const ok = await call(user, 'POST', w.path, w.body);
        assert.equal(ok.status, 204, `${what} by ${user} for a customer of ${store === haidian ? 'the own store' : 'another store'}: ${ok.text}`);
      }
    }
  });

  test('a customer\'s event invitations are made, checked in, edited and deleted for customers of the stores the user acts for only', async () => {
    await managerHoldsEveryCode();
    let phone = 13988890000;
    const guest = async (store: string) =>
      (await data('admin', 'POST', '/api/customers', { customer_name: '受邀客户', phone: String(++phone), store_id: store })).customer_id as string;
    const spring = (await event()).event_id;
    const invite = (customers: string[]) => ({ customer_ids: customers, attendance_date: today, attendance_period: 'morning' });
    const invited = async (store: string) => {
      const customer = await guest(store);
      const [made] = await data('admin', 'POST', `/api/huixiao/events/${spring}/invitations`, invite([customer]));
      return { path: `/api/huixiao/invitations/${made.invitation_id}` };
    };
    type Write = { method: string; path: string; body?: unknown };
    // [what, the write for a customer of a store]
    const cases: [string, (store: string) => Promise<Write>][] = [
      // for another store the own store's customer rides along, and is not invited either
      ['invited', async (store) => {
        const customers = store === haidian ? [await guest(haidian)] : [await guest(haidian), await guest(store)];
        return { method: 'POST', path: `/api/huixiao/events/${spring}/invitations`, body: invite(customers) };
      }],
      ['checked in', async (store) => ({ ...(await invited(store)), method: 'PUT', body: { checkin_status: 'checked_in' } })],
      ['edited', async (store) => ({ ...(await invited(store)), method: 'PUT', body: { remark: '跨店改' } })],
      ['deleted', async (store) => ({ ...(await invited(store)), method: 'DELETE' })],
    ];
    const held = async () => (await data('admin', 'GET', `/api/huixiao/events/${spring}/invitations?per_page=500`)).data;
    for (const [what, write] of cases) {
      const other = await write(chaoyang);
      const before = await held();
      const res = await call('manager', other.method, other.path, other.body);
      assert.deepEqual([res.status, res.json?.message], [403, '权限不足，只能维护本人所属门店的数据'], `${what}: ${res.text}`);
      assert.deepEqual(await held(), before, `${what}: nothing changed`);
      for (const [user, store] of [['manager', haidian], ['admin', chaoyang], ['rootmanager', chaoyang]]) {
        const w = await write(store);
        const ok = await call(user, w.method, w.path, w.body);
        assert.ok(ok.status === 200 || ok.status === 204, `${what} by ${user} for a customer of ${store === haidian ? 'the own store' : 'another store'}: ${ok.status} ${ok.text}`);
      }
    }
  });
});

describe('orders for a customer: whom a user may order for', () => {
  const key = () => crypto.randomUUID();
  const ORDER_FOR = ['order.create_store_customers', 'order.create_all_customers'];
  /** The store manager's role with the given order-for codes in place of its own. */
  async function managerOrdersFor(codes: string[]): Promise<void> {
    const role = await data('admin', 'GET', `/api/roles/${roleId('store_manager')}`);
    await data('admin', 'PUT', `/api/roles/${role.role_id}`, {
      name: role.name, code: role.code, description: role.description ?? '', menus: role.menus, sort: role.sort ?? 0, status: 'active',
      permissions: [...role.permissions.filter((c: string) => !ORDER_FOR.includes(c)), ...codes],
    });
  }
  let phone = 13977780000;
  /** A customer of a store with its balance and an unused coupon. */
  const customer = async (store: string, owner: string) => {
    const id = (await data('admin', 'POST', '/api/customers', { customer_name: '下单客户', phone: String(++phone), store_id: store, owner_id: userId(owner) })).customer_id as string;
    await data('admin', 'POST', `/api/customer-balances/${id}/adjustments`, { direction: 'increase', amount: '50.00', reason: '充值', client_request_id: key() });
    await data('admin', 'POST', `/api/coupon-batches/${seedId('coupon-batch:0')}/distribute`, { scope: 'specified', customer_ids: [id], quantity_per_customer: 1 });
    return id;
  };
  const order = (extra: Record<string, unknown>) => ({ customer_name: '下单客户', product_name: '自由行', total_amount: 100, ...extra });
  // customer: whose belongings the write would touch, when not the one it was given
  type Write = { method: string; path: string; body: unknown; batch?: boolean; customer?: string };
  // [what, the write for a customer]
  const cases: [string, (customer: string) => Promise<Write>][] = [
    ['order', async (c) => ({ method: 'POST', path: '/api/orders', body: order({ customer_id: c }) })],
    ['order paid from the balance', async (c) => ({
      method: 'POST', path: '/api/orders', body: order({ customer_id: c, payments: [{ amount: 10, payment_method: 'customer_balance', idempotency_key: key() }] }),
    })],
    ['order with the customer\'s coupon', async (c) => {
      const [coupon] = await data('admin', 'GET', `/api/coupons/available?customer_id=${c}`);
      return { method: 'POST', path: '/api/orders', body: order({ customer_id: c, coupon_code: coupon.coupon_code, coupon_discount: 10 }) };
    }],
    ['batch row', async (c) => ({
      method: 'POST', path: '/api/orders/batch-create', batch: true, body: {
        common: { product_name: '自由行', order_type: 'offline_adjustment' },
        rows: [{ client_row_no: 1, idempotency_key: key(), customer_id: c, customer_name: '下单客户', contact_phone: '13900000099', total_amount: 100 }],
      },
    })],
    // a converted lead lends the customer it became: one of the same store and owner
    ['order for a converted lead', async (c) => {
      const stored = await data('admin', 'GET', `/api/customers/${c}`);
      const lead = (await data('admin', 'POST', '/api/intent-customers', { customer_name: '下单线索', phone: String(++phone), store_id: stored.store_id })).intent_customer_id;
      await data('admin', 'POST', `/api/intent-customers/${lead}/assign`, { owner_id: stored.owner_id });
      const became = (await data('admin', 'POST', `/api/intent-customers/${lead}/convert`)).customer_id;
      return { method: 'POST', path: '/api/orders', body: order({ intent_customer_id: lead }), customer: became };
    }],
    ['order moved onto the customer', async (c) => {
      const own = await data('admin', 'POST', '/api/orders', order({ auto_create_customer: true, store_id: storeId('haidian') }));
      return { method: 'PUT', path: `/api/orders/${own.order_id}`, body: { customer_id: c, customer_name: '下单客户' } };
    }],
  ];
  const held = async (c: string) => [
    (await data('admin', 'GET', `/api/orders?customer_id=${c}&per_page=100`)).data,
    (await data('admin', 'GET', `/api/customer-balances/${c}`)).available_cents,
    (await data('admin', 'GET', `/api/coupons?customer_id=${c}&per_page=100`)).data,
  ];
  const TEXT_NOT_OWN = '权限不足，无法执行此操作';
  // [user, order-for codes of the manager's role, customer's store, its owner, refusal (null: written)]
  const scenarios: [string, string[], string, string, string | null][] = [
    ['manager', ['order.create_store_customers'], 'chaoyang', 'admin', '权限不足，只能维护本人所属门店的数据'],
    ['manager', ['order.create_store_customers'], 'haidian', 'admin', null],
    ['manager', [], 'haidian', 'admin', TEXT_NOT_OWN],
    ['manager', [], 'haidian', 'manager', null],
    ['manager', [], 'chaoyang', 'manager', '权限不足，只能维护本人所属门店的数据'],
    ['manager', ['order.create_all_customers'], 'chaoyang', 'admin', null],
    ['admin', [], 'chaoyang', 'manager', null],
  ];

  test('own customers with order.create, the own stores\' with order.create_store_customers, any with order.create_all_customers; nothing is written otherwise', async () => {
    for (const [user, codes, store, owner, refusal] of scenarios) {
      await managerOrdersFor(codes);
      for (const [what, write] of cases) {
        const made = await customer(storeId(store), owner);
        const w = { customer: made, ...(await write(made)) };
        const before = await held(w.customer);
        const res = await call(user, w.method, w.path, w.body);
        const row = w.batch ? res.json?.data?.rows?.[0] : undefined;
        const label = `${what} by ${user} [${codes.join(' ') || 'order.create'}] for a customer of ${store} owned by ${owner}: ${res.text}`;
        if (refusal === null) {
          assert.ok(res.status === 200 && (!w.batch || row?.success === true), label);
          continue;
        }
        if (w.batch) assert.deepEqual([res.status, row?.success, row?.error_message], [200, false, refusal], label);
        else assert.deepEqual([res.status, res.json?.message], [403, refusal], label);
        assert.deepEqual(await held(w.customer), before, `${label}: nothing written`);
      }
    }
  });

  test('a goods order is sold to, or moved onto, customers of the stores the user acts for only', async () => {
    await managerOrdersFor(['order.create_store_customers', 'goods_order.update', 'goods_order.refund', 'goods_order.refund.to_balance']);
    const pillow = skuId('pillow');
    const sold = async (user: string, buyer: string) => {
      const cart = { store_id: storeId('haidian'), customer_id: buyer, items: [{ sku_id: pillow, qty: 1 }] };
      const q = await data('admin', 'POST', '/api/goods-orders/quote', cart);
      return call(user, 'POST', '/api/goods-orders', { ...cart, expected_quote_hash: q.quote_hash, idempotency_key: key() });
    };
    const goodsOrders = async () => (await data('admin', 'GET', '/api/goods-orders?per_page=500')).data;
    // [what, the write for a customer: its answer and what it would have changed]
    const cases: [string, (user: string, buyer: string) => Promise<{ res: Awaited<ReturnType<typeof call>>; read: () => Promise<unknown> }>][] = [
      ['sold', async (user, buyer) => ({ res: await sold(user, buyer), read: goodsOrders })],
      ['moved onto the customer', async (user, buyer) => {
        const made = (await sold('admin', await customer(storeId('haidian'), 'manager'))).json.data;
        const path = `/api/goods-orders/${made.goods_order_id}`;
        assert.equal((await data('admin', 'GET', path)).status, 'pending_pay', 'reserved: open to edits');
        return { res: await call(user, 'PUT', path, { customer_id: buyer, remark: '换客户' }), read: async () => data('admin', 'GET', path) };
      }],
      // an order of the own store sold to another store's customer (by the administrator) spends no balance of that store
      ['paid from the customer\'s balance', async (user, buyer) => {
        const made = (await sold('admin', buyer)).json.data;
        const path = `/api/goods-orders/${made.goods_order_id}`;
        return { res: await call(user, 'POST', `${path}/payments`, { method: 'customer_balance', amount: '1.00', idempotency_key: key() }), read: async () => data('admin', 'GET', path) };
      }],
      // paid by the administrator: the refund back to the balance credits the customer's store
      ['refunded to the customer\'s balance', async (user, buyer) => {
        const made = (await sold('admin', buyer)).json.data;
        const path = `/api/goods-orders/${made.goods_order_id}`;
        await data('admin', 'POST', `/api/customer-balances/${buyer}/adjustments`, { direction: 'increase', amount: '500.00', reason: '充值', client_request_id: key() });
        await data('admin', 'POST', `${path}/payments`, { method: 'customer_balance', amount: made.collectable_cash, idempotency_key: key() });
        const paid = await data('admin', 'GET', path);
        assert.equal(paid.status, 'paid', 'paid in full');
        const items = [{ order_item_id: paid.items[0].item_id, refund_qty: 1, return_qty: 0, damaged_qty: 0, amount: '1.00' }];
        return {
          res: await call(user, 'POST', `${path}/refunds`, { amount: '0', destination: 'customer_balance', reason: '质量问题', idempotency_key: key(), items }),
          read: async () => data('admin', 'GET', path),
        };
      }],
    ];
    for (const [what, write] of cases) {
      const other = await customer(storeId('chaoyang'), 'manager');
      const before = await goodsOrders();
      const { res, read } = await write('manager', other);
      assert.deepEqual([res.status, res.json?.message], [403, '权限不足，只能维护本人所属门店的数据'], `${what}: ${res.text}`);
      if (what === 'sold') assert.deepEqual(await read(), before, `${what}: nothing written`);
      if (what.startsWith('paid')) assert.deepEqual((await read() as { payments: unknown[] }).payments, [], `${what}: nothing written`);
      if (what.startsWith('refunded')) assert.deepEqual((await read() as { refunds: unknown[] }).refunds, [], `${what}: nothing written`);
      for (const [user, store] of [['manager', 'haidian'], ['admin', 'chaoyang']]) {
        const ok = (await write(user, await customer(storeId(store), 'admin'))).res;
        assert.equal(ok.status, 200, `${what} by ${user} for a customer of ${store}: ${ok.text}`);
      }
    }
  });

  test('a tour order\'s refund to the balance is asked by users acting for the customer\'s store', async () => {
    await managerOrdersFor(['order.create_store_customers', 'order.refund.create', 'order.refund.to_balance']);
    // an order of the manager's store: only the customer's store decides
    const refund = async (user: string, store: string) => {
      const buyer = await customer(storeId(store), 'admin');
      const made = await data('admin', 'POST', '/api/orders', order({ customer_id: buyer, store_id: haidian, payments: [{ amount: 100, payment_method: 'cash', idempotency_key: key() }] }));
      await fetch(`${service().base}/__control/orders/confirm-payments`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ order_id: made.order_id }) });
      const res = await call(user, 'POST', `/api/orders/${made.order_id}/refunds`, { refund_scope: 'order', amount: 10, reason: '行程变更', refund_method: 'customer_balance', refund_date: '2026-12-16', order_disposition: 'financial_only' });
      return { res, refunds: (await data('admin', 'GET', `/api/orders/${made.order_id}/refunds`)) };
    };
    const refused = await refund('manager', 'chaoyang');
    assert.deepEqual([refused.res.status, refused.res.json?.message], [403, '权限不足，只能维护本人所属门店的数据'], refused.res.text);
    assert.deepEqual(refused.refunds, [], 'nothing written');
    for (const [user, store] of [['manager', 'haidian'], ['admin', 'chaoyang']]) {
      const { res } = await refund(user, store);
      assert.equal(res.status, 200, `${user} for a customer of ${store}: ${res.text}`);
    }
  });

  test('a walk-in\'s card finds a customer of the order\'s store or of a store the user acts for; another store\'s is not taken, the walk-in becomes the order store\'s', async () => {
    const pillow = skuId('pillow');
    const walkIn = async (user: string, store: string, card: string) => {
      const cart = { store_id: storeId(store), items: [{ sku_id: pillow, qty: 1 }] };
      const q = await data('admin', 'POST', '/api/goods-orders/quote', cart);
      return data(user, 'POST', '/api/goods-orders', { ...cart, customer_name: '进店散客', customer_phone: '13900005555', customer_id_card: card, expected_quote_hash: q.quote_hash, idempotency_key: key() });
    };
    const filed = async (store: string, card: string) =>
      (await data('admin', 'POST', '/api/customers', { customer_name: `${store}老客户`, phone: String(13900006000 + card.length + store.length), store_id: storeId(store), id_card: card })).customer_id as string;
    const chaoyangCard = '110101198502021234';
    const haidianCard = '110101198503031234';
    const chaoyangOwn = await filed('chaoyang', chaoyangCard);
    const haidianOwn = await filed('haidian', haidianCard);

    const taken = await walkIn('manager', 'haidian', chaoyangCard);
    assert.notEqual(taken.customer_id, chaoyangOwn, 'another store\'s customer is not taken');
    assert.equal(taken.customer_name_snapshot, '进店散客', 'nor named back');
    const made = await data('admin', 'GET', `/api/customers/${taken.customer_id}`);
    assert.deepEqual([made.store_id, made.id_card], [storeId('haidian'), chaoyangCard], 'the walk-in is the order store\'s customer');
    // the same card in the order store now finds that walk-in; the other store's own still finds its own
    assert.equal((await walkIn('manager', 'haidian', chaoyangCard)).customer_id, taken.customer_id);
    assert.equal((await walkIn('admin', 'chaoyang', chaoyangCard)).customer_id, chaoyangOwn);
    assert.equal((await walkIn('manager', 'haidian', haidianCard)).customer_id, haidianOwn);
  });
});
