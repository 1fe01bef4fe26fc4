import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { seedId } from '../../src/seed.ts';
import { useResetService } from '../helpers.ts';

const { service, tokens, call, data } = useResetService(['admin', 'finance', 'staff']);

const control = (path: string, body: unknown) =>
  fetch(`${service().base}/__control/${path}`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(body) }).then(async (r) => ({ status: r.status, json: await r.json() }));
const binding = (key: string) => seedId(`payment-binding:${key}`);

/** A new unpaid order of 3000 on a coming departure. */
async function newOrder(extra: Record<string, unknown> = {}) {
  const product = await data('admin', 'GET', `/api/products/${seedId('product:2')}`);
  const departures = await data('admin', 'GET', `/api/tour-departures?product_id=${product.product_id}`);
  const departure = departures.data.find((d: any) => d.status === 'recruiting');
  return data('admin', 'POST', '/api/orders', {
    customer_name: '扫码客户', contact_phone: '13900000001', auto_create_customer: true,
    product_id: product.product_id, departure_id: departure.departure_id, total_amount: 3000, order_type: 'confirmed',
    tourists: [{ name: '扫码客户', tourist_type: 'adult', tourist_price: 3000 }], ...extra,
  });
}

describe('tenant payment channels', () => {
  test('seeded channels cover every rule of which channel may collect orders', async () => {
    const page = await data('admin', 'GET', '/api/payments/tenant/payment-channels?page=1&page_size=100');
    assert.deepEqual(Object.keys(page).sort(), ['items', 'page', 'page_size', 'total']);
    const byBinding = new Map<string, any>(page.items.map((c: any) => [c.callback_binding_id, c]));
    const cases: [string, (c: any) => boolean][] = [
      ['wechat-hq', (c) => c.new_order_enabled === true && c.business_type === 'order_collection'],
      ['wechat-branch', (c) => c.display_name === '门店微信收款' && c.merchant_identity_masked !== byBinding.get(binding('wechat-hq'))?.merchant_identity_masked],
      ['alipay', (c) => c.business_type === '*' && c.display_name === ''],
      ['jialian-off', (c) => c.new_order_enabled === false],
      ['fake', (c) => c.platform_code.trim().toLowerCase() === 'fakepay'],
      ['test-name', (c) => c.display_name.trim() === '本地测试支付'],
      ['goods', (c) => c.business_type === 'goods_order'],
    ];
    for (const [key, check] of cases) assert.ok(check(byBinding.get(binding(key))), key);
    // the active seeded connection is a channel too
    assert.ok(page.items.some((c: any) => c.callback_binding_id === seedId('payment-application:hq')));
  });

  test('a user without payment rights is refused', async () => {
    assert.equal((await call('staff', 'GET', '/api/payments/tenant/payment-channels')).status, 403);
  });
});

