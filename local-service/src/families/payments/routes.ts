// Payment routes: the tenant's channels, an order's receivable nodes and payment orders
// (QR intents), and the payment configuration (connections, callback address, transactions
// and callback events).
import crypto from 'node:crypto';
import type { FastifyInstance } from 'fastify';
import { intParam } from '../../collections.ts';
import type { DB } from '../../db.ts';
import { ApiError, NO_CONTENT, notFound } from '../../http/envelope.ts';
import { addRoute, requireUser, type Service } from '../../http/routes.ts';
import { requireRecordStore } from '../../users.ts';
import { keyedHash, seal } from '../../sealed.ts';
import { isUuid, validateBody } from '../../http/validate.ts';
import { allRecords, deleteRecord, getRecord, insertRecord, updateRecord, type Doc, type StoredRecord } from '../../records.ts';
import { confirmPayments } from '../orders/rules.ts';
import { CLOSED_STATUSES, moneyIndex, moneyOf, ORDERS, PAYMENTS } from '../orders/rules.ts';
import {
  APPLICATIONS,
  CALLBACK_EVENTS,
  channelByBinding,
  channelUsable,
  configurationStatus,
  CONFIGURATION,
  CREDENTIAL_FIELDS,
  eligibility,
  expireIfDue,
  intentsOf,
  mask,
  MOVABLE,
  newCodeUrl,
  PAID,
  PAYMENT_ORDERS,
  presentApplication,
  presentIntent,
  presentTransaction,
  recordCallback,
  requireConfigurationEnabled,
  round2,
  str,
  tenantChannels,
  UNPAID,
} from './rules.ts';

const INTENT_TTL_MS = 15 * 60 * 1000;
const VIEW_ANY = { any: ['payment.channel.view', 'payment.transaction.view', 'payment.callback.view'] } as const;

/** `ApiItemsPage` of rows: page / page_size (default 20, at most 100). */
function itemsPage(rows: Doc[], query: Record<string, unknown>): Doc {
  const page = intParam(query, 'page', 1, 1, 1_000_000);
  const size = intParam(query, 'page_size', 20, 1, 100);
  return { items: rows.slice((page - 1) * size, page * size), total: rows.length, page, page_size: size };
}

function loadOrder(db: DB, id: string): StoredRecord {
  const rec = isUuid(id) ? getRecord(db, ORDERS, id) : undefined;
  if (!rec) throw notFound();
  return rec;
}

/** What an order still has to collect: total − confirmed − pending − refunded, and its nodes. */
function receivable(db: DB, order: StoredRecord): { open: number; nodes: Doc[] } {
  const money = moneyOf(order.data, moneyIndex(db)(order.id));
  const collected = round2(money.confirmed + money.pending);
  const open = round2(Math.max(0, money.total - collected - money.refunded));
  const deposit = round2(Number(order.data.deposit_amount) || 0);
  const today = new Date().toISOString().slice(0, 10);
  const due = str(order.data.departure_date).slice(0, 10) || today;
  if (deposit > 0 && deposit < money.total) {
    const depositLeft = round2(Math.max(0, Math.min(open, deposit - collected)));
    return {
      open,
      nodes: [
        { node_id: `deposit-${order.id}`, node_type: 'deposit', remaining_amount: depositLeft, due_date: str(order.data.order_date).slice(0, 10) || today },
        { node_id: `final-${order.id}`, node_type: 'final', remaining_amount: round2(open - depositLeft), due_date: due },
      ],
    };
  }
  return { open, nodes: [{ node_id: `full-${order.id}`, node_type: 'full', remaining_amount: open, due_date: due }] };
}

/** A paid intent becomes an `online_qr` payment of its order, confirmed by the channel. */
function settle(db: DB, intent: StoredRecord): void {
  const order = getRecord(db, ORDERS, str(intent.data.order_id));
  if (!order) return;
  const id = crypto.randomUUID();
  insertRecord(db, PAYMENTS, id, {
    payment_id: id,
    order_id: order.id,
    amount: round2(Number(intent.data.amount_fen) / 100),
    payment_method: 'online_qr',
    method: 'online_qr',
    receipt_no: str(intent.data.transaction_no),
    payment_date: new Date().toISOString().slice(0, 10),
    payer_name: '',
    remark: `线上二维码收款 ${str(intent.data.channel)}`,
    status: 'pending',
    operator_name: '线上收款',
    payment_order_id: intent.id,
    created_at: new Date().toISOString(),
  });
  confirmPayments(db, { payment_id: id });
}

