import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { sleep, useResetService } from '../helpers.ts';

const { service, tokens, call, data } = useResetService(['admin', 'finance', 'staff', 'rootmanager'], { scanDelayMs: 0 });
const base = '/api/payments/tenant/wechat-merchant-applications';
const PASSWORD = process.env.LOCAL_SERVICE_DEMO_PASSWORD || 'Qinghe@2026';

const move = async (body: Record<string, unknown>) => {
  const res = await fetch(`${service().base}/__control/wechat-merchant/move`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(body) });
  assert.equal(res.status, 200, await res.clone().text());
  return (await res.json()) as Record<string, any>;
};
const PNG = Buffer.concat([Buffer.from([0x89]), Buffer.from('PNG\r\n\x1a\n'), Buffer.alloc(64, 1)]);
const EICAR = 'X5O!P%@AP[4\\PZX54(P^)7CC)7}$EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*';
async function upload(app: any, fieldPath: string, content: Buffer = PNG, name = 'licence.png') {
  const form = new FormData();
  form.append('revision_id', app.revision.id);
  form.append('version', String(app.version));
  form.append('field_path', fieldPath);
  form.append('file', new Blob([new Uint8Array(content)]), name);
  return service().call('POST', `${base}/${app.id}/files`, { token: tokens.admin, form, headers: { 'if-match': String(app.version) } });
}
async function clean(app: any) {
  for (let i = 0; i < 40; i++) {
    const now = await data('admin', 'GET', `${base}/current`);
    if (now.files.every((f: any) => f.scan_status !== 'pending')) return now;
    await sleep(20);
  }
  return data('admin', 'GET', `${base}/current`);
}
const draftBody = (payload: Record<string, unknown>, version: number, consent = '') => ({ schema_version: 'v20260730', payload, consent_version: consent, version });
const payload = {
  subject_type: 'enterprise',
  merchant_shortname: '青禾旅行',
  identity_info: { merchant_name: '青禾旅行社有限公司', license_number: '91110000MA0000000X', legal_person_id_number: '110101199001011234' },
  business_info: { sales_scenes_type: 'ONLINE' },
  contact_info: { contact_type: 'LEGAL', mobile_phone: '13800000000' },
};

