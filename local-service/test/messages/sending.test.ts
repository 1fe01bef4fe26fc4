import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { startService, type TestService } from '../helpers.ts';

let svc: TestService;
const tokens: Record<string, string> = {};

before(async () => {
  svc = await startService({ testControl: true });
  for (const u of ['admin', 'manager', 'staff']) tokens[u] = await svc.login(u);
});
after(() => svc.close());

const call = (user: string, method: string, path: string, body?: unknown, headers?: Record<string, string>) => svc.call(method, path, { token: tokens[user], body, headers });
const data = async (user: string, path: string) => {
  const res = await call(user, 'GET', path);
  assert.equal(res.status, 200, `${user} ${path}: ${res.text}`);
  return res.json.data;
};
const target = (mode: string, lists: Record<string, string[]> = {}) => [{ mode, user_ids: [], department_ids: [], role_ids: [], customer_ids: [], order_ids: [], departure_ids: [], ...lists }];

describe('message types and templates', () => {
  test('built-in types stay, codes are unique, a repeat with the key writes once', async () => {
    const types = await data('admin', '/api/messages/types');
    const system = types.find((t: any) => t.is_system);
    assert.equal((await call('admin', 'DELETE', `/api/messages/types/${system.type_id}`)).status, 400);
    assert.equal((await call('admin', 'PUT', `/api/messages/types/${system.type_id}`, { type_name: '改名', type_code: 'renamed', default_channels: ['internal'] })).status, 400);
    assert.equal((await call('admin', 'POST', '/api/messages/types', { type_name: '重复', type_code: ' ORDER ', default_channels: ['internal'] })).status, 409);
    for (const code of ['1pay', 'a', 'a'.repeat(49), 'pay-ment']) {
      assert.equal((await call('admin', 'POST', '/api/messages/types', { type_name: '坏编码', type_code: code, default_channels: ['internal'] })).status, 400, code);
    }
    const body = { type_name: '收款提醒', type_code: 'Payment_Reminder', default_channels: ['inbox', 'sms'] };
    const first = await call('admin', 'POST', '/api/messages/types', body, { 'x-idempotency-key': 'type-form-1' });
    const again = await call('admin', 'POST', '/api/messages/types', body, { 'x-idempotency-key': 'type-form-1' });
    assert.equal(first.status, 200, first.text);
    assert.deepEqual([first.json.data.type_code, first.json.data.default_channels, again.json.data.type_id], ['payment_reminder', ['internal', 'sms'], first.json.data.type_id]);
    assert.equal((await data('admin', '/api/messages/types')).filter((t: any) => t.type_code === 'payment_reminder').length, 1);

    const tpl = { type_id: first.json.data.type_id, template_name: '尾款提醒', template_code: 'desktop_template_1', title_template: '尾款提醒', content_template: '请于出发前付清尾款。', channels: ['internal'], status: 'active' };
    const made = await call('admin', 'POST', '/api/messages/templates', tpl, { 'x-idempotency-key': 'tpl-form-1' });
    assert.equal(made.status, 200, made.text);
    assert.equal((await call('admin', 'POST', '/api/messages/templates', tpl, { 'x-idempotency-key': 'tpl-form-2' })).status, 409, 'one code, one template');
    assert.equal((await call('admin', 'DELETE', `/api/messages/types/${first.json.data.type_id}`)).status, 409, 'a type in use stays');
    assert.equal((await call('admin', 'DELETE', `/api/messages/templates/${made.json.data.template_id}`)).status, 200);
    assert.equal((await call('admin', 'DELETE', `/api/messages/types/${first.json.data.type_id}`)).status, 200);
  });

  test('writes need their codes', async () => {
    const types = await data('admin', '/api/messages/types');
    const custom = types.find((t: any) => !t.is_system);
    for (const [method, path, body] of [
      ['POST', '/api/messages/types', { type_name: '无权', type_code: 'no_right', default_channels: ['internal'] }],
      ['PUT', `/api/messages/types/${custom.type_id}`, { type_name: '无权', type_code: custom.type_code, default_channels: ['internal'] }],
      ['DELETE', `/api/messages/types/${custom.type_id}`, undefined],
      ['POST', '/api/messages/templates', {}],
      ['POST', '/api/messages/send', {}],
      ['GET', '/api/messages/send-logs', undefined],
      ['GET', '/api/messages/sms/account', undefined],
      ['GET', '/api/messages/sms/records', undefined],
      ['POST', '/api/messages/sms/estimate', { content: 'x', recipient_count: 1 }],
      ['GET', '/api/messages/customer-recipient-count', undefined],
    ] as const) {
      assert.equal((await call('manager', method, path, body)).status, 403, `${method} ${path}`);
    }
  });
});