/** Moves an intent to a state; success settles it once. */
export function moveIntent(db: DB, id: string, status: string): StoredRecord {
  const rec = getRecord(db, PAYMENT_ORDERS, id);
  if (!rec) throw notFound();
  if (!MOVABLE.includes(status)) throw new ApiError(400, 'unknown payment order status');
  if (PAID.includes(str(rec.data.status))) return rec;
  const paid = status === 'succeeded';
  const reachedChannel = paid || status === 'provider_paid';
  const transactionNo = str(rec.data.transaction_no) || (reachedChannel ? `42000${Date.now()}${crypto.randomInt(1000, 9999)}` : '');
  const next = updateRecord(db, PAYMENT_ORDERS, rec.id, {
    ...rec.data,
    status,
    transaction_no: transactionNo,
    transaction_no_masked: mask(transactionNo),
    business_sync_status: paid ? 'succeeded' : reachedChannel ? 'pending' : str(rec.data.business_sync_status) || 'not_required',
    paid_at: reachedChannel ? str(rec.data.paid_at) || new Date().toISOString() : str(rec.data.paid_at),
  });
  if (typeof next !== 'object') throw notFound();
  if (reachedChannel) recordCallback(db, next, paid ? 'succeeded' : 'processing');
  if (paid) settle(db, next);
  return next;
}

const applicationRules = {
  platform_code: { type: 'string' as const, required: true, oneof: ['wechatpay', 'alipay', 'jialianpay'] },
  display_name: { type: 'string' as const, required: true, max: 50 },
  merchant_mode: { type: 'string' as const, oneof: ['direct', 'partner'] },
  merchant_id: { type: 'string' as const, max: 64 },
  app_id: { type: 'string' as const, max: 64 },
  merchant_certificate_serial: { type: 'string' as const, max: 128 },
  terminal_no: { type: 'string' as const, max: 64 },
  enable_new_orders: { type: 'boolean' as const },
  credentials: { type: 'object' as const },
};

