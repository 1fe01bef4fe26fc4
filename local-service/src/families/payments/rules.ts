// Payments: the tenant's channels for order collection, payment orders (the QR intents) with
// their states, and the merchant connections ("channel applications") whose credentials are
// kept but never answered.
import crypto from 'node:crypto';
import type { DB } from '../../db.ts';
import { ApiError } from '../../http/envelope.ts';
import { allRecords, getRecord, insertRecord, updateRecord, type Doc, type StoredRecord } from '../../records.ts';

export const CHANNELS = 'payment-channels';
export const APPLICATIONS = 'payment-channel-applications';
export const PAYMENT_ORDERS = 'payment-orders';
export const CALLBACK_EVENTS = 'payment-callback-events';
export const CONFIGURATION = 'payment-configuration';

export const str = (v: unknown) => (typeof v === 'string' ? v.trim() : typeof v === 'number' ? String(v) : '');
export const round2 = (x: number) => Math.round((x + Number.EPSILON) * 100) / 100;

/** Payment orders that still wait for the customer (one per order at a time). */
export const UNPAID = ['initiating', 'created', 'pending', 'processing', 'provider_paid'];
export const PAID = ['succeeded', 'paid'];
/** States the test control may move an intent to. */
export const MOVABLE = ['created', 'pending', 'processing', 'provider_paid', 'succeeded', 'closed', 'failed', 'expired'];

/** A channel rule of the order form: not the fake one, enabled for new orders, for order collection. */
export function channelUsable(c: Doc): boolean {
  if (str(c.platform_code).toLowerCase() === 'fakepay') return false;
  const name = str(c.display_name) || str(c.platform_name);
  if (name === '本地模拟支付' || name === '本地测试支付') return false;
  if (c.new_order_enabled !== true) return false;
  return ['order_collection', '*'].includes(str(c.business_type));
}

const PLATFORM_NAMES: Record<string, string> = { wechatpay: '微信支付', alipay: '支付宝', jialianpay: '嘉联支付', fakepay: '本地测试支付' };
export const platformName = (code: string) => PLATFORM_NAMES[code] ?? '其它支付渠道';

/** A text with all but its first four and last two characters hidden. */
export function mask(value: unknown): string {
  const s = str(value);
  if (!s) return '';
  if (s.length <= 6) return `${s.slice(0, 1)}****`;
  return `${s.slice(0, 4)}****${s.slice(-2)}`;
}

/** The tenant's channels: the seeded ones and every active connection enabled for new orders. */
export function tenantChannels(db: DB): Doc[] {
  const seeded = allRecords(db, CHANNELS).map((r) => ({ ...r.data }));
  const connected = allRecords(db, APPLICATIONS)
    .filter((a) => a.data.status === 'active' && a.data.new_order_enabled === true)
    .map((a) => ({
      callback_binding_id: a.id,
      platform_code: a.data.platform_code,
      platform_name: platformName(str(a.data.platform_code)),
      display_name: a.data.display_name,
      new_order_enabled: true,
      business_type: 'order_collection',
      merchant_identity_masked: a.data.merchant_identity_masked,
      receiving_account_masked: a.data.receiving_account_masked,
      account_mode: a.data.merchant_mode,
      query_supported: a.data.query_supported === true,
    }));
  return [...seeded, ...connected];
}

export function channelByBinding(db: DB, bindingId: string): Doc | undefined {
  return tenantChannels(db).find((c) => str(c.callback_binding_id) === bindingId && bindingId !== '');
}

export function presentIntent(rec: StoredRecord): Doc {
  const d = rec.data;
  return {
    payment_order_id: rec.id,
    order_id: d.order_id,
    business_no: d.business_no,
    code_url: d.code_url,
    status: d.status,
    payment_status: d.status,
    amount_fen: d.amount_fen,
    channel: d.channel,
    platform_code: d.platform_code,
    currency: d.currency,
    expires_at: d.expires_at,
    query_supported: d.query_supported === true,
    callback_binding_id: d.callback_binding_id,
    receivable_node_id: d.receivable_node_id ?? '',
    transaction_no_masked: d.transaction_no_masked ?? '',
    receiving_account_masked: d.receiving_account_masked ?? '',
    business_sync_status: d.business_sync_status ?? 'not_required',
    paid_at: d.paid_at ?? '',
    created_at: d.created_at,
  };
}

/** An unpaid intent whose time ran out reads `expired` from then on. */
export function expireIfDue(db: DB, rec: StoredRecord, nowMs = Date.now()): StoredRecord {
  if (!UNPAID.includes(str(rec.data.status))) return rec;
  const until = Date.parse(str(rec.data.expires_at));
  if (!Number.isFinite(until) || until > nowMs) return rec;
  const out = updateRecord(db, PAYMENT_ORDERS, rec.id, { ...rec.data, status: 'expired' });
  return typeof out === 'object' ? out : rec;
}

