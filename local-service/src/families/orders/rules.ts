// What the order routes decide: code groups, the figures derived from payments and refunds,
// the list filters, the checks before a payment or refund, and the order's write rules.
import crypto from 'node:crypto';
import { untilChanged, type DB } from '../../db.ts';
import { ApiError, validationError } from '../../http/envelope.ts';
import { isUuid, validateItems, type Rules } from '../../http/validate.ts';
import { allRecords, getRecord, updateRecord, type Doc, type StoredRecord } from '../../records.ts';
import { hasPermission, requireStoreWrite, type AuthUser } from '../../users.ts';
import { isOwnCustomer, requireCustomerStore } from '../customers/rules.ts';
import { heldBy, nextNumber } from '../../numbers.ts';

export const ORDERS = 'orders';
export const PAYMENTS = 'order-payments';
export const REFUNDS = 'order-refunds';

export const round2 = (x: number) => Math.round((x + Number.EPSILON) * 100) / 100;
const num = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? v : Number(v) || 0);
const str = (v: unknown) => (typeof v === 'string' ? v.trim() : typeof v === 'number' ? String(v) : '');

/** Status codes of each list filter group (the list's 订单状态 filter). */
export const STATUS_GROUPS: Readonly<Record<string, readonly string[]>> = {
  pending: ['pending', 'confirmed', 'processing'],
  deposit_paid: ['deposit_paid'],
  group_fee_paid: ['group_fee_paid', 'paid', 'shipped'],
  completed: ['completed'],
  cancelled: ['cancelled', 'revoked'],
  refunding: ['refunding'],
  refunded: ['refunded'],
};

const TYPE_GROUPS: Readonly<Record<string, readonly string[]>> = {
  reserved: ['reserved', 'reservation', 'reserve'],
  offline_adjustment: ['offline_adjustment', 'offline', 'custom_tour', 'individual_service', 'single_service'],
};

/** The tab an order type code belongs to: reserved, offline_adjustment or confirmed. */
export function typeGroup(code: unknown): string {
  const c = str(code).toLowerCase();
  for (const [group, codes] of Object.entries(TYPE_GROUPS)) if (codes.includes(c)) return group;
  return 'confirmed';
}

export const CLOSED_STATUSES = ['cancelled', 'revoked', 'refunded'];

export interface Money {
  total: number;
  confirmed: number;
  pending: number;
  refunded: number;
  processing: number;
  remaining: number;
  paymentStatus: 'unpaid' | 'partial' | 'paid' | 'pending';
  financePaymentStatus: string;
  fullyPaid: boolean;
  pendingRefund: boolean;
}

interface Sums {
  confirmed: number;
  pending: number;
  refunded: number;
  processing: number;
  refundCount: number;
  paymentCount: number;
}

/** Payment and refund sums of every order, read once per request. */
export function moneyIndex(db: DB): (orderId: string) => Sums {
  const sums = new Map<string, Sums>();
  const of = (id: string) => {
    let s = sums.get(id);
    if (!s) sums.set(id, (s = { confirmed: 0, pending: 0, refunded: 0, processing: 0, refundCount: 0, paymentCount: 0 }));
    return s;
  };
  for (const p of allRecords(db, PAYMENTS)) {
    const s = of(str(p.data.order_id));
    s.paymentCount++;
    if (p.data.status === 'confirmed') s.confirmed = round2(s.confirmed + num(p.data.amount));
    else if (p.data.status === 'pending') s.pending = round2(s.pending + num(p.data.amount));
  }
  for (const r of allRecords(db, REFUNDS)) {
    const s = of(str(r.data.order_id));
    s.refundCount++;
    if (r.data.status === 'completed') s.refunded = round2(s.refunded + num(r.data.amount));
    else if (r.data.status === 'pending' || r.data.status === 'processing') s.processing = round2(s.processing + num(r.data.amount));
  }
  const empty: Sums = { confirmed: 0, pending: 0, refunded: 0, processing: 0, refundCount: 0, paymentCount: 0 };
  return (id) => sums.get(id) ?? empty;
}