describe('wechat merchant applications', () => {
  test('one draft per tenant; stored sensitive fields answered as markers, a marker sent back keeps the value; If-Match', async () => {
    assert.deepEqual(await data('admin', 'GET', `${base}/current`), {});
    const created = await call('admin', 'POST', base, draftBody(payload, 0));
    assert.equal(created.status, 200, created.text);
    const app = created.json.data;
    assert.equal(app.status, 'draft');
    assert.deepEqual(app.payload.identity_info.legal_person_id_number, { has_value: true });
    assert.ok(!created.text.includes('110101199001011234') && !created.text.includes('13800000000'));
    assert.equal((await call('admin', 'POST', base, draftBody(payload, 0), { 'x-idempotency-key': 'second' })).status, 409);

    // the answer's markers go back as they are; an emptied field is emptied
    const back = { ...app.payload, contact_info: { ...app.payload.contact_info, mobile_phone: '' } };
    const saved = await data('admin', 'PUT', `${base}/${app.id}/draft`, draftBody(back, app.version), { 'if-match': String(app.version) });
    assert.deepEqual(saved.payload.identity_info.legal_person_id_number, { has_value: true });
    assert.equal(saved.payload.contact_info.mobile_phone, '');
    assert.equal(saved.version, app.version + 1);
    // stale: by header and by body
    assert.equal((await call('admin', 'PUT', `${base}/${app.id}/draft`, draftBody(back, app.version), { 'if-match': String(app.version) })).status, 409);
    assert.equal((await call('admin', 'PUT', `${base}/${app.id}/draft`, draftBody(back, app.version))).status, 409);
  });

  test('materials: checked and scanned, required and clean to submit, frozen on submit, withdraw back to draft', async () => {
    let app = await data('admin', 'POST', base, draftBody(payload, 0, 'wechat-merchant-onboarding-v20260730'));
    const refused = await upload(app, 'identity_info.license_copy', Buffer.from('plain text'), 'x.png');
    assert.equal(refused.status, 400);
    const stale = await upload({ ...app, version: app.version + 5 }, 'identity_info.license_copy');
    assert.equal(stale.status, 409);
    for (const path of ['identity_info.license_copy', 'identity_info.id_card_copy']) {
      const res = await upload(app, path);
      assert.equal(res.status, 200, res.text);
      app = res.json.data;
    }
    const infected = await upload(app, 'identity_info.id_card_national', Buffer.concat([PNG, Buffer.from(EICAR, 'latin1')]));
    app = infected.json.data;
    app = await clean(app);
    assert.deepEqual(app.files.map((f: any) => f.scan_status).sort(), ['clean', 'clean', 'infected']);
    const infectedSubmit = await call('admin', 'POST', `${base}/${app.id}/submit-review`, { version: app.version }, { 'if-match': String(app.version) });
    assert.equal(infectedSubmit.status, 400);
    app = (await upload(app, 'identity_info.id_card_national')).json.data;
    app = await clean(app);
    // an offline scene needs the shop's photos too
    const offline = await data('admin', 'PUT', `${base}/${app.id}/draft`, draftBody({ ...app.payload, business_info: { sales_scenes_type: 'OFFLINE' } }, app.version, 'wechat-merchant-onboarding-v20260730'), { 'if-match': String(app.version) });
    const missing = await call('admin', 'POST', `${base}/${app.id}/submit-review`, { version: offline.version }, { 'if-match': String(offline.version) });
    assert.match(missing.json.message, /business_info\.store_entrance_pic/);
    app = await data('admin', 'PUT', `${base}/${app.id}/draft`, draftBody(app.payload, offline.version, 'wechat-merchant-onboarding-v20260730'), { 'if-match': String(offline.version) });

    const submitted = await data('admin', 'POST', `${base}/${app.id}/submit-review`, { version: app.version }, { 'if-match': String(app.version) });
    assert.equal(submitted.status, 'pending_platform_review');
    assert.ok(submitted.files.every((f: any) => f.frozen_at));
    assert.equal((await call('admin', 'DELETE', `${base}/${app.id}/files/${submitted.files[0].id}`, undefined, { 'if-match': String(submitted.version) })).status, 400);
    assert.equal((await call('admin', 'PUT', `${base}/${app.id}/draft`, draftBody(app.payload, submitted.version), { 'if-match': String(submitted.version) })).status, 400);
    const withdrawn = await data('admin', 'POST', `${base}/${app.id}/withdraw`);
    assert.equal(withdrawn.status, 'draft');
    const events = await data('admin', 'GET', `${base}/${app.id}/events`);
    assert.deepEqual(events.slice(0, 2).map((e: any) => e.event_type), ['platform_review_withdrawn', 'submitted_for_platform_review']);
  });

  test('sensitive access: password and reason (not for the admin role), 400 when wrong, a ticket for that user and file', async () => {
    let app = await data('admin', 'POST', base, draftBody(payload, 0));
    app = (await upload(app, 'identity_info.license_copy')).json.data;
    const fileId = app.files[0].id;
    const access = (user: string, body: Record<string, unknown>) => call(user, 'POST', `${base}/${app.id}/sensitive-access`, body);
    const cases: Array<[string, Record<string, unknown>, number]> = [
      ['finance', { password: 'wrong', reason: '核对营业执照', purpose: 'file_preview', file_id: fileId }, 400],
      ['finance', { password: PASSWORD, reason: ' ', purpose: 'file_preview', file_id: fileId }, 400],
      ['rootmanager', { password: '', reason: '核对', purpose: 'file_preview', file_id: fileId }, 400],
      ['staff', { password: PASSWORD, reason: '核对', purpose: 'file_preview', file_id: fileId }, 403],
      ['admin', { password: '', reason: '', purpose: 'file_preview', file_id: fileId }, 200],
    ];
    for (const [user, body, status] of cases) assert.equal((await access(user, body)).status, status, `${user} ${JSON.stringify(body)}`);

    const granted = await access('finance', { password: PASSWORD, reason: '核对营业执照', purpose: 'file_preview', file_id: fileId });
    assert.equal(granted.status, 200, granted.text);
    const ticket = granted.json.data.ticket;
    const preview = (user: string, t?: string) => service().call('GET', `${base}/${app.id}/files/${fileId}/preview`, { token: tokens[user], headers: t ? { 'x-sensitive-access-ticket': t } : {} });
    assert.equal((await preview('finance')).status, 403);
    assert.equal((await preview('admin', ticket)).status, 403);
    const shown = await preview('finance', ticket);
    assert.equal(shown.status, 200);
    assert.equal(shown.headers.get('content-type'), 'image/png');

    // signing: the address the platform set comes with the access
    await move({ status: 'wechat_to_be_signed', sign_url: 'https://mp.weixin.qq.com/cgi-bin/showqrcode?ticket=T1' });
    const signing = await data('admin', 'POST', `${base}/${app.id}/sensitive-access`, { password: '', reason: '' });
    assert.equal(signing.application.signing.sign_url, 'https://mp.weixin.qq.com/cgi-bin/showqrcode?ticket=T1');
    const current = await call('admin', 'GET', `${base}/current`);
    assert.ok(!current.text.includes('showqrcode'));
  });

  test('the native payment authorization is confirmed once: a second confirmation records nothing more', async () => {
    const app = (await call('admin', 'POST', base, draftBody(payload, 0))).json.data;
    const confirm = () => call('admin', 'POST', `${base}/${app.id}/native-payment-authorization/confirm`, {});
    assert.equal((await confirm()).status, 400);
    await move({ status: 'wechat_finished', readiness: 'native_authorization_required' });
    for (let i = 0; i < 2; i++) assert.equal((await confirm()).status, 200);
    const events = (await data('admin', 'GET', `${base}/${app.id}/events`)) as { event_type: string }[];
    assert.equal(events.filter((e) => e.event_type === 'native_authorization_confirmed').length, 1);
    assert.equal((await data('admin', 'GET', `${base}/current`)).sub_merchant.payment_readiness, 'native_authorization_confirmed');
  });

  test('a 403 for each right', async () => {
    assert.equal((await call('staff', 'GET', `${base}/current`)).status, 403);
    assert.equal((await call('finance', 'POST', base, draftBody(payload, 0))).status, 403);
    assert.equal((await call('finance', 'GET', `${base}/current`)).status, 200);
  });
});