describe('sending', () => {
  test('a send replayed by its key is one sending; staff get inbox messages; logs per recipient and channel', async () => {
    const type = (await data('admin', '/api/messages/types')).find((t: any) => t.type_code === 'order');
    const employees = (await data('admin', '/api/employees?per_page=100')).data;
    const manager = employees.find((e: any) => e.name === '王海燕');
    const before = (await data('manager', '/api/messages/unread-count')).count;
    const body = { type_id: type.type_id, title: '周会通知', content: '周五下午三点开周会。', channels: ['internal', 'wechat'], targets: target('users', { user_ids: [manager.employee_id] }), idempotency_key: 'desktop-message:one' };
    const first = await call('admin', 'POST', '/api/messages/send', body);
    const again = await call('admin', 'POST', '/api/messages/send', body);
    assert.equal(first.status, 200, first.text);
    assert.deepEqual([first.json.data.status, first.json.data.recipient_count, again.json.data.sending_id], ['sent', 1, first.json.data.sending_id]);
    assert.equal((await data('manager', '/api/messages/unread-count')).count, before + 1);
    const logs = (await data('admin', `/api/messages/send-logs?keyword=${encodeURIComponent('周会')}`)).data;
    assert.deepEqual(logs.map((l: any) => [l.recipient_name, l.channel, l.status, l.read_status]).sort(), [['王海燕', 'internal', 'sent', false], ['王海燕', 'wechat', 'not_configured', null]]);
    assert.equal((await call('admin', 'POST', '/api/messages/send', { ...body, title: '改过的' })).status, 409, 'one key, one body');
  });

  test('targets per mode; an empty target refused', async () => {
    const type = (await data('admin', '/api/messages/types'))[0];
    const send = (targets: unknown, key: string) => call('admin', 'POST', '/api/messages/send', { type_id: type.type_id, title: '范围', content: '范围测试', channels: ['internal'], targets, idempotency_key: key });
    const orders = (await data('admin', '/api/orders?per_page=5')).data;
    const staffCount = (await send(target('all_staff'), 'k-all')).json.data.recipient_count;
    assert.ok(staffCount >= 8);
    assert.equal((await send(target('order_handlers', { order_ids: [orders[0].order_id] }), 'k-orders')).json.data.recipient_count, 1);
    assert.equal((await send(target('departure_staff', { departure_ids: [orders[0].departure_id] }), 'k-dep')).json.data.recipient_count >= 1, true);
    const customers = await data('admin', '/api/messages/customer-recipient-count');
    assert.equal((await send(target('all_customers'), 'k-cust')).json.data.recipient_count, customers.recipient_count);
    const empty = await send(target('departments', { department_ids: [] }), 'k-none');
    assert.equal(empty.status, 400);
    assert.equal(empty.json.message, '接收范围内没有有效接收人');
    assert.equal((await send(target('everyone'), 'k-bad')).status, 400);
  });

  test('SMS: charged per segment and recipient in fen, a planned send freezes it, a short balance refused', async () => {
    const type = (await data('admin', '/api/messages/types'))[0];
    const account = await data('admin', '/api/messages/sms/account');
    assert.deepEqual([account.cash_balance_cents, account.frozen_cents, account.segment_price_cents], [10000, 0, 5]);
    const long = '尊敬的客户，'.repeat(12); // 72 characters: two segments
    const estimate = await call('admin', 'POST', '/api/messages/sms/estimate', { content: long, recipient_count: 3 });
    assert.deepEqual(estimate.json.data, { segments: 2, recipient_count: 3, amount_cents: 30 });
    assert.equal((await call('admin', 'POST', '/api/messages/sms/estimate', { content: '  ', recipient_count: 3 })).status, 400);
    assert.equal((await call('staff', 'POST', '/api/messages/sms/estimate', { content: 'x', recipient_count: 1 })).status, 403);

    const customers = (await data('admin', '/api/customers?per_page=3')).data.filter((c: any) => c.phone).slice(0, 2);
    const sms = (extra: Record<string, unknown>, key: string) =>
      call('admin', 'POST', '/api/messages/send', { type_id: type.type_id, title: '短信', content: long, channels: ['sms'], targets: target('customers', { customer_ids: customers.map((c: any) => c.customer_id) }), idempotency_key: key, ...extra });
    const sent = await sms({}, 'sms-now');
    assert.equal(sent.status, 200, sent.text);
    assert.deepEqual(sent.json.data.sms, { segments: 2, recipient_count: 2, amount_cents: 20 });
    await sms({}, 'sms-now');
    const afterSend = await data('admin', '/api/messages/sms/account');
    assert.deepEqual([afterSend.cash_balance_cents, afterSend.total_consumed_segments], [9980, 4], 'the replay charged nothing');
    const records = (await data('admin', '/api/messages/sms/records')).data;
    assert.deepEqual(records.map((r: any) => [r.segments, r.amount_cents, r.status]), [[2, 10, 'sent'], [2, 10, 'sent']]);

    const planned = await sms({ scheduled_at: new Date(Date.now() + 86400000).toISOString().slice(0, 19) + '+00:00' }, 'sms-later');
    assert.equal(planned.json.data.status, 'pending');
    const frozen = await data('admin', '/api/messages/sms/account');
    assert.deepEqual([frozen.cash_balance_cents, frozen.frozen_cents], [9980, 20]);
    assert.ok((await data('admin', '/api/messages/send-logs?status=pending')).data.length >= 2);

    // 80 more customers with phones, 30 segments each: 12,000 fen against 9,960 available
    await fetch(`${svc.base}/__control/generate`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ family: 'customers', count: 80 }) });
    const short = await call('admin', 'POST', '/api/messages/send', {
      type_id: type.type_id, title: '群发', content: 'x'.repeat(2000), channels: ['sms'], targets: target('all_customers'), idempotency_key: 'sms-short',
    });
    assert.equal(short.status, 400);
    assert.equal(short.json.message, '短信余额不足，请先充值后再发送短信');
    assert.equal((await data('admin', '/api/messages/sms/account')).cash_balance_cents, 9980);
  });
});
