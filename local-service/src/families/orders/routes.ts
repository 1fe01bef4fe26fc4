// Tour orders: the list with its filters and statistics, one order with its payments and
// refunds, writes, payments, refunds and the spreadsheet export.
import crypto from 'node:crypto';
import type { FastifyInstance } from 'fastify';
import { intParam } from '../../collections.ts';
import { ApiError, NO_CONTENT, notFound, validationError } from '../../http/envelope.ts';
import { addRoute, requireUser, type RouteContext, type Service } from '../../http/routes.ts';
import { hasPermission, requireRecordStore } from '../../users.ts';
import { isUuid, validateBody } from '../../http/validate.ts';
import { deleteRecord, getRecord, insertRecord, updateRecord, type Doc, type StoredRecord } from '../../records.ts';
import { book } from '../customer-balances/rules.ts';
import { requireCustomerStore } from '../customers/rules.ts';
import { convertLeadRecord, saveLead } from '../intent-customers/convert.ts';
import { LEADS } from '../intent-customers/rules.ts';
import { useCouponForOrder } from '../coupon-records/rules.ts';
import { sendFile, xlsxBuffer } from '../../http/export.ts';
import {
  checkPayment,
  checkRefund,
  CLOSED_STATUSES,
  filterOrders,
  moneyIndex,
  moneyOf,
  orderBodyRules,
  orderStatistics,
  ORDERS,
  PAYMENTS,
  paymentBodyRules,
  paymentsOf,
  prepareOrder,
  presentOrder,
  presentPayment,
  presentRefund,
  refundBodyRules,
  refundEligibility,
  REFUNDS,
  refundsOf,
  round2,
} from './rules.ts';
import { nextNumber } from '../../numbers.ts';

const BATCH_KEYS = 'order-batch-keys';

const batchCommonRules = {
  order_date: { type: 'date' as const },
  departure_date: { type: 'date' as const },
  return_date: { type: 'date' as const },
  handler_id: { type: 'uuid' as const },
  product_id: { type: 'uuid' as const },
  departure_id: { type: 'uuid' as const },
  product_name: { type: 'string' as const, max: 200 },
  destination: { type: 'string' as const, max: 100 },
  order_type: { type: 'string' as const, oneof: ['confirmed', 'reserved', 'offline_adjustment'] },
  status: { type: 'string' as const, max: 40 },
  payment_method: { type: 'string' as const, max: 40 },
};
const { idempotency_key: _key, payments: _payments, preserve_order_items: _pi, preserve_order_tourists: _pt, ...rowFields } = orderBodyRules;
const batchRowRules = { ...rowFields, client_row_no: { type: 'integer' as const }, idempotency_key: { type: 'string' as const, required: true, max: 200 } };

const STATUS_LABELS: Record<string, string> = {
  pending: '预留', confirmed: '预留', processing: '预留', deposit_paid: '已付定金', group_fee_paid: '已付全款', paid: '已付全款',
  shipped: '已付全款', completed: '已完成', cancelled: '已取消', revoked: '已取消', refunding: '退款中', refunded: '已退款',
};
const TYPE_LABELS: Record<string, string> = { reserved: '预留订单', offline_adjustment: '线下补录订单', confirmed: '确认订单' };
const PAYMENT_LABELS: Record<string, string> = { unpaid: '未收款', partial: '部分收款', paid: '已收全款', pending: '待财务确认' };

