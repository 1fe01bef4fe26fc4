// Goods orders: the server's quote (store rule, else customer rule, else the standard price;
// an order discount or line discounts), creation only at the current quote hash, payments and
// refunds per line. Follow-up work of each transaction runs as queued outbox steps, processed
// when the order is next read; a dead step waits for a replay under its original key.
import { validateBody, validateItems, type Rules } from '../../http/validate.ts';
import type { FastifyInstance } from 'fastify';
import crypto from 'node:crypto';
import { pageOfRows, queryText } from '../../collections.ts';
import { ApiError, notFound, validationError } from '../../http/envelope.ts';
import { addRoute, requireUser, type RouteContext, type Service } from '../../http/routes.ts';
import type { DB } from '../../db.ts';
import { shanghaiDayOf } from '../../dates.ts';
import { allRecords, deleteRecord, getRecord, idsWithIdentity, insertRecord, updateRecord, type Doc, type StoredRecord } from '../../records.ts';
import { actsForStore, requireStoreWrite, type AuthUser, type PermissionRule } from '../../users.ts';
import { CUSTOMERS, requireCustomerStore } from '../customers/rules.ts';
import { availableCents, book } from '../customer-balances/rules.ts';
import { LEDGER } from '../workbench/ledger.ts';
import { averageCost, changeStock } from './stock.ts';
import { cents, yuanText } from './money.ts';
import { nextNumber } from '../../numbers.ts';

export const GOODS_ORDERS = 'goods-orders';
export const GOODS_OUTBOX = 'goods-order-outbox';
export const GOODS_POINTS = 'goods-customer-points';
const CONTROL = 'goods-order-control';

const text = (v: unknown) => (typeof v === 'string' ? v.trim() : typeof v === 'number' && Number.isFinite(v) ? String(v) : '');
const num = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? v : 0);
const isInt = (v: unknown, min: number, max = Number.MAX_SAFE_INTEGER) => typeof v === 'number' && Number.isSafeInteger(v) && v >= min && v <= max;
const list = (v: unknown) => (Array.isArray(v) ? v : []) as Doc[];

// What each write may hold: texts are texts within the forms' limits, amounts decimal yuan texts.
const ID = { type: 'string', max: 64 } as const;
const REMARK = { type: 'string', max: 500 } as const;
const KEY = { type: 'string', max: 200 } as const;
const MONEY_TEXT = { type: 'string', max: 20 } as const;
const cartRules: Rules = {
  store_id: ID, customer_id: ID, items: { type: 'array' }, pricing: { type: 'object' }, expected_quote_hash: KEY, handler_id: ID, remark: REMARK,
  idempotency_key: KEY, customer_name: { type: 'string', max: 50 }, customer_phone: { type: 'string', max: 30 }, customer_id_card: { type: 'string', max: 30 },
};
const cartLineRules: Rules = { sku_id: ID, qty: { type: 'integer' } };
const pricingRules: Rules = { order_discount: MONEY_TEXT, line_discounts: { type: 'object' }, reason: REMARK };
const orderUpdateRules: Rules = { customer_id: ID, customer_name: { type: 'string', max: 50 }, handler_id: ID, remark: REMARK };
const paymentRules: Rules = { method: { type: 'string', max: 20 }, amount: MONEY_TEXT, points: { type: 'integer' }, remark: REMARK, receiving_account_id: ID, idempotency_key: KEY };
const refundRules: Rules = { destination: { type: 'string', max: 20 }, items: { type: 'array', max: 100 }, reason: REMARK, idempotency_key: KEY };
const refundLineRules: Rules = { order_item_id: ID, refund_qty: { type: 'integer' }, return_qty: { type: 'integer' }, damaged_qty: { type: 'integer' }, amount: MONEY_TEXT };
const bodyOf = (ctx: RouteContext, struct: string, rules: Rules): Doc => validateBody(struct, ctx.body ?? {}, rules);
const bad = (struct: string, field: string, tag = 'required') => validationError(struct, [{ field, tag }]);
const conflict = (message: string) => new ApiError(409, message);
const nowText = () => new Date().toISOString();

const WAITING = ['pending_pay', 'partial_paid', 'pending'];
const REFUNDABLE = ['paid', 'fulfilling', 'completed', 'after_sale', 'fulfilled'];
const CLOSED_REFUND = ['rejected', 'cancelled'];
const MAX_LINES = 100;

// ---- pricing ----

interface SkuInfo {
  goods: StoredRecord;
  sku: Doc;
}

function skuInfo(db: DB, skuId: string): SkuInfo | null {
  for (const goods of allRecords(db, 'goods')) {
    const sku = list(goods.data.skus).find((s) => s.sku_id === skuId);
    if (sku) return { goods, sku };
  }
  return null;
}

function availableOf(db: DB, storeId: string, skuId: string): number {
  const row = getRecord(db, 'goods-inventory', `${storeId}:${skuId}`)?.data;
  return Math.max(0, num(row?.on_hand) - num(row?.reserved) - num(row?.frozen));
}

function ruleCash(db: DB, kind: 'store' | 'customer', target: string, skuId: string): number | null {
  if (!target) return null;
  const rule = getRecord(db, 'goods-price-rules', `${kind}:${target}:${skuId}`)?.data;
  return rule && rule.enabled !== false ? cents(rule.cash_price) : null;
}

export interface CartLine {
  sku_id: string;
  qty: number;
}

export interface Cart {
  store_id: string;
  customer_id: string;
  items: CartLine[];
  order_discount: number | null;
  line_discounts: Record<string, number>;
  reason: string;
}