export function registerPayments(app: FastifyInstance, service: Service): void {
  const { db } = service;

  // ---- order collection ----

  addRoute(app, service, {
    method: 'GET',
    path: 'payments/tenant/payment-channels',
    permission: { any: ['payment.order.create', 'payment.channel.view'] },
    handler: (ctx) => itemsPage(tenantChannels(db), ctx.query),
  });

  addRoute(app, service, {
    method: 'GET',
    path: 'orders/:id/receivable-nodes',
    permission: 'order.view',
    handler: (ctx) => receivable(db, loadOrder(db, ctx.params.id)).nodes,
  });

  addRoute(app, service, {
    method: 'POST',
    path: 'orders/:id/payment-intents',
    permission: 'payment.order.create',
    message: '收款二维码已生成',
    handler: (ctx) => {
      const user = requireUser(ctx);
      const input = validateBody('PaymentIntentRequest', ctx.body, {
        callback_binding_id: { type: 'string', required: true, max: 128 },
        receivable_node_id: { type: 'string', max: 128 },
        amount: { type: 'money', required: true },
        idempotency_key: { type: 'string', max: 200 },
      });
      return db.transaction(() => {
        const order = loadOrder(db, ctx.params.id);
        requireRecordStore(db, user, order.data);
        if (CLOSED_STATUSES.includes(str(order.data.status))) throw new ApiError(400, '当前订单不能发起线上收款');
        const channel = channelByBinding(db, str(input.callback_binding_id));
        if (!channel || !channelUsable(channel)) throw new ApiError(400, '所选支付渠道不可用于订单收款');
        if (intentsOf(db, order.id).some((i) => UNPAID.includes(str(i.data.status)))) {
          throw new ApiError(409, '该订单已有待支付二维码，请先关闭旧二维码后再生成');
        }
        const amount = round2(Number(input.amount));
        if (!(amount > 0)) throw new ApiError(400, '收款金额必须大于 0');
        const { open, nodes } = receivable(db, order);
        const nodeId = str(input.receivable_node_id);
        let cap = open;
        if (nodeId) {
          const node = nodes.find((n) => n.node_id === nodeId);
          if (!node) throw new ApiError(400, '回款节点不存在');
          cap = Number(node.remaining_amount);
        }
        if (amount > cap) throw new ApiError(400, '收款金额不能超过待收金额');
        const id = crypto.randomUUID();
        const platform = str(channel.platform_code);
        const rec = insertRecord(db, PAYMENT_ORDERS, id, {
          payment_order_id: id,
          order_id: order.id,
          business_no: order.data.order_no,
          callback_binding_id: channel.callback_binding_id,
          receivable_node_id: nodeId,
          amount_fen: Math.round(amount * 100),
          currency: 'CNY',
          channel: str(channel.display_name) || str(channel.platform_name),
          platform_code: platform,
          receiving_account_masked: str(channel.receiving_account_masked),
          status: 'created',
          code_url: newCodeUrl(platform),
          expires_at: new Date(Date.now() + INTENT_TTL_MS).toISOString(),
          query_supported: channel.query_supported === true,
          business_sync_status: 'not_required',
          created_at: new Date().toISOString(),
        });
        return presentIntent(rec);
      })();
    },
  });

  addRoute(app, service, {
    method: 'POST',
    path: 'orders/:id/payment-intents/replace',
    permission: 'payment.order.create',
    message: '旧二维码已关闭',
    handler: (ctx) => {
      const user = requireUser(ctx);
      db.transaction(() => {
        const order = loadOrder(db, ctx.params.id);
        requireRecordStore(db, user, order.data);
        for (const i of intentsOf(db, order.id)) {
          if (UNPAID.includes(str(i.data.status))) updateRecord(db, PAYMENT_ORDERS, i.id, { ...i.data, status: 'replaced' });
        }
      })();
      return null;
    },
  });

  const loadIntent = (id: string) => {
    const rec = isUuid(id) ? getRecord(db, PAYMENT_ORDERS, id) : undefined;
    if (!rec) throw notFound();
    return expireIfDue(db, rec);
  };

  addRoute(app, service, {
    method: 'GET',
    path: 'payments/tenant/payment-orders/:id',
    permission: { any: ['payment.order.create', 'payment.transaction.view'] },
    handler: (ctx) => presentIntent(loadIntent(ctx.params.id)),
  });

  // Asking the channel: a payment the channel already took is completed.
  addRoute(app, service, {
    method: 'POST',
    path: 'payments/tenant/payment-orders/:id/query',
    permission: { any: ['payment.order.create', 'payment.transaction.query'] },
    idempotent: false,
    handler: (ctx) => {
      db.transaction(() => {
        const rec = loadIntent(ctx.params.id);
        if (rec.data.query_supported === true && rec.data.status === 'provider_paid') moveIntent(db, rec.id, 'succeeded');
      })();
      return null;
    },
  });

  // ---- payment configuration ----
  const base = 'payments/tenant';

  addRoute(app, service, { method: 'GET', path: `${base}/payment-configuration-status`, permission: VIEW_ANY, handler: () => configurationStatus(db) });

  addRoute(app, service, {
    method: 'GET',
    path: `${base}/payment-channel-platforms`,
    permission: VIEW_ANY,
    handler: () => ({
      items: [
        { platform_code: 'wechatpay', display_name: '微信支付', merchant_modes: ['direct', 'partner'], credential_schema_version: 'v3', tenant_configuration_supported: true, runtime_adapter_available: true, activation_eligibility_status: 'eligible', activation_eligibility_reason: '' },
        { platform_code: 'alipay', display_name: '支付宝', merchant_modes: ['direct'], credential_schema_version: 'v1', tenant_configuration_supported: true, runtime_adapter_available: true, activation_eligibility_status: 'eligible', activation_eligibility_reason: '' },
        { platform_code: 'jialianpay', display_name: '嘉联支付', merchant_modes: ['direct'], credential_schema_version: 'v1', tenant_configuration_supported: true, runtime_adapter_available: false, activation_eligibility_status: 'waiting_for_adapter', activation_eligibility_reason: '嘉联支付 Adapter 尚未上线，暂不能开启新订单收款' },
      ],
    }),
  });

  addRoute(app, service, {
    method: 'GET',
    path: `${base}/payment-channel-applications`,
    permission: 'payment.channel.view',
    handler: (ctx) => {
      if (!configurationStatus(db).enabled) return itemsPage([], ctx.query);
      return itemsPage(allRecords(db, APPLICATIONS).reverse().map(presentApplication), ctx.query);
    },
  });

  const loadApplication = (id: string) => {
    const rec = isUuid(id) ? getRecord(db, APPLICATIONS, id) : undefined;
    if (!rec) throw notFound();
    return rec;
  };

  /** The stored fields of a connection from a create or update body; credentials never leave here. */
  function applicationData(input: Doc, before: Doc | null): Doc {
    const platform = str(input.platform_code);
    if (before && str(before.platform_code) !== platform) throw new ApiError(400, '支付接入的支付方式不能修改');
    const mode = platform === 'wechatpay' && input.merchant_mode === 'partner' ? 'partner' : 'direct';
    const credentials = (input.credentials ?? {}) as Doc;
    const typed = Object.fromEntries(
      Object.entries(credentials).filter(([k, v]) => CREDENTIAL_FIELDS.includes(k) && typeof v === 'string' && v.trim()),
    ) as Record<string, string>;
    const merchant = str(input.merchant_id);
    checkApplicationBody(platform, mode, input, typed, before === null);
    const configured = Object.keys(typed).length > 0 || before?.credential_configured === true;
    const eligible = eligibility(platform, mode, configured);
    const enable = input.enable_new_orders === true;
    if (enable && eligible.can_activate !== true) throw new ApiError(400, str(eligible.reason) || '当前支付接入尚未满足启用条件');
    const fenced = (field: string, value: string) => (value ? mask(value) : str(before?.[field]));
    const { merchant_hash: _unkeyed, ...kept } = before ?? {};
    return {
      ...kept,
      platform_code: platform,
      display_name: str(input.display_name),
      merchant_mode: mode,
      // a new merchant number is found again by its keyed hash (the duplicate check)
      merchant_key_hash: merchant ? hashOf(db, merchant) : str(before?.merchant_key_hash),
      merchant_identity_masked: merchant ? mask(merchant) : str(before?.merchant_identity_masked),
      receiving_account_masked: merchant ? mask(merchant) : str(before?.receiving_account_masked),
      app_id_masked: fenced('app_id_masked', str(input.app_id)),
      terminal_no_masked: fenced('terminal_no_masked', str(input.terminal_no)),
      // sealed with the data file's key (an unkeyed digest of a short API key can be guessed back); no answer carries them
      credentials_sealed: Object.keys(typed).length ? seal(db, JSON.stringify(typed)) : before?.credentials_sealed ?? '',
      credential_configured: configured,
      query_supported: platform !== 'jialianpay',
      new_order_enabled: enable || (before?.new_order_enabled === true && before?.status === 'active'),
      status: enable || (before?.status === 'active' && before?.new_order_enabled === true) ? 'active' : eligible.can_activate ? 'pending_validation' : 'waiting_adapter',
      activation_eligibility: eligible,
      validation_message: eligible.can_activate ? '' : str(eligible.reason) || (eligible.reasons as string[]).join('；'),
    };
  }

  addRoute(app, service, {
    method: 'POST',
    path: `${base}/payment-channel-applications`,
    permission: 'payment.channel.configure',
    message: '支付接入已保存',
    handler: (ctx) => {
      requireConfigurationEnabled(db);
      const input = validateBody('PaymentChannelApplicationRequest', ctx.body, applicationRules);
      return db.transaction(() => {
        const id = crypto.randomUUID();
        const data = applicationData(input, null);
        const merchant = str(input.merchant_id);
        const taken = allRecords(db, APPLICATIONS).some(
          (a) => a.data.platform_code === data.platform_code && a.data.merchant_key_hash === hashOf(db, merchant),
        );
        if (taken) throw new ApiError(409, '该商户号已配置支付接入');
        return presentApplication(
          insertRecord(db, APPLICATIONS, id, { ...data, callback_url_version_id: crypto.randomUUID(), created_at: new Date().toISOString() }),
        );
      })();
    },
  });

  addRoute(app, service, {
    method: 'PUT',
    path: `${base}/payment-channel-applications/:id`,
    permission: 'payment.channel.configure',
    message: '支付接入已保存',
    handler: (ctx) => {
      requireConfigurationEnabled(db);
      const input = validateBody('PaymentChannelApplicationRequest', ctx.body, applicationRules);
      return db.transaction(() => {
        const rec = loadApplication(ctx.params.id);
        const out = updateRecord(db, APPLICATIONS, rec.id, applicationData(input, rec.data));
        if (typeof out !== 'object') throw notFound();
        return presentApplication(out);
      })();
    },
  });

  addRoute(app, service, {
    method: 'DELETE',
    path: `${base}/payment-channel-applications/:id`,
    permission: 'payment.channel.configure',
    message: '支付接入已停用',
    handler: (ctx) => {
      requireConfigurationEnabled(db);
      const rec = loadApplication(ctx.params.id);
      const out = updateRecord(db, APPLICATIONS, rec.id, { ...rec.data, status: 'disabled', new_order_enabled: false });
      return typeof out === 'object' ? presentApplication(out) : null;
    },
  });

  addRoute(app, service, {
    method: 'POST',
    path: `${base}/payment-channel-applications/:id/delete`,
    permission: 'payment.channel.configure',
    message: '支付接入已删除',
    handler: (ctx) => {
      requireConfigurationEnabled(db);
      db.transaction(() => {
        const rec = loadApplication(ctx.params.id);
        const used =
          allRecords(db, PAYMENT_ORDERS).some((p) => p.data.callback_binding_id === rec.id) ||
          allRecords(db, CALLBACK_EVENTS).some((e) => e.data.callback_binding_id === rec.id);
        if (used) throw new ApiError(400, '该支付接入已有收款或回调记录，不能删除，请改用停用');
        deleteRecord(db, APPLICATIONS, rec.id);
      })();
      return NO_CONTENT;
    },
  });

  addRoute(app, service, {
    method: 'GET',
    path: `${base}/payment-channel-applications/:id/callback-url`,
    permission: 'payment.channel.view',
    handler: (ctx) => {
      const rec = loadApplication(ctx.params.id);
      const version = str(rec.data.callback_url_version_id) || rec.id;
      return {
        callback_url: `${ctx.req.protocol}://${ctx.req.headers.host ?? '127.0.0.1'}/api/payments/callbacks/${rec.data.platform_code}/${version}`,
        status: rec.data.status === 'active' ? 'active' : 'disabled',
        callback_url_version_id: version,
      };
    },
  });

  addRoute(app, service, {
    method: 'GET',
    path: `${base}/payment-transactions`,
    permission: 'payment.transaction.view',
    handler: (ctx) => {
      const q = (name: string) => str(Array.isArray(ctx.query[name]) ? (ctx.query[name] as unknown[]).at(-1) : ctx.query[name]);
      const businessNo = q('business_no').toLowerCase();
      const platform = q('platform');
      const status = q('status');
      const rows = allRecords(db, PAYMENT_ORDERS)
        .reverse()
        .map((r) => presentTransaction(expireIfDue(db, r)))
        .filter(
          (t) =>
            (!businessNo || str(t.business_no).toLowerCase().includes(businessNo)) &&
            (!platform || t.platform_code === platform) &&
            // 已完成 covers both spellings of a finished payment
            (!status || t.payment_status === status || (status === 'paid' && t.payment_status === 'succeeded')),
        );
      return itemsPage(rows, ctx.query);
    },
  });

  addRoute(app, service, {
    method: 'GET',
    path: `${base}/payment-callback-events`,
    permission: 'payment.callback.view',
    handler: (ctx) => {
      const rows = allRecords(db, CALLBACK_EVENTS)
        .reverse()
        .map((r) => {
          const { callback_binding_id: _binding, payment_order_id: _order, ...shown } = r.data;
          return { ...shown, inbox_id: r.id };
        });
      return itemsPage(rows, ctx.query);
    },
  });

}