export function registerOrders(app: FastifyInstance, service: Service): void {
  const { db } = service;

  const load = (id: string): StoredRecord => {
    const rec = isUuid(id) ? getRecord(db, ORDERS, id) : undefined;
    if (!rec) throw notFound();
    return rec;
  };
  const present = (rec: StoredRecord, extra: Doc = {}) => presentOrder(rec, moneyOf(rec.data, moneyIndex(db)(rec.id)), extra);
  const detail = (rec: StoredRecord) =>
    present(rec, {
      payments: paymentsOf(db, rec.id).map(presentPayment),
      refunds: refundsOf(db, rec.id).map(presentRefund),
    });

  addRoute(app, service, {
    method: 'GET',
    path: 'orders',
    permission: 'order.view',
    handler: (ctx) => {
      const page = intParam(ctx.query, 'page', 1, 1, 1_000_000);
      const size = intParam(ctx.query, 'per_page', 20, 1, 500);
      const rows = filterOrders(db, ctx.query);
      const data = rows.slice((page - 1) * size, page * size).map(({ rec, money }) => presentOrder(rec, money));
      return { data, total: rows.length, current_page: page, per_page: size, last_page: Math.max(1, Math.ceil(rows.length / size)) };
    },
  });

  addRoute(app, service, {
    method: 'GET',
    path: 'orders/statistics',
    permission: 'order.view',
    handler: (ctx) => orderStatistics(filterOrders(db, ctx.query)),
  });

  addRoute(app, service, {
    method: 'GET',
    path: 'orders/employee-sales-statistics',
    permission: 'employee.sales_statistics_view',
    handler: (ctx) => {
      const handler = String(ctx.query.handler_id ?? '').trim();
      if (!isUuid(handler)) throw validationError('SalesStatisticsQuery', [{ field: 'handler_id', tag: 'uuid' }]);
      const rows = filterOrders(db, {
        handler_id: handler,
        start_date: ctx.query.start_date,
        end_date: ctx.query.end_date,
        product_id: ctx.query.product_id,
      }).filter(({ rec }) => !['cancelled', 'revoked'].includes(String(rec.data.status)));
      return {
        total_amount: round2(rows.reduce((s, r) => s + r.money.total, 0)),
        paid_amount: round2(rows.reduce((s, r) => s + r.money.confirmed, 0)),
        order_count: rows.length,
      };
    },
  });

  addRoute(app, service, {
    method: 'GET',
    path: 'orders/export',
    permission: 'order.export',
    handler: async (ctx) => {
      const ids = [...new Set(String(ctx.query.order_ids ?? '').split(',').map((s) => s.trim()).filter(Boolean))];
      if (ids.length === 0) throw validationError('ExportOrdersQuery', [{ field: 'order_ids', tag: 'required' }]);
      if (ids.length > 5000 || ids.some((id) => !isUuid(id))) throw validationError('ExportOrdersQuery', [{ field: 'order_ids', tag: 'uuid' }]);
      const sums = moneyIndex(db);
      const rows = ids
        .map((id) => getRecord(db, ORDERS, id))
        .filter((r): r is StoredRecord => Boolean(r))
        .map((rec) => {
          const money = moneyOf(rec.data, sums(rec.id));
          const o = rec.data;
          return {
            ...o,
            order_type_label: TYPE_LABELS[String(o.order_type)] ?? String(o.order_type ?? ''),
            status_label: STATUS_LABELS[String(o.status)] ?? String(o.status ?? ''),
            payment_label: PAYMENT_LABELS[money.paymentStatus],
            tourist_count: Array.isArray(o.tourists) ? o.tourists.length : 0,
            total_amount: money.total,
            paid_amount: money.confirmed,
            remaining_amount: money.remaining,
          };
        });
      if (rows.length === 0) throw new ApiError(404, '没有找到要导出的订单');
      const bytes = await xlsxBuffer('订单', [
        { header: '订单编号', key: 'order_no', width: 20 },
        { header: '订单类型', key: 'order_type_label', width: 14 },
        { header: '订单状态', key: 'status_label', width: 12 },
        { header: '收款状态', key: 'payment_label', width: 12 },
        { header: '客户姓名', key: 'customer_name', width: 12 },
        { header: '联系电话', key: 'contact_phone', width: 16 },
        { header: '旅游线路', key: 'product_name', width: 30 },
        { header: '出发日期', key: 'departure_date', width: 12 },
        { header: '游客人数', key: 'tourist_count', width: 10 },
        { header: '所属门店', key: 'store_name_snapshot', width: 12 },
        { header: '负责员工', key: 'handler_name', width: 12 },
        { header: '订单金额', key: 'total_amount', width: 12 },
        { header: '已收金额', key: 'paid_amount', width: 12 },
        { header: '待收金额', key: 'remaining_amount', width: 12 },
        { header: '下单日期', key: 'order_date', width: 12 },
      ], rows);
      return sendFile(ctx.reply, bytes, 'orders.xlsx');
    },
  });

  addRoute(app, service, {
    method: 'GET',
    path: 'orders/:id',
    permission: 'order.view',
    handler: (ctx) => detail(load(ctx.params.id)),
  });

  addRoute(app, service, {
    method: 'POST',
    path: 'orders',
    permission: 'order.create',
    message: '订单创建成功',
    handler: (ctx) => {
      const user = requireUser(ctx);
      const input = validateBody('OrderRequest', ctx.body, orderBodyRules);
      const payments = (Array.isArray(input.payments) ? input.payments : []).map((p) =>
        validateBody('OrderPaymentRequest', p, paymentBodyRules),
      );
      const rec = db.transaction(() => {
        const data = prepareOrder(db, user, withCustomer(ctx, forLead(user, input)));
        const paySum = round2(payments.reduce((s, p) => s + Number(p.amount), 0));
        if (payments.some((p) => !(Number(p.amount) > 0))) throw new ApiError(400, '收款金额必须大于 0');
        if (paySum > round2(Number(data.total_amount) || 0)) throw new ApiError(400, '收款金额不能超过订单金额');
        const id = crypto.randomUUID();
        const now = new Date().toISOString();
        const created = insertRecord(db, ORDERS, id, { ...data, order_id: id, created_at: now });
        settleOnCreate(created, payments, user.row.real_name);
        noteLeadOrder(input, created);
        return created;
      })();
      return detail(rec);
    },
  });

  // Many orders of one route and departure; each row is its own write, and a row's key replays
  // the order it made.
  addRoute(app, service, {
    method: 'POST',
    path: 'orders/batch-create',
    permission: 'order.create',
    message: '批量下单已处理',
    idempotent: false,
    handler: (ctx) => {
      const user = requireUser(ctx);
      const input = validateBody('BatchOrderRequest', ctx.body, {
        common: { type: 'object', required: true },
        rows: { type: 'array', required: true, min: 1, max: 200 },
      });
      const common = validateBody('BatchOrderCommon', input.common, batchCommonRules);
      const rows = (input.rows as unknown[]).map((raw, i) => {
        const row = raw !== null && typeof raw === 'object' && !Array.isArray(raw) ? (raw as Doc) : {};
        const no = Number.isInteger(row.client_row_no) ? Number(row.client_row_no) : i + 1;
        try {
          return { client_row_no: no, success: true, ...batchRow(ctx, user, common, row) };
        } catch (err) {
          const message = err instanceof ApiError ? err.message : '创建订单失败';
          return { client_row_no: no, success: false, order_id: '', order_no: '', error_message: message };
        }
      });
      return { rows };
    },
  });

  function batchRow(ctx: RouteContext, user: ReturnType<typeof requireUser>, common: Doc, row: Doc): { order_id: string; order_no: string } {
    const key = String(row.idempotency_key ?? '').trim();
    if (!key) throw new ApiError(400, '缺少行请求标识');
    const keyId = crypto.createHash('sha256').update(`${user.row.user_id}\n${key}`).digest('hex');
    const seen = getRecord(db, BATCH_KEYS, keyId);
    if (seen) {
      const order = getRecord(db, ORDERS, String(seen.data.order_id));
      if (order) return { order_id: order.id, order_no: String(order.data.order_no) };
    }
    const fields = validateBody('BatchOrderRow', row, batchRowRules);
    const phone = String(fields.contact_phone ?? '').replace(/[\s-]/g, '');
    if (!/^1\d{10}$/.test(phone)) throw new ApiError(400, '联系电话格式不正确，请填写 11 位手机号');
    const merged: Doc = { ...common, ...fields, contact_phone: phone };
    delete merged.client_row_no;
    if (!merged.customer_id) merged.auto_create_customer = true;
    return db.transaction(() => {
      const data = prepareOrder(db, user, withCustomer(ctx, merged));
      const id = crypto.randomUUID();
      const created = insertRecord(db, ORDERS, id, { ...data, order_id: id, created_at: new Date().toISOString() });
      const paid = round2(Number(fields.paid_amount) || 0);
      const method = String(common.payment_method ?? '');
      const payments = paid > 0 && method ? [{ amount: paid, payment_method: method, payment_date: data.order_date, idempotency_key: `${key}:payment` }] : [];
      settleOnCreate(created, payments, user.row.real_name);
      insertRecord(db, BATCH_KEYS, keyId, { order_id: id, created_at: new Date().toISOString() });
      return { order_id: id, order_no: String(created.data.order_no) };
    })();
  }

  /**
   * An order for a lead is the lead's customer's: a lead not yet converted becomes a customer
   * here (its last order noted), a converted one lends the customer it became.
   */
  function forLead(user: ReturnType<typeof requireUser>, input: Doc): Doc {
    const leadId = String(input.intent_customer_id ?? '');
    if (!leadId) return input;
    const rec = getRecord(db, LEADS, leadId);
    if (!rec) throw new ApiError(400, '意向客户不存在或已删除');
    if (input.customer_id) return input;
    if (rec.data.status === 'converted') {
      const known = String(rec.data.converted_customer_id ?? '');
      return getRecord(db, 'customers', known) ? { ...input, customer_id: known } : input;
    }
    // converting writes the lead, so it has to be of a store the user acts for
    requireRecordStore(db, user, rec.data);
    const customer = convertLeadRecord(db, rec, user);
    return { ...input, customer_id: customer.id };
  }

  function noteLeadOrder(input: Doc, order: StoredRecord): void {
    const lead = input.intent_customer_id ? getRecord(db, LEADS, String(input.intent_customer_id)) : undefined;
    if (lead) saveLead(db, lead, { ...lead.data, last_order_no: order.data.order_no, last_order_id: order.id });
  }

  /** An order for a new customer creates that customer first, when asked to. */
  function withCustomer(ctx: RouteContext, input: Doc): Doc {
    if (input.customer_id || input.auto_create_customer !== true) return input;
    const user = requireUser(ctx);
    const name = String(input.customer_name ?? '').trim();
    if (!name) return input;
    const id = crypto.randomUUID();
    insertRecord(db, 'customers', id, {
      customer_id: id,
      name,
      phone: String(input.contact_phone ?? ''),
      id_card: String(input.customer_id_card ?? ''),
      owner_employee_id: user.row.employee_id ?? '',
      store_id: user.row.store_id ?? '',
      level: '普通',
      source: 'order',
      created_at: new Date().toISOString(),
    });
    return { ...input, customer_id: id };
  }

  /**
   * What a new order brings along: its payments (balance entries deduct the customer's balance
   * in fen, refused when short) and its coupon (used once).
   */
  function settleOnCreate(order: StoredRecord, payments: Doc[], operator: string): void {
    const o = order.data;
    const customerId = String(o.customer_id ?? '');
    for (const p of payments) {
      const method = String(p.payment_method || p.method || '');
      if (method === 'customer_balance' || method === 'balance') {
        if (!isUuid(customerId)) throw new ApiError(400, '余额支付仅支持已选择的正式客户');
        book(db, {
          customerId,
          type: 'decrease',
          deltaCents: -Math.round(round2(Number(p.amount)) * 100),
          reason: `订单 ${String(o.order_no)} 余额支付`,
          operator,
          clientRequestId: String(p.idempotency_key ?? ''),
        });
      }
      insertPayment(order.id, p, operator);
    }
    const code = String(o.coupon_code ?? '').trim();
    if (code) useCouponForOrder(db, { code, customerId, productId: String(o.product_id ?? ''), orderNo: String(o.order_no), operator });
  }

  function insertPayment(orderId: string, p: Doc, operator: string): StoredRecord {
    const id = crypto.randomUUID();
    const method = String(p.payment_method || p.method || 'cash');
    return insertRecord(db, PAYMENTS, id, {
      payment_id: id,
      order_id: orderId,
      amount: round2(Number(p.amount)),
      payment_method: method,
      method,
      receipt_no: String(p.receipt_no ?? ''),
      payment_date: String(p.payment_date || new Date().toISOString().slice(0, 10)).slice(0, 10),
      payer_name: String(p.payer_name ?? ''),
      remark: String(p.remark ?? ''),
      status: 'pending',
      operator_name: operator,
      created_at: new Date().toISOString(),
    });
  }

  addRoute(app, service, {
    method: 'PUT',
    path: 'orders/:id',
    permission: 'order.update',
    message: '订单已更新',
    handler: (ctx) => {
      const user = requireUser(ctx);
      const input = validateBody('OrderRequest', ctx.body, orderBodyRules);
      const rec = db.transaction(() => {
        const existing = load(ctx.params.id);
        requireRecordStore(db, user, existing.data);
        const data = prepareOrder(db, user, input, existing);
        const out = updateRecord(db, ORDERS, existing.id, { ...data, order_id: existing.id });
        if (out === 'missing' || out === 'conflict') throw notFound();
        return out;
      })();
      return detail(rec);
    },
  });

  addRoute(app, service, {
    method: 'DELETE',
    path: 'orders/:id',
    permission: 'order.delete',
    handler: (ctx) => {
      db.transaction(() => {
        const existing = load(ctx.params.id);
        requireRecordStore(db, requireUser(ctx), existing.data);
        if (paymentsOf(db, existing.id).length || refundsOf(db, existing.id).length) {
          throw new ApiError(400, '订单已有收款或退款记录，不能删除');
        }
        deleteRecord(db, ORDERS, existing.id);
      })();
      return NO_CONTENT;
    },
  });

  addRoute(app, service, {
    method: 'GET',
    path: 'orders/:id/payments',
    permission: 'order.view',
    handler: (ctx) => paymentsOf(db, load(ctx.params.id).id).map(presentPayment),
  });

  addRoute(app, service, {
    method: 'POST',
    path: 'orders/:id/payments',
    // finance registers receipts against the receivable plan as well
    permission: { any: ['order.create', 'finance.create'] },
    message: '收款已登记，待财务确认',
    handler: (ctx) => {
      const user = requireUser(ctx);
      const input = validateBody('OrderPaymentRequest', ctx.body, paymentBodyRules);
      return db.transaction(() => {
        const order = load(ctx.params.id);
        requireRecordStore(db, user, order.data);
        checkPayment(order.data, moneyOf(order.data, moneyIndex(db)(order.id)), Number(input.amount));
        return presentPayment(insertPayment(order.id, input, user.row.real_name));
      })();
    },
  });

  addRoute(app, service, {
    method: 'GET',
    path: 'orders/:id/refunds',
    permission: 'order.refund.view',
    handler: (ctx) => refundsOf(db, load(ctx.params.id).id).map(presentRefund),
  });

  addRoute(app, service, {
    method: 'GET',
    path: 'orders/:id/refund-eligibility',
    permission: 'order.refund.view',
    handler: (ctx) => {
      const order = load(ctx.params.id);
      return refundEligibility(db, order, moneyOf(order.data, moneyIndex(db)(order.id)));
    },
  });

  addRoute(app, service, {
    method: 'POST',
    path: 'orders/:id/refunds',
    permission: 'order.refund.create',
    message: '退款申请已提交',
    handler: (ctx) => {
      const user = requireUser(ctx);
      const input = validateBody('OrderRefundRequest', ctx.body, refundBodyRules);
      if (input.refund_method === 'customer_balance' && !hasPermission(user, 'order.refund.to_balance')) {
        throw new ApiError(403, '权限不足，无法执行此操作', null, { required_permission: 'order.refund.to_balance' });
      }
      return db.transaction(() => {
        const order = load(ctx.params.id);
        requireRecordStore(db, user, order.data);
        // a refund to the balance credits the customer's, not the order's store
        if (input.refund_method === 'customer_balance') requireCustomerStore(db, user, order.data.customer_id);
        if (['cancelled', 'revoked'].includes(String(order.data.status))) throw new ApiError(400, '当前订单已取消，不能发起退款');
        const money = moneyOf(order.data, moneyIndex(db)(order.id));
        const { amount, items } = checkRefund(input, refundEligibility(db, order, money), money);
        const fullCancel = input.order_disposition === 'full_cancel';
        const id = crypto.randomUUID();
        // a refund of nothing (an order that never collected) is done at once
        const done = amount === 0;
        const refund = insertRecord(db, REFUNDS, id, {
          refund_id: id,
          order_id: order.id,
          amount,
          refund_scope: input.refund_scope === 'tourist' ? 'tourist' : 'order',
          tourist_items: items,
          reason: String(input.reason || '客户申请退款'),
          refund_method: String(input.refund_method || 'other'),
          refund_date: String(input.refund_date || new Date().toISOString().slice(0, 10)).slice(0, 10),
          order_disposition: fullCancel ? 'full_cancel' : 'financial_only',
          status: done ? 'completed' : 'pending',
          status_before: String(order.data.status ?? ''),
          ticket_no: '',
          applicant_name: user.row.real_name,
          created_at: new Date().toISOString(),
        });
        const status = done ? (fullCancel ? 'cancelled' : String(order.data.status)) : 'refunding';
        // a whole-order refund cancels the order: its seats go back to the departure
        const seats = fullCancel ? { capacity_status: 'cancelled', capacity_seats: 0 } : {};
        updateRecord(db, ORDERS, order.id, { ...order.data, ...seats, status });
        return presentRefund(refund);
      })();
    },
  });
}

