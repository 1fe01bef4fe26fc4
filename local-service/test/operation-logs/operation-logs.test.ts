import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { logDay } from '../../src/families/operation-logs/routes.ts';
import { startService, type TestService } from '../helpers.ts';

let svc: TestService;
let admin = '';
before(async () => {
  svc = await startService();
  admin = await svc.login('admin');
});
after(() => svc.close());

const call = (method: string, path: string, token = admin, body?: unknown) => svc.call(method, `/api/${path}`, { token, body });
const list = async (query = '', token = admin) => {
  const res = await call('GET', `operation-logs?per_page=500${query}`, token);
  assert.equal(res.status, 200, res.text);
  return res.json.data as { data: any[]; total: number };
};

describe('operation log', () => {
  test('the service logs its own sign-ins (also failed ones) and writes, newest first', async () => {
    await svc.call('POST', '/api/users/login', { body: { username: 'manager', password: 'wrong-Password1' } });
    const created = await call('POST', 'departments', admin, { name: '审计测试部', status: 'active', sort: 1 });
    assert.equal(created.status, 200, created.text);
    const { data } = await list();
    const [write, failed, signIn] = data;
    assert.deepEqual([write.action, write.module, write.username, write.target_type, write.target_id, write.status], ['create', '部门管理', 'admin', 'departments', created.json.data.department_id, 'success']);
    assert.deepEqual([failed.action, failed.username, failed.real_name, failed.status], ['login', 'manager', '王海燕', 'failed']);
    assert.deepEqual([signIn.action, signIn.username, signIn.status], ['login', 'admin', 'success']);
    assert.ok(write.ip_address && write.happened_at, 'address and time');
    assert.ok(!data.some((e) => e.path === '/api/operation-logs' && e.action !== 'cleanup'), 'reading the log is not an operation');
  });

  test('filters: operator text, type, and one Asia/Shanghai day', async () => {
    const mine = await list('&keyword=%20%E7%8E%8B%E6%B5%B7%E7%87%95%20');
    assert.ok(mine.total >= 2 && mine.data.every((e) => e.real_name === '王海燕'), 'trimmed operator text');
    const logins = await list('&action=login');
    assert.ok(logins.data.length >= 3 && logins.data.every((e) => e.action === 'login'));
    const today = logDay(new Date().toISOString());
    const day = await list(`&start_date=${today}&end_date=${today}`);
    assert.ok(day.data.length > 0 && day.data.every((e) => logDay(e.happened_at ?? e.created_at) === today));
    assert.equal((await call('GET', 'operation-logs?start_date=12%2F16%2F2026')).status, 400);
  });

  test('a Shanghai day starts at 16:00 UTC the day before', () => {
    assert.deepEqual(['2026-12-15T15:59:59Z', '2026-12-15T16:00:00Z', 'no date'].map(logDay), ['2026-12-15', '2026-12-16', '']);
  });

  test('clean-up by the filters answers the count and is logged; clean-ups never remove that entry', async () => {
    const before = await list('&action=login');
    const res = await call('DELETE', 'operation-logs?action=login');
    assert.equal(res.status, 200, res.text);
    assert.equal(res.json.data.deleted, before.total);
    assert.equal((await list('&action=login')).total, 0);
    const all = await call('DELETE', 'operation-logs');
    assert.equal(all.status, 200, all.text);
    const left = (await list()).data;
    assert.deepEqual(left.map((e) => e.action), ['cleanup', 'cleanup']);
    assert.match(left[1].target_id, /类型 login，共 \d+ 条/);
    assert.equal(left[0].username, 'admin');
  });

  test('rights: listing, and clean-up without operation_log.delete', async () => {
    const staff = await svc.login('staff');
    assert.equal((await call('GET', 'operation-logs', staff)).status, 403);
    assert.equal((await call('DELETE', 'operation-logs', staff)).status, 403);
  });
});