/** The cart of a quote or creation body, normalised; refused with a field error. */
export function readCart(body: Doc, struct: string): Cart {
  const items = validateItems(struct, 'items', body.items, cartLineRules);
  const storeId = text(body.store_id);
  if (!storeId) throw bad(struct, 'store_id');
  if (items.length === 0) throw bad(struct, 'items');
  if (items.length > MAX_LINES) throw bad(struct, 'items', 'max');
  const seen = new Set<string>();
  const lines = items.map((item, i) => {
    const sku = text(item.sku_id);
    if (!sku) throw bad(struct, `items[${i}].sku_id`);
    if (seen.has(sku)) throw conflict('同一订单不能重复选择同一 SKU，请合并数量');
    seen.add(sku);
    if (!isInt(item.qty, 1, 1_000_000)) throw bad(struct, `items[${i}].qty`, 'gt');
    return { sku_id: sku, qty: item.qty as number };
  });
  const pricing = body.pricing ? validateBody(`${struct}Pricing`, body.pricing, pricingRules) : {};
  const orderText = text(pricing.order_discount);
  const orderDiscount = orderText ? cents(orderText) : null;
  if (orderText && orderDiscount === null) throw bad(struct, 'pricing.order_discount', 'numeric');
  const lineDiscounts: Record<string, number> = {};
  const rawLines = (pricing.line_discounts && typeof pricing.line_discounts === 'object' ? pricing.line_discounts : {}) as Doc;
  for (const [sku, value] of Object.entries(rawLines)) {
    const t = text(value);
    if (!t) continue;
    const c = cents(t);
    if (c === null) throw bad(struct, `pricing.line_discounts.${sku}`, 'numeric');
    if (!seen.has(sku)) throw bad(struct, `pricing.line_discounts.${sku}`, 'exists');
    if (c > 0) lineDiscounts[sku] = c;
  }
  if (orderDiscount && Object.keys(lineDiscounts).length > 0) throw new ApiError(400, '整单优惠与单品优惠不能同时使用');
  return { store_id: storeId, customer_id: text(body.customer_id), items: lines, order_discount: orderDiscount || null, line_discounts: lineDiscounts, reason: text(pricing.reason) };
}

interface QuotedLine {
  sku_id: string;
  goods_name: string;
  qty: number;
  sellable: boolean;
  reason: string;
  price_source: string;
  unit_cash: number;
  unit_points: number;
  original: number;
  discount: number;
  points: number;
}

/** Shares `total` over the weights in cents, the remainder to the largest weights first. */
function share(total: number, weights: number[]): number[] {
  const sum = weights.reduce((a, b) => a + b, 0);
  if (sum <= 0) return weights.map(() => 0);
  const base = weights.map((w) => Math.floor((total * w) / sum));
  let rest = total - base.reduce((a, b) => a + b, 0);
  const order = weights.map((w, i) => [w, i] as const).sort((a, b) => b[0] - a[0]);
  for (const [, i] of order) {
    if (rest <= 0) break;
    base[i]! += 1;
    rest -= 1;
  }
  return base;
}

export function priceCart(db: DB, cart: Cart): { lines: QuotedLine[]; hash: string; canSubmit: boolean } {
  const store = getRecord(db, 'stores', cart.store_id)?.data;
  if (!store) throw bad('GoodsQuoteRequest', 'store_id', 'exists');
  const customer = cart.customer_id ? getRecord(db, CUSTOMERS, cart.customer_id) : null;
  if (cart.customer_id && !customer) throw bad('GoodsQuoteRequest', 'customer_id', 'exists');
  const lines = cart.items.map((item): QuotedLine => {
    const info = skuInfo(db, item.sku_id);
    if (!info) throw bad('GoodsQuoteRequest', 'items.sku_id', 'exists');
    const { goods, sku } = info;
    const mode = text(goods.data.sale_mode) || 'cash';
    const storeCash = ruleCash(db, 'store', cart.store_id, item.sku_id);
    const customerCash = storeCash === null ? ruleCash(db, 'customer', cart.customer_id, item.sku_id) : null;
    const standard = mode === 'hybrid' ? cents(sku.min_cash_amount) ?? 0 : cents(sku.sale_price) ?? 0;
    const unitCash = mode === 'points' ? 0 : storeCash ?? customerCash ?? standard;
    const source = mode === 'points' ? 'standard' : storeCash !== null ? 'store' : customerCash !== null ? 'customer' : 'standard';
    const unitPoints = mode === 'cash' ? 0 : num(sku.points_price);
    const tracked = sku.track_stock !== false;
    const available = availableOf(db, cart.store_id, item.sku_id);
    let reason = '';
    if (goods.data.status !== 'active' || sku.status !== 'active') reason = '商品未上架';
    else if (tracked && available < item.qty) reason = `库存不足（可售 ${available}）`;
    return {
      sku_id: item.sku_id, goods_name: text(goods.data.name), qty: item.qty, sellable: !reason, reason, price_source: source,
      unit_cash: unitCash, unit_points: unitPoints, original: unitCash * item.qty, discount: 0, points: unitPoints * item.qty,
    };
  });
  // discounts touch cash only; every line with cash keeps at least one cent
  const cashLines = lines.filter((l) => l.original > 0);
  if (cart.order_discount) {
    const room = cashLines.reduce((sum, l) => sum + l.original - 1, 0);
    if (cart.order_discount > room) throw new ApiError(400, '折后每行现金最低0.01元，请减少优惠金额');
    const parts = share(cart.order_discount, cashLines.map((l) => l.original - 1));
    cashLines.forEach((l, i) => (l.discount = parts[i]!));
  }
  for (const [sku, discount] of Object.entries(cart.line_discounts)) {
    const line = lines.find((l) => l.sku_id === sku)!;
    if (discount > line.original - 1) throw new ApiError(400, '折后每行现金最低0.01元，请减少优惠金额');
    line.discount = discount;
  }
  const state = {
    store: cart.store_id,
    customer: cart.customer_id,
    items: [...lines].sort((a, b) => a.sku_id.localeCompare(b.sku_id)).map((l) => [l.sku_id, l.qty, l.unit_cash, l.unit_points, l.discount, l.sellable, availableOf(db, cart.store_id, l.sku_id)]),
  };
  const hash = crypto.createHash('sha256').update(JSON.stringify(state)).digest('hex');
  return { lines, hash, canSubmit: lines.every((l) => l.sellable) };
}

function quoteAnswer(priced: ReturnType<typeof priceCart>): Doc {
  const sum = (f: (l: QuotedLine) => number) => priced.lines.reduce((a, l) => a + f(l), 0);
  return {
    quote_hash: priced.hash,
    can_submit: priced.canSubmit,
    payable_amount: yuanText(sum((l) => l.original)),
    cash_due: yuanText(sum((l) => l.original - l.discount)),
    points_due: sum((l) => l.points),
    items: priced.lines.map((l) => ({
      sku_id: l.sku_id, goods_name: l.goods_name, qty: l.qty, sellable: l.sellable, reason: l.reason, price_source: l.price_source,
      original_cash: yuanText(l.original), discount_amount: yuanText(l.discount), cash_due: yuanText(l.original - l.discount), points_due: l.points,
    })),
  };
}

// ---- orders and their figures ----

const cashCents = (v: unknown) => cents(v) ?? 0;