/** What a connection's body must hold by platform and mode: credentials only as the platform's whole set. */
function checkApplicationBody(platform: string, mode: string, input: Doc, typed: Record<string, string>, creating: boolean): void {
  const serial = str(input.merchant_certificate_serial);
  const anyCredential = Object.keys(typed).length > 0;
  if (creating && !str(input.merchant_id)) throw new ApiError(400, mode === 'partner' ? '请填写特约商户号' : '请填写商户身份');
  if (mode === 'partner') {
    if (anyCredential || serial) throw new ApiError(400, '服务商特约商户模式不需要上传证书或密钥');
    return;
  }
  if (creating && platform !== 'jialianpay' && !str(input.app_id)) throw new ApiError(400, '请填写应用标识');
  if (platform === 'wechatpay') {
    if (creating && !serial) throw new ApiError(400, '请填写微信商户证书序列号');
    if (!creating && serial && !anyCredential) throw new ApiError(400, '变更微信商户证书序列号时，请同时提交完整的微信凭据轮换');
  }
  if (!creating && !anyCredential) return;
  const has = (...fields: string[]) => fields.every((f) => typed[f]);
  if (platform === 'wechatpay' && !has('api_v3_key', 'merchant_private_key_pem', 'merchant_certificate_pem')) {
    throw new ApiError(400, '请完整填写微信支付的 API v3 密钥、商户私钥和商户证书');
  }
  if (platform === 'alipay' && !has('app_private_key_pem', 'alipay_public_key_or_certificate')) {
    throw new ApiError(400, '请完整填写支付宝应用私钥和支付宝公钥或证书');
  }
  if (platform === 'jialianpay' && !typed.api_key && !typed.sign_private_key_pem) throw new ApiError(400, '请至少填写嘉联接口密钥或签名私钥');
}