export function intentsOf(db: DB, orderId: string): StoredRecord[] {
  return allRecords(db, PAYMENT_ORDERS)
    .filter((r) => r.data.order_id === orderId)
    .map((r) => expireIfDue(db, r));
}

export function newCodeUrl(platform: string): string {
  const token = crypto.randomBytes(12).toString('hex');
  if (platform === 'alipay') return `https://qr.alipay.com/${token}`;
  if (platform === 'jialianpay') return `https://pay.jlpay.example/qr/${token}`;
  return `weixin://wxpay/bizpayurl?pr=${token}`;
}

/** Credential fields a connection of each platform accepts. */
export const CREDENTIAL_FIELDS = [
  'api_v3_key', 'merchant_private_key_pem', 'merchant_certificate_pem', 'app_private_key_pem',
  'alipay_public_key_or_certificate', 'api_key', 'sign_private_key_pem', 'sign_public_certificate_pem',
];

/** What may be enabled for new orders: a platform whose adapter runs and a connection with credentials (or a partner one). */
export function eligibility(platform: string, mode: string, credentialConfigured: boolean): Doc {
  if (platform === 'jialianpay') {
    return { status: 'waiting_for_adapter', can_activate: false, eligible: false, reason: '嘉联支付 Adapter 尚未上线', reasons: [], missing_fields: [], message: '' };
  }
  if (mode !== 'partner' && !credentialConfigured) {
    return { status: 'missing_credentials', can_activate: false, eligible: false, reason: '', reasons: ['尚未提交商户凭据'], missing_fields: ['credentials'], message: '' };
  }
  return { status: 'eligible', can_activate: true, eligible: true, reason: '', reasons: [], missing_fields: [], message: '' };
}

/** A connection as answers show it: masks only, never the credentials. */
export function presentApplication(rec: StoredRecord): Doc {
  const d = rec.data;
  return {
    integration_account_id: rec.id,
    application_id: rec.id,
    platform_code: d.platform_code,
    platform_name: platformName(str(d.platform_code)),
    display_name: d.display_name,
    merchant_mode: d.merchant_mode,
    status: d.status,
    new_order_enabled: d.new_order_enabled === true,
    receiving_account_masked: d.receiving_account_masked ?? '',
    merchant_identity_masked: d.merchant_identity_masked ?? '',
    app_id_masked: d.app_id_masked ?? '',
    terminal_no_masked: d.terminal_no_masked ?? '',
    query_supported: d.query_supported === true,
    credential_configured: d.credential_configured === true,
    validation_message: d.validation_message ?? '',
    activation_eligibility: d.activation_eligibility ?? null,
    created_at: d.created_at ?? rec.created_at,
    updated_at: rec.updated_at,
  };
}

export function configurationStatus(db: DB): Doc {
  const rec = getRecord(db, CONFIGURATION, 'status');
  return rec ? { enabled: rec.data.enabled === true, reason: str(rec.data.reason), operator_hint: str(rec.data.operator_hint) } : { enabled: true, reason: '', operator_hint: '' };
}

export function requireConfigurationEnabled(db: DB): void {
  const status = configurationStatus(db);
  if (!status.enabled) throw new ApiError(400, str(status.reason) || '支付平台尚未完成初始化');
}

/** A payment order's transaction row (支付流水). */
export function presentTransaction(rec: StoredRecord): Doc {
  const i = presentIntent(rec);
  return {
    payment_order_id: i.payment_order_id,
    business_no: i.business_no,
    amount_fen: i.amount_fen,
    currency: str(i.currency).toLowerCase() || 'cny',
    platform_code: i.platform_code,
    transaction_no_masked: i.transaction_no_masked,
    receiving_account_masked: i.receiving_account_masked,
    payment_status: i.status,
    business_sync_status: i.business_sync_status,
    paid_at: i.paid_at,
    created_at: i.created_at,
    callback_binding_id: i.callback_binding_id,
  };
}

export function recordCallback(db: DB, intent: StoredRecord, processing: string): void {
  const id = crypto.randomUUID();
  insertRecord(db, CALLBACK_EVENTS, id, {
    inbox_id: id,
    platform_code: intent.data.platform_code,
    callback_binding_id: intent.data.callback_binding_id,
    payment_order_id: intent.id,
    verification_status: 'verified',
    processing_status: processing,
    match_status: 'matched',
    failure_category: '',
    received_at: new Date().toISOString(),
  });
}