/** Test control: finance completes (or rejects) an order's pending refunds. */
export function completeRefunds(db: Parameters<typeof getRecord>[0], body: Doc): Doc {
  const orderId = String(body.order_id ?? '');
  const reject = body.reject === true;
  let changed = 0;
  db.transaction(() => {
    for (const r of refundsOf(db, orderId)) {
      if (r.data.status !== 'pending' && r.data.status !== 'processing') continue;
      updateRecord(db, REFUNDS, r.id, { ...r.data, status: reject ? 'rejected' : 'completed' });
      changed++;
      const order = getRecord(db, ORDERS, orderId);
      if (!order) continue;
      const customerId = String(order.data.customer_id ?? '');
      if (!reject && r.data.refund_method === 'customer_balance' && isUuid(customerId) && Number(r.data.amount) > 0) {
        book(db, { customerId, type: 'refund', deltaCents: Math.round(round2(Number(r.data.amount)) * 100), reason: `订单 ${String(order.data.order_no)} 退款到余额`, operator: '财务' });
      }
      const status = reject ? String(r.data.status_before || order.data.status) : r.data.order_disposition === 'full_cancel' ? 'refunded' : String(r.data.status_before || order.data.status);
      updateRecord(db, ORDERS, orderId, { ...order.data, status });
    }
  })();
  return { completed: changed };
}
