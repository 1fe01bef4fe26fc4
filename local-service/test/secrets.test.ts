import crypto from 'node:crypto';
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { userId } from '../src/seed.ts';
import { PASSWORD, useResetService } from './helpers.ts';

// The request log (GET /__control/requests) never shows a secret: passwords, payment
// credentials, bank account numbers, a merchant application's sensitive fields.
const { service, call, data } = useResetService(['admin']);

const log = async () => (await service().call('GET', '/__control/requests')).json as { method: string; path: string; query: any; body: any }[];
const first = async (list: Promise<any>) => {
  const d = await list;
  return (Array.isArray(d) ? d : d.data ?? d.items)[0];
};
const account = (no: string) => ({ account_alias: '基本户', account_type: 'corporate', account_holder: '某公司', bank_name: '工行', account_no: no, is_default: true });
const draft = (tag: string) => ({
  identity_info: { merchant_name: `${tag}-名称`, license_number: `${tag}-执照`, legal_person_name: `${tag}-法人`, legal_person_id_number: `${tag}-证件`, id_card_address: `${tag}-地址` },
  business_info: { service_phone: `${tag}-客服`, sales_scenes_type: 'OFFLINE' },
  bank_account_info: { bank_account_type: 'corporate', account_bank: `${tag}-开户行`, account_name: `${tag}-户名`, account_number: `${tag}-账号` },
  contact_info: { contact_type: 'LEGAL', contact_name: `${tag}-联系人`, contact_id_number: `${tag}-联系人证件`, mobile_phone: `${tag}-手机`, contact_email: `${tag}-邮箱` },
});
/** The draft's sensitive places (the texts that carry the tag): group, field and text. */
const tagged = (d: Record<string, Record<string, string>>) =>
  Object.entries(d).flatMap(([g, fields]) => Object.entries(fields).filter(([, v]) => v.includes('-')).map(([f, v]) => [g, f, v] as const));

