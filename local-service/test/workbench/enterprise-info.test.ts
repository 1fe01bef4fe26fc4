import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { startService, type TestService } from '../helpers.ts';

let svc: TestService;
let admin = '';
before(async () => {
  svc = await startService();
  admin = await svc.login('admin');
});
after(() => svc.close());

const put = (body: unknown, token = admin) => svc.call('PUT', '/api/enterprises/info', { token, body });
const png = (extraBytes = 0) => `data:image/png;base64,${Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), Buffer.alloc(extraBytes)]).toString('base64')}`;

describe('enterprise information update', () => {
  test('merges the subset sent; the capacity flag alone leaves the rest', async () => {
    const before = (await svc.call('GET', '/api/enterprises/info', { token: admin })).json.data;
    const basic = await put({ name: ' 青禾旅行集团 ', contact_email: '', short_name: '青禾' });
    assert.equal(basic.status, 200, basic.text);
    assert.deepEqual([basic.json.data.name, basic.json.data.enterprise_name, basic.json.data.contact_email], ['青禾旅行集团', '青禾旅行集团', '']);
    assert.equal(basic.json.data.departure_capacity_manual_confirmation, before.departure_capacity_manual_confirmation);
    const flag = await put({ departure_capacity_manual_confirmation: false });
    assert.deepEqual([flag.json.data.departure_capacity_manual_confirmation, flag.json.data.short_name, flag.json.data.address], [false, '青禾', before.address]);
  });

  test('refusals: permission, empty name, bad e-mail, logos not PNG/JPEG/WEBP or over 2 MiB', async () => {
    const staff = await svc.login('nocodes');
    assert.equal((await put({ name: 'x' }, staff)).status, 403);
    const cases: [unknown, number][] = [
      [{ name: '  ' }, 400],
      [{ contact_email: 'a@b' }, 400],
      [{ contact_email: 'a b@c.d' }, 400],
      [{ logo: 'data:image/gif;base64,R0lGODlhAQABAAAAACw=' }, 400],
      [{ logo: `data:image/png;base64,${Buffer.from('not a png at all').toString('base64')}` }, 400],
      [{ logo: 'javascript:alert(1)' }, 400],
      [{ logo: png(2 * 1024 * 1024 - 8 + 1) }, 400],
      [{ logo: png(2 * 1024 * 1024 - 8) }, 200],
      [{ logo: '' }, 200],
    ];
    for (const [body, status] of cases) {
      const res = await put(body);
      assert.equal(res.status, status, `${JSON.stringify(body).slice(0, 60)}: ${res.text.slice(0, 200)}`);
    }
  });
});
