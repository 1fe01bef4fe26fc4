import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { PASSWORD, startService, type TestService } from '../helpers.ts';

let svc: TestService;
before(async () => {
  svc = await startService();
});
after(() => svc.close());

const PNG = Buffer.from(
  '89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c4890000000d49444154789c6360f8cfc0f01f0005000201a3f2a8a50000000049454e44ae426082',
  'hex',
);
const avatarForm = (name: string, type: string, content: Uint8Array) => {
  const f = new FormData();
  f.append('file', new Blob([content as BlobPart], { type }), name);
  return f;
};
const login = (username: string, password: string) =>
  svc.call('POST', '/api/users/login', { body: { username, password, client_type: 'enterprise_desktop' } });

describe('users/profile', () => {
  test('changes the name and answers the user record', async () => {
    const token = await svc.login('staff');
    const res = await svc.call('PUT', '/api/users/profile', { token, body: { real_name: '  张伟伟 ' } });
    assert.equal(res.status, 200, res.text);
    assert.equal(res.json.data.real_name, '张伟伟');
    assert.equal(res.json.data.username, 'staff');
    assert.equal((await svc.call('GET', '/api/users/current', { token })).json.data.real_name, '张伟伟');
  });

  const invalid: [string, unknown, string][] = [
    ['empty name', { real_name: '  ' }, 'required'],
    ['101 characters', { real_name: '名'.repeat(101) }, 'max'],
  ];
  for (const [name, body, tag] of invalid) {
    test(`refuses ${name}`, async () => {
      const token = await svc.login('staff');
      const res = await svc.call('PUT', '/api/users/profile', { token, body });
      assert.equal(res.status, 400);
      assert.equal(res.json.errors[0].tag, tag);
    });
  }

  test('100 characters are accepted', async () => {
    const token = await svc.login('custom');
    const res = await svc.call('PUT', '/api/users/profile', { token, body: { real_name: '名'.repeat(100) } });
    assert.equal(res.status, 200);
  });
});

describe('users/profile/avatar', () => {
  test('stores the image, answers the user with its address and serves it back', async () => {
    const token = await svc.login('manager');
    const res = await svc.call('POST', '/api/users/profile/avatar', { token, form: avatarForm('头像.png', 'image/png', PNG) });
    assert.equal(res.status, 200, res.text);
    const avatar = res.json.data.avatar as string;
    assert.match(avatar, /^\/uploads\/[0-9a-f-]{36}\//);
    assert.equal((await svc.call('GET', '/api/users/current', { token })).json.data.avatar, avatar);
    const file = await fetch(svc.base + avatar);
    assert.equal(file.status, 200);
    assert.equal(file.headers.get('content-type'), 'image/png');
    assert.deepEqual(Buffer.from(await file.arrayBuffer()), PNG);
  });

  const refused: [string, () => FormData, RegExp][] = [
    ['a GIF', () => avatarForm('a.gif', 'image/gif', Buffer.from('GIF89a\x01\x00\x01\x00', 'latin1')), /JPG、PNG、WEBP/],
    ['text named .png', () => avatarForm('a.png', 'image/png', Buffer.from('<svg onload=alert(1)>')), /JPG、PNG、WEBP/],
    ['more than 5 MB', () => avatarForm('big.png', 'image/png', Buffer.concat([PNG, Buffer.alloc(5 * 1024 * 1024)])), /5MB/],
  ];
  for (const [name, form, message] of refused) {
    test(`refuses ${name}`, async () => {
      const token = await svc.login('finance');
      const res = await svc.call('POST', '/api/users/profile/avatar', { token, form: form() });
      assert.equal(res.status, 400);
      assert.match(res.json.message, message);
    });
  }
});

describe('users/change-password', () => {
  test('a wrong old password is a 400 that keeps the session', async () => {
    const token = await svc.login('finance');
    const res = await svc.call('POST', '/api/users/change-password', { token, body: { old_password: 'Wrong#2026', new_password: 'Better2026x' } });
    assert.equal(res.status, 400);
    assert.equal(res.json.message, '原密码不正确');
    assert.equal((await svc.call('GET', '/api/users/current', { token })).status, 200);
  });

  const weak = ['Abc1234', 'abcdefg1', 'ABCDEFG1', 'Abcdefgh', `Aa1${'x'.repeat(70)}`];
  for (const password of weak) {
    test(`refuses the new password ${password.slice(0, 12)} (${password.length})`, async () => {
      const token = await svc.login('finance');
      const res = await svc.call('POST', '/api/users/change-password', { token, body: { old_password: PASSWORD, new_password: password } });
      assert.equal(res.status, 400);
      assert.equal((await login('finance', PASSWORD)).status, 200, 'password unchanged');
    });
  }

  test('really changes the password: the old one fails afterwards', async () => {
    const token = await svc.login('custom');
    const res = await svc.call('POST', '/api/users/change-password', { token, body: { old_password: PASSWORD, new_password: 'Abcdefg1' } });
    assert.equal(res.status, 200, res.text);
    assert.equal(res.json.code, 0);
    assert.equal((await login('custom', PASSWORD)).status, 401);
    assert.equal((await login('custom', 'Abcdefg1')).status, 200);
  });
});
