// The answer envelope, and the failures of the HTTP layer itself: what the parser, the router
// and the body readers refuse is answered in the envelope with a Chinese text, and deep bodies
// never exhaust the stack.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { redact } from '../../src/control.ts';
import { ApiError } from '../../src/http/envelope.ts';
import { jsonDepth, MAX_JSON_DEPTH, TOO_DEEP_MESSAGE } from '../../src/http/framework-errors.ts';
import { canonicalJSON } from '../../src/http/routes.ts';
import { rawRequest, startService, type TestService } from '../helpers.ts';

let svc: TestService;
let token: string;
before(async () => {
  svc = await startService({ testControl: true });
  token = await svc.login('admin');
});
after(() => svc.close());

const CJK = /[\u4e00-\u9fff]/;
const nestedArrays = (n: number) => `${'['.repeat(n)}${']'.repeat(n)}`;
const nestedObjects = (n: number) => `${'{"a":'.repeat(n)}1${'}'.repeat(n)}`;

function assertEnvelopeFailure(json: any, status: number, message?: string | RegExp) {
  assert.ok(json, 'an envelope body');
  assert.deepEqual(Object.keys(json).sort(), ['code', 'data', 'errors', 'message']);
  assert.equal(json.code, status);
  assert.equal(json.data, null);
  assert.equal(json.errors, null);
  assert.match(json.message, CJK);
  if (typeof message === 'string') assert.equal(json.message, message);
  else if (message) assert.match(json.message, message);
}

describe('envelope', () => {
  test('success answers carry code 0, message, data and errors', async () => {
    const res = await svc.call('GET', '/api/health');
    assert.equal(res.status, 200);
    assert.match(res.headers.get('content-type') ?? '', /application\/json/);
    assert.deepEqual(res.json, { code: 0, message: 'success', data: { status: 'ok' }, errors: null });
  });

  test('an unknown operation is a 404 envelope with a Chinese message', async () => {
    const res = await svc.call('GET', '/api/no-such-family');
    assert.equal(res.status, 404);
    assert.deepEqual(res.json, { code: 404, message: '接口不存在', data: null, errors: null });
  });

  test('broken and empty JSON bodies fail like the decoder of the service', async () => {
    const broken = await svc.call('POST', '/api/users/login', { body: '{"username":' });
    assert.equal(broken.status, 400);
    assert.equal(broken.json.code, 400);
    assert.match(broken.json.message, /invalid character/);
    const empty = await svc.call('POST', '/api/users/login', { body: '', headers: { 'content-type': 'application/json' } });
    assert.equal(empty.status, 400);
    assert.equal(empty.json.message, 'EOF');
  });
});

describe('deeply nested JSON', () => {
  const deep: [string, string][] = [
    ['5000 levels of arrays', nestedArrays(5000)],
    ['5000 levels of objects', nestedObjects(5000)],
    ['200000 levels of arrays', nestedArrays(200_000)],
  ];
  // An idempotency key makes the service hash the body; test control logs it redacted.
  for (const [name, body] of deep) {
    test(`${name} is refused with a 400, also with an idempotency key`, async () => {
      for (const headers of [{}, { 'x-idempotency-key': `deep-${name}` }] as Record<string, string>[]) {
        const res = await svc.call('POST', '/api/departments', { token, body, headers });
        assert.equal(res.status, 400);
        assertEnvelopeFailure(res.json, 400, TOO_DEEP_MESSAGE);
      }
    });
  }

  test(`a body of ${MAX_JSON_DEPTH} levels is still read, hashed and logged`, async () => {
    // The object itself is level 1, so the nested value may hold MAX - 1 more.
    const body = `{"name":"层级部门","extra":${nestedArrays(MAX_JSON_DEPTH - 1)}}`;
    const headers = { 'x-idempotency-key': 'deep-ok' };
    const first = await svc.call('POST', '/api/departments', { token, body, headers });
    assert.equal(first.status, 200, first.text);
    const again = await svc.call('POST', '/api/departments', { token, body, headers });
    assert.equal(again.headers.get('idempotent-replayed'), 'true');
    const log = (await svc.call('GET', '/__control/requests')).json as any[];
    assert.equal(log.at(-1).body.name, '层级部门');
    const tooDeep = `{"name":"层级部门","extra":${nestedArrays(MAX_JSON_DEPTH)}}`;
    assert.equal((await svc.call('POST', '/api/departments', { token, body: tooDeep })).status, 400);
  });

  test('the depth count ignores brackets inside strings', () => {
    const cases: [string, number][] = [
      ['{}', 1],
      ['1', 0],
      ['[[],[[]]]', 3],
      ['{"a":"[[[[{{"}', 1],
      ['{"a\\"[[":"\\\\"}', 1],
      ['["\\"", ["x"]]', 2],
    ];
    for (const [text, depth] of cases) assert.equal(jsonDepth(text), depth, text);
    assert.equal(jsonDepth(nestedArrays(1_000_000)), MAX_JSON_DEPTH + 1, 'stops counting past the limit');
  });

  test('the canonical form and the log redaction stop at the limit instead of recursing on', () => {
    let value: unknown = 1;
    for (let i = 0; i < 10_000; i++) value = { password: 'Secret#1', next: value };
    assert.throws(() => canonicalJSON(value), (e: unknown) => e instanceof ApiError && e.status === 400);
    const redacted = JSON.stringify(redact(value));
    assert.ok(!redacted.includes('Secret#1'));
    assert.ok(jsonDepth(redacted) <= MAX_JSON_DEPTH + 2);
  });
});