export function moneyOf(order: Doc, sums: Sums): Money {
  const total = round2(num(order.total_amount));
  const remaining = round2(Math.max(0, total - sums.confirmed));
  const paymentStatus =
    sums.confirmed > 0 && sums.confirmed >= total ? 'paid' : sums.confirmed > 0 ? 'partial' : sums.pending > 0 ? 'pending' : 'unpaid';
  return {
    total,
    confirmed: sums.confirmed,
    pending: sums.pending,
    refunded: sums.refunded,
    processing: sums.processing,
    remaining,
    paymentStatus,
    financePaymentStatus: sums.pending > 0 ? 'pending_review' : sums.confirmed > 0 ? 'confirmed' : '',
    fullyPaid: total > 0 && sums.confirmed >= total,
    pendingRefund: sums.processing > 0,
  };
}

export function presentPayment(p: StoredRecord): Doc {
  return { id: p.id, ...p.data, payment_id: p.id, created_at: p.data.created_at ?? p.created_at, updated_at: p.updated_at };
}

export function presentRefund(r: StoredRecord): Doc {
  return { id: r.id, ...r.data, refund_id: r.id, created_at: r.data.created_at ?? r.created_at, updated_at: r.updated_at };
}

export function paymentsOf(db: DB, orderId: string): StoredRecord[] {
  return allRecords(db, PAYMENTS).filter((p) => p.data.order_id === orderId);
}

export function refundsOf(db: DB, orderId: string): StoredRecord[] {
  return allRecords(db, REFUNDS).filter((r) => r.data.order_id === orderId);
}

/** An order as every answer shows it: its stored fields and the figures of its payments. */
export function presentOrder(rec: StoredRecord, money: Money, extra: Doc = {}): Doc {
  return {
    id: rec.id,
    ...rec.data,
    order_id: rec.id,
    paid_amount: money.confirmed,
    confirmed_payment_amount: money.confirmed,
    received_amount: round2(money.confirmed + money.pending),
    pending_payment_amount: money.pending,
    refunded_amount: money.refunded,
    completed_refund_amount: money.refunded,
    processing_refund_amount: money.processing,
    remaining_amount: money.remaining,
    payment_status: money.paymentStatus,
    finance_payment_status: money.financePaymentStatus,
    is_fully_paid: money.fullyPaid,
    created_at: rec.data.created_at ?? rec.created_at,
    updated_at: rec.updated_at,
    ...extra,
  };
}

const q = (query: Record<string, unknown>, name: string) => {
  const v = query[name];
  return str(Array.isArray(v) ? v[v.length - 1] : v);
};
const day = (v: unknown) => str(v).slice(0, 10);
const isTrue = (v: string) => v === 'true' || v === '1';

/** The orders a list query selects, newest order date first. */
/** Every order with its money, newest first, until the database next changes: each page of a long list then costs its filter. */
const ordersWithMoney = (db: DB): readonly { rec: StoredRecord; money: Money }[] =>
  untilChanged(db, ORDERS, () => {
    const sums = moneyIndex(db);
    return allRecords(db, ORDERS)
      .map((rec) => Object.freeze({ rec: Object.freeze({ ...rec, data: Object.freeze(rec.data) }), money: Object.freeze(moneyOf(rec.data, sums(rec.id))) }))
      .sort(
        (a, b) =>
          day(b.rec.data.order_date).localeCompare(day(a.rec.data.order_date)) ||
          str(b.rec.data.created_at).localeCompare(str(a.rec.data.created_at)) ||
          str(b.rec.data.order_no).localeCompare(str(a.rec.data.order_no)),
      );
  });