/** The order's derived amounts from its lines, payments and refunds. */
function figures(order: Doc): Doc {
  const items = list(order.items);
  const payments = list(order.payments);
  const due = items.reduce((a, i) => a + cashCents(i.cash_total), 0);
  const payable = items.reduce((a, i) => a + cashCents(i.original_cash), 0);
  const pointsDue = items.reduce((a, i) => a + num(i.points_total), 0);
  const of = (method: string, status: string[]) => payments.filter((p) => p.method === method && status.includes(text(p.review_status)));
  const paidCash = of('cash', ['confirmed']).reduce((a, p) => a + cashCents(p.amount), 0);
  const pendingCash = of('cash', ['finance_pending']).reduce((a, p) => a + cashCents(p.amount), 0);
  const balance = of('customer_balance', ['confirmed']).reduce((a, p) => a + cashCents(p.amount), 0);
  const pendingBalance = of('customer_balance', ['pending']).reduce((a, p) => a + cashCents(p.amount), 0);
  const points = of('points', ['confirmed']).reduce((a, p) => a + num(p.points), 0);
  const pendingPoints = of('points', ['pending']).reduce((a, p) => a + num(p.points), 0);
  const remainingCash = Math.max(0, due - paidCash - balance);
  const remainingPoints = Math.max(0, pointsDue - points);
  return {
    payable_amount: yuanText(payable),
    cash_due: yuanText(due),
    paid_cash_amount: yuanText(paidCash),
    balance_amount: yuanText(balance),
    pending_cash_amount: yuanText(pendingCash),
    pending_balance_amount: yuanText(pendingBalance),
    remaining_cash: yuanText(remainingCash),
    collectable_cash: yuanText(Math.max(0, remainingCash - pendingCash - pendingBalance)),
    required_points: pointsDue,
    points_amount: points,
    remaining_points: remainingPoints,
    pending_points: pendingPoints,
    collectable_points: Math.max(0, remainingPoints - pendingPoints),
  };
}

/** The waiting statuses follow the confirmed payments. */
function paymentStatus(order: Doc): string {
  if (!WAITING.includes(text(order.status))) return text(order.status);
  const f = figures(order);
  if (f.remaining_cash === '0.00' && f.remaining_points === 0) return 'paid';
  const anyIn = list(order.payments).some((p) => p.review_status === 'confirmed');
  return anyIn ? 'partial_paid' : 'pending_pay';
}

function presentOrder(db: DB, rec: StoredRecord): Doc {
  const order = rec.data;
  const outbox = allRecords(db, GOODS_OUTBOX)
    .filter((e) => e.data.order_id === rec.id)
    .map((e) => e.data)
    .sort((a, b) => text(a.created_at).localeCompare(text(b.created_at)));
  return {
    ...order,
    ...figures(order),
    id: rec.id,
    goods_order_id: rec.id,
    store_name: text(getRecord(db, 'stores', text(order.store_id))?.data.store_name),
    outbox_events: outbox,
  };
}

// ---- the outbox ----

type StepKind = 'goods_order_stock.reserve' | 'goods_order_cancel.settle' | 'goods_order_fulfill.consume' | 'goods_order_payment.finance_create' | 'goods_order_payment.settle' | 'goods_order_refund.settle';

function enqueue(db: DB, orderId: string, kind: StepKind, ref: string, key: string): void {
  const id = crypto.randomUUID();
  insertRecord(db, GOODS_OUTBOX, id, {
    event_id: id, order_id: orderId, event_type: kind, ref_id: ref, idempotency_key: key, status: 'pending', attempts: 0, last_error: '', created_at: nowText(), processed_at: '',
  });
}

function pointsOf(db: DB, customerId: string): number {
  return num(getRecord(db, GOODS_POINTS, customerId)?.data.points);
}

function bookPoints(db: DB, customerId: string, delta: number): void {
  const after = pointsOf(db, customerId) + delta;
  if (after < 0) throw new Error(`积分不足，当前可用积分 ${pointsOf(db, customerId)}`);
  const existing = getRecord(db, GOODS_POINTS, customerId);
  if (existing) updateRecord(db, GOODS_POINTS, customerId, { ...existing.data, points: after });
  else insertRecord(db, GOODS_POINTS, customerId, { customer_id: customerId, points: after });
}

/** Reserves (positive) or releases (negative) an order's lines, one movement each. */
function reserveLines(db: DB, storeId: string, orderId: string, lines: readonly Doc[], sign: 1 | -1): void {
  changeStock(
    db,
    lines.map((i) => ({ storeId, skuId: text(i.sku_id), reserved: sign * num(i.qty), movementType: sign > 0 ? 'reserve' : 'release', bizType: 'goods_order', bizId: orderId })),
  );
}

const tracked = (db: DB, skuId: string) => skuInfo(db, skuId)?.sku.track_stock !== false;

function saveOrder(db: DB, id: string, next: Doc): void {
  const status = paymentStatus(next);
  updateRecord(db, GOODS_ORDERS, id, { ...next, status });
}

function patchPayment(order: Doc, paymentId: string, patch: Doc): Doc {
  return { ...order, payments: list(order.payments).map((p) => (p.payment_id === paymentId ? { ...p, ...patch } : p)) };
}

