import net from 'node:net';
import assert from 'node:assert/strict';
import { after, before, beforeEach } from 'node:test';
import { buildService, listen, type BuildHooks, type RunningService } from '../src/app.ts';
import { testOptions, type ServiceOptions } from '../src/config.ts';

export const PASSWORD = 'Qinghe@2026';

export interface Answer {
  status: number;
  headers: Headers;
  text: string;
  json: any;
}

export interface TestService {
  base: string;
  running: RunningService;
  call(method: string, path: string, init?: { token?: string; body?: unknown; headers?: Record<string, string>; form?: FormData; signal?: AbortSignal }): Promise<Answer>;
  login(username: string): Promise<string>;
  close(): Promise<void>;
}

/** A real service on a free loopback port, in memory. */
export async function startService(overrides: Partial<ServiceOptions> = {}, hooks: BuildHooks = {}): Promise<TestService> {
  const running = await buildService(testOptions(overrides), hooks);
  const base = await listen(running);
  const call: TestService['call'] = async (method, path, init = {}) => {
    const headers: Record<string, string> = { ...init.headers };
    if (init.token) headers.authorization = `Bearer ${init.token}`;
    let body: string | FormData | undefined;
    if (init.form) body = init.form;
    else if (init.body !== undefined) {
      body = typeof init.body === 'string' ? init.body : JSON.stringify(init.body);
      headers['content-type'] ??= 'application/json';
    }
    const res = await fetch(base + path, { method, headers, body, signal: init.signal });
    const text = await res.text();
    let json: any;
    try {
      json = text ? JSON.parse(text) : undefined;
    } catch {
      json = undefined;
    }
    return { status: res.status, headers: res.headers, text, json };
  };
  const login = async (username: string) => {
    const res = await call('POST', '/api/users/login', {
      body: { username, password: PASSWORD, client_type: 'enterprise_desktop' },
    });
    if (res.status !== 200) throw new Error(`login ${username} failed: ${res.text}`);
    return res.json.data.token as string;
  };
  return { base, running, call, login, close: () => running.app.close() };
}

export const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

export interface RawAnswer {
  status: number;
  headers: Record<string, string>;
  body: string;
  json: any;
}

/**
 * Sends bytes as they stand over a plain socket (for requests a client library refuses to
 * send) and reads the answer until the service closes the connection.
 */
export function rawRequest(base: string, request: string, options: { halfClose?: boolean; timeoutMs?: number } = {}): Promise<RawAnswer> {
  const { hostname, port } = new URL(base);
  return new Promise((resolve, reject) => {
    const socket = net.connect(Number(port), hostname);
    const chunks: Buffer[] = [];
    const timer = setTimeout(() => {
      socket.destroy();
      reject(new Error(`no answer within ${options.timeoutMs ?? 5000} ms`));
    }, options.timeoutMs ?? 5000);
    socket.on('data', (d) => chunks.push(d));
    socket.on('error', () => {});
    socket.on('close', () => {
      clearTimeout(timer);
      const text = Buffer.concat(chunks).toString('utf8');
      const split = text.indexOf('\r\n\r\n');
      const m = /^HTTP\/1\.1 (\d{3})/.exec(text);
      if (!m || split < 0) return reject(new Error(`not an HTTP answer: ${JSON.stringify(text.slice(0, 200))}`));
      const headers: Record<string, string> = {};
      for (const line of text.slice(0, split).split('\r\n').slice(1)) {
        const colon = line.indexOf(':');
        headers[line.slice(0, colon).trim().toLowerCase()] = line.slice(colon + 1).trim();
      }
      const body = text.slice(split + 4);
      let json: any;
      try {
        json = JSON.parse(body);
      } catch {
        json = undefined;
      }
      resolve({ status: Number(m[1]), headers, body, json });
    });
    socket.write(request);
    if (options.halfClose) socket.end();
  });
}

/** Calls as a signed-in demo user (tokens by user name); `data` insists on success and gives the envelope's data. */
export function userCalls(svc: () => TestService, tokens: Record<string, string>) {
  const call = (user: string, method: string, path: string, body?: unknown, headers?: Record<string, string>) =>
    svc().call(method, path, { token: tokens[user], body, headers });
  const data = async (user: string, method: string, path: string, body?: unknown, headers?: Record<string, string>) => {
    const res = await call(user, method, path, body, headers);
    if (res.status >= 300) throw new Error(`${method} ${path}: ${res.status} ${res.text}`);
    return res.json?.data;
  };
  return { call, data };
}

/**
 * One service for a test file with the test control on, back to its seed before each test with
 * fresh tokens of these demo users; `calls` are userCalls over them.
 */
export function useResetService(users: readonly string[], overrides: Partial<ServiceOptions> = {}) {
  const tokens: Record<string, string> = {};
  let svc: TestService | undefined;
  const current = () => {
    if (!svc) throw new Error('the service has not started');
    return svc;
  };
  before(async () => {
    svc = await startService({ testControl: true, ...overrides });
  });
  beforeEach(async () => {
    await fetch(`${current().base}/__control/reset`, { method: 'POST' });
    for (const u of users) tokens[u] = await current().login(u);
  });
  after(() => svc?.close());
  return { service: current, tokens, ...userCalls(current, tokens) };
}

/**
 * Generates two batches (300 and 250) of a family's records and checks that its list pages
 * them together with what was there, every record once; gives the count there was before.
 */
export async function generatedBatchesPage(base: string, family: string, page: (query: string) => Promise<any>, idOf: (row: any) => string): Promise<number> {
  const generate = (count: number) =>
    fetch(`${base}/__control/generate`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ family, count }) });
  const seeded = (await page('per_page=1')).total as number;
  assert.equal((await generate(300)).status, 200);
  assert.equal((await generate(250)).status, 200);
  const pages = Math.ceil((seeded + 550) / 100);
  const last = await page(`per_page=100&page=${pages}`);
  assert.deepEqual([last.total, last.last_page, last.data.length], [seeded + 550, pages, (seeded + 550) % 100 || 100]);
  const ids = new Set<string>();
  for (let p = 1; p <= pages; p++) for (const row of (await page(`per_page=100&page=${p}`)).data) ids.add(idOf(row));
  assert.equal(ids.size, seeded + 550);
  return seeded;
}