export function filterOrders(db: DB, query: Record<string, unknown>): { rec: StoredRecord; money: Money }[] {
  const keyword = q(query, 'keyword').toLowerCase();
  const statusGroup = q(query, 'status_group');
  const status = q(query, 'status');
  const orderType = q(query, 'order_type');
  const eq = ['store_id', 'product_id', 'departure_id', 'handler_id', 'customer_id', 'activity_id'].map((f) => [f, q(query, f)] as const);
  const productName = q(query, 'product_name').toLowerCase();
  const ranges = [
    ['order_date', q(query, 'date_from'), q(query, 'date_to')],
    ['departure_date', q(query, 'departure_from'), q(query, 'departure_to')],
    ['order_date', q(query, 'start_date'), q(query, 'end_date')],
  ] as const;
  const activityOrder = q(query, 'is_activity_order');
  const paymentStatus = q(query, 'payment_status');
  const pendingFinal = isTrue(q(query, 'pending_final_payment'));
  const pendingTicket = isTrue(q(query, 'pending_ticket'));
  const pendingRefund = isTrue(q(query, 'pending_refund'));

  const out: { rec: StoredRecord; money: Money }[] = [];
  for (const { rec, money } of ordersWithMoney(db)) {
    const o = rec.data;
    const code = str(o.status);
    if (keyword) {
      const hay = [o.order_no, o.customer_name, o.contact_person, o.contact_phone].map((v) => str(v).toLowerCase());
      if (!hay.some((h) => h.includes(keyword))) continue;
    }
    if (statusGroup && statusGroup !== 'all' && !(STATUS_GROUPS[statusGroup] ?? [statusGroup]).includes(code)) continue;
    if (status && code !== status) continue;
    if (orderType && orderType !== 'all' && typeGroup(o.order_type) !== typeGroup(orderType)) continue;
    if (eq.some(([f, v]) => v && str(o[f]) !== v)) continue;
    if (productName && !str(o.product_name).toLowerCase().includes(productName)) continue;
    if (ranges.some(([f, from, to]) => (from && day(o[f]) < from) || (to && day(o[f]) > to))) continue;
    if (activityOrder && isTrue(activityOrder) !== Boolean(str(o.activity_id))) continue;
    if (paymentStatus && money.paymentStatus !== paymentStatus) continue;
    const open = !CLOSED_STATUSES.includes(code);
    if (pendingFinal && !(open && money.confirmed > 0 && money.remaining > 0)) continue;
    if (pendingTicket && !(open && money.confirmed > 0 && !str(o.group_fee_ticket_no))) continue;
    if (pendingRefund && !money.pendingRefund) continue;
    out.push({ rec, money });
  }
  // newest first, as kept
  return out;
}

/** The four cards of the order list, under the list's filters. */
export function orderStatistics(rows: { rec: StoredRecord; money: Money }[]): Doc {
  let totalAmount = 0;
  let unpaid = 0;
  let paid = 0;
  const count = (codes: readonly string[]) => rows.filter((r) => codes.includes(str(r.rec.data.status))).length;
  for (const { rec, money } of rows) {
    if (CLOSED_STATUSES.includes(str(rec.data.status)) && str(rec.data.status) !== 'refunded') continue;
    totalAmount = round2(totalAmount + money.total);
    paid = round2(paid + money.confirmed);
    if (str(rec.data.status) !== 'refunded') unpaid = round2(unpaid + money.remaining);
  }
  return {
    total_count: rows.length,
    total_amount: totalAmount,
    pending_count: count(['pending']),
    confirmed_count: count(['confirmed', 'processing', 'deposit_paid', 'group_fee_paid', 'paid', 'shipped', 'refunding']),
    completed_count: count(['completed']),
    cancelled_count: count(['cancelled', 'revoked']),
    unpaid_amount: unpaid,
    paid_amount: paid,
  };
}

// ---- writes ----

const text = (max: number) => ({ type: 'string' as const, max });

export const orderBodyRules: Rules = {
  idempotency_key: text(200),
  customer_id: { type: 'uuid' },
  intent_customer_id: { type: 'uuid' },
  customer_name: text(50),
  customer_id_card: text(30),
  auto_create_customer: { type: 'boolean' },
  contact_person: text(50),
  contact_phone: text(30),
  store_id: { type: 'uuid' },
  store_name_snapshot: text(100),
  activity_id: { type: 'uuid' },
  product_id: { type: 'uuid' },
  product_name: text(200),
  departure_id: { type: 'uuid' },
  handler_id: { type: 'uuid' },
  destination: text(100),
  departure_date: { type: 'date' },
  return_date: { type: 'date' },
  order_date: { type: 'date' },
  remark: text(1000),
  internal_remark: text(1000),
  deposit_ticket_no: text(60),
  group_fee_ticket_no: text(60),
  coupon_code: text(60),
  total_amount: { type: 'money', min: 0, max: 100_000_000 },
  cost_amount: { type: 'money', min: 0, max: 100_000_000 },
  deposit_amount: { type: 'money', min: 0, max: 100_000_000 },
  vehicle_fee: { type: 'money', min: 0, max: 100_000_000 },
  coupon_discount: { type: 'money', min: 0, max: 100_000_000 },
  paid_amount: { type: 'money', min: 0 },
  payment_method: text(40),
  need_vehicle: { type: 'boolean' },
  adult_count: { type: 'integer', min: 0, max: 500 },
  child_count: { type: 'integer', min: 0, max: 500 },
  baby_count: { type: 'integer', min: 0, max: 500 },
  order_type: { type: 'string', oneof: ['confirmed', 'reserved', 'offline_adjustment'] },
  status: text(40),
  items: { type: 'array', max: 600 },
  tourists: { type: 'array', max: 500 },
  payments: { type: 'array', max: 20 },
  preserve_order_items: { type: 'any' },
  preserve_order_tourists: { type: 'any' },
};