/** One step; throws to fail it. */
function runStep(db: DB, event: Doc, operator: string): void {
  const orderRec = getRecord(db, GOODS_ORDERS, text(event.order_id));
  if (!orderRec) throw new Error('商品订单不存在');
  const order = orderRec.data;
  const storeId = text(order.store_id);
  const items = list(order.items);
  switch (event.event_type as StepKind) {
    case 'goods_order_stock.reserve': {
      const short = items.find((i) => tracked(db, text(i.sku_id)) && availableOf(db, storeId, text(i.sku_id)) < num(i.qty));
      if (short) {
        updateRecord(db, GOODS_ORDERS, orderRec.id, { ...order, status: 'cancelled', cancel_reason: `${text(short.name_snapshot)}库存不足，预留失败` });
        return;
      }
      reserveLines(db, storeId, orderRec.id, items.filter((i) => tracked(db, text(i.sku_id))), 1);
      saveOrder(db, orderRec.id, { ...order, status: 'pending_pay' });
      return;
    }
    case 'goods_order_cancel.settle':
      reserveLines(db, storeId, orderRec.id, items.filter((i) => tracked(db, text(i.sku_id))), -1);
      return;
    case 'goods_order_fulfill.consume': {
      const lines = items.filter((i) => tracked(db, text(i.sku_id)));
      reserveLines(db, storeId, orderRec.id, lines, -1);
      // each delivered line keeps the unit cost of the moment it left the store
      const costed = items.map((i) => {
        const unit = tracked(db, text(i.sku_id)) ? averageCost(db, storeId, text(i.sku_id)) : undefined;
        return unit === undefined ? i : { ...i, unit_cost: yuanText(unit) };
      });
      changeStock(db, lines.map((i) => ({ storeId, skuId: text(i.sku_id), onHand: -num(i.qty), movementType: 'sale_out', bizType: 'goods_order', bizId: orderRec.id })));
      updateRecord(db, GOODS_ORDERS, orderRec.id, { ...order, items: costed, status: 'completed', fulfilled_at: nowText() });
      return;
    }
    case 'goods_order_payment.finance_create': {
      const payment = list(order.payments).find((p) => p.payment_id === event.ref_id);
      if (!payment) throw new Error('收款记录不存在');
      const recordId = crypto.randomUUID();
      const store = getRecord(db, 'stores', storeId)?.data;
      insertRecord(db, LEDGER, recordId, {
        record_id: recordId, type: 'income', status: 'pending', amount: cashCents(payment.amount) / 100, record_date: nowText().slice(0, 10),
        category_name: '商品销售', description: `商品销售：${text(order.order_no)}`, product_name: items.map((i) => text(i.name_snapshot)).join('、'),
        ticket_no: text(payment.ticket_no), remark: text(payment.remark), source_service: 'goods', store_id: storeId, store_name_snapshot: text(store?.store_name),
        operator_name: operator, goods_order_id: orderRec.id, goods_payment_id: payment.payment_id, receiving_account_id: text(payment.receiving_account_id), created_at: nowText(),
      });
      saveOrder(db, orderRec.id, patchPayment(order, text(payment.payment_id), { review_status: 'finance_pending', financial_record_id: recordId }));
      return;
    }
    case 'goods_order_payment.settle': {
      const payment = list(order.payments).find((p) => p.payment_id === event.ref_id);
      if (!payment) throw new Error('收款记录不存在');
      const customerId = text(order.customer_id);
      try {
        if (payment.method === 'customer_balance') {
          book(db, { customerId, type: 'decrease', deltaCents: -cashCents(payment.amount), reason: `商品订单抵扣 ${text(order.order_no)}`, operator, clientRequestId: text(event.idempotency_key) });
        } else bookPoints(db, customerId, -num(payment.points));
      } catch (error) {
        // not enough on the customer's side: the payment is refused, not retried
        saveOrder(db, orderRec.id, patchPayment(order, text(payment.payment_id), { review_status: 'rejected', reject_reason: error instanceof Error ? error.message : '' }));
        return;
      }
      saveOrder(db, orderRec.id, patchPayment(order, text(payment.payment_id), { review_status: 'confirmed' }));
      return;
    }
    case 'goods_order_refund.settle': {
      const refund = list(order.refunds).find((r) => r.refund_id === event.ref_id);
      if (!refund) throw new Error('售后记录不存在');
      const refundCents = cashCents(refund.amount);
      const customerId = text(order.customer_id);
      if (refund.destination === 'customer_balance' && refundCents > 0) {
        book(db, { customerId, type: 'refund', deltaCents: refundCents, reason: `商品订单退款 ${text(order.order_no)}`, operator, clientRequestId: text(event.idempotency_key) });
      }
      if (num(refund.points_amount) > 0 && customerId) bookPoints(db, customerId, num(refund.points_amount));
      const changes = list(refund.items).flatMap((line) => {
        const item = items.find((i) => i.item_id === line.order_item_id);
        const back = num(line.return_qty) - num(line.damaged_qty);
        if (!item || !tracked(db, text(item.sku_id))) return [];
        const skuId = text(item.sku_id);
        return [
          ...(back > 0 ? [{ storeId, skuId, onHand: back, movementType: 'return_in', bizType: 'goods_refund', bizId: text(refund.refund_id) }] : []),
          // damaged goods come back frozen until someone deals with them
          ...(num(line.damaged_qty) > 0 ? [{ storeId, skuId, onHand: num(line.damaged_qty), movementType: 'return_in', bizType: 'goods_refund', bizId: text(refund.refund_id), remark: '破损待处理' }] : []),
          ...(num(line.damaged_qty) > 0 ? [{ storeId, skuId, frozen: num(line.damaged_qty), movementType: 'freeze', bizType: 'goods_refund', bizId: text(refund.refund_id), remark: '破损待处理' }] : []),
        ];
      });
      changeStock(db, changes);
      const refunds = list(order.refunds).map((r) => (r.refund_id === refund.refund_id ? { ...r, status: 'confirmed', items: list(r.items).map((l) => ({ ...l, status: 'confirmed' })) } : r));
      const all = items.every((i) => refundedQty({ ...order, refunds }, text(i.item_id)) >= num(i.qty));
      updateRecord(db, GOODS_ORDERS, orderRec.id, { ...order, refunds, status: all ? 'refunded' : 'after_sale' });
      return;
    }
  }
}

function failNextRequested(db: DB): boolean {
  const rec = getRecord(db, CONTROL, 'fail-next');
  if (!rec) return false;
  deleteRecord(db, CONTROL, 'fail-next');
  return true;
}

function processEvent(db: DB, rec: StoredRecord, operator: string): void {
  const event = rec.data;
  const attempts = num(event.attempts) + 1;
  updateRecord(db, GOODS_OUTBOX, rec.id, { ...event, status: 'processing', attempts });
  try {
    if (failNextRequested(db)) throw new Error('后续处理失败，已停止重试');
    db.transaction(() => runStep(db, event, operator))();
    updateRecord(db, GOODS_OUTBOX, rec.id, { ...event, status: 'processed', attempts, last_error: '', processed_at: nowText() });
  } catch (error) {
    const message = error instanceof Error ? error.message : String(error);
    // the test switch's failure is final; others stay retryable
    updateRecord(db, GOODS_OUTBOX, rec.id, { ...event, status: message === '后续处理失败，已停止重试' ? 'dead' : 'failed', attempts, last_error: message });
  }
}

