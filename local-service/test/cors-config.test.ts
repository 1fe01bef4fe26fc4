import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import os from 'node:os';
import path from 'node:path';
import { CLIENT_REQUEST_HEADERS, originAllowed, PREFLIGHT_MAX_AGE_SECONDS } from '../src/app.ts';
import { DEFAULT_CORS_ORIGINS, DEFAULT_PORT, parseOptions } from '../src/config.ts';
import { startService, type TestService } from './helpers.ts';

let svc: TestService;
before(async () => {
  svc = await startService();
});
after(() => svc.close());

const preflight = (origin: string, method = 'POST', headers = 'authorization,content-type,x-idempotency-key,if-match', path = '/api/users/login') =>
  fetch(`${svc.base}${path}`, {
    method: 'OPTIONS',
    headers: { origin, 'access-control-request-method': method, 'access-control-request-headers': headers },
  });
const headerList = (res: Response, name: string) =>
  (res.headers.get(name) ?? '').toLowerCase().split(/\s*,\s*/).filter(Boolean).sort();

describe('CORS', () => {
  test('preflight from the desktop origin app://localhost', async () => {
    const res = await preflight('app://localhost', 'PUT');
    assert.equal(res.status, 204);
    assert.equal(res.headers.get('access-control-allow-origin'), 'app://localhost');
    const allowed = (res.headers.get('access-control-allow-headers') ?? '').toLowerCase().split(/\s*,\s*/);
    for (const h of ['authorization', 'content-type', 'x-idempotency-key', 'if-match']) assert.ok(allowed.includes(h), h);
    assert.match(res.headers.get('access-control-allow-methods') ?? '', /PUT/);
    assert.equal(res.headers.get('access-control-allow-credentials'), null);
  });

  test('a preflight may be reused for ten minutes and allows exactly the headers the client sends', async () => {
    const cases: [string, string, string][] = [
      ['GET', 'authorization', '/api/users/current'],
      ['POST', 'authorization,content-type', '/api/departments'],
      ['PUT', 'authorization,content-type,if-match', `/api/departments/${encodeURIComponent('某 id')}`],
      ['DELETE', 'authorization,x-idempotency-key', '/api/payment-channel-applications/x'],
      ['POST', 'content-type', '/api/users/login?x=1'],
      // A header the client never sends is not allowed, so the browser refuses the call.
      ['POST', 'authorization,x-requested-with', '/api/files/upload'],
    ];
    for (const [method, requested, path] of cases) {
      const res = await preflight('app://localhost', method, requested, path);
      assert.equal(res.status, 204, path);
      assert.equal(res.headers.get('access-control-max-age'), String(PREFLIGHT_MAX_AGE_SECONDS), path);
      assert.deepEqual(headerList(res, 'access-control-allow-headers'), CLIENT_REQUEST_HEADERS.map((h) => h.toLowerCase()).sort(), path);
      assert.ok(headerList(res, 'access-control-allow-methods').includes(method.toLowerCase()), path);
    }
    assert.equal(PREFLIGHT_MAX_AGE_SECONDS, 600);
  });

  test('a preflight from another origin gets no CORS grant and no max age', async () => {
    const res = await preflight('http://evil.example');
    assert.equal(res.headers.get('access-control-allow-origin'), null);
    assert.equal(res.headers.get('access-control-max-age'), null);
  });

  test('a call answers the exposed headers the client reads', async () => {
    const res = await fetch(`${svc.base}/api/health`, { headers: { origin: 'app://localhost' } });
    assert.deepEqual(headerList(res, 'access-control-expose-headers'), ['content-disposition', 'idempotent-replayed']);
  });

  test('loopback origins on any port are allowed, others are not', async () => {
    for (const origin of ['http://127.0.0.1:5173', 'http://localhost:4173']) {
      assert.equal((await preflight(origin)).headers.get('access-control-allow-origin'), origin);
    }
    for (const origin of ['http://evil.example', 'http://127.0.0.1.evil.example:80', 'https://localhost:5173', 'app://localhost.evil']) {
      assert.equal((await preflight(origin)).headers.get('access-control-allow-origin'), null, origin);
    }
  });

  test('answers, failures included, carry the origin header', async () => {
    const res = await fetch(`${svc.base}/api/users/current`, { headers: { origin: 'app://localhost' } });
    assert.equal(res.status, 401);
    assert.equal(res.headers.get('access-control-allow-origin'), 'app://localhost');
  });

  test('origin patterns', () => {
    const cases: [string, boolean][] = [
      ['app://localhost', true],
      ['http://127.0.0.1:1', true],
      ['http://127.0.0.1', false],
      ['http://127.0.0.1:abc', false],
      ['http://localhost:8080/x', false],
    ];
    for (const [origin, ok] of cases) assert.equal(originAllowed(DEFAULT_CORS_ORIGINS, origin), ok, origin);
  });
});

describe('settings', () => {
  test('defaults', () => {
    const o = parseOptions([], {});
    assert.equal(o.port, DEFAULT_PORT);
    assert.equal(o.host, '127.0.0.1');
    assert.equal(o.memory, false);
    assert.equal(o.testControl, false);
    assert.equal(o.dataFile, path.join(os.homedir(), '.local', 'share', 'mirovel-local-service', 'data.sqlite'));
    assert.equal(o.demoPassword, 'Qinghe@2026');
    assert.equal(o.scanDelayMs, 3000);
  });

  test('flags and environment', () => {
    const o = parseOptions(
      ['--port', '0', '--memory', '--test-control', '--web-root=/tmp/dist', '--scan-delay-ms', '50'],
      { XDG_DATA_HOME: '/data', LOCAL_SERVICE_DEMO_PASSWORD: 'pw', LOCAL_SERVICE_CORS_ORIGINS: 'app://localhost, http://10.0.0.1:*' },
    );
    assert.equal(o.port, 0);
    assert.equal(o.memory, true);
    assert.equal(o.dataFile, ':memory:');
    assert.equal(o.testControl, true);
    assert.equal(o.webRoot, '/tmp/dist');
    assert.equal(o.scanDelayMs, 50);
    assert.equal(o.demoPassword, 'pw');
    assert.deepEqual(o.corsOrigins, ['app://localhost', 'http://10.0.0.1:*']);
    assert.equal(parseOptions([], { XDG_DATA_HOME: '/data' }).dataFile, '/data/mirovel-local-service/data.sqlite');
    assert.equal(parseOptions([], { LOCAL_SERVICE_PORT: '9001' }).port, 9001);
    assert.equal(parseOptions(['--data', '/tmp/x.sqlite'], {}).dataFile, '/tmp/x.sqlite');
  });

  const refused: [string, string[]][] = [
    ['a non-loopback host', ['--host', '0.0.0.0']],
    ['a public host', ['--host', '192.168.1.5']],
    ['an unknown flag', ['--verbose']],
    ['a port that is not a number', ['--port', 'abc']],
    ['a flag without its value', ['--data']],
  ];
  for (const [name, argv] of refused) {
    test(`refuses ${name}`, () => assert.throws(() => parseOptions(argv, {})));
  }
  test('accepts other loopback hosts', () => {
    for (const host of ['127.0.0.1', '127.0.0.2', 'localhost', '::1']) assert.equal(parseOptions(['--host', host], {}).host, host);
  });
});