// keyed: a merchant number is short enough to be found again from a plain digest
const hashOf = (db: DB, merchant: string) => (merchant ? keyedHash(db, merchant) : '');

/** Test control: moves a payment order to a state (`succeeded` adds the order's online payment). */
export function intentState(db: DB, body: Doc): Doc {
  const id = str(body.payment_order_id);
  const status = str(body.status);
  const rec = db.transaction(() => moveIntent(db, id, status))();
  return { payment_order_id: rec.id, status: rec.data.status };
}

/** Test control: the configuration switch (`enabled` false with a reason and hint). */
export function configurationSwitch(db: DB, body: Doc): Doc {
  const data = { enabled: body.enabled !== false, reason: str(body.reason), operator_hint: str(body.operator_hint) };
  if (getRecord(db, CONFIGURATION, 'status')) updateRecord(db, CONFIGURATION, 'status', data);
  else insertRecord(db, CONFIGURATION, 'status', data);
  return data;
}

/**
 * Drops the unkeyed merchant digests a data file of an earlier stand-in holds: a digest of a
 * ten-digit number is found again by trying them all, and the number is not kept to key it anew.
 * Such a connection is found as a duplicate again once its number is saved.
 */
export function dropUnkeyedMerchantHashes(db: DB): number {
  let dropped = 0;
  for (const rec of allRecords(db, APPLICATIONS)) {
    if (!('merchant_hash' in rec.data)) continue;
    const { merchant_hash: _unkeyed, ...rest } = rec.data;
    db.prepare('UPDATE records SET data = ? WHERE collection = ? AND id = ?').run(JSON.stringify(rest), APPLICATIONS, rec.id);
    dropped++;
  }
  return dropped;
}