const isObject = (v: unknown): v is Doc => v !== null && typeof v === 'object' && !Array.isArray(v);

// The fields of a tourist and of an order line that are read; others are kept as sent.
const touristRules: Rules = {
  name: text(50), gender: text(10), id_card: text(30), passport: text(30), phone: text(30), relation: text(30), remark: text(500),
  tourist_type: text(20), tourist_price_option_id: text(64), tourist_price_label: text(100), tourist_price: { type: 'money', min: 0, max: 100_000_000 },
};
const itemRules: Rules = {
  type: text(30), name: text(200), content: text(1000), remark: text(1000), quantity: { type: 'number', min: 0, max: 100_000 },
  unit_price: { type: 'money', min: 0, max: 100_000_000 }, price: { type: 'money', min: 0, max: 100_000_000 }, amount: { type: 'money', min: 0, max: 100_000_000 },
};

/** Checks the lines of a list field; each keeps its other fields, the checked ones as read. */
function checkedLines(field: string, list: unknown, rules: Rules): Doc[] {
  const lines = Array.isArray(list) ? list : [];
  const checked = validateItems('OrderRequest', field, lines, rules);
  return lines.map((line, i) => ({ ...(line as Doc), ...checked[i] }));
}

function tourists(list: unknown): Doc[] {
  return (Array.isArray(list) ? list : []).filter(isObject).map((t) => ({
    ...t,
    tourist_id: isUuid(t.tourist_id) ? t.tourist_id : crypto.randomUUID(),
    name: str(t.name),
    tourist_type: str(t.tourist_type) || 'adult',
    tourist_price: round2(num(t.tourist_price)),
  }));
}

function packagesOf(items: Doc[]): Doc[] {
  return items
    .filter((i) => i.type === 'package' || i.type === 'fee_package')
    .map((i) => ({ name: str(i.name), content: str(i.remark ?? i.content), price: num(i.unit_price ?? i.price), quantity: num(i.quantity) || 1, amount: num(i.amount) }));
}

const text30 = (v: unknown) => str(v).slice(0, 10);

/**
 * Completes an order before it is written: the names of what its ids refer to, its counts and
 * its capacity request. Ids that refer to nothing are refused.
 */
