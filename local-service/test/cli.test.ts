// The service as scripts start it: a real process, its LISTENING line, its data file.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, type ChildProcess } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.dirname(path.dirname(fileURLToPath(import.meta.url)));
const children: ChildProcess[] = [];
after(() => {
  for (const c of children) if (c.exitCode === null) c.kill('SIGKILL');
});

function start(command: string, args: string[], env: NodeJS.ProcessEnv = {}): Promise<{ child: ChildProcess; base: string }> {
  const child = spawn(command, args, { cwd: root, env: { ...process.env, ...env }, stdio: ['ignore', 'pipe', 'pipe'] });
  children.push(child);
  return new Promise((resolve, reject) => {
    let out = '';
    let err = '';
    const timer = setTimeout(() => reject(new Error(`no LISTENING line: ${out} ${err}`)), 60_000);
    child.stderr!.on('data', (d) => (err += d));
    child.stdout!.on('data', (d) => {
      out += d;
      const m = /^LISTENING (http:\/\/127\.0\.0\.1:\d+)$/m.exec(out);
      if (m) {
        clearTimeout(timer);
        resolve({ child, base: m[1] });
      }
    });
    child.on('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`exited ${code}: ${out} ${err}`));
    });
  });
}

const stop = (child: ChildProcess) =>
  new Promise<number | null>((resolve) => {
    child.removeAllListeners('exit');
    child.once('exit', (code) => resolve(code));
    child.kill('SIGTERM');
  });

const login = async (base: string) => {
  const res = await fetch(`${base}/api/users/login`, {
    method: 'POST',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify({ username: 'admin', password: 'Qinghe@2026', client_type: 'enterprise_desktop' }),
  });
  return ((await res.json()) as any).data.token as string;
};

test('npm start prints its address and serves the API', async () => {
  const { child, base } = await start('npm', ['start', '--silent', '--', '--port', '0', '--memory']);
  const res = await fetch(`${base}/api/health`);
  assert.deepEqual(await res.json(), { code: 0, message: 'success', data: { status: 'ok' }, errors: null });
  await stop(child); // npm itself ends by the signal; what matters is that the service is gone
  let gone = false;
  for (let i = 0; i < 50 && !gone; i++) {
    gone = await fetch(`${base}/api/health`).then(() => false, () => true);
    if (!gone) await new Promise((r) => setTimeout(r, 100));
  }
  assert.ok(gone, 'service still answers after SIGTERM');
});

