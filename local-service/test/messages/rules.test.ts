import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { userId } from '../../src/seed.ts';
import { startService, type TestService } from '../helpers.ts';

let svc: TestService;
const tokens: Record<string, string> = {};

before(async () => {
  svc = await startService();
  for (const u of ['admin', 'manager']) tokens[u] = await svc.login(u);
});
after(() => svc.close());

const call = (user: string, method: string, path: string, body?: unknown, key?: string) =>
  svc.call(method, path, { token: tokens[user], body, headers: key ? { 'x-idempotency-key': key } : {} });

async function templateId(): Promise<string> {
  const res = await call('admin', 'GET', '/api/messages/templates');
  return res.json.data.find((t: any) => t.status === 'active').template_id;
}

describe('automatic rules', () => {
  test('create replays by key, codes are unique, an update keeps the code', async () => {
    const body = {
      rule_code: 'desktop_customer_birthday_1', rule_name: '生日祝福', rule_type: 'customer_birthday', template_id: await templateId(),
      channels: ['internal', 'sms'], target_mode: 'users', enabled: true, max_push_count: 2, push_interval_mins: 60, schedule_time: '08:00',
      config: { display_strategy: 'x', user_ids: [userId('admin')] },
    };
    const first = await call('admin', 'POST', '/api/messages/auto-rules', body, 'rule-key-1');
    assert.equal(first.status, 200, first.text);
    const again = await call('admin', 'POST', '/api/messages/auto-rules', body, 'rule-key-1');
    assert.equal(again.headers.get('idempotent-replayed'), 'true');
    assert.equal(again.json.data.rule_id, first.json.data.rule_id);
    const dup = await call('admin', 'POST', '/api/messages/auto-rules', body, 'rule-key-2');
    assert.equal(dup.status, 409);
    const list = (await call('admin', 'GET', '/api/messages/auto-rules')).json.data;
    assert.equal(list.filter((r: any) => r.rule_code === body.rule_code).length, 1);

    const { rule_code: _code, ...update } = { ...body, rule_name: '生日祝福（改）', target_mode: 'departure_staff', config: { departure_ids: [first.json.data.template_id] } };
    const put = await call('admin', 'PUT', `/api/messages/auto-rules/${first.json.data.rule_id}`, update, 'rule-key-3');
    assert.equal(put.status, 200, put.text);
    assert.equal(put.json.data.rule_code, body.rule_code);
    assert.deepEqual(put.json.data.config.departure_ids, [first.json.data.template_id]);
  });

  test('refusals: bad fields, a users rule without users, rights', async () => {
    const base = { rule_code: 'desktop_x_2', rule_name: 'r', rule_type: 'customer_birthday', template_id: await templateId(), channels: ['internal'], target_mode: 'all_staff' };
    for (const [change, status] of [
      [{ rule_type: 'weather' }, 400],
      [{ schedule_time: '25:00' }, 400],
      [{ push_interval_mins: 43201 }, 400],
      [{ max_push_count: 0 }, 400],
      [{ channels: ['fax'] }, 400],
      [{ rule_code: '' }, 400],
      [{ target_mode: 'users', config: { user_ids: [] } }, 400],
      [{ config: { order_ids: ['not-an-id'] } }, 400],
    ] as const) {
      const res = await call('admin', 'POST', '/api/messages/auto-rules', { ...base, ...change });
      assert.equal(res.status, status, JSON.stringify(change));
    }
    assert.equal((await call('manager', 'GET', '/api/messages/auto-rules')).status, 403);
    assert.equal((await call('manager', 'POST', '/api/messages/auto-rules', base)).status, 403);
    assert.equal((await call('manager', 'GET', '/api/messages/task-logs')).status, 403);
    assert.equal((await call('manager', 'GET', '/api/messages/statistics')).status, 403);
    const seeded = (await call('admin', 'GET', '/api/messages/auto-rules')).json.data.find((r: any) => r.rule_code === 'seed_departure_start_reminder');
    assert.equal((await call('manager', 'DELETE', `/api/messages/auto-rules/${seeded.rule_id}`)).status, 403);
    assert.equal((await call('admin', 'DELETE', `/api/messages/auto-rules/${seeded.rule_id}`)).status, 204);
  });

  test('task logs page, statistics of the own inbox', async () => {
    const logs = (await call('admin', 'GET', '/api/messages/task-logs?page=1&per_page=100')).json.data;
    assert.ok(logs.total >= 3);
    for (const k of ['task_log_id', 'rule_id', 'rule_name', 'rule_type', 'status', 'started_at']) assert.ok(k in logs.data[0], k);
    const stats = (await call('admin', 'GET', '/api/messages/statistics')).json.data;
    const inbox = (await call('admin', 'GET', '/api/messages?per_page=100')).json.data;
    assert.equal(stats.total_messages, inbox.total);
    assert.equal(stats.unread_messages, inbox.data.filter((m: any) => !m.is_read).length);
    assert.equal(stats.type_breakdown.reduce((s: number, t: any) => s + t.count, 0), inbox.total);
    assert.ok(stats.read_rate >= 0 && stats.read_rate <= 100);
  });
});