describe('payment intents', () => {
  test('yuan in, fen out; one unpaid QR code per order; replace; states to success adding an online payment', async () => {
    const order = await newOrder();
    const nodes = await data('admin', 'GET', `/api/orders/${order.order_id}/receivable-nodes`);
    assert.deepEqual(nodes.map((n: any) => [n.node_type, n.remaining_amount]), [['full', 3000]]);

    const body = { callback_binding_id: binding('wechat-hq'), amount: 1234.56, idempotency_key: 'desktop-order-payment:k1' };
    const intent = await data('admin', 'POST', `/api/orders/${order.order_id}/payment-intents`, body);
    assert.equal(intent.amount_fen, 123456);
    assert.equal(intent.status, 'created');
    assert.match(intent.code_url, /^weixin:\/\//);
    // the same key and body replays the same intent
    const again = await call('admin', 'POST', `/api/orders/${order.order_id}/payment-intents`, body);
    assert.equal(again.json.data.payment_order_id, intent.payment_order_id);
    assert.equal(again.headers.get('idempotent-replayed'), 'true');
    // a second QR code is refused while the first is unpaid
    const second = await call('admin', 'POST', `/api/orders/${order.order_id}/payment-intents`, { ...body, idempotency_key: 'k2' });
    assert.equal(second.status, 409);
    assert.match(second.json.message, /已有待支付二维码/);
    // replacing closes the old one
    await data('admin', 'POST', `/api/orders/${order.order_id}/payment-intents/replace`);
    assert.equal((await data('admin', 'GET', `/api/payments/tenant/payment-orders/${intent.payment_order_id}`)).status, 'replaced');

    const next = await data('admin', 'POST', `/api/orders/${order.order_id}/payment-intents`, { ...body, amount: 3000, idempotency_key: 'k3' });
    for (const status of ['pending', 'provider_paid']) {
      assert.equal((await control('payments/intent-state', { payment_order_id: next.payment_order_id, status })).status, 200);
      assert.equal((await data('admin', 'GET', `/api/payments/tenant/payment-orders/${next.payment_order_id}`)).payment_status, status);
    }
    // asking the channel completes a payment the channel already took
    await data('admin', 'POST', `/api/payments/tenant/payment-orders/${next.payment_order_id}/query`);
    assert.equal((await data('admin', 'GET', `/api/payments/tenant/payment-orders/${next.payment_order_id}`)).status, 'succeeded');
    const paid = await data('admin', 'GET', `/api/orders/${order.order_id}`);
    assert.deepEqual(paid.payments.map((p: any) => [p.payment_method, p.amount, p.status]), [['online_qr', 3000, 'confirmed']]);
    assert.equal(paid.payment_status, 'paid');
    // a second success (control again) adds nothing
    await control('payments/intent-state', { payment_order_id: next.payment_order_id, status: 'succeeded' });
    assert.equal((await data('admin', 'GET', `/api/orders/${order.order_id}`)).payments.length, 1);
    // nothing is left to collect
    const over = await call('admin', 'POST', `/api/orders/${order.order_id}/payment-intents`, { ...body, amount: 1, idempotency_key: 'k4' });
    assert.equal(over.status, 400);
  });

  test('refusals: unusable channel, amounts above the order or node remaining, closed, failed and expired states', async () => {
    const order = await newOrder({ deposit_amount: 1000 });
    const nodes = await data('admin', 'GET', `/api/orders/${order.order_id}/receivable-nodes`);
    assert.deepEqual(nodes.map((n: any) => [n.node_type, n.remaining_amount]), [['deposit', 1000], ['final', 2000]]);
    const post = (body: Record<string, unknown>) => call('admin', 'POST', `/api/orders/${order.order_id}/payment-intents`, { callback_binding_id: binding('alipay'), amount: 10, ...body });
    for (const key of ['fake', 'test-name', 'jialian-off', 'goods']) {
      assert.equal((await post({ callback_binding_id: binding(key) })).status, 400, key);
    }
    assert.equal((await post({ amount: 3000.01 })).status, 400);
    assert.equal((await post({ amount: 1000.01, receivable_node_id: nodes[0].node_id })).status, 400);
    for (const status of ['closed', 'failed', 'expired']) {
      const intent = (await post({ amount: 1000, receivable_node_id: nodes[0].node_id })).json.data;
      await control('payments/intent-state', { payment_order_id: intent.payment_order_id, status });
      assert.equal((await data('admin', 'GET', `/api/payments/tenant/payment-orders/${intent.payment_order_id}`)).status, status);
    }
    assert.equal((await control('payments/intent-state', { payment_order_id: seedId('payment-order:0'), status: 'nonsense' })).status, 400);
  });
});

describe('payment configuration', () => {
  const base = '/api/payments/tenant';
  const wechat = { platform_code: 'wechatpay', display_name: '分店微信', merchant_mode: 'direct', merchant_id: '1900077701', app_id: 'wx123456789', merchant_certificate_serial: 'SERIAL1', enable_new_orders: false, credentials: { api_v3_key: 'k'.repeat(32), merchant_private_key_pem: '-----BEGIN PRIVATE KEY-----x', merchant_certificate_pem: '-----BEGIN CERTIFICATE-----y' } };

  test('applications: paged, keys deduplicate writes, credentials never answered, masks and eligibility', async () => {
    const first = await data('admin', 'GET', `${base}/payment-channel-applications?page=1&page_size=1`);
    assert.equal(first.items.length, 1);
    assert.equal(first.total, 2);
    const headers = { 'x-idempotency-key': 'payment-configuration-channel-application-a' };
    const created = await call('admin', 'POST', `${base}/payment-channel-applications`, wechat, headers);
    assert.equal(created.status, 200);
    const app = created.json.data;
    assert.equal(app.merchant_identity_masked, '1900****01');
    assert.equal(app.credential_configured, true);
    assert.equal(app.activation_eligibility.can_activate, true);
    assert.ok(!created.text.includes('k'.repeat(32)) && !created.text.includes('BEGIN'));
    assert.equal((await call('admin', 'POST', `${base}/payment-channel-applications`, wechat, headers)).json.data.integration_account_id, app.integration_account_id);
    assert.equal((await call('admin', 'POST', `${base}/payment-channel-applications`, { ...wechat, display_name: '改名' }, headers)).status, 409);
    const listed = await call('admin', 'GET', `${base}/payment-channel-applications?page=1&page_size=100`);
    assert.ok(!listed.text.includes('BEGIN') && !listed.text.includes('SERIAL1'));

    // enabling makes it a channel for order collection
    const enabled = await data('admin', 'PUT', `${base}/payment-channel-applications/${app.integration_account_id}`, { ...wechat, merchant_certificate_serial: undefined, credentials: undefined, enable_new_orders: true }, { 'x-idempotency-key': 'k-enable' });
    assert.equal(enabled.status, 'active');
    const channels = await data('admin', 'GET', '/api/payments/tenant/payment-channels?page=1&page_size=100');
    assert.ok(channels.items.some((c: any) => c.callback_binding_id === app.integration_account_id && c.new_order_enabled));
    const url = await data('finance', 'GET', `${base}/payment-channel-applications/${app.integration_account_id}/callback-url`);
    assert.equal(url.status, 'active');
    assert.match(url.callback_url, /\/api\/payments\/callbacks\/wechatpay\//);

    // 嘉联支付 waits for its adapter and cannot be enabled
    const jialian = await call('admin', 'POST', `${base}/payment-channel-applications`, { platform_code: 'jialianpay', display_name: '嘉联', merchant_id: 'JL9', credentials: { api_key: 'x' }, enable_new_orders: true });
    assert.equal(jialian.status, 400);
    // only payment.channel.configure writes
    assert.equal((await call('finance', 'POST', `${base}/payment-channel-applications`, wechat)).status, 403);
  });

  test('bodies by platform and mode: identifiers, whole credential sets, rotations, a merchant already held', async () => {
    const ali = { platform_code: 'alipay', display_name: '支付宝收款', merchant_mode: 'direct', merchant_id: '2088001', app_id: '2021001', credentials: { app_private_key_pem: 'p', alipay_public_key_or_certificate: 'c' } };
    const jl = { platform_code: 'jialianpay', display_name: '嘉联', merchant_mode: 'direct', merchant_id: 'JL1' };
    const partner = { platform_code: 'wechatpay', display_name: '特约', merchant_mode: 'partner', merchant_id: '1600000001' };
    const refusals: Array<[string, Record<string, unknown>, RegExp]> = [
      ['no merchant id', { ...wechat, merchant_id: '' }, /请填写商户身份/],
      ['partner without its number', { ...partner, merchant_id: '' }, /请填写特约商户号/],
      ['partner with a key', { ...partner, credentials: { api_v3_key: 'x' } }, /不需要上传证书或密钥/],
      ['partner with a serial', { ...partner, merchant_certificate_serial: 'S' }, /不需要上传证书或密钥/],
      ['alipay without app id', { ...ali, app_id: '' }, /请填写应用标识/],
      ['wechat without serial', { ...wechat, merchant_certificate_serial: '' }, /证书序列号/],
      ['wechat with part of its set', { ...wechat, credentials: { api_v3_key: 'k' } }, /API v3 密钥、商户私钥和商户证书/],
      ['alipay with one credential', { ...ali, credentials: { app_private_key_pem: 'p' } }, /支付宝应用私钥和支付宝公钥或证书/],
      ['jialian with the public part only', { ...jl, credentials: { sign_public_certificate_pem: 'c' } }, /嘉联接口密钥或签名私钥/],
    ];
    for (const [name, body, message] of refusals) {
      const answer = await call('admin', 'POST', `${base}/payment-channel-applications`, body, { 'x-idempotency-key': `refuse-${name}` });
      assert.equal(answer.status, 400, name);
      assert.match(answer.json.message, message, name);
    }
    // a 嘉联 signing key alone and a partner number alone are enough
    const jlMade = await data('admin', 'POST', `${base}/payment-channel-applications`, { ...jl, credentials: { sign_private_key_pem: 'k' } }, { 'x-idempotency-key': 'jl-ok' });
    assert.equal(jlMade.credential_configured, true);
    const partnerMade = await data('admin', 'POST', `${base}/payment-channel-applications`, partner, { 'x-idempotency-key': 'partner-ok' });
    assert.equal(partnerMade.activation_eligibility.can_activate, true);
    assert.equal((await call('admin', 'POST', `${base}/payment-channel-applications`, partner, { 'x-idempotency-key': 'partner-again' })).status, 409);

    // editing: a partial rotation and a lone serial are refused; a whole set and no credential pass
    const made = await data('admin', 'POST', `${base}/payment-channel-applications`, { ...wechat, merchant_id: '1900099901' }, { 'x-idempotency-key': 'edit-base' });
    const path = `${base}/payment-channel-applications/${made.integration_account_id}`;
    const edit = { platform_code: 'wechatpay', display_name: '改名', merchant_mode: 'direct' };
    const edits: Array<[Record<string, unknown>, number]> = [
      [{ ...edit, credentials: { api_v3_key: 'new' } }, 400],
      [{ ...edit, merchant_certificate_serial: 'S2' }, 400],
      [{ ...edit, merchant_certificate_serial: 'S2', credentials: wechat.credentials }, 200],
      [edit, 200],
    ];
    for (const [i, [body, status]] of edits.entries()) {
      assert.equal((await call('admin', 'PUT', path, body, { 'x-idempotency-key': `edit-${i}` })).status, status, JSON.stringify(body));
    }
    assert.equal((await data('admin', 'GET', `${base}/payment-channel-applications?page_size=100`)).items.find((a: any) => a.integration_account_id === made.integration_account_id).display_name, '改名');
  });

  test('disable, and delete refused once transactions or callbacks exist', async () => {
    const hq = seedId('payment-application:hq');
    const refused = await call('admin', 'POST', `${base}/payment-channel-applications/${hq}/delete`, undefined, { 'x-idempotency-key': 'd1' });
    assert.equal(refused.status, 400);
    assert.match(refused.json.message, /停用/);
    const disabled = await data('admin', 'DELETE', `${base}/payment-channel-applications/${hq}`, undefined, { 'x-idempotency-key': 'd2' });
    assert.deepEqual([disabled.status, disabled.new_order_enabled], ['disabled', false]);
    const draft = seedId('payment-application:alipay-draft');
    assert.equal((await call('admin', 'POST', `${base}/payment-channel-applications/${draft}/delete`, undefined, { 'x-idempotency-key': 'd3' })).status, 204);
  });

  test('status switch, platforms, transactions with filters, callback events', async () => {
    assert.deepEqual(await data('finance', 'GET', `${base}/payment-configuration-status`), { enabled: true, reason: '', operator_hint: '' });
    const platforms = await data('finance', 'GET', `${base}/payment-channel-platforms`);
    assert.deepEqual(platforms.items.map((p: any) => p.platform_code), ['wechatpay', 'alipay', 'jialianpay']);
    const all = await data('finance', 'GET', `${base}/payment-transactions?page=1&page_size=20`);
    assert.equal(all.total, 3);
    const succeeded = await data('finance', 'GET', `${base}/payment-transactions?status=succeeded`);
    assert.deepEqual(succeeded.items.map((t: any) => t.payment_status), ['succeeded']);
    const no = succeeded.items[0].business_no;
    assert.equal((await data('finance', 'GET', `${base}/payment-transactions?business_no=${no}&platform=wechatpay`)).total, 1);
    assert.equal((await data('finance', 'GET', `${base}/payment-transactions?platform=alipay`)).total, 0);
    const events = await data('finance', 'GET', `${base}/payment-callback-events`);
    assert.equal(events.total, 3);
    assert.ok(events.items.every((e: any) => e.inbox_id && !('callback_binding_id' in e)));

    await control('payments/configuration', { enabled: false, reason: '支付平台尚未完成初始化', operator_hint: '请联系平台管理员' });
    assert.equal((await data('finance', 'GET', `${base}/payment-configuration-status`)).enabled, false);
    assert.equal((await data('admin', 'GET', `${base}/payment-channel-applications`)).total, 0);
    assert.equal((await call('admin', 'POST', `${base}/payment-channel-applications`, wechat)).status, 400);
    assert.equal((await call('staff', 'GET', `${base}/payment-configuration-status`)).status, 403);
  });
});