/** Runs the order's pending steps in the order they were queued. */
function drain(db: DB, orderId: string, operator: string): void {
  const pending = allRecords(db, GOODS_OUTBOX)
    .filter((e) => e.data.order_id === orderId && e.data.status === 'pending')
    .sort((a, b) => text(a.data.created_at).localeCompare(text(b.data.created_at)));
  for (const e of pending) {
    const fresh = getRecord(db, GOODS_OUTBOX, e.id);
    if (fresh?.data.status === 'pending') processEvent(db, fresh, operator);
  }
}

function refundedQty(order: Doc, itemId: string): number {
  return list(order.refunds)
    .filter((r) => !CLOSED_REFUND.includes(text(r.status)))
    .flatMap((r) => list(r.items))
    .filter((l) => l.order_item_id === itemId && !CLOSED_REFUND.includes(text(l.status)))
    .reduce((a, l) => a + num(l.refund_qty), 0);
}

// ---- walk-in customers ----

function customerFor(db: DB, user: AuthUser, body: Doc, storeId: string): { id: string; name: string } {
  const id = text(body.customer_id);
  if (id) {
    const rec = getRecord(db, CUSTOMERS, id);
    if (!rec) throw bad('GoodsOrderRequest', 'customer_id', 'exists');
    // a customer picked by id: one of the stores the user acts for, whose balance may pay the order
    requireCustomerStore(db, user, rec.id);
    return { id, name: text(rec.data.customer_name) || text(body.customer_name) };
  }
  const name = text(body.customer_name);
  const phone = text(body.customer_phone);
  const card = text(body.customer_id_card).toUpperCase();
  if (!name) throw bad('GoodsOrderRequest', 'customer_name');
  if (!phone) throw bad('GoodsOrderRequest', 'customer_phone');
  if (!card) throw bad('GoodsOrderRequest', 'customer_id_card');
  // the card finds a customer of the order's store first, else of another store the user acts for;
  // another store's customer is never taken (nor named back): the walk-in becomes this store's
  const sameCard = idsWithIdentity(db, CUSTOMERS, ['id_card'], card);
  const matches = sameCard.size ? allRecords(db, CUSTOMERS).filter((c) => sameCard.has(c.id)) : [];
  const storeOf = (c: StoredRecord) => text(c.data.store_id);
  const match = matches.find((c) => storeOf(c) === storeId) ?? matches.find((c) => !storeOf(c) || actsForStore(db, user, storeOf(c)));
  if (match) return { id: match.id, name: text(match.data.customer_name) };
  const created = crypto.randomUUID();
  insertRecord(db, CUSTOMERS, created, {
    customer_id: created, customer_name: name, phone, id_card: card, source: 'goods_order', status: 'active', total_spent: 0, order_count: 0, follow_up_count: 0,
    is_in_pool: false, owner_id: '', owner_employee_id: '', store_id: storeId, store_name_snapshot: text(getRecord(db, 'stores', storeId)?.data.store_name), created_at: nowText(),
  });
  return { id: created, name };
}

/** A finance confirmation of a goods cash payment's record counts the cash as received. */
export function confirmGoodsCashRecord(db: DB, record: Doc): void {
  const orderId = text(record.goods_order_id);
  const paymentId = text(record.goods_payment_id);
  if (!orderId || !paymentId) return;
  const rec = getRecord(db, GOODS_ORDERS, orderId);
  if (!rec) return;
  saveOrder(db, orderId, patchPayment(rec.data, paymentId, { review_status: 'confirmed', confirmed_at: nowText() }));
}

export const goodsOrderControl = {
  /** The next queued step of any goods order fails for good (`dead`). */
  'goods-order-fail-next': (db: DB) => {
    deleteRecord(db, CONTROL, 'fail-next');
    insertRecord(db, CONTROL, 'fail-next', { on: true });
    return { ok: true };
  },
};

export function seedGoodsPoints(db: DB): void {
  allRecords(db, CUSTOMERS)
    .filter((r) => r.data.is_in_pool !== true)
    .forEach((rec, i) => {
      if (i % 4 === 0) insertRecord(db, GOODS_POINTS, rec.id, { customer_id: rec.id, points: 5000 + i * 100 });
    });
}

// ---- routes ----

const ORDER_READ = { any: ['goods_order.view', 'goods_order.create'] };

