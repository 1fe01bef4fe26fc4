import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { hashToken } from '../../src/auth.ts';
import { allPermissionCodes } from '../../src/catalogue.ts';
import { parseOptions } from '../../src/config.ts';
import { delegateUsers, demoUsers, partialUsers } from '../../src/seed.ts';
import { PASSWORD, startService, type TestService } from '../helpers.ts';

let svc: TestService;
before(async () => {
  svc = await startService();
});
after(() => svc.close());

const loginBody = (username: string, password = PASSWORD) => ({ username, password, client_type: 'enterprise_desktop' });

describe('users/login', () => {
  test('gives a token and the user profile', async () => {
    const res = await svc.call('POST', '/api/users/login', { body: loginBody('manager') });
    assert.equal(res.status, 200);
    const { token, user } = res.json.data;
    assert.match(token, /^[A-Za-z0-9_-]{43}$/);
    assert.equal(user.username, 'manager');
    assert.equal(user.real_name, '王海燕');
    assert.equal(user.role, 'store_manager');
    assert.equal(user.role_name, '店长');
    assert.equal(user.is_root, false);
    assert.ok(user.permissions.includes('store.statistics.view'));
    assert.deepEqual(user.role_data.permissions, user.permissions);
    assert.ok(user.menus.includes('/goods/products'));
  });

  test('wrong password and unknown user are both a bare 401 with the same generic text', async () => {
    for (const body of [loginBody('admin', 'wrong'), loginBody('nobody'), loginBody('admin', PASSWORD.toLowerCase())]) {
      const res = await svc.call('POST', '/api/users/login', { body });
      assert.equal(res.status, 401);
      // "验证失败" says nothing of its own, so the client shows its sign-in text.
      assert.deepEqual(res.json, { code: 401, message: '验证失败', data: null, errors: null });
    }
  });

  test('user names are matched without regard to case', async () => {
    const res = await svc.call('POST', '/api/users/login', { body: loginBody('ADMIN') });
    assert.equal(res.status, 200);
  });

  const invalid: [string, unknown, { field: string; tag: string }[]][] = [
    ['missing fields', {}, [{ field: 'username', tag: 'required' }, { field: 'password', tag: 'required' }, { field: 'client_type', tag: 'required' }]],
    ['blank user name', { ...loginBody('  '), password: 'x' }, [{ field: 'username', tag: 'required' }]],
    ['unknown client type', { ...loginBody('admin'), client_type: 'mobile' }, [{ field: 'client_type', tag: 'oneof' }]],
  ];
  for (const [name, body, expected] of invalid) {
    test(`validation: ${name}`, async () => {
      const res = await svc.call('POST', '/api/users/login', { body });
      assert.equal(res.status, 400);
      assert.equal(res.json.code, 400);
      assert.deepEqual(res.json.errors.map((e: any) => ({ field: e.field, tag: e.tag })), expected);
      for (const e of res.json.errors) {
        assert.match(e.message, /^Key: 'LoginRequest\.\w+' Error:Field validation for '\w+' failed on the '\w+' tag$/);
      }
    });
  }

  test('a value of the wrong type fails as a decoding error', async () => {
    const res = await svc.call('POST', '/api/users/login', { body: { ...loginBody('admin'), username: 12 } });
    assert.equal(res.status, 400);
    assert.match(res.json.message, /cannot unmarshal number into Go struct field LoginRequest\.username of type string/);
  });
});