describe('failures before any route runs', () => {
  const post = (headers: string, body = '') =>
    `POST /api/users/login HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n${headers}\r\n${body}`;
  const cases: [string, string, number, string | RegExp, { halfClose?: boolean }?][] = [
    ['bad percent-encoding in the path', 'GET /api/stores/%zz HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n', 400, '请求地址的百分号编码不正确'],
    ['a path escape that is not UTF-8', 'GET /api/%E0%A4%A HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n', 400, '请求地址的百分号编码不正确'],
    ['bad percent-encoding in the query', 'GET /api/health?keyword=%zz HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n', 400, '请求地址的百分号编码不正确'],
    ['a path parameter over the length limit', `GET /api/departments/${'a'.repeat(500)} HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n`, 414, '请求地址过长'],
    ['oversized headers', `GET /api/health HTTP/1.1\r\nHost: x\r\nX-Big: ${'a'.repeat(20_000)}\r\nConnection: close\r\n\r\n`, 431, '请求头过大'],
    ['a Content-Length that is not a number', post('Content-Type: application/json\r\nContent-Length: abc\r\n', '{}'), 400, '请求内容长度与 Content-Length 不符'],
    ['two different Content-Lengths', post('Content-Type: application/json\r\nContent-Length: 2\r\nContent-Length: 3\r\n', '{}'), 400, '请求内容长度与 Content-Length 不符'],
    ['a body shorter than its Content-Length', post('Content-Type: application/json\r\nContent-Length: 100\r\n', '{}'), 400, '请求内容长度与 Content-Length 不符', { halfClose: true }],
    ['a body longer than its Content-Length', post('Content-Type: application/json\r\nContent-Length: 3\r\n', '{"username":"admin"}'), 400, CJK],
    ['Content-Length beside chunked transfer', post('Content-Type: application/json\r\nContent-Length: 2\r\nTransfer-Encoding: chunked\r\n', '{}'), 400, '请求格式不正确'],
    ['a request line that is not HTTP', 'HELLO\r\n\r\n', 400, '请求格式不正确'],
    ['invalid JSON', post('Content-Type: application/json\r\nContent-Length: 12\r\n', '{"username":'), 400, /^请求内容不是有效的 JSON：invalid character/],
    ['an unsupported media type', post('Content-Type: text/xml\r\nContent-Length: 7\r\n', '<x></x>'), 415, '不支持的请求内容类型'],
    ['a body over the service limit', post(`Content-Type: application/json\r\nContent-Length: ${17 * 1024 * 1024}\r\n`), 413, '上传内容超过允许大小'],
  ];
  for (const [name, request, status, message, options] of cases) {
    test(`${name}: ${status} in the envelope`, async () => {
      const res = await rawRequest(svc.base, request, options);
      assert.equal(res.status, status, res.body);
      assert.match(res.headers['content-type'] ?? '', /^application\/json; charset=utf-8/);
      assertEnvelopeFailure(res.json, status, message);
    });
  }

  test('a refused address still carries the CORS headers for an allowed origin', async () => {
    for (const target of ['/api/stores/%zz', '/api/health?x=%E0']) {
      const res = await rawRequest(svc.base, `GET ${target} HTTP/1.1\r\nHost: x\r\nOrigin: app://localhost\r\nConnection: close\r\n\r\n`);
      assert.equal(res.status, 400);
      assert.equal(res.headers['access-control-allow-origin'], 'app://localhost', target);
    }
    const other = await rawRequest(svc.base, 'GET /api/stores/%zz HTTP/1.1\r\nHost: x\r\nOrigin: http://evil.example\r\nConnection: close\r\n\r\n');
    assert.equal(other.headers['access-control-allow-origin'], undefined);
  });

  test('well-formed escapes still pass, and the service answers on after refusals', async () => {
    const ok = await svc.call('GET', `/api/stores?keyword=${encodeURIComponent('海淀 %_')}`, { token });
    assert.equal(ok.status, 200);
    assert.equal((await svc.call('GET', '/api/health')).status, 200);
  });
});