export function prepareOrder(db: DB, user: AuthUser, input: Doc, existing?: StoredRecord): Doc {
  const before = existing?.data ?? {};
  const merged: Doc = { ...before, ...input };
  const preserveItems = existing && (input.items === undefined || String(input.preserve_order_items) === 'true');
  const preserveTourists = existing && (input.tourists === undefined || String(input.preserve_order_tourists) === 'true');
  delete merged.preserve_order_items;
  delete merged.preserve_order_tourists;
  delete merged.payments;
  delete merged.idempotency_key;
  delete merged.auto_create_customer;
  delete merged.intent_customer_id;
  delete merged.paid_amount;

  const named = (collection: string, id: unknown, message: string) => {
    if (!str(id)) return undefined;
    const rec = getRecord(db, collection, str(id));
    if (!rec) throw new ApiError(400, message);
    return rec;
  };
  const product = named('products', merged.product_id, '所选线路不存在或已删除');
  const departure = named('tour-departures', merged.departure_id, '所选团期不存在或已删除');
  if (departure && product && departure.data.product_id !== product.id) throw new ApiError(400, '所选团期不属于该线路');
  if (departure && !existing && departure.data.status === 'cancelled') throw new ApiError(400, '所选团期已取消，不能下单');
  if (!existing && product && str(product.data.status) !== 'active') throw new ApiError(400, '所选线路未上架，不能下单');
  const store = named('stores', merged.store_id || user.row.store_id, '所选门店不存在');
  // a store named in the body: only one the user acts for
  if (store && input.store_id !== undefined && input.store_id !== before.store_id) requireStoreWrite(db, user, store.id);
  const handler = named('employees', merged.handler_id || user.row.employee_id, '负责员工不存在');
  const customer = named('customers', merged.customer_id, '所选客户不存在或已删除');
  // the order and what it uses of the customer (balance, coupons) are for customers the user may order for
  if (customer && (!existing || customer.id !== before.customer_id)) requireOrderCustomer(db, user, customer);

  const customerName = str(merged.customer_name) || str(customer?.data.name);
  if (!customerName) throw validationError('OrderRequest', [{ field: 'customer_name', tag: 'required' }]);
  const productName = str(merged.product_name) || str(product?.data.product_name);
  if (!productName) throw validationError('OrderRequest', [{ field: 'product_name', tag: 'required' }]);

  const people = preserveTourists ? (Array.isArray(before.tourists) ? (before.tourists as Doc[]) : []) : tourists(checkedLines('tourists', merged.tourists, touristRules));
  const items = preserveItems ? (Array.isArray(before.items) ? (before.items as Doc[]) : []) : checkedLines('items', merged.items, itemRules);
  const count = (type: string) => people.filter((t) => t.tourist_type === type).length;
  const adults = input.adult_count !== undefined ? num(input.adult_count) : count('adult');
  const children = input.child_count !== undefined ? num(input.child_count) : count('child');
  const babies = input.baby_count !== undefined ? num(input.baby_count) : count('baby');
  const orderType = str(merged.order_type) || 'confirmed';
  const packages = packagesOf(items);
  const seats = Math.max(1, adults + children);

  const out: Doc = {
    ...merged,
    order_type: orderType,
    status: str(merged.status) || 'pending',
    customer_id: customer?.id ?? str(merged.customer_id),
    customer_name: customerName,
    contact_person: str(merged.contact_person) || customerName,
    product_id: product?.id ?? '',
    product_name: productName,
    destination: str(merged.destination) || str(product?.data.destination),
    departure_id: departure?.id ?? '',
    departure_name: departure ? `${productName} ${text30(departure.data.departure_date)} 团` : str(merged.departure_name),
    departure_date: departure ? text30(departure.data.departure_date) : text30(merged.departure_date),
    return_date: departure ? text30(departure.data.return_date) : text30(merged.return_date),
    order_date: text30(merged.order_date) || new Date().toISOString().slice(0, 10),
    store_id: store?.id ?? '',
    store_name_snapshot: str(store?.data.store_name) || str(merged.store_name_snapshot),
    handler_id: handler?.id ?? '',
    handler_name: str(handler?.data.name),
    total_amount: round2(num(merged.total_amount)),
    cost_amount: round2(num(merged.cost_amount ?? merged.settlement_amount)),
    settlement_amount: round2(num(merged.cost_amount ?? merged.settlement_amount)),
    tourists: people,
    items,
    order_packages: packages,
    selected_fee_packages: packages,
    adult_count: adults,
    child_count: children,
    baby_count: babies,
  };
  if (!existing) {
    if (departure && typeGroup(orderType) !== 'reserved') checkBookable(db, departure, seats);
    out.order_no = nextOrderNo(db);
    out.created_by = user.row.user_id;
    const reserved = typeGroup(orderType) === 'reserved';
    out.capacity_status = departure && !reserved ? 'pending' : '';
    out.capacity_seats = departure && !reserved ? seats : 0;
    out.reservation_until = reserved ? new Date(Date.now() + 3 * 24 * 3600 * 1000).toISOString() : '';
  } else if (departure && before.departure_id !== departure.id && typeGroup(orderType) !== 'reserved') {
    // a new departure asks for its seats again
    out.capacity_status = 'pending';
    out.capacity_seats = seats;
  }
  return out;
}

