// Demo payment data: channels covering every rule of which a channel may collect orders and
// how it is named, two merchant connections, and paid and open payment orders with their
// callback events.
import type { DB } from '../../db.ts';
import { allRecords, insertRecord } from '../../records.ts';
import { keyedHash } from '../../sealed.ts';
import { seedId, type SeedContext } from '../../seed.ts';
import { APPLICATIONS, CALLBACK_EVENTS, CHANNELS, PAYMENT_ORDERS, eligibility, mask } from './rules.ts';

export const channelBinding = (key: string) => seedId(`payment-binding:${key}`);
export const applicationId = (key: string) => seedId(`payment-application:${key}`);

const channels = [
  // two usable channels of one name, told apart by their merchants
  { key: 'wechat-hq', platform_code: 'wechatpay', platform_name: '微信支付', display_name: '门店微信收款', business_type: 'order_collection', merchant: '1900012301', account_mode: 'partner' },
  { key: 'wechat-branch', platform_code: 'wechatpay', platform_name: '微信支付', display_name: '门店微信收款', business_type: 'order_collection', merchant: '1900012302', account_mode: 'direct' },
  // usable for every business
  { key: 'alipay', platform_code: 'alipay', platform_name: '支付宝', display_name: '', business_type: '*', merchant: '2088001122334455', account_mode: 'direct' },
  // never offered: not for new orders, the fake platform, a test name, another business
  { key: 'jialian-off', platform_code: 'jialianpay', platform_name: '嘉联支付', display_name: '嘉联收款', business_type: 'order_collection', merchant: 'JL0001', account_mode: 'direct', enabled: false },
  { key: 'fake', platform_code: 'FakePay ', platform_name: '本地模拟', display_name: '模拟收款', business_type: 'order_collection', merchant: 'FAKE01', account_mode: 'direct' },
  { key: 'test-name', platform_code: 'wechatpay', platform_name: '微信支付', display_name: ' 本地测试支付 ', business_type: 'order_collection', merchant: 'TEST01', account_mode: 'direct' },
  { key: 'goods', platform_code: 'alipay', platform_name: '支付宝', display_name: '商城收款', business_type: 'goods_order', merchant: '2088009988776655', account_mode: 'direct' },
];

export function seedPayments(db: DB, { nowMs }: SeedContext): void {
  for (const c of channels) {
    insertRecord(db, CHANNELS, channelBinding(c.key), {
      callback_binding_id: channelBinding(c.key),
      platform_code: c.platform_code,
      platform_name: c.platform_name,
      display_name: c.display_name,
      new_order_enabled: c.enabled !== false,
      business_type: c.business_type,
      merchant_identity_masked: mask(c.merchant),
      receiving_account_masked: mask(`6222${c.merchant}`),
      account_mode: c.account_mode,
      query_supported: c.platform_code !== 'alipay',
    });
  }
  const iso = (ms: number) => new Date(ms).toISOString();
  const apps = [
    { key: 'hq', platform_code: 'wechatpay', display_name: '总部微信收款', merchant_mode: 'direct', merchant: '1900012301', app: 'wx8888888888888888', active: true },
    { key: 'alipay-draft', platform_code: 'alipay', display_name: '支付宝草稿', merchant_mode: 'direct', merchant: '2088001122334455', app: '2021000000000001', active: false },
  ];
  for (const a of apps) {
    insertRecord(db, APPLICATIONS, applicationId(a.key), {
      platform_code: a.platform_code,
      display_name: a.display_name,
      merchant_mode: a.merchant_mode,
      merchant_identity_masked: mask(a.merchant),
      receiving_account_masked: mask(a.merchant),
      merchant_key_hash: keyedHash(db, a.merchant),
      app_id_masked: mask(a.app),
      terminal_no_masked: '',
      credentials_sealed: a.active ? 'seeded' : '',
      credential_configured: a.active,
      query_supported: true,
      new_order_enabled: a.active,
      status: a.active ? 'active' : 'draft',
      activation_eligibility: eligibility(a.platform_code, a.merchant_mode, a.active),
      validation_message: a.active ? '' : '尚未提交商户凭据',
      callback_url_version_id: seedId(`payment-callback-version:${a.key}`),
      created_at: iso(nowMs - 30 * 86400000),
    });
  }
  // paid and open payment orders of the first orders, on the active connection
  const orders = allRecords(db, 'orders').slice(0, 3);
  const states = ['succeeded', 'closed', 'failed'];
  orders.forEach((order, i) => {
    const id = seedId(`payment-order:${i}`);
    const transaction = states[i] === 'succeeded' ? `4200001234${i}` : '';
    insertRecord(db, PAYMENT_ORDERS, id, {
      payment_order_id: id,
      order_id: order.id,
      business_no: order.data.order_no,
      callback_binding_id: applicationId('hq'),
      receivable_node_id: '',
      amount_fen: 10000 + i * 2345,
      currency: 'CNY',
      channel: '总部微信收款',
      platform_code: 'wechatpay',
      receiving_account_masked: mask('1900012301'),
      status: states[i],
      code_url: `weixin://wxpay/bizpayurl?pr=seed${i}`,
      expires_at: iso(nowMs - (10 - i) * 86400000),
      query_supported: true,
      transaction_no: transaction,
      transaction_no_masked: mask(transaction),
      business_sync_status: states[i] === 'succeeded' ? 'succeeded' : 'not_required',
      paid_at: states[i] === 'succeeded' ? iso(nowMs - 10 * 86400000) : '',
      created_at: iso(nowMs - (10 - i) * 86400000),
    });
  });
  const events = [
    ['verified', 'succeeded', 'matched', ''],
    ['failed', 'dead_letter', 'unmatched', 'invalid_signature'],
    ['ambiguous', 'retry_wait', 'pending', 'account_ambiguous'],
  ];
  events.forEach(([verification, processing, match, failure], i) => {
    const id = seedId(`payment-callback:${i}`);
    insertRecord(db, CALLBACK_EVENTS, id, {
      inbox_id: id,
      platform_code: 'wechatpay',
      callback_binding_id: applicationId('hq'),
      payment_order_id: i === 0 ? seedId('payment-order:0') : '',
      verification_status: verification,
      processing_status: processing,
      match_status: match,
      failure_category: failure,
      received_at: iso(nowMs - (9 - i) * 86400000),
    });
  });
}
