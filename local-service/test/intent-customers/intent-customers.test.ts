import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { leadId } from '../../src/families/intent-customers/index.ts';
import { seedId, userId } from '../../src/seed.ts';
import { startService, type TestService } from '../helpers.ts';

let svc: TestService;
const tokens: Record<string, string> = {};

before(async () => {
  svc = await startService({ testControl: true });
  for (const u of ['admin', 'manager', 'staff', 'finance']) tokens[u] = await svc.login(u);
});
after(() => svc.close());

const call = (user: string, method: string, path: string, body?: unknown, headers?: Record<string, string>) => svc.call(method, path, { token: tokens[user], body, headers });
const ok = async (user: string, method: string, path: string, body?: unknown) => {
  const res = await call(user, method, path, body);
  assert.ok(res.status === 200 || res.status === 204, `${user} ${method} ${path}: ${res.status} ${res.text}`);
  return res.json?.data;
};
// seeded statuses run pending, following, converted, invalid, lost
const converted = leadId(2);
const pending = leadId(0);

describe('intent customers', () => {
  test('a 403 for each code the user lacks', async () => {
    const cases: [string, string, string][] = [
      ['finance', 'GET', '/api/intent-customers'],
      ['finance', 'POST', '/api/intent-customers'],
      ['finance', 'PUT', `/api/intent-customers/${pending}`],
      ['staff', 'DELETE', `/api/intent-customers/${pending}`],
      ['staff', 'POST', `/api/intent-customers/${pending}/assign`],
      ['staff', 'POST', '/api/intent-customers/batch-assign'],
      ['finance', 'POST', `/api/intent-customers/${pending}/follow-ups`],
      ['staff', 'POST', `/api/intent-customers/${pending}/convert`],
      ['manager', 'POST', '/api/intent-customers/batch-import'],
      ['manager', 'GET', '/api/intent-customers/export'],
      ['finance', 'POST', '/api/intent-customers/sources'],
    ];
    for (const [user, method, path] of cases) {
      assert.equal((await call(user, method, path, method === 'GET' ? undefined : {})).status, 403, `${user} ${method} ${path}`);
    }
  });

  test('list with filters; every status seeded', async () => {
    const all = await ok('staff', 'GET', '/api/intent-customers?per_page=50');
    assert.equal(all.total, 10);
    for (const status of ['pending', 'following', 'converted', 'invalid', 'lost']) {
      assert.equal((await ok('staff', 'GET', `/api/intent-customers?status=${status}`)).total, 2, status);
    }
    const byOwner = await ok('staff', 'GET', `/api/intent-customers?keyword=zz&keyword_owner_ids=${userId('staff')}`);
    assert.equal(byOwner.total, 5);
  });

  test('a converted lead is closed to edit, delete, assign and follow-up; converting twice is refused', async () => {
    const cases: [string, string, unknown, string][] = [
      ['PUT', `/api/intent-customers/${converted}`, { customer_name: '改名', phone: '13700000000' }, '已转化意向客户不能编辑'],
      ['DELETE', `/api/intent-customers/${converted}`, undefined, '已转化意向客户不能删除'],
      ['POST', `/api/intent-customers/${converted}/assign`, { owner_id: userId('manager') }, '已转化意向客户不能重新分配'],
      ['POST', `/api/intent-customers/${converted}/follow-ups`, { content: '再联系', type: '电话' }, '已转化意向客户不能继续跟进'],
      ['POST', `/api/intent-customers/${converted}/convert`, undefined, '该意向客户已完成转化'],
    ];
    for (const [method, path, body, message] of cases) {
      const res = await call('admin', method, path, body);
      assert.equal(res.status, 409, `${method} ${path}: ${res.text}`);
      assert.equal(res.json.message, message);
    }
  });

  test('register (a retry with the same key makes one), follow up, convert into a customer', async () => {
    const body = { customer_name: '线索测试', phone: '137 0000-1111', source: '抖音', intended_destination: '三亚', travel_date: '2027-01-10', traveler_count: 2, budget: 8000 };
    const headers = { 'X-Idempotency-Key': 'lead-create-1' };
    const first = await call('staff', 'POST', '/api/intent-customers', body, headers);
    const again = await call('staff', 'POST', '/api/intent-customers', body, headers);
    assert.equal(first.status, 200, first.text);
    assert.equal(again.json.data.intent_customer_id, first.json.data.intent_customer_id);
    const id = first.json.data.intent_customer_id;
    assert.equal(first.json.data.phone, '13700001111');
    assert.equal((await ok('staff', 'GET', '/api/intent-customers?keyword=13700001111')).total, 1);

    await ok('staff', 'POST', `/api/intent-customers/${id}/follow-ups`, { content: '电话沟通', type: '电话', next_follow_at: '2026-12-20' });
    assert.equal((await ok('staff', 'GET', `/api/intent-customers/${id}`)).status, 'following');
    assert.equal((await ok('staff', 'GET', `/api/intent-customers/${id}/follow-ups`)).data[0].content, '电话沟通');

    const customer = await ok('manager', 'POST', `/api/intent-customers/${id}/convert`);
    assert.equal(customer.customer_name, '线索测试');
    assert.equal(customer.phone, '13700001111');
    const lead = await ok('manager', 'GET', `/api/intent-customers/${id}`);
    assert.deepEqual([lead.status, lead.converted_customer_id], ['converted', customer.customer_id]);
    assert.equal((await ok('admin', 'GET', `/api/customers/${customer.customer_id}`)).customer_name, '线索测试');
  });

  test('an order placed for a lead converts it; a second order goes to the customer it became', async () => {
    const lead = await ok('staff', 'POST', '/api/intent-customers', { customer_name: '下单线索', phone: '13700002222', intended_destination: '桂林' });
    const product = await ok('admin', 'GET', `/api/products/${seedId('product:2')}`);
    const departure = (await ok('admin', 'GET', `/api/tour-departures?product_id=${product.product_id}`)).data.find((d: { status: string }) => d.status === 'recruiting');
    const order = (extra: Record<string, unknown>) => ok('admin', 'POST', '/api/orders', {
      customer_id: '', intent_customer_id: lead.intent_customer_id, customer_name: '下单线索', contact_phone: '13700002222',
      product_id: product.product_id, departure_id: departure.departure_id, total_amount: 1000, order_type: 'confirmed', status: 'pending',
      tourists: [{ name: '下单线索', tourist_type: 'adult', tourist_price: 1000 }], items: [{ type: 'tour', name: 'x', quantity: 1, unit_price: 1000, amount: 1000 }], ...extra,
    });
    const first = await order({ idempotency_key: 'lead-order-1' });
    const after = await ok('staff', 'GET', `/api/intent-customers/${lead.intent_customer_id}`);
    assert.deepEqual([after.status, after.converted_customer_id, after.last_order_no], ['converted', first.customer_id, first.order_no]);
    assert.equal((await ok('admin', 'GET', `/api/customers/${first.customer_id}`)).customer_name, '下单线索');
    const second = await order({ idempotency_key: 'lead-order-2' });
    assert.equal(second.customer_id, first.customer_id);
    const missing = await call('admin', 'POST', '/api/orders', { intent_customer_id: crypto.randomUUID(), customer_name: 'x', product_id: product.product_id, departure_id: departure.departure_id, total_amount: 1 });
    assert.equal(missing.status, 400, missing.text);
  });

  test('sources: unique, at most 50 characters', async () => {
    const cases: [string, number][] = [['视频号', 409], ['  ', 400], ['源'.repeat(51), 400], ['源'.repeat(50), 200], [' 朋友圈 ', 200]];
    for (const [name, status] of cases) assert.equal((await call('staff', 'POST', '/api/intent-customers/sources', { name })).status, status, name);
    const names = (await ok('staff', 'GET', '/api/intent-customers/sources')).map((s: { name: string }) => s.name);
    assert.ok(names.includes('朋友圈'));
  });

  test('batch assign skips converted leads; import reports created, skipped and failed rows; export as CSV', async () => {
    const assigned = await ok('manager', 'POST', '/api/intent-customers/batch-assign', { intent_customer_ids: [leadId(1), converted, leadId(1)], owner_id: userId('manager') });
    assert.equal(assigned.assigned_count, 1);
    const report = await ok('admin', 'POST', '/api/intent-customers/batch-import', {
      items: [
        { source_row_no: 2, customer_name: '导入线索', phone: '13799990001', source: '小红书', intended_destination: '', travel_date: null, traveler_count: 1, budget: null, remark: '' },
        { source_row_no: 3, customer_name: '重复线索', phone: '13799990001', source: '', intended_destination: '', travel_date: null, traveler_count: 0, budget: null, remark: '' },
        { source_row_no: 4, customer_name: '坏号码', phone: 'abc', source: '', intended_destination: '', travel_date: null, traveler_count: 0, budget: null, remark: '' },
      ],
    });
    assert.deepEqual([report.total, report.created, report.skipped, report.failed], [3, 1, 1, 1]);
    assert.deepEqual(report.items.map((i: { source_row_no: number; status: string }) => [i.source_row_no, i.status]), [[2, 'created'], [3, 'skipped'], [4, 'failed']]);
    const res = await call('admin', 'GET', '/api/intent-customers/export?keyword=导入线索');
    assert.equal(res.status, 200);
    assert.match(res.text, /^\ufeff?姓名,手机号,来源渠道/);
    assert.match(res.text, /导入线索,13799990001,小红书/);
  });
});