/**
 * Whom the user places orders for: with `order.create_all_customers` any customer, with
 * `order.create_store_customers` every customer of the stores the user acts for, otherwise
 * only the user's own customers of those stores (a customer of no store counts as of them).
 */
export function requireOrderCustomer(db: DB, user: AuthUser, customer: StoredRecord): void {
  if (hasPermission(user, 'order.create_all_customers')) return;
  requireCustomerStore(db, user, customer.id);
  if (hasPermission(user, 'order.create_store_customers') || isOwnCustomer(user, customer.data)) return;
  throw new ApiError(403, '权限不足，无法执行此操作', null, { required_permission: 'order.create_store_customers' });
}

const NOT_BOOKABLE = ['in_progress', 'departed', 'completed', 'cancelled', 'full'];

/** A new order's departure must still take bookings: open, not past, with the seats it asks for. */
export function checkBookable(db: DB, departure: StoredRecord, seats: number): void {
  const d = departure.data;
  if (NOT_BOOKABLE.includes(str(d.status).toLowerCase())) throw new ApiError(400, '所选团期不可预订');
  const today = new Date().toISOString().slice(0, 10);
  if (str(d.departure_date).slice(0, 10) < today) throw new ApiError(400, '所选团期已出发，不能下单');
  let taken = num(d.base_booked_seats);
  for (const o of allRecords(db, ORDERS)) {
    if (o.data.departure_id !== departure.id || CLOSED_STATUSES.includes(str(o.data.status))) continue;
    if (o.data.capacity_status === 'confirmed' || o.data.capacity_status === 'pending') taken += num(o.data.capacity_seats);
  }
  const left = Math.max(0, num(d.max_capacity) - taken);
  if (left < seats) throw new ApiError(400, `所选团期余位不足（剩余 ${left} 位）`);
}

export function nextOrderNo(db: DB): string {
  return nextNumber(db, 'TO', { taken: heldBy(allRecords(db, ORDERS), 'order_no') });
}

export const paymentBodyRules: Rules = {
  amount: { type: 'money', required: true },
  method: text(40),
  payment_method: text(40),
  receipt_no: text(60),
  payment_date: { type: 'date' },
  remark: text(500),
  payer_name: text(50),
  receiving_account_id: { type: 'uuid' },
  idempotency_key: text(200),
};

/** A payment is refused on a closed order and above what is still to collect. */
export function checkPayment(order: Doc, money: Money, amount: number): void {
  if (CLOSED_STATUSES.includes(str(order.status))) throw new ApiError(400, '当前订单不能登记收款');
  if (!(amount > 0)) throw new ApiError(400, '收款金额必须大于 0');
  const open = round2(Math.max(0, money.total - money.confirmed - money.pending - money.refunded));
  if (round2(amount) > open) throw new ApiError(400, '收款金额不能超过订单未收金额');
}

export interface Eligibility {
  available_refund_amount: number;
  paid_amount: number;
  processing_amount: number;
  pending_review_amount: number;
  tourists: { tourist_id: string; tourist_name: string; tourist_type: string; available_amount: number }[];
}

/** What may still be refunded: confirmed − refunded − in process, per order and per tourist. */
export function refundEligibility(db: DB, order: StoredRecord, money: Money): Eligibility {
  const available = round2(Math.max(0, money.confirmed - money.refunded - money.processing));
  const used = new Map<string, number>();
  for (const r of refundsOf(db, order.id)) {
    if (r.data.status === 'rejected') continue;
    for (const item of Array.isArray(r.data.tourist_items) ? (r.data.tourist_items as Doc[]) : []) {
      used.set(str(item.tourist_id), round2((used.get(str(item.tourist_id)) ?? 0) + num(item.amount)));
    }
  }
  const people = Array.isArray(order.data.tourists) ? (order.data.tourists as Doc[]) : [];
  return {
    available_refund_amount: available,
    paid_amount: money.confirmed,
    processing_amount: money.processing,
    pending_review_amount: money.pending,
    tourists: people.map((t) => ({
      tourist_id: str(t.tourist_id),
      tourist_name: str(t.name),
      tourist_type: str(t.tourist_type),
      available_amount: round2(Math.max(0, Math.min(num(t.tourist_price) - (used.get(str(t.tourist_id)) ?? 0), available))),
    })),
  };
}

