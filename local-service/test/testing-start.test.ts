// The starter every other suite uses (testing/start.mjs): own port per
// service, test control, start failures with the service's own words, stop.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startStandIn } from '../testing/start.mjs';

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
