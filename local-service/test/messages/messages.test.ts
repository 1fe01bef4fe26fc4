import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { startService, type TestService } from '../helpers.ts';

let svc: TestService;
const tokens: Record<string, string> = {};

before(async () => {
  svc = await startService();
  for (const u of ['admin', 'manager', 'staff']) tokens[u] = await svc.login(u);
});
after(() => svc.close());

const call = (user: string, method: string, path: string, body?: unknown) => svc.call(method, path, { token: tokens[user], body });
const data = async (user: string, path: string) => {
  const res = await call(user, 'GET', path);
  assert.equal(res.status, 200, `${user} ${path}: ${res.text}`);
  return res.json.data;
};

describe('messages', () => {
  test('the inbox is the own: list, filters, one message', async () => {
    const page = await data('manager', '/api/messages?page=1&per_page=50');
    assert.ok(page.total >= 5);
    const m = page.data[0];
    for (const k of ['message_id', 'title', 'content', 'type_code', 'type_name', 'channels', 'is_read', 'created_at']) assert.ok(k in m, k);
    assert.ok(!('recipient_user_id' in m));
    assert.equal((await data('manager', '/api/messages?read_status=unread')).total, page.data.filter((x: any) => !x.is_read).length);
    assert.equal((await data('manager', '/api/messages?type_code=departure')).data[0].channels, '["internal","sms","fax"]');
    assert.equal((await data('manager', `/api/messages?keyword=${encodeURIComponent('生日')}`)).total, 1);
    assert.equal((await data('manager', `/api/messages/${m.message_id}`)).title, m.title);
    assert.equal((await call('staff', 'GET', `/api/messages/${m.message_id}`)).status, 404);
    assert.equal((await call('manager', 'GET', '/api/messages?read_status=maybe')).status, 400);
  });

  test('read one, read a batch, the unread count follows', async () => {
    const unread = (await data('staff', '/api/messages?read_status=unread')).data;
    assert.ok(unread.length >= 2);
    const one = await call('staff', 'PUT', `/api/messages/${unread[0].message_id}/read`);
    assert.equal(one.json.data.is_read, true);
    assert.ok(one.json.data.read_at);
    const others = (await data('manager', '/api/messages')).data.map((x: any) => x.message_id);
    const batch = await call('staff', 'PUT', '/api/messages/read', { message_ids: [...unread.map((x: any) => x.message_id), others[0]] });
    assert.equal(batch.json.data.updated_count, unread.length - 1);
    assert.equal((await data('staff', '/api/messages/unread-count')).count, 0);
    assert.equal((await call('staff', 'PUT', '/api/messages/read', { message_ids: [] })).status, 400);
    assert.equal((await call('staff', 'PUT', '/api/messages/read', { message_ids: ['x'] })).status, 400);
  });

  test('delete with a JSON body: own messages only, needs message.delete', async () => {
    const mine = (await data('admin', '/api/messages')).data.map((x: any) => x.message_id);
    const staffs = (await data('staff', '/api/messages')).data.map((x: any) => x.message_id);
    assert.equal((await call('staff', 'DELETE', '/api/messages', { message_ids: staffs.slice(0, 1) })).status, 403);
    const res = await call('admin', 'DELETE', '/api/messages', { message_ids: [mine[0], mine[1], staffs[0]] });
    assert.equal(res.status, 200, res.text);
    assert.equal(res.json.data.deleted_count, 2);
    assert.equal((await data('admin', '/api/messages')).total, mine.length - 2);
    assert.equal((await data('staff', '/api/messages')).total, staffs.length);
    assert.equal((await call('admin', 'DELETE', '/api/messages')).status, 400);
  });

  test('types and templates', async () => {
    assert.equal((await call('manager', 'GET', '/api/messages/types')).status, 403);
    const types = await data('admin', '/api/messages/types');
    assert.deepEqual(types.map((t: any) => t.type_code), ['system', 'order', 'customer', 'departure']);
    assert.ok(types[0].is_system === true && Array.isArray(types[0].default_channels));
    assert.equal(typeof types[3].default_channels, 'string');
    const templates = await data('admin', '/api/messages/templates');
    assert.equal(templates.length, 4);
    for (const k of ['template_id', 'type_id', 'template_name', 'template_code', 'content_template', 'channels', 'status', 'updated_at']) assert.ok(k in templates[0], k);
    assert.ok(templates.every((t: any) => types.some((ty: any) => ty.type_id === t.type_id)));
  });
});