export function registerGoodsOrders(app: FastifyInstance, service: Service): void {
  const { db } = service;
  const route = (method: 'GET' | 'POST' | 'PUT', path: string, permission: PermissionRule, handler: (ctx: RouteContext) => unknown) =>
    addRoute(app, service, { method, path, permission, handler });
  const operatorOf = (ctx: RouteContext) => text(requireUser(ctx).row.real_name);
  const loadOrder = (ctx: RouteContext): StoredRecord => {
    const id = ctx.params.id!;
    if (!getRecord(db, GOODS_ORDERS, id)) throw notFound('商品订单不存在');
    drain(db, id, operatorOf(ctx));
    return getRecord(db, GOODS_ORDERS, id)!;
  };
  /** A handler named in the body is one of the agency's employees (none: the signed-in user's own). */
  const handlerOf = (id: unknown, struct: string): string => {
    const handler = text(id);
    if (handler && !getRecord(db, 'employees', handler)) throw bad(struct, 'handler_id', 'exists');
    return handler;
  };
  /** An order is acted on only by users acting for its store. */
  const writableOrder = (ctx: RouteContext): StoredRecord => {
    const rec = loadOrder(ctx);
    requireStoreWrite(db, requireUser(ctx), text(rec.data.store_id));
    return rec;
  };

  // a quote changes nothing: never kept under a key the cart may carry
  addRoute(app, service, {
    method: 'POST',
    path: 'goods-orders/quote',
    permission: { any: ['goods_order.create', 'goods_order.update'] },
    idempotent: false,
    handler: (ctx) => quoteAnswer(priceCart(db, readCart(bodyOf(ctx, 'GoodsQuoteRequest', cartRules), 'GoodsQuoteRequest'))),
  });

  route('GET', 'goods-orders', ORDER_READ, (ctx) => {
    const operator = operatorOf(ctx);
    for (const r of allRecords(db, GOODS_ORDERS)) drain(db, r.id, operator);
    const keyword = text(queryText(ctx.query.keyword)).toLowerCase();
    const status = text(queryText(ctx.query.status));
    const store = text(queryText(ctx.query.store_id));
    const rows = allRecords(db, GOODS_ORDERS)
      .map((r) => presentOrder(db, r))
      .filter((o) => (!status || o.status === status) && (!store || o.store_id === store))
      .filter((o) => !keyword || [o.order_no, o.customer_name_snapshot].some((f) => text(f).toLowerCase().includes(keyword)))
      .sort((a, b) => text(b.created_at).localeCompare(text(a.created_at)));
    return pageOfRows(rows, ctx.query);
  });

  // ---- analytics and reconciliation ----
  const inRange = (o: Doc, start: string, end: string) => {
    const day = shanghaiDayOf(o.created_at);
    return (!start || day >= start) && (!end || day <= end);
  };
  route('GET', 'goods-orders/analytics', { any: ['goods_order.analytics'] }, (ctx) => {
    const group = text(queryText(ctx.query.group)) || 'store';
    if (!['store', 'goods', 'employee'].includes(group)) throw bad('GoodsAnalyticsQuery', 'group', 'oneof');
    const start = text(queryText(ctx.query.start_date));
    const end = text(queryText(ctx.query.end_date));
    const store = text(queryText(ctx.query.store_id));
    const groups = new Map<string, Doc & { orderIds: Set<string> }>();
    const bucket = (id: string, label: string) => {
      if (!groups.has(id)) groups.set(id, { group_id: id, label, orderIds: new Set(), fulfilled_qty: 0, refunded_qty: 0, received: 0, pending: 0, refunded: 0, missing_cost_qty: 0, cost: 0, delivered_cash: 0, item_refunds: 0 });
      return groups.get(id)!;
    };
    for (const rec of allRecords(db, GOODS_ORDERS)) {
      const o = presentOrder(db, rec);
      if ((store && o.store_id !== store) || !inRange(o, start, end)) continue;
      const received = cashCents(o.paid_cash_amount) + cashCents(o.balance_amount);
      const pending = cashCents(o.pending_cash_amount);
      const refunds = list(o.refunds).filter((r) => r.status === 'confirmed');
      const refunded = refunds.reduce((a, r) => a + cashCents(r.amount), 0);
      const delivered = ['completed', 'after_sale', 'refunded'].includes(text(o.status));
      const due = cashCents(o.cash_due);
      for (const item of list(o.items)) {
        const share = (c: number) => (group === 'goods' ? (due > 0 ? Math.round((c * cashCents(item.cash_total)) / due) : 0) : c);
        const id = group === 'store' ? text(o.store_id) : group === 'goods' ? text(item.sku_id) : text(o.handler_id);
        const label = group === 'store' ? text(o.store_name) : group === 'goods' ? text(item.name_snapshot) : text(getRecord(db, 'employees', id)?.data.name);
        const b = bucket(id, label);
        const first = !b.orderIds.has(rec.id);
        b.orderIds.add(rec.id);
        const back = refunds.flatMap((r) => list(r.items)).filter((l) => l.order_item_id === item.item_id).reduce((a, l) => a + num(l.refund_qty), 0);
        b.fulfilled_qty = num(b.fulfilled_qty) + (delivered ? num(item.qty) : 0);
        b.refunded_qty = num(b.refunded_qty) + back;
        const unitCost = cents(item.unit_cost);
        if (delivered) {
          // returned units go back at the cost they left with
          if (unitCost === null) b.missing_cost_qty = num(b.missing_cost_qty) + num(item.qty);
          else b.cost = num(b.cost) + unitCost * Math.max(0, num(item.qty) - back);
          b.delivered_cash = num(b.delivered_cash) + cashCents(item.cash_total);
          b.item_refunds = num(b.item_refunds) + refunds.flatMap((r) => list(r.items)).filter((l) => l.order_item_id === item.item_id).reduce((a, l) => a + cashCents(l.amount), 0);
        }
        // order-level money once per order for stores and employees, by cash share for goods
        if (group === 'goods' || first) {
          b.received = num(b.received) + share(received);
          b.pending = num(b.pending) + share(pending);
          b.refunded = num(b.refunded) + (group === 'goods' ? refunds.flatMap((r) => list(r.items)).filter((l) => l.order_item_id === item.item_id).reduce((a, l) => a + cashCents(l.amount), 0) : refunded);
        }
      }
    }
    // margin = delivered cash − confirmed refunds of it − the net cost of what stayed sold; unknown while any delivered unit lacks a cost
    const rows = [...groups.values()].map(({ orderIds, delivered_cash: cash, item_refunds: back, cost, ...b }) => {
      const known = num(b.missing_cost_qty) === 0;
      const margin = num(cash) - num(back) - num(cost);
      return {
        ...b, orders: orderIds.size, received: yuanText(num(b.received)), pending: yuanText(num(b.pending)), refunded: yuanText(num(b.refunded)),
        net_received: yuanText(Math.max(0, num(b.received) - num(b.refunded))),
        cost: known ? yuanText(num(cost)) : null,
        margin: known ? (margin < 0 ? `-${yuanText(-margin)}` : yuanText(margin)) : null,
      };
    });
    return pageOfRows(rows, ctx.query);
  });
  route('GET', 'goods-orders/reconciliation', { any: ['goods_order.view', 'goods_order.analytics'] }, (ctx) => {
    const q = (k: string) => text(queryText(ctx.query[k]));
    const rows = allRecords(db, GOODS_ORDERS)
      .map((r) => presentOrder(db, r))
      .filter((o) => (!q('business_id') || o.goods_order_id === q('business_id')) && (!q('store_id') || o.store_id === q('store_id')) && (!q('handler_id') || o.handler_id === q('handler_id')))
      .filter((o) => !q('sku_id') || list(o.items).some((i) => i.sku_id === q('sku_id')))
      .sort((a, b) => text(b.created_at).localeCompare(text(a.created_at)))
      .map((o) => ({
        order: o,
        finance_record_ids: allRecords(db, LEDGER).filter((r) => r.data.goods_order_id === o.goods_order_id).map((r) => r.id),
        outbox_events: list(o.outbox_events).map((e) => ({ event_id: e.event_id, event_type: e.event_type, status: e.status, retry_count: Math.max(0, num(e.attempts) - 1), last_error: e.last_error })),
      }));
    return pageOfRows(rows, ctx.query);
  });

  route('GET', 'goods-orders/:id', ORDER_READ, (ctx) => presentOrder(db, loadOrder(ctx)));
  route('GET', 'goods-orders/:id/receipt', ORDER_READ, (ctx) => {
    const o = presentOrder(db, loadOrder(ctx));
    const keep = ['order_no', 'goods_order_id', 'store_id', 'customer_name_snapshot', 'created_at', 'status', 'items', 'cash_due', 'paid_cash_amount', 'balance_amount',
      'pending_cash_amount', 'pending_balance_amount', 'remaining_cash', 'remaining_points', 'payments', 'refunds', 'remark'];
    return Object.fromEntries(keep.map((k) => [k, o[k]]));
  });

  route('POST', 'goods-orders', 'goods_order.create', (ctx) => {
    const user = requireUser(ctx);
    const body = bodyOf(ctx, 'GoodsOrderRequest', cartRules);
    const cart = readCart(body, 'GoodsOrderRequest');
    requireStoreWrite(db, user, cart.store_id);
    return db.transaction(() => {
      const customer = customerFor(db, user, body, cart.store_id);
      const priced = priceCart(db, cart);
      if (!priced.canSubmit) throw conflict('部分商品当前不可售，请重新试算');
      if (text(body.expected_quote_hash) !== priced.hash) throw conflict('价格或库存已变化，请重新试算并核对后提交');
      const handler = handlerOf(body.handler_id, 'GoodsOrderRequest');
      const remark = text(body.remark);
      if (remark.length > 500) throw bad('GoodsOrderRequest', 'remark', 'max');
      const id = crypto.randomUUID();
      const count = allRecords(db, GOODS_ORDERS).length + 1;
      const orderNo = `GO${nowText().slice(0, 10).replace(/-/g, '')}${String(count).padStart(4, '0')}`;
      insertRecord(db, GOODS_ORDERS, id, {
        order_no: orderNo, store_id: cart.store_id, customer_id: customer.id, customer_name_snapshot: customer.name, handler_id: handler || text(user.row.employee_id),
        remark, status: 'reserving', created_at: nowText(),
        pricing: { order_discount: cart.order_discount ? yuanText(cart.order_discount) : '', line_discounts: Object.fromEntries(Object.entries(cart.line_discounts).map(([k, v]) => [k, yuanText(v)])), reason: cart.reason },
        items: priced.lines.map((l) => ({
          item_id: crypto.randomUUID(), sku_id: l.sku_id, name_snapshot: l.goods_name, qty: l.qty, sale_price_snapshot: yuanText(l.unit_cash),
          points_price_snapshot: l.unit_points, price_source: l.price_source, original_cash: yuanText(l.original), discount_amount: yuanText(l.discount),
          cash_total: yuanText(l.original - l.discount), amount: yuanText(l.original - l.discount), points_total: l.points,
        })),
        payments: [],
        refunds: [],
      });
      enqueue(db, id, 'goods_order_stock.reserve', id, text(body.idempotency_key) || id);
      return presentOrder(db, getRecord(db, GOODS_ORDERS, id)!);
    })();
  });

  route('PUT', 'goods-orders/:id', 'goods_order.update', (ctx) => {
    const rec = writableOrder(ctx);
    if (!WAITING.includes(text(rec.data.status))) throw conflict('商品订单当前状态不能编辑');
    const body = bodyOf(ctx, 'GoodsOrderUpdateRequest', orderUpdateRules);
    const customerId = text(body.customer_id);
    if (customerId && !getRecord(db, CUSTOMERS, customerId)) throw bad('GoodsOrderUpdateRequest', 'customer_id', 'exists');
    if (customerId && customerId !== text(rec.data.customer_id)) requireCustomerStore(db, requireUser(ctx), customerId);
    const remark = text(body.remark);
    const name = customerId ? text(getRecord(db, CUSTOMERS, customerId)?.data.customer_name) : text(body.customer_name);
    if (!name) throw bad('GoodsOrderUpdateRequest', 'customer_name');
    updateRecord(db, GOODS_ORDERS, rec.id, { ...rec.data, customer_id: customerId || text(rec.data.customer_id), customer_name_snapshot: name, handler_id: handlerOf(body.handler_id, 'GoodsOrderUpdateRequest') || text(rec.data.handler_id), remark });
    return presentOrder(db, getRecord(db, GOODS_ORDERS, rec.id)!);
  });

  route('POST', 'goods-orders/:id/cancel', 'goods_order.cancel', (ctx) => {
    const rec = writableOrder(ctx);
    const status = text(rec.data.status);
    if (!['reserving', ...WAITING].includes(status)) throw conflict('商品订单当前状态不能取消');
    if (list(rec.data.payments).some((p) => ['confirmed', 'finance_pending', 'pending'].includes(text(p.review_status)))) throw conflict('订单已有收款，请先办理退款');
    const reserved = allRecords(db, GOODS_OUTBOX).some((e) => e.data.order_id === rec.id && e.data.event_type === 'goods_order_stock.reserve' && e.data.status === 'processed');
    updateRecord(db, GOODS_ORDERS, rec.id, { ...rec.data, status: 'cancelled', cancelled_at: nowText() });
    // a reservation still queued is dropped with the order
    for (const e of allRecords(db, GOODS_OUTBOX)) {
      if (e.data.order_id === rec.id && e.data.event_type === 'goods_order_stock.reserve' && e.data.status !== 'processed') updateRecord(db, GOODS_OUTBOX, e.id, { ...e.data, status: 'processed', last_error: '订单已取消' });
    }
    if (reserved) enqueue(db, rec.id, 'goods_order_cancel.settle', rec.id, `${rec.id}:release`);
    drain(db, rec.id, operatorOf(ctx));
    return presentOrder(db, getRecord(db, GOODS_ORDERS, rec.id)!);
  });

  route('POST', 'goods-orders/:id/fulfill', 'goods_order.fulfill', (ctx) => {
    const rec = writableOrder(ctx);
    if (rec.data.status !== 'paid') throw conflict('订单结清后才能交付');
    updateRecord(db, GOODS_ORDERS, rec.id, { ...rec.data, status: 'fulfilling' });
    enqueue(db, rec.id, 'goods_order_fulfill.consume', rec.id, `${rec.id}:fulfil`);
    return presentOrder(db, getRecord(db, GOODS_ORDERS, rec.id)!);
  });

  route('POST', 'goods-orders/:id/payments', 'goods_order.payment', (ctx) => {
    const rec = writableOrder(ctx);
    const order = rec.data;
    if (!WAITING.includes(text(order.status))) throw conflict('商品订单当前状态不能收款');
    const body = bodyOf(ctx, 'GoodsOrderPaymentRequest', paymentRules);
    const method = text(body.method);
    if (!['cash', 'customer_balance', 'points'].includes(method)) throw bad('GoodsOrderPaymentRequest', 'method', 'oneof');
    // points and balance are the customer's: spent only by users acting for the customer's store
    if (method !== 'cash') requireCustomerStore(db, requireUser(ctx), order.customer_id);
    const f = figures(order);
    const payment: Doc = { payment_id: crypto.randomUUID(), method, amount: '0.00', points: 0, remark: text(body.remark), receiving_account_id: '', review_status: 'pending', ticket_no: '', created_at: nowText() };
    if (method === 'points') {
      if (!isInt(body.points, 1)) throw bad('GoodsOrderPaymentRequest', 'points', 'gt');
      if ((body.points as number) > num(f.collectable_points)) throw conflict('积分超过可继续登记的数量');
      if (!order.customer_id) throw conflict('散客订单不能使用积分');
      if (pointsOf(db, text(order.customer_id)) < (body.points as number)) throw conflict('客户积分不足');
      payment.points = body.points;
    } else {
      const amount = cents(body.amount);
      if (amount === null || amount <= 0) throw bad('GoodsOrderPaymentRequest', 'amount', 'gt');
      if (amount > cashCents(f.collectable_cash)) throw conflict('本次金额超过可继续登记的金额');
      payment.amount = yuanText(amount);
      if (method === 'cash') {
        const account = getRecord(db, 'receiving-accounts', text(body.receiving_account_id))?.data;
        if (!account || (account.status !== undefined && account.status !== 'active')) throw bad('GoodsOrderPaymentRequest', 'receiving_account_id', 'exists');
        payment.receiving_account_id = text(body.receiving_account_id);
        payment.ticket_no = nextNumber(db, 'GP', { width: 5 });
      } else {
        if (!order.customer_id) throw conflict('散客订单不能使用客户余额');
        if (availableCents(db, text(order.customer_id)) < amount) throw conflict('客户余额不足');
      }
    }
    const key = text(body.idempotency_key) || text(payment.payment_id);
    saveOrder(db, rec.id, { ...order, payments: [...list(order.payments), payment] });
    enqueue(db, rec.id, method === 'cash' ? 'goods_order_payment.finance_create' : 'goods_order_payment.settle', text(payment.payment_id), key);
    return presentOrder(db, getRecord(db, GOODS_ORDERS, rec.id)!);
  });

  route('POST', 'goods-orders/:id/refunds', 'goods_order.refund', (ctx) => {
    const user = requireUser(ctx);
    const rec = writableOrder(ctx);
    const order = rec.data;
    if (!REFUNDABLE.includes(text(order.status))) throw conflict('商品订单当前状态不能售后');
    const body = bodyOf(ctx, 'GoodsOrderRefundRequest', refundRules);
    const destination = text(body.destination) || 'original';
    if (!['original', 'customer_balance'].includes(destination)) throw bad('GoodsOrderRefundRequest', 'destination', 'oneof');
    if (destination === 'customer_balance') {
      if (!(user.isAdmin || user.permissions.includes('goods_order.refund.to_balance'))) throw new ApiError(403, '权限不足，无法退回客户余额');
      if (!order.customer_id) throw conflict('散客订单不能退回客户余额');
      // the balance is the customer's: credited only by users acting for the customer's store
      requireCustomerStore(db, user, order.customer_id);
    }
    const lines = validateItems('GoodsOrderRefundRequest', 'items', body.items, refundLineRules);
    if (lines.length === 0) throw bad('GoodsOrderRefundRequest', 'items');
    let totalCents = 0;
    let points = 0;
    const items = lines.map((line, i) => {
      const item = list(order.items).find((x) => x.item_id === text(line.order_item_id));
      if (!item) throw bad('GoodsOrderRefundRequest', `items[${i}].order_item_id`, 'exists');
      const refundQty = line.refund_qty;
      const returnQty = line.return_qty ?? 0;
      const damaged = line.damaged_qty ?? 0;
      if (!isInt(refundQty, 1) || !isInt(returnQty, 0, refundQty as number) || !isInt(damaged, 0, returnQty as number)) throw bad('GoodsOrderRefundRequest', `items[${i}].refund_qty`, 'range');
      const left = num(item.qty) - refundedQty(order, text(item.item_id));
      if ((refundQty as number) > left) throw conflict(`${text(item.name_snapshot)}最多可退 ${left} 件`);
      const amount = cents(line.amount);
      if (amount === null) throw bad('GoodsOrderRefundRequest', `items[${i}].amount`, 'numeric');
      // never more back than that share of the line's cash
      const cap = Math.floor((cashCents(item.cash_total) * (refundQty as number)) / num(item.qty));
      if (amount > cap) throw conflict(`${text(item.name_snapshot)}退款金额不能超过 ${yuanText(cap)} 元`);
      totalCents += amount;
      points += Math.floor((num(item.points_total) * (refundQty as number)) / num(item.qty));
      return { order_item_id: item.item_id, refund_qty: refundQty, return_qty: returnQty, damaged_qty: damaged, amount: yuanText(amount), status: 'pending' };
    });
    if (!Number.isSafeInteger(totalCents)) throw bad('GoodsOrderRefundRequest', 'amount', 'max');
    const refund: Doc = {
      refund_id: crypto.randomUUID(), amount: yuanText(totalCents), points_amount: points, destination, status: 'pending', reason: text(body.reason), items, created_at: nowText(),
    };
    updateRecord(db, GOODS_ORDERS, rec.id, { ...order, status: 'after_sale', refunds: [...list(order.refunds), refund] });
    enqueue(db, rec.id, 'goods_order_refund.settle', text(refund.refund_id), text(body.idempotency_key) || text(refund.refund_id));
    return presentOrder(db, getRecord(db, GOODS_ORDERS, rec.id)!);
  });

  route('POST', 'goods-orders/:id/outbox/:eventId/replay', 'goods_order.outbox.replay', (ctx) => {
    const rec = writableOrder(ctx);
    const event = getRecord(db, GOODS_OUTBOX, ctx.params.eventId!);
    if (!event || event.data.order_id !== rec.id) throw notFound('后续处理记录不存在');
    if (!['failed', 'dead'].includes(text(event.data.status))) throw conflict('该处理步骤无需恢复');
    // rerun under the step's original key
    updateRecord(db, GOODS_OUTBOX, event.id, { ...event.data, status: 'pending' });
    processEvent(db, getRecord(db, GOODS_OUTBOX, event.id)!, operatorOf(ctx));
    drain(db, rec.id, operatorOf(ctx));
    return presentOrder(db, getRecord(db, GOODS_ORDERS, rec.id)!);
  });
}