export const refundBodyRules: Rules = {
  refund_scope: { type: 'string', oneof: ['order', 'tourist'] },
  amount: { type: 'money' },
  tourist_items: { type: 'array', max: 500 },
  reason: text(500),
  refund_method: text(40),
  refund_date: { type: 'date' },
  order_disposition: { type: 'string', oneof: ['full_cancel', 'financial_only'] },
  idempotency_key: text(200),
};

/** Checks a refund against the eligibility; gives its amount and tourist items. */
export function checkRefund(input: Doc, eligibility: Eligibility, money: Money): { amount: number; items: Doc[] } {
  const available = eligibility.available_refund_amount;
  const collected = money.confirmed > 0 || money.pending > 0 || money.processing > 0 || available > 0;
  if (input.refund_scope === 'tourist') {
    const items = (Array.isArray(input.tourist_items) ? input.tourist_items : []).filter(isObject);
    if (items.length === 0) throw new ApiError(400, '请至少选择一名游客并填写退款金额');
    const byId = new Map(eligibility.tourists.map((t) => [t.tourist_id, t]));
    let sum = 0;
    for (const item of items) {
      const tourist = byId.get(str(item.tourist_id));
      const amount = num(item.amount);
      if (!tourist || amount < 0) throw new ApiError(400, '请至少选择一名游客并填写退款金额');
      if (round2(amount) > Math.min(tourist.available_amount, available)) {
        throw new ApiError(400, '游客退款金额不能超过该游客可退金额，且合计不能超过已收款');
      }
      sum = round2(sum + amount);
    }
    if (sum > available) throw new ApiError(400, `退款金额不能超过已收款可退金额 ${available.toFixed(2)} 元`);
    if (sum <= 0 && available > 0) throw new ApiError(400, `请填写退款金额，最多 ${available.toFixed(2)} 元（已收款可退）`);
    return { amount: sum, items: items.map((i) => ({ tourist_id: str(i.tourist_id), amount: round2(num(i.amount)) })) };
  }
  const amount = round2(num(input.amount));
  if (amount < 0) throw new ApiError(400, '退款金额不能小于 0');
  if (amount > available) throw new ApiError(400, `退款金额不能超过已收款可退金额 ${available.toFixed(2)} 元`);
  if (amount <= 0 && collected) throw new ApiError(400, `请填写退款金额，最多 ${available.toFixed(2)} 元（已收款可退）`);
  return { amount, items: [] };
}

/** Test control: finance confirms the pending payments (of one order, or one payment). */
export function confirmPayments(db: DB, body: Doc): Doc {
  const orderId = String(body.order_id ?? '');
  const paymentId = String(body.payment_id ?? '');
  const reject = body.reject === true;
  let changed = 0;
  const touched = new Set<string>();
  db.transaction(() => {
    for (const p of paymentsOf(db, orderId || String(getRecord(db, PAYMENTS, paymentId)?.data.order_id ?? ''))) {
      if (p.data.status !== 'pending' || (paymentId && p.id !== paymentId)) continue;
      updateRecord(db, PAYMENTS, p.id, { ...p.data, status: reject ? 'rejected' : 'confirmed', receipt_no: p.data.receipt_no || nextNumber(db, 'PJ', { width: 5 }) });
      touched.add(String(p.data.order_id));
      changed++;
    }
    const sums = moneyIndex(db);
    for (const id of touched) {
      const order = getRecord(db, ORDERS, id);
      if (!order || CLOSED_STATUSES.includes(String(order.data.status))) continue;
      const money = moneyOf(order.data, sums(id));
      const status = String(order.data.status);
      const next = money.fullyPaid && ['pending', 'confirmed', 'processing', 'deposit_paid'].includes(status)
        ? 'group_fee_paid'
        : money.confirmed > 0 && ['pending', 'confirmed', 'processing'].includes(status)
          ? 'deposit_paid'
          : status;
      if (next !== status) updateRecord(db, ORDERS, id, { ...order.data, status: next });
    }
  })();
  return { confirmed: changed };
}
