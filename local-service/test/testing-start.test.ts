// The starter every other suite uses (testing/start.mjs): own port per
// service, test control, start failures with the service's own words, stop,
// the bundle it builds once and runs.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { serviceDir, startStandIn } from '../testing/start.mjs';

const answers = (url: string) => fetch(`${url}/api/health`).then((r) => r.ok, () => false);

test('two services at once, each on its own port with its test control; stop ends each', async () => {
  const [a, b] = await Promise.all([startStandIn(), startStandIn()]);
  try {
    assert.notEqual(a.port, b.port);
    assert.equal(a.url, `http://127.0.0.1:${a.port}`);
    assert.ok(await answers(a.url));
    await fetch(`${a.url}/api/users/login`, {
      method: 'POST',
      headers: { 'content-type': 'application/json' },
      body: JSON.stringify({ username: 'admin', password: 'wrong', client_type: 'enterprise_desktop' }),
    });
    const logins = async (service: typeof a) => (await service.control.requests()).filter((r) => r.path === '/api/users/login');
    assert.equal((await logins(a)).length, 1);
    assert.equal((await logins(b)).length, 0);
    await a.control.reset();
    assert.deepEqual(await a.control.requests(), []);
  } finally {
    await a.stop();
    await b.stop();
  }
  assert.equal(await answers(a.url), false);
  assert.equal(await answers(b.url), false);
  await a.stop(); // a second stop is harmless
});

test('a service that cannot start rejects at once with what it printed', async () => {
  const started = Date.now();
  await assert.rejects(startStandIn({ args: ['--no-such-flag'] }), (error: Error) => {
    assert.match(error.message, /exited \(2\) before listening/);
    assert.match(error.message, /unknown argument: --no-such-flag/);
    return true;
  });
  assert.ok(Date.now() - started < 30000);
});

test('extra environment reaches the service', async () => {
  const service = await startStandIn({ env: { LOCAL_SERVICE_DEMO_PASSWORD: 'Other#2027' } });
  try {
    const res = await fetch(`${service.url}/api/users/login`, {
      method: 'POST',
      headers: { 'content-type': 'application/json' },
      body: JSON.stringify({ username: 'admin', password: 'Other#2027', client_type: 'enterprise_desktop' }),
    });
    assert.equal(res.status, 200);
  } finally {
    await service.stop();
  }
});

describe('the bundle it runs', () => {
  // A copy of the service whose node_modules links to the real packages, so its
  // bundles are built in a folder of its own.
  const copy = () => {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'stand-in-copy-'));
    fs.cpSync(path.join(serviceDir, 'src'), path.join(dir, 'src'), { recursive: true });
    for (const file of ['package.json', 'package-lock.json']) fs.copyFileSync(path.join(serviceDir, file), path.join(dir, file));
    fs.mkdirSync(path.join(dir, 'node_modules'));
    for (const name of fs.readdirSync(path.join(serviceDir, 'node_modules'))) {
      if (name !== '.cache') fs.symlinkSync(path.join(serviceDir, 'node_modules', name), path.join(dir, 'node_modules', name));
    }
    return dir;
  };
  const starter = path.join(serviceDir, 'testing', 'start.mjs');
  // A starter in a process of its own (the service directory is read when the module loads).
  const startIn = (dir: string) =>
    new Promise<{ code: number | null; out: string }>((resolve) => {
      const script = `import { startStandIn } from ${JSON.stringify(starter)};
        try {
          const s = await startStandIn();
          const res = await fetch(s.url + '/api/health');
          console.log('HEALTH ' + res.status);
          await s.stop();
        } catch (e) { console.log('FAILED ' + e.message); process.exitCode = 3; }`;
      const child = spawn(process.execPath, ['--input-type=module', '-e', script], { env: { ...process.env, STAND_IN_DIR: dir } });
      let out = '';
      child.stdout.on('data', (d) => (out += d));
      child.stderr.on('data', (d) => (out += d));
      child.on('exit', (code) => resolve({ code, out }));
    });
  const bundles = (dir: string) => fs.readdirSync(path.join(dir, 'node_modules', '.cache', 'stand-in'));

  test('starters in several processes at once build one bundle under the lock and all run it', async () => {
    const dir = copy();
    try {
      const runs = await Promise.all([startIn(dir), startIn(dir), startIn(dir)]);
      for (const run of runs) assert.match(run.out, /HEALTH 200/, run.out);
      const built = bundles(dir);
      assert.equal(built.length, 1, built.join(' '));
      assert.match(built[0], /^main-[0-9a-f]{16}\.mjs$/);
      // a change of the source is a new bundle
      fs.appendFileSync(path.join(dir, 'src', 'main.ts'), '\n// changed\n');
      assert.match((await startIn(dir)).out, /HEALTH 200/);
      assert.equal(bundles(dir).filter((name) => name.endsWith('.mjs')).length, 2);
    } finally {
      fs.rmSync(dir, { recursive: true, force: true });
    }
  });

  test('a source that does not build fails the start with the compiler’s words', async () => {
    const dir = copy();
    try {
      fs.appendFileSync(path.join(dir, 'src', 'config.ts'), '\nexport const broken = ;\n');
      const run = await startIn(dir);
      assert.equal(run.code, 3, run.out);
      assert.match(run.out, /FAILED the stand-in bundle could not be built: .*config\.ts/s);
      assert.deepEqual(bundles(dir), []);
    } finally {
      fs.rmSync(dir, { recursive: true, force: true });
    }
  });
});