test('a data file keeps records across restarts and is seeded once', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'local-service-'));
  const data = path.join(dir, 'sub', 'data.sqlite');
  const args = ['--import', 'tsx', 'src/main.ts', '--port', '0', '--data', data];
  try {
    const first = await start(process.execPath, args);
    const token = await login(first.base);
    const made = await fetch(`${first.base}/api/departments`, {
      method: 'POST',
      headers: { 'content-type': 'application/json', authorization: `Bearer ${token}` },
      body: JSON.stringify({ name: '持久部门' }),
    });
    const id = ((await made.json()) as any).data.department_id;
    assert.equal(await stop(first.child), 0);

    const second = await start(process.execPath, args);
    const res = await fetch(`${second.base}/api/departments?include_inactive=true`, { headers: { authorization: `Bearer ${token}` } });
    const list = ((await res.json()) as any).data as any[];
    assert.ok(list.some((d) => d.department_id === id), 'record kept');
    assert.equal(list.filter((d) => d.name === '总经办').length, 1, 'seeded once');
    assert.equal(await stop(second.child), 0);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('serves a web root beside the API', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'local-service-web-'));
  fs.writeFileSync(path.join(dir, 'index.html'), '<!doctype html><title>web</title>');
  try {
    const { child, base } = await start(process.execPath, ['--import', 'tsx', 'src/main.ts', '--port', '0', '--memory', '--web-root', dir]);
    const page = await fetch(`${base}/`);
    assert.equal(page.status, 200);
    assert.match(await page.text(), /<title>web<\/title>/);
    const api = await fetch(`${base}/api/nothing`);
    assert.equal(((await api.json()) as any).message, '接口不存在');
    assert.equal(await stop(child), 0);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('refuses to listen beyond loopback', async () => {
  const child = spawn(process.execPath, ['--import', 'tsx', 'src/main.ts', '--host', '0.0.0.0'], { cwd: root, stdio: ['ignore', 'pipe', 'pipe'] });
  let err = '';
  child.stderr.on('data', (d) => (err += d));
  const code = await new Promise((r) => child.on('exit', r));
  assert.equal(code, 2);
  assert.match(err, /loopback/);
});

test('ends when the process that started it dies without passing a signal on', async () => {
  // "; true" keeps the shell as a real parent instead of letting it exec the service.
  const { child, base } = await start('sh', ['-c', `${process.execPath} --import tsx src/main.ts --port 0 --memory; true`]);
  child.kill('SIGKILL');
  let gone = false;
  for (let i = 0; i < 60 && !gone; i++) {
    gone = await fetch(`${base}/api/health`).then(() => false, () => true);
    if (!gone) await new Promise((r) => setTimeout(r, 100));
  }
  assert.ok(gone, 'service outlived its parent');
});

test('a keyed write: a repeat while it runs is refused; killed with its key taken, the retry after a restart saves once', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'local-service-keyed-'));
  const args = ['--import', 'tsx', 'src/main.ts', '--port', '0', '--data', path.join(dir, 'data.sqlite'), '--test-control'];
  const post = (base: string, token: string, name: string, key: string) =>
    fetch(`${base}/api/departments`, {
      method: 'POST',
      headers: { 'content-type': 'application/json', authorization: `Bearer ${token}`, 'x-idempotency-key': key },
      body: JSON.stringify({ name }),
    });
  const control = (base: string, method: string, what: string, body?: unknown) =>
    fetch(`${base}/__control/${what}`, { method, headers: { 'content-type': 'application/json' }, body: body === undefined ? undefined : JSON.stringify(body) }).then((r) => r.json() as Promise<any>);
  const heldOnce = async (base: string) => {
    while ((await control(base, 'GET', 'held')).waiting !== 1) await new Promise((r) => setImmediate(r));
  };
  const named = async (base: string, token: string, name: string) => {
    const res = await fetch(`${base}/api/departments?include_inactive=true`, { headers: { authorization: `Bearer ${token}` } });
    return (((await res.json()) as any).data as any[]).filter((d) => d.name === name).length;
  };
  try {
    const first = await start(process.execPath, args);
    const token = await login(first.base);
    const hold = { method: 'POST', path: '/api/departments', holdAfterKey: true, times: 1 };

    await control(first.base, 'POST', 'rules', hold);
    const running = post(first.base, token, '并行部门', 'key-running');
    await heldOnce(first.base);
    const repeat = await post(first.base, token, '并行部门', 'key-running');
    assert.equal(repeat.status, 409);
    assert.equal(((await repeat.json()) as any).message, '相同的请求正在处理中，请稍后再试');
    assert.equal((await post(first.base, token, '别的部门', 'key-running')).status, 409);
    await control(first.base, 'POST', 'release');
    assert.equal((await running).status, 200);
    assert.equal((await post(first.base, token, '并行部门', 'key-running')).headers.get('idempotent-replayed'), 'true');
    assert.equal(await named(first.base, token, '并行部门'), 1);

    await control(first.base, 'POST', 'rules', hold);
    const interrupted = post(first.base, token, '断电部门', 'key-killed').catch(() => null);
    await heldOnce(first.base);
    const exited = new Promise((r) => first.child.once('exit', r));
    first.child.kill('SIGKILL');
    await exited;
    assert.equal(await interrupted, null);

    const second = await start(process.execPath, args);
    const again = await login(second.base);
    const retry = await post(second.base, again, '断电部门', 'key-killed');
    assert.equal(retry.status, 200, await retry.clone().text());
    assert.equal(retry.headers.get('idempotent-replayed'), null);
    assert.equal((await post(second.base, again, '断电部门', 'key-killed')).headers.get('idempotent-replayed'), 'true');
    assert.equal(await named(second.base, again, '断电部门'), 1);
    assert.equal(await stop(second.child), 0);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('the request log lines show addresses without their keys and secret query values', async () => {
  const { child, base } = await start(process.execPath, ['--import', 'tsx', 'src/main.ts', '--port', '0', '--memory'], { LOCAL_SERVICE_LOG: '1' });
  let out = '';
  child.stdout!.on('data', (d) => (out += d));
  child.stderr!.on('data', (d) => (out += d));
  await fetch(`${base}/api/tour-cost-claims/attachment-files/LOG-TICKET-1`);
  await fetch(`${base}/api/products?keyword=x&token=LOG-TOKEN-1`);
  assert.equal(await stop(child), 0);
  assert.ok(out.includes('/api/tour-cost-claims/attachment-files/***') && out.includes('/api/products?keyword=x&token=***'), out);
  assert.ok(!out.includes('LOG-TICKET-1') && !out.includes('LOG-TOKEN-1'), out);
});
