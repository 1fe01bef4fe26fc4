import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { startService, type TestService } from '../helpers.ts';

let svc: TestService;
let admin = '';
before(async () => {
  svc = await startService({ testControl: true });
  admin = await svc.login('admin');
});
after(() => svc.close());

const call = (method: string, path: string, body?: unknown, token = admin) => svc.call(method, `/api/${path}`, { token, body });
const ok = async (method: string, path: string, body?: unknown) => {
  const res = await call(method, path, body);
  assert.ok(res.status < 300, `${method} ${path}: ${res.text}`);
  return res.json?.data;
};
const advance = async (ticket_id: string) => {
  const res = await fetch(`${svc.base}/__control/tickets/advance`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ ticket_id, content: '已处理' }) });
  assert.equal(res.status, 200, await res.text());
};

describe('support tickets', () => {
  test('submit: server types, open status, limits by priority; list filters', async () => {
    const t = await ok('POST', 'tickets', { title: ' 导出报错 ', content: '导出订单时报错', type: 'consultation', priority: 'urgent' });
    assert.match(t.ticket_id, /^TK\d{8}\d{3}$/);
    assert.deepEqual([t.title, t.status, t.type, t.sla_level, t.satisfaction_score], ['导出报错', 'open', 'consultation', 'critical', 0]);
    assert.ok(Date.parse(t.first_response_due_at) > Date.parse(t.created_at));
    const bad = await call('POST', 'tickets', { title: '类型', content: '内容', type: 'account' });
    assert.equal(bad.status, 400, bad.text);
    assert.equal((await call('POST', 'tickets', { title: ' ', content: '内容', type: 'bug' })).status, 400);
    const filtered = await ok('GET', `tickets?search=${encodeURIComponent(t.ticket_id)}&status=open&priority=urgent&type=consultation`);
    assert.deepEqual(filtered.data.map((x: any) => x.ticket_id), [t.ticket_id]);
    assert.equal((await ok('GET', 'tickets?status=resolved')).data.length, 1, 'the seeded resolved ticket');
  });

  test('replies carry the side; the support side moves a ticket on; closed tickets take no reply', async () => {
    const t = await ok('POST', 'tickets', { title: '打印问题', content: '打印空白', type: 'bug', priority: 'low' });
    const mine = await ok('POST', `tickets/${t.ticket_id}/replies`, { content: '补充截图' });
    assert.deepEqual([mine.user_type, mine.user_name, mine.content], ['enterprise_user', '系统管理员', '补充截图']);
    await advance(t.ticket_id);
    const replies = await ok('GET', `tickets/${t.ticket_id}/replies`);
    assert.deepEqual(replies.map((r: any) => r.user_type), ['enterprise_user', 'provider_admin']);
    const moved = await ok('GET', `tickets/${t.ticket_id}`);
    assert.equal(moved.status, 'in_progress');
    assert.ok(moved.first_response_at);
    const closed = await ok('PUT', `tickets/${t.ticket_id}/close`);
    assert.equal(closed.status, 'closed');
    assert.equal((await call('POST', `tickets/${t.ticket_id}/replies`, { content: '还在吗' })).status, 400);
    assert.equal((await call('PUT', `tickets/${t.ticket_id}/close`)).status, 400);
    assert.equal((await call('GET', 'tickets/TK-missing')).status, 404);
  });

  test('satisfaction 1 to 5, only once resolved or closed', async () => {
    const t = await ok('POST', 'tickets', { title: '评价', content: '内容', type: 'other' });
    const rate = (score: unknown) => call('POST', `tickets/${t.ticket_id}/satisfaction`, { score, comment: ' 很快 ' });
    assert.equal((await rate(5)).status, 400, 'an open ticket is not rated');
    await advance(t.ticket_id);
    await advance(t.ticket_id);
    for (const score of [0, 6, 4.5]) assert.equal((await rate(score)).status, 400, `score ${score}`);
    assert.equal((await rate(4)).status, 204);
    const rated = await ok('GET', `tickets/${t.ticket_id}`);
    assert.deepEqual([rated.status, rated.satisfaction_score, rated.satisfaction_comment], ['resolved', 4, '很快']);
  });

  test('rights per operation', async () => {
    const staff = await svc.login('staff');
    assert.equal((await call('GET', 'tickets', undefined, staff)).status, 403);
    assert.equal((await call('POST', 'tickets', { title: 'x', content: 'y', type: 'bug' }, staff)).status, 403);
  });
});
