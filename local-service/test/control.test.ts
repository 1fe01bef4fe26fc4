import { after, before, beforeEach, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { startService, type TestService } from './helpers.ts';

let svc: TestService;
const rule = (body: unknown) => svc.call('POST', '/__control/rules', { body });

before(async () => {
  svc = await startService({ testControl: true });
});
after(() => svc.close());
beforeEach(async () => {
  await svc.call('DELETE', '/__control/rules');
  await svc.call('DELETE', '/__control/requests');
});

test('without the setting every control path is an ordinary 404', async () => {
  const plain = await startService();
  try {
    for (const [method, path] of [['POST', '/__control/reset'], ['POST', '/__control/rules'], ['GET', '/__control/requests'], ['POST', '/__control/invalidate-tokens']]) {
      const res = await plain.call(method, path, { body: method === 'POST' ? {} : undefined });
      assert.equal(res.status, 404, path);
      assert.equal(res.json.code, 404);
    }
  } finally {
    await plain.close();
  }
});

describe('fail', () => {
  test('with a chosen status and envelope, for the chosen number of times', async () => {
    const body = { code: 422, message: 'validation failed', data: null, errors: { phone: ['required'] } };
    const made = await rule({ path: '/api/health', fail: { status: 422, body }, times: 1 });
    assert.match(made.json.id, /^\d+$/);
    const failed = await svc.call('GET', '/api/health');
    assert.equal(failed.status, 422);
    assert.deepEqual(failed.json, body);
    assert.equal((await svc.call('GET', '/api/health')).status, 200);
  });

  test('an envelope failure inside HTTP 200', async () => {
    await rule({ path: '/api/health', fail: { status: 200, body: { code: 401, message: '会话无效' } } });
    const res = await svc.call('GET', '/api/health');
    assert.equal(res.status, 200);
    assert.equal(res.json.code, 401);
  });

  test('a string body is sent as raw text, with the chosen content type', async () => {
    await rule({ path: '/api/health', fail: { status: 502, body: '<html>bad gateway</html>' }, times: 1 });
    const html = await svc.call('GET', '/api/health');
    assert.equal(html.status, 502);
    assert.equal(html.text, '<html>bad gateway</html>');
    assert.match(html.headers.get('content-type') ?? '', /^text\/plain/);
    await rule({ path: '/api/health', fail: { status: 200, body: '{not json', contentType: 'application/json' }, times: 1 });
    const broken = await svc.call('GET', '/api/health');
    assert.equal(broken.text, '{not json');
    assert.match(broken.headers.get('content-type') ?? '', /^application\/json/);
  });

  test('without a body: the default envelope of the status; 204 without any', async () => {
    await rule({ path: '/api/health', fail: { status: 429 }, times: 1 });
    const res = await svc.call('GET', '/api/health');
    assert.deepEqual(res.json, { code: 429, message: '请求过于频繁，请稍后再试', data: null, errors: null });
    await rule({ path: '/api/health', fail: { status: 204 }, times: 1 });
    const empty = await svc.call('GET', '/api/health');
    assert.equal(empty.status, 204);
    assert.equal(empty.text, '');
  });

  test('{} and {code: 0} bodies pass through unchanged', async () => {
    await rule({ path: '/api/health', fail: { status: 200, body: {} }, times: 1 });
    assert.deepEqual((await svc.call('GET', '/api/health')).json, {});
    await rule({ path: '/api/health', fail: { status: 200, body: { code: 0 } }, times: 1 });
    assert.deepEqual((await svc.call('GET', '/api/health')).json, { code: 0 });
  });
});

describe('matching', () => {
  test('by method, exact path and prefix', async () => {
    await rule({ method: 'POST', path: '/api/users/logout', fail: { status: 500 } });
    await rule({ path: '/api/stores*', fail: { status: 503 } });
    assert.equal((await svc.call('GET', '/api/users/logout')).status, 404);
    assert.equal((await svc.call('POST', '/api/users/logout')).status, 500);
    assert.equal((await svc.call('GET', '/api/stores')).status, 503);
    assert.equal((await svc.call('GET', '/api/stores/current')).status, 503);
    assert.equal((await svc.call('GET', '/api/health')).status, 200);
  });

  test('rules also apply to paths that no operation serves', async () => {
    await rule({ path: '/api/orders*', fail: { status: 200, body: 'file-bytes', contentType: 'application/octet-stream' } });
    const res = await svc.call('GET', '/api/orders/export?order_ids=a,b');
    assert.equal(res.status, 200);
    assert.equal(res.text, 'file-bytes');
    assert.equal(res.headers.get('content-type'), 'application/octet-stream');
  });

  test('the first rule added wins; deleting one rule leaves the others', async () => {
    const a = await rule({ path: '/api/health', fail: { status: 500 } });
    await rule({ path: '/api/health', fail: { status: 503 } });
    assert.equal((await svc.call('GET', '/api/health')).status, 500);
    assert.equal((await svc.call('DELETE', `/__control/rules/${a.json.id}`)).status, 200);
    assert.equal((await svc.call('GET', '/api/health')).status, 503);
    assert.equal((await svc.call('DELETE', `/__control/rules/${a.json.id}`)).status, 404);
    await svc.call('DELETE', '/__control/rules');
    assert.equal((await svc.call('GET', '/api/health')).status, 200);
  });

  test('a rule with query values matches only requests that carry them', async () => {
    await rule({ path: '/api/health', query: { page: 2 }, fail: { status: 503 } });
    assert.equal((await svc.call('GET', '/api/health?page=1')).status, 200);
    assert.equal((await svc.call('GET', '/api/health')).status, 200);
    assert.equal((await svc.call('GET', '/api/health?per_page=9&page=2')).status, 503);
    assert.equal((await rule({ path: '/api/health', query: { page: [2] } })).status, 400);
  });

  test('a CORS preflight does not use up a rule made without a method', async () => {
    await rule({ path: '/api/users/current', fail: { status: 500 }, times: 1 });
    const pre = await fetch(`${svc.base}/api/users/current`, {
      method: 'OPTIONS',
      headers: { origin: 'http://127.0.0.1:5173', 'access-control-request-method': 'GET', 'access-control-request-headers': 'authorization' },
    });
    assert.equal(pre.status, 204);
    assert.equal((await svc.call('GET', '/api/users/current')).status, 500);
  });

  const invalid: [string, unknown][] = [
    ['no path', { fail: { status: 500 } }],
    ['a relative path', { path: 'api/x' }],
    ['a status out of range', { path: '/api/x', fail: { status: 99 } }],
    ['times zero', { path: '/api/x', times: 0 }],
  ];
  for (const [name, body] of invalid) {
    test(`refuses a rule with ${name}`, async () => {
      assert.equal((await rule(body)).status, 400);
    });
  }
});

describe('delays and held requests', () => {
  test('delayHeadersMs holds the whole answer', async () => {
    await rule({ path: '/api/health', delayHeadersMs: 300, times: 1 });
    const t0 = Date.now();
    const res = await fetch(`${svc.base}/api/health`);
    const headersAt = Date.now() - t0;
    await res.json();
    assert.ok(headersAt >= 280, `headers after ${headersAt} ms`);
  });

  test('delayBodyMs sends the headers at once and the body later', async () => {
    await rule({ path: '/api/health', delayBodyMs: 800, times: 1 });
    const t0 = Date.now();
    const res = await fetch(`${svc.base}/api/health`);
    const headersAt = Date.now() - t0;
    const body = await res.json();
    const bodyAt = Date.now() - t0;
    assert.equal(res.status, 200);
    assert.deepEqual(body.data, { status: 'ok' });
    assert.ok(headersAt < 500, `headers after ${headersAt} ms`);
    assert.ok(bodyAt >= 780, `body after ${bodyAt} ms`);
  });

  test('a failure can have its body delayed too', async () => {
    await rule({ path: '/api/health', delayBodyMs: 800, fail: { status: 500 }, times: 1 });
    const t0 = Date.now();
    const res = await fetch(`${svc.base}/api/health`);
    const headersAt = Date.now() - t0;
    assert.equal(res.status, 500);
    assert.equal(((await res.json()) as any).code, 500);
    assert.ok(headersAt < 500 && Date.now() - t0 >= 780);
  });

  test('neverAnswer keeps the request open until the client gives up; it is still logged', async () => {
    await rule({ path: '/api/users/current', neverAnswer: true, times: 1 });
    await assert.rejects(
      fetch(`${svc.base}/api/users/current`, { signal: AbortSignal.timeout(300) }),
      (e: Error) => e.name === 'TimeoutError',
    );
    const log = (await svc.call('GET', '/__control/requests')).json;
    assert.deepEqual(log.map((r: any) => r.path), ['/api/users/current']);
    assert.equal((await svc.call('GET', '/api/users/current')).status, 401);
  });

  test('reset drops held requests', async () => {
    await rule({ path: '/api/health', neverAnswer: true });
    const held = fetch(`${svc.base}/api/health`).then(
      () => 'answered',
      () => 'dropped',
    );
    await new Promise((r) => setTimeout(r, 100));
    await svc.call('POST', '/__control/reset');
    assert.equal(await held, 'dropped');
  });

  test('holdUntilReleased keeps requests waiting until a release, then they run as usual; a reset drops them', async () => {
    const logged = async () => (await svc.call('GET', '/__control/requests')).json.length;
    const arrived = async (n: number) => {
      while ((await logged()) < n) await new Promise((r) => setTimeout(r, 10));
    };
    await rule({ path: '/api/health', holdUntilReleased: true, times: 2 });
    await rule({ path: '/api/health', fail: { status: 503 }, times: 1 });
    const answers: number[] = [];
    const first = [fetch(`${svc.base}/api/health`), fetch(`${svc.base}/api/health`)].map((p) => p.then((r) => answers.push(r.status)));
    await arrived(2);
    // not held: the third meets the rule after them and is answered at once
    assert.equal((await svc.call('GET', '/api/health')).status, 503);
    assert.deepEqual(answers, []);
    assert.deepEqual((await svc.call('POST', '/__control/release')).json, { ok: true, released: 2 });
    await Promise.all(first);
    assert.deepEqual(answers, [200, 200]);
    assert.deepEqual((await svc.call('POST', '/__control/release')).json, { ok: true, released: 0 });

    await rule({ path: '/api/health', holdUntilReleased: true });
    const dropped = fetch(`${svc.base}/api/health`).then(() => 'answered', () => 'dropped');
    await arrived(4);
    await svc.call('POST', '/__control/reset');
    assert.equal(await dropped, 'dropped');
    assert.equal((await svc.call('POST', '/__control/release')).json.released, 0);
  });

  test('holdBodyUntilReleased sends the headers and keeps the body until a release', async () => {
    await rule({ path: '/api/health', holdBodyUntilReleased: true, times: 1 });
    const res = await fetch(`${svc.base}/api/health`);
    assert.equal(res.status, 200);
    let body: unknown = 'not yet';
    const read = res.json().then((b) => (body = b));
    assert.deepEqual((await svc.call('GET', '/__control/held')).json, { waiting: 1 });
    assert.equal(body, 'not yet');
    assert.equal((await svc.call('POST', '/__control/release')).json.released, 1);
    await read;
    assert.deepEqual(body, { code: 0, message: 'success', data: { status: 'ok' }, errors: null });
    assert.deepEqual((await svc.call('GET', '/__control/held')).json, { waiting: 0 });
  });
});

describe('tokens and reset', () => {
  test('invalidate-tokens for one user, then for everyone', async () => {
    const admin = await svc.login('admin');
    const staff = await svc.login('staff');
    const one = await svc.call('POST', '/__control/invalidate-tokens', { body: { username: 'staff' } });
    assert.equal(one.status, 200);
    assert.equal(one.json.invalidated, 1);
    assert.equal((await svc.call('GET', '/api/users/current', { token: staff })).status, 401);
    assert.equal((await svc.call('GET', '/api/users/current', { token: admin })).status, 200);
    await svc.call('POST', '/__control/invalidate-tokens', { body: {} });
    assert.equal((await svc.call('GET', '/api/users/current', { token: admin })).status, 401);
    assert.equal((await svc.call('POST', '/__control/invalidate-tokens', { body: { username: 'ghost' } })).status, 404);
  });

  test('reset brings back the seed data and drops tokens, rules and log', async () => {
    const token = await svc.login('admin');
    const made = await svc.call('POST', '/api/departments', { token, body: { name: '临时部门' } });
    await rule({ path: '/api/stores', fail: { status: 500 } });
    assert.equal((await svc.call('POST', '/__control/reset')).status, 200);
    assert.equal((await svc.call('GET', '/api/users/current', { token })).status, 401);
    const again = await svc.login('admin');
    assert.equal((await svc.call('GET', `/api/departments/${made.json.data.department_id}`, { token: again })).status, 404);
    assert.equal((await svc.call('GET', '/api/stores', { token: again })).status, 200);
    const log = (await svc.call('GET', '/__control/requests')).json;
    // The log starts again at the reset.
    assert.deepEqual(log.map((r: any) => r.path), [
      '/api/users/current', '/api/users/login', `/api/departments/${made.json.data.department_id}`, '/api/stores',
    ]);
  });
});

describe('reset from the copy of the seed', () => {
  /** Every row of every table, in row order. */
  const dump = (service: TestService) => {
    const db = service.running.db;
    const tables = db.prepare("SELECT name FROM main.sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name").all() as { name: string }[];
    return Object.fromEntries(tables.map(({ name }) => [name, db.prepare(`SELECT rowid, * FROM main.${name} ORDER BY rowid`).all()]));
  };

  test('puts back exactly the data seeded at the start, after writes, uploads, sign-ins and generated records', async () => {
    const own = await startService({ testControl: true, scanDelayMs: 0 });
    try {
      const seeded = dump(own);
      const token = await own.login('admin');
      assert.equal((await own.call('POST', '/api/departments', { token, body: { name: '临时部门' } })).status, 200);
      const form = new FormData();
      form.append('scene', 'finance_refund_payment');
      form.append('file', new Blob(['%PDF-1.4'], { type: 'application/pdf' }), 'a.pdf');
      assert.equal((await own.call('POST', '/api/files/controlled-upload', { token, form })).status, 200);
      await own.call('POST', '/__control/generate', { body: { family: 'orders', count: 3 } });
      assert.notDeepEqual(dump(own), seeded);
      assert.equal((await own.call('POST', '/__control/reset')).status, 200);
      assert.deepEqual(dump(own), seeded);
      // and again from there
      await own.login('staff');
      await own.call('POST', '/__control/reset');
      assert.deepEqual(dump(own), seeded);
    } finally {
      await own.close();
    }
  });

  test('seeds afresh once the day has changed since the seed', async (t) => {
    const own = await startService({ testControl: true });
    try {
      const seededAt = () => (own.running.db.prepare("SELECT value FROM meta WHERE key = 'seeded'").get() as { value: string }).value;
      const first = seededAt();
      await own.call('POST', '/__control/reset');
      assert.equal(seededAt(), first);
      t.mock.timers.enable({ apis: ['Date'], now: Date.parse(first) + 24 * 3600 * 1000 });
      await own.call('POST', '/__control/reset');
      assert.equal(seededAt(), new Date(Date.parse(first) + 24 * 3600 * 1000).toISOString());
      t.mock.timers.reset();
    } finally {
      await own.close();
    }
  });

  test('drops the scripted scans still queued', async () => {
    const token = await svc.login('admin');
    await svc.call('POST', '/__control/tour-cost-claims/scan-script', { body: { states: ['scanning'], field: 'status' } });
    await svc.call('POST', '/__control/reset');
    const form = new FormData();
    form.append('scene', 'tour_cost_claim_business');
    form.append('file', new Blob(['%PDF-1.4'], { type: 'application/pdf' }), 'a.pdf');
    const again = await svc.login('admin');
    assert.notEqual(token, again);
    const id = (await svc.call('POST', '/api/files/controlled-upload', { token: again, form })).json.data.file_id;
    const scan = (await svc.call('GET', `/api/files/controlled/${id}/scan-status`, { token: again })).json.data;
    assert.equal(scan.scan_status, 'pending');
  });

  test('drops a request a rule delays, so it never runs against the new data', async () => {
    const token = await svc.login('admin');
    await rule({ method: 'POST', path: '/api/departments', delayHeadersMs: 5000, times: 1 });
    const late = svc.call('POST', '/api/departments', { token, body: { name: '迟到部门' } }).then(() => 'answered', () => 'dropped');
    // the rule is used up once the request is in its delay
    while ((await svc.call('GET', '/__control/rules')).json.length > 0) await new Promise((r) => setImmediate(r));
    await svc.call('POST', '/__control/reset');
    assert.equal(await late, 'dropped');
    const again = await svc.login('admin');
    const names = (await svc.call('GET', '/api/departments', { token: again })).json.data.map((d: { name: string }) => d.name);
    assert.ok(!names.includes('迟到部门'));
  });
});

describe('request log', () => {
  test('records arrival order, query, authorization, content type and bodies without passwords', async () => {
    const token = await svc.login('manager');
    await svc.call('GET', '/api/roles?page=1&per_page=5', { token });
    const form = new FormData();
    form.append('scene', 'finance_refund_payment');
    form.append('file', new Blob(['abc'], { type: 'application/pdf' }), 'a.pdf');
    await svc.call('POST', '/api/files/controlled-upload', { token, form, headers: { 'x-idempotency-key': 'upload-form:1' } });
    const log = (await svc.call('GET', '/__control/requests')).json;
    assert.equal(log.length, 3);
    const [login, roles, upload] = log;
    assert.equal(login.method, 'POST');
    assert.equal(login.hasAuthorization, false);
    assert.equal(login.contentType, 'application/json');
    assert.deepEqual(login.body, { username: 'manager', password: '***', client_type: 'enterprise_desktop' });
    assert.ok(!JSON.stringify(log).includes('Qinghe@2026'));
    assert.deepEqual(roles.query, { page: '1', per_page: '5' });
    assert.equal(roles.hasAuthorization, true);
    assert.equal(roles.body, null);
    assert.deepEqual([login.idempotencyKey, upload.idempotencyKey], [null, 'upload-form:1']);
    assert.ok(!Number.isNaN(Date.parse(roles.at)));
    assert.match(upload.contentType, /^multipart\/form-data/);
    assert.deepEqual(upload.body.fields, { scene: 'finance_refund_payment' });
    assert.deepEqual(upload.body.files, [{ field: 'file', filename: 'a.pdf', content_type: 'application/pdf', size: 3 }]);
    await svc.call('DELETE', '/__control/requests');
    assert.deepEqual((await svc.call('GET', '/__control/requests')).json, []);
  });
});

test('rules reach the files of the web root (holding the front end itself)', async () => {
  const fs = await import('node:fs');
  const os = await import('node:os');
  const path = await import('node:path');
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'local-service-root-'));
  fs.mkdirSync(path.join(dir, 'assets'));
  fs.writeFileSync(path.join(dir, 'index.html'), '<!doctype html>');
  fs.writeFileSync(path.join(dir, 'assets', 'app.js'), 'console.log(1)');
  const web = await startService({ testControl: true, webRoot: dir });
  try {
    await web.call('POST', '/__control/rules', { body: { path: '/assets/*', fail: { status: 500, body: 'down' } } });
    assert.equal((await web.call('GET', '/')).status, 200);
    const asset = await web.call('GET', '/assets/app.js');
    assert.equal(asset.status, 500);
    assert.equal(asset.text, 'down');
  } finally {
    await web.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