describe('users/current and the 401 rules', () => {
  test('maps the fields the session store reads', async () => {
    const token = await svc.login('admin');
    const res = await svc.call('GET', '/api/users/current', { token });
    assert.equal(res.status, 200);
    const u = res.json.data;
    for (const f of ['user_id', 'real_name', 'employee_name', 'username', 'role', 'role_name', 'role_id', 'phone', 'avatar']) {
      assert.equal(typeof u[f], 'string', f);
    }
    assert.equal(u.is_root, true);
    assert.equal(u.role, 'admin');
    assert.deepEqual([...u.permissions].sort(), [...allPermissionCodes].sort());
    assert.equal(u.permissions.length, 281);
  });

  test('the seeded accounts carry the roles the front end tests rely on', async () => {
    const profiles: Record<string, any> = {};
    for (const name of ['admin', 'manager', 'finance', 'staff', 'custom']) {
      const token = await svc.login(name);
      profiles[name] = (await svc.call('GET', '/api/users/current', { token })).json.data;
    }
    assert.equal(profiles.finance.role, 'finance');
    assert.ok(profiles.finance.permissions.includes('dashboard.view'));
    assert.equal(profiles.staff.role, 'staff');
    assert.ok(!profiles.staff.permissions.includes('dashboard.view'));
    assert.ok(!profiles.staff.menus.includes('/dashboard'));
    assert.equal(profiles.custom.role, 'sales_consultant');
    assert.equal(profiles.custom.role_name, '销售顾问');
    assert.ok(profiles.custom.permissions.includes('goods.view'));
    assert.ok(!profiles.custom.menus.includes('/goods/products'));
    assert.ok(profiles.manager.permissions.includes('goods.view'));
  });

  const badAuth: [string, Record<string, string>][] = [
    ['no Authorization header', {}],
    ['a token that was never issued', { authorization: 'Bearer not-a-real-token' }],
    ['another scheme', { authorization: 'Basic YWRtaW46eA==' }],
  ];
  for (const [name, headers] of badAuth) {
    test(`401 for ${name}`, async () => {
      const res = await svc.call('GET', '/api/users/current', { headers });
      assert.equal(res.status, 401);
      assert.equal(res.json.code, 401);
      assert.match(res.json.message, /登录/);
    });
  }

  test('an expired token is refused', async () => {
    const token = await svc.login('finance');
    svc.running.db.prepare('UPDATE tokens SET expires_at = ? WHERE token_hash = ?').run(Date.now() - 1, hashToken(token));
    const res = await svc.call('GET', '/api/users/current', { token });
    assert.equal(res.status, 401);
  });

  test('the scheme word is case-insensitive', async () => {
    const token = await svc.login('finance');
    const res = await svc.call('GET', '/api/users/current', { headers: { authorization: `bearer ${token}` } });
    assert.equal(res.status, 200);
  });
});

describe('users/logout', () => {
  test('ends that token only', async () => {
    const a = await svc.login('manager');
    const b = await svc.login('manager');
    const out = await svc.call('POST', '/api/users/logout', { token: a });
    assert.equal(out.status, 200);
    assert.equal(out.json.code, 0);
    assert.equal((await svc.call('GET', '/api/users/current', { token: a })).status, 401);
    assert.equal((await svc.call('GET', '/api/users/current', { token: b })).status, 200);
  });

  test('needs a valid token', async () => {
    assert.equal((await svc.call('POST', '/api/users/logout')).status, 401);
  });
});

describe('secrets at rest', () => {
  test('tokens are stored as hashes only', async () => {
    const token = await svc.login('staff');
    const rows = svc.running.db.prepare('SELECT * FROM tokens').all() as Record<string, unknown>[];
    assert.ok(rows.length > 0);
    const dump = JSON.stringify(rows);
    assert.ok(!dump.includes(token), 'plain token found in the tokens table');
    assert.ok(rows.some((r) => r.token_hash === hashToken(token)));
  });

  test('passwords are stored as salted scrypt hashes', () => {
    const rows = svc.running.db.prepare('SELECT username, password_hash FROM users').all() as { username: string; password_hash: string }[];
    assert.equal(rows.length, demoUsers.length + delegateUsers.length + partialUsers.length);
    const hashes = new Set<string>();
    for (const r of rows) {
      assert.match(r.password_hash, /^scrypt\$1024\$\d+\$\d+\$[A-Za-z0-9+/=]+\$[A-Za-z0-9+/=]+$/);
      assert.ok(!r.password_hash.includes(PASSWORD));
      hashes.add(r.password_hash);
    }
    assert.equal(hashes.size, rows.length, 'same password must give different hashes');
  });
});

test('the full scrypt cost unless the test control is on', () => {
  for (const [argv, cost] of [[[], 14], [['--memory'], 14], [['--test-control'], 10]] as const) {
    assert.equal(parseOptions([...argv], {}).passwordCost, cost, argv.join(' '));
  }
});

test('the demo password is a setting', async () => {
  const other = await startService({ demoPassword: 'Another#Secret1' });
  try {
    const old = await other.call('POST', '/api/users/login', { body: loginBody('admin') });
    assert.equal(old.status, 401);
    const res = await other.call('POST', '/api/users/login', { body: loginBody('admin', 'Another#Secret1') });
    assert.equal(res.status, 200);
  } finally {
    await other.close();
  }
});