describe('request log redaction', () => {
  test('every write route that carries a secret logs it as ***', async () => {
    const agent = await first(data('admin', 'GET', '/api/ground-agents?per_page=5'));
    const supplier = await first(data('admin', 'GET', '/api/goods-suppliers?per_page=5'));
    const channel = await first(data('admin', 'GET', '/api/payments/tenant/payment-channel-applications'));
    const merchantBase = '/api/payments/tenant/wechat-merchant-applications';
    await call('admin', 'POST', merchantBase, { payload: draft('起草'), consent_version: 'v1' });
    const merchant = await data('admin', 'GET', `${merchantBase}/current`);
    for (const [name, record] of Object.entries({ agent, supplier, channel, merchant })) assert.ok(record?.id ?? record?.supplier_id ?? record?.integration_account_id, `a ${name} to write to`);

    const wechat = { api_v3_key: 'V3-KEY-SECRET-0000000000000000000', merchant_private_key_pem: 'PRIVATE-PEM-1', merchant_certificate_pem: 'CERT-PEM-1' };
    const claimBody = { expense_category: 'tour_fee', cost_source: 'additional_cost', payee_type: 'temporary', payee_name: '临时收款人', temporary_payee_bank_account_no: '6222000077778888', requested_amount: 10, expense_date: '2026-12-01', description: '临时费用', business_attachments: [] };
    // [method, path, body, the secret texts, where they sit in the logged body]
    const cases: [string, string, Record<string, unknown>, string[], (body: any) => unknown[]][] = [
      ['POST', '/api/users/login', { username: 'admin', password: 'Login-Secret-1', client_type: 'enterprise_desktop' }, ['Login-Secret-1'], (b) => [b.password]],
      ['POST', merchantBase, { payload: draft('新建'), consent_version: 'v1' }, tagged(draft('新建')).map(([, , v]) => v), (b) => tagged(draft('新建')).map(([g, f]) => b.payload[g][f])],
      ['POST', '/api/users/change-password', { old_password: 'Old-Secret-1', new_password: 'New-Secret-1a' }, ['Old-Secret-1', 'New-Secret-1a'], (b) => [b.old_password, b.new_password]],
      ['POST', `/api/users/${userId('staff')}/reset-password`, { new_password: 'Reset-Secret-1a' }, ['Reset-Secret-1a'], (b) => [b.new_password]],
      ['POST', '/api/payments/tenant/payment-channel-applications', { platform_code: 'wechatpay', display_name: '微信', merchant_mode: 'direct', merchant_id: '1900000001', app_id: 'wx1', merchant_certificate_serial: 'S1', credentials: wechat }, Object.values(wechat), (b) => Object.values(b.credentials)],
      ['POST', '/api/payments/tenant/payment-channel-applications', { platform_code: 'alipay', display_name: '支付宝', merchant_mode: 'direct', merchant_id: '2088', app_id: 'a1', credentials: { app_private_key_pem: 'ALIPAY-PRIVATE-1', alipay_public_key_or_certificate: 'ALIPAY-PUBLIC-1' } }, ['ALIPAY-PRIVATE-1', 'ALIPAY-PUBLIC-1'], (b) => Object.values(b.credentials)],
      ['PUT', `/api/payments/tenant/payment-channel-applications/${channel.integration_account_id ?? channel.application_id}`, { display_name: '嘉联', credentials: { api_key: 'JL-API-KEY-1', sign_private_key_pem: 'JL-SIGN-PRIVATE-1', sign_public_certificate_pem: 'JL-SIGN-CERT-1' } }, ['JL-API-KEY-1', 'JL-SIGN-PRIVATE-1', 'JL-SIGN-CERT-1'], (b) => Object.values(b.credentials)],
      ['POST', '/api/payments/tenant/payment-channel-applications', { platform_code: 'wechatpay', display_name: '一段文本', credentials: 'ONE-TEXT-CREDENTIAL' }, ['ONE-TEXT-CREDENTIAL'], (b) => [b.credentials]],
      ['POST', '/api/ground-agents', { name: '密文地接', supplier_type: 'agency', contact_person: '甲', contact_phone: '13800000000', status: 'active', bank_accounts: [account('6222000011110001')] }, ['6222000011110001'], (b) => [b.bank_accounts[0].account_no]],
      ['POST', `/api/ground-agents/${agent.agent_id}/bank-accounts`, account('6222000011110002'), ['6222000011110002'], (b) => [b.account_no]],
      ['POST', '/api/goods-suppliers', { name: '密文供应商', status: 'active', bank_accounts: [account('6222000011110003')] }, ['6222000011110003'], (b) => [b.bank_accounts[0].account_no]],
      ['POST', `/api/goods-suppliers/${supplier.supplier_id}/bank-accounts`, account('6222000011110004'), ['6222000011110004'], (b) => [b.account_no]],
      ['POST', '/api/receiving-accounts', { account_alias: '密文账户', bank_name: '工行', account_holder: '青禾', account_no: '6222000011110005', opening_balance: 0, opening_balance_date: '2026-12-01' }, ['6222000011110005'], (b) => [b.account_no]],
      ['POST', '/api/tour-cost-claims', { ...claimBody, idempotency_key: 'secret-claim' }, ['6222000077778888'], (b) => [b.temporary_payee_bank_account_no]],
      ['PUT', `/api/tour-cost-claims/${crypto.randomUUID()}/draft`, { ...claimBody, temporary_payee_bank_account_no: '6222000077779999', version: 1 }, ['6222000077779999'], (b) => [b.temporary_payee_bank_account_no]],
      ['PUT', `${merchantBase}/${merchant.id}/draft`, { payload: draft('修改'), consent_version: 'v1', version: merchant.version }, tagged(draft('修改')).map(([, , v]) => v), (b) => tagged(draft('修改')).map(([g, f]) => b.payload[g][f])],
      ['POST', `${merchantBase}/${merchant.id}/sensitive-access`, { password: PASSWORD, reason: '核对资料', purpose: 'signing' }, [PASSWORD], (b) => [b.password]],
      ['POST', '/api/customers', { customer_name: '证件客户', phone: '13911112222', id_card: '110101199003071234' }, ['110101199003071234'], (b) => [b.id_card]],
      ['POST', '/api/orders', { customer_name: '证件游客', auto_create_customer: true, product_name: '自由行', total_amount: 100, customer_id_card: '110101199003075678', tourists: [{ name: '张三', id_card: '110101199003079999' }] },
        ['110101199003075678', '110101199003079999'], (b) => [b.customer_id_card, b.tourists[0].id_card]],
    ];
    for (const [method, path, body, secrets, where] of cases) {
      await service().call('DELETE', '/__control/requests');
      const res = await call('admin', method, path, body);
      assert.notEqual(res.json?.message, '接口不存在', `${method} ${path} is a route`);
      const [entry] = (await log()).filter((e) => e.method === method && path.endsWith(e.path.replace(/^\/api/, '')));
      assert.ok(entry, `${method} ${path} is logged`);
      assert.ok(where(entry.body).length > 0 && where(entry.body).every((v) => v === '***'), `${method} ${path}: ${JSON.stringify(entry.body)}`);
      const logged = JSON.stringify(entry);
      for (const s of secrets) assert.ok(!logged.includes(s), `${method} ${path} shows ${s}`);
    }
  });

  test('a key inside the address or the query is shown as *** too', async () => {
    await service().call('DELETE', '/__control/requests');
    await call('admin', 'GET', '/api/tour-cost-claims/attachment-files/VOUCHER-TICKET-1');
    await call('admin', 'GET', '/api/products?keyword=x&token=QUERY-TOKEN-1');
    const logged = await log();
    assert.deepEqual(logged.map((e) => [e.path, e.query.token ?? null]), [
      ['/api/tour-cost-claims/attachment-files/***', null],
      ['/api/products', '***'],
    ]);
    assert.ok(!JSON.stringify(logged).includes('VOUCHER-TICKET-1') && !JSON.stringify(logged).includes('QUERY-TOKEN-1'));
  });

  test('the same names elsewhere stay readable: a supplier contact is no draft contact', async () => {
    await service().call('DELETE', '/__control/requests');
    await call('admin', 'POST', '/api/goods-suppliers', { name: '明文供应商', contact_name: '王经理', contact_phone: '13800000000', status: 'active' });
    await call('admin', 'POST', '/api/customers', { customer_name: '无证客户', phone: '13911113333', id_card: '' });
    const [entry, customer] = (await log()).filter((e) => e.method === 'POST');
    assert.deepEqual([entry.body.name, entry.body.contact_name], ['明文供应商', '王经理']);
    assert.equal(customer.body.id_card, '', 'an empty identity number hides nothing');
  });
});
