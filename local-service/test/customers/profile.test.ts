import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { recordingId } from '../../src/families/customers/profile.ts';
import { seedId } from '../../src/seed.ts';
import { startService, type TestService } from '../helpers.ts';

let svc: TestService;
let admin = '';
const first = seedId('customer:0');

before(async () => {
  svc = await startService({ testControl: true });
  admin = await svc.login('admin');
});
after(() => svc.close());

const get = (path: string, token = admin) => svc.call('GET', path, { token });

describe('profile analytics', () => {
  test('figures follow the orders and follow-ups of the customer', async () => {
    const orders = (await get(`/api/orders?customer_id=${first}&per_page=500`)).json.data.data as Array<{ total_amount: number; status: string }>;
    const res = await get(`/api/customers/${first}/profile`);
    assert.equal(res.status, 200, res.text);
    const p = res.json.data;
    const open = orders.filter((o) => !['cancelled', 'revoked'].includes(o.status));
    assert.equal(p.purchase_history.length, open.length);
    if (open.length) {
      assert.equal(p.order_count, open.length);
      const sum = p.product_type_distribution.reduce((s: number, e: { count: number }) => s + e.count, 0);
      assert.equal(sum, open.length);
    }
    // the three recorded calls and the seeded follow-up
    assert.equal(p.follow_up_count, 4);
    const byChannel = Object.fromEntries(p.interaction_channels.map((c: { label: string; count: number }) => [c.label, c.count]));
    assert.ok(byChannel['电话'] >= 3, JSON.stringify(byChannel));
    assert.equal(Object.values(byChannel).reduce((s: number, n) => s + (n as number), 0), 4);
  });

  for (const [name, path, token, status] of [
    ['without a token', `/api/customers/${first}/profile`, '', 401],
    ['an unknown customer', `/api/customers/${seedId('nobody')}/profile`, null, 404],
    ['a malformed id', '/api/customers/not-an-id/profile', null, 404],
  ] as const) {
    test(`${name}: ${status}`, async () => {
      const res = await get(path, token === null ? admin : token);
      assert.equal(res.status, status, res.text);
    });
  }
});

describe('call recordings', () => {
  const playback = (name: string) => get(`/api/customers/${first}/call-recordings/${recordingId(name)}/playback`);

  test('the follow-ups carry their recordings', async () => {
    const list = (await get(`/api/customers/${first}/follow-ups?per_page=100`)).json.data.data as Array<{ recording?: { recording_id: string; status: string } }>;
    const states = Object.fromEntries(list.filter((f) => f.recording).map((f) => [f.recording!.recording_id, f.recording!.status]));
    assert.deepEqual(states, { [recordingId('played')]: 'uploaded', [recordingId('missing')]: 'uploaded', [recordingId('uploading')]: 'uploading' });
  });

  test('segments come out of order and are served without a token; a lost one is a 404', async () => {
    const res = await playback('played');
    assert.equal(res.status, 200, res.text);
    const segments = res.json.data.segments as Array<{ sequence: number; url: string }>;
    assert.deepEqual(segments.map((s) => s.sequence), [3, 1, 2]);
    for (const s of segments) {
      const file = await fetch(s.url);
      assert.equal(file.status, 200);
      assert.equal(file.headers.get('content-type'), 'audio/wav');
      const bytes = Buffer.from(await file.arrayBuffer());
      assert.equal(bytes.subarray(0, 4).toString(), 'RIFF');
    }
    const lost = (await playback('missing')).json.data.segments[0].url;
    assert.equal((await fetch(lost)).status, 404);
  });

  for (const [name, path, token, status] of [
    ['a recording still uploading', `/api/customers/${first}/call-recordings/${recordingId('uploading')}/playback`, null, 409],
    ['a recording of another customer', `/api/customers/${seedId('customer:1')}/call-recordings/${recordingId('played')}/playback`, null, 404],
    ['without a token', `/api/customers/${first}/call-recordings/${recordingId('played')}/playback`, '', 401],
  ] as const) {
    test(`${name}: ${status}`, async () => {
      const res = await get(path, token === null ? admin : token);
      assert.equal(res.status, status, res.text);
    });
  }
});
