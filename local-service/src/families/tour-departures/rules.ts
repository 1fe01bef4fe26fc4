// What the departure routes decide: the seats a departure has (its own bookings plus the
// orders whose capacity was confirmed), its roster, its capacity orders, its ledger and the
// body rules of its writes.
import crypto from 'node:crypto';
import type { DB } from '../../db.ts';
import { ApiError } from '../../http/envelope.ts';
import type { Rules } from '../../http/validate.ts';
import { isCalendarDate } from '../../http/validate.ts';
import { allRecords, getRecord, insertRecord, type Doc, type StoredRecord } from '../../records.ts';
import { CLOSED_STATUSES, moneyIndex, moneyOf, ORDERS, round2 } from '../orders/rules.ts';

export const DEPARTURES = 'tour-departures';
export const ROSTER = 'departure-roster';
/** Test-control switches of the family (emptied with every reset). */
export const SWITCHES = 'tour-departure-switches';

const str = (v: unknown) => (typeof v === 'string' ? v.trim() : typeof v === 'number' ? String(v) : '');
const num = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? v : Number(v) || 0);

export const departureBodyRules: Rules = {
  product_id: { type: 'uuid', required: true },
  departure_date: { type: 'date', required: true },
  return_date: { type: 'date' },
  departure_city: { type: 'string', max: 50 },
  tour_code: { type: 'string', max: 50 },
  adult_price: { type: 'money', min: 0 },
  price_adult: { type: 'money', min: 0 },
  child_price: { type: 'money', min: 0 },
  total_seats: { type: 'integer', min: 0, max: 10000 },
  max_capacity: { type: 'integer', min: 0, max: 10000 },
  leader_id: { type: 'uuid' },
  leader_name: { type: 'string', max: 50 },
  status: { type: 'string', oneof: ['recruiting', 'in_progress', 'completed', 'cancelled'] },
  internal_remark: { type: 'string', max: 1000 },
};

export const rosterBodyRules: Rules = {
  name: { type: 'string', required: true, min: 1, max: 50 },
  gender: { type: 'string', max: 4 },
  id_card: { type: 'string', max: 30 },
  phone: { type: 'string', max: 30 },
  tourist_type: { type: 'string', max: 30 },
  order_no: { type: 'string', max: 40 },
  customer_name: { type: 'string', max: 50 },
  handler_name: { type: 'string', max: 50 },
  remark: { type: 'string', max: 500 },
};

export const capacityBodyRules: Rules = {
  order_ids: { type: 'array', required: true, min: 1, max: 200 },
  remark: { type: 'string', max: 500 },
};

/** The orders of a departure that still count (not cancelled or refunded). */
export function departureOrders(db: DB, departureId: string): StoredRecord[] {
  return allRecords(db, ORDERS).filter((o) => o.data.departure_id === departureId && !CLOSED_STATUSES.includes(str(o.data.status)));
}

/** A departure as the answers show it: its seats counted from its confirmed and waiting orders. */
export function presentDeparture(db: DB, rec: StoredRecord): Doc {
  const orders = departureOrders(db, rec.id);
  const seats = (state: string) =>
    orders.filter((o) => o.data.capacity_status === state).reduce((s, o) => s + num(o.data.capacity_seats), 0);
  const booked = num(rec.data.base_booked_seats) + seats('confirmed');
  const leaderId = str(rec.data.leader_id);
  const leaderName = str(rec.data.leader_name);
  return {
    id: rec.id,
    ...rec.data,
    departure_id: rec.id,
    max_capacity: num(rec.data.max_capacity),
    total_seats: num(rec.data.max_capacity),
    booked_seats: booked,
    current_count: booked,
    pending_seats: seats('pending'),
    remaining_seats: Math.max(0, num(rec.data.max_capacity) - booked),
    order_count: orders.length,
    leader: leaderId || leaderName ? { leader_id: leaderId, employee_id: leaderId, name: leaderName } : null,
    created_at: rec.data.created_at ?? rec.created_at,
    updated_at: rec.updated_at,
  };
}

/** The status a departure reads in the list filter (full is derived from its seats). */
export function desktopStatus(d: Doc): string {
  const status = str(d.status).toLowerCase();
  if (status === 'in_progress' || status === 'departed') return 'in_progress';
  if (status === 'completed' || status === 'cancelled') return status;
  return num(d.max_capacity) > 0 && num(d.booked_seats) >= num(d.max_capacity) ? 'full' : 'recruiting';
}

/** Completes a departure before it is written: its product's name and the leader's name. */
export function prepareDeparture(db: DB, input: Doc, existing?: StoredRecord): Doc {
  const merged = { ...(existing?.data ?? {}), ...input };
  const product = getRecord(db, 'products', str(merged.product_id));
  if (!product) throw new ApiError(400, '所选线路不存在或已删除');
  const date = str(merged.departure_date).slice(0, 10);
  if (!isCalendarDate(date)) throw new ApiError(400, '出发日期格式不正确');
  const back = str(merged.return_date).slice(0, 10);
  if (back && back < date) throw new ApiError(400, '返回日期不能早于出发日期');
  const leaderId = str(merged.leader_id);
  // a leader who is no employee is kept by name only
  let leaderName = leaderId ? '' : str(merged.leader_name);
  if (leaderId) {
    const leader = getRecord(db, 'employees', leaderId);
    if (!leader) throw new ApiError(400, '旅游管家不存在或已离职');
    leaderName = str(leader.data.name);
  }
  const seats = num(input.max_capacity ?? input.total_seats ?? merged.max_capacity ?? 20);
  const price = num(input.adult_price ?? input.price_adult ?? merged.adult_price);
  return {
    base_booked_seats: 0,
    accounting_status: 'pending',
    ground_arrangements: [],
    ...merged,
    product_id: product.id,
    product_name: str(product.data.product_name),
    departure_date: date,
    return_date: back,
    departure_city: str(merged.departure_city) || str(product.data.departure_city),
    max_capacity: seats,
    adult_price: price,
    price_adult: price,
    status: str(merged.status) || 'recruiting',
    leader_id: leaderId,
    leader_name: leaderName,
  };
}

/** A departure with orders or registered tourists stays. */
export function checkDepartureDelete(db: DB, departure: StoredRecord): void {
  if (departureOrders(db, departure.id).length) throw new ApiError(400, '该团期已有订单，不能删除');
  if (allRecords(db, ROSTER).some((r) => r.data.departure_id === departure.id)) throw new ApiError(400, '该团期已登记游客，不能删除');
}

const TYPE_LABELS: Record<string, string> = { adult: '成人', child: '儿童', baby: '婴儿', infant: '婴儿', elder: '老人', senior: '老人', student: '学生' };

/** The roster: tourists registered on the departure, then the tourists of its orders. */
export function roster(db: DB, departureId: string): Doc[] {
  const registered = allRecords(db, ROSTER)
    .filter((r) => r.data.departure_id === departureId)
    .map((r) => ({ ...r.data, roster_id: r.id, id: r.id, source: 'registered', tourist_type_label: TYPE_LABELS[str(r.data.tourist_type)] ?? str(r.data.tourist_type) }));
  const fromOrders = departureOrders(db, departureId).flatMap((o) =>
    (Array.isArray(o.data.tourists) ? (o.data.tourists as Doc[]) : []).map((t) => ({
      order_tourist_id: str(t.tourist_id),
      id: str(t.tourist_id),
      name: str(t.name),
      gender: str(t.gender) === 'female' || str(t.gender) === '女' ? '女' : '男',
      id_card: str(t.id_card),
      phone: str(t.phone),
      age: num(t.age),
      tourist_type: str(t.tourist_type),
      tourist_type_label: TYPE_LABELS[str(t.tourist_type)] ?? str(t.tourist_type),
      order_no: str(o.data.order_no),
      customer_name: str(o.data.customer_name),
      handler_name: str(o.data.handler_name),
      remark: str(t.remark),
      source: 'order',
    })),
  );
  return [...registered, ...fromOrders];
}

export function registerTourist(db: DB, departureId: string, input: Doc): StoredRecord {
  const id = crypto.randomUUID();
  return insertRecord(db, ROSTER, id, { ...input, roster_id: id, departure_id: departureId, created_at: new Date().toISOString() });
}

/** The orders that ask for seats on the departure, with what capacity confirmation reads. */
export function capacityOrders(db: DB, departureId: string): Doc[] {
  const sums = moneyIndex(db);
  return departureOrders(db, departureId)
    .filter((o) => str(o.data.capacity_status))
    .map((o) => {
      const money = moneyOf(o.data, sums(o.id));
      return {
        order_id: o.id,
        order_no: o.data.order_no,
        order_date: o.data.order_date,
        created_at: o.data.created_at,
        product_name: o.data.product_name,
        order_remark: o.data.remark ?? '',
        customer_name: o.data.customer_name,
        contact_person: o.data.contact_person,
        contact_phone: o.data.contact_phone,
        handler_name: o.data.handler_name,
        capacity_seats: num(o.data.capacity_seats),
        total_amount: money.total,
        confirmed_payment_amount: money.confirmed,
        is_fully_paid: money.fullyPaid,
        payment_status: money.paymentStatus,
        finance_payment_status: money.financePaymentStatus,
        capacity_status: o.data.capacity_status,
        tourists: (Array.isArray(o.data.tourists) ? (o.data.tourists as Doc[]) : []).map((t) => ({
          name: t.name, tourist_type: t.tourist_type, phone: t.phone ?? '', id_card: t.id_card ?? '', remark: t.remark ?? '',
        })),
      };
    });
}

/** The departure's ledger: its orders' income and its ground arrangements' costs. */
export function financeSummary(db: DB, rec: StoredRecord): Doc {
  const d = presentDeparture(db, rec);
  const income = incomeDetails(db, rec.id);
  const costs = costDetails(rec);
  const sum = (rows: Doc[], f: string) => round2(rows.reduce((s, r) => s + num(r[f]), 0));
  const estimated = sum(costs, 'payable_amount');
  const actual = sum(costs, 'confirmed_expense');
  const accountingStatus = str(rec.data.accounting_status);
  const settled = accountingStatus === 'settled';
  const accounted = accountingStatus === 'accounted' || settled;
  return {
    departure_id: rec.id,
    product_name: d.product_name,
    departure_date: d.departure_date,
    return_date: d.return_date,
    status: d.status,
    accounting_status: d.accounting_status,
    booked_seats: d.booked_seats,
    total_seats: d.max_capacity,
    total_coupon_discount: sum(income, 'coupon_discount'),
    total_order_amount: sum(income, 'total_amount'),
    total_original_order_amount: sum(income, 'original_amount'),
    total_paid_amount: sum(income, 'paid_amount'),
    estimated_settlement_cost: estimated,
    estimated_extra_cost: 0,
    estimated_cost: estimated,
    actual_cost: actual,
    outstanding_payable_amount: round2(Math.max(0, estimated - actual)),
    settled_gross_profit: accounted ? round2(sum(income, 'confirmed_income') - actual) : 0,
    settled_at: settled ? str(rec.data.settled_at) : accounted ? str(rec.data.accounted_at) : '',
    settled_by: settled ? str(rec.data.settled_by) : accounted ? str(rec.data.accounted_by) : '',
  };
}

export function incomeDetails(db: DB, departureId: string): Doc[] {
  const sums = moneyIndex(db);
  return departureOrders(db, departureId).map((o) => {
    const money = moneyOf(o.data, sums(o.id));
    const coupon = num(o.data.coupon_discount);
    return {
      order_id: o.id,
      order_no: o.data.order_no,
      customer_name: o.data.customer_name,
      order_date: o.data.order_date,
      status: o.data.status,
      price_description: (Array.isArray(o.data.items) ? (o.data.items as Doc[]) : []).map((i) => str(i.price_option_description)).filter(Boolean)[0] ?? '',
      original_amount: round2(money.total + coupon),
      coupon_discount: coupon,
      total_amount: money.total,
      paid_amount: round2(money.confirmed + money.pending),
      confirmed_income: money.confirmed,
      pending_income: money.pending,
      unpaid_amount: money.remaining,
    };
  });
}

export function costDetails(rec: StoredRecord): Doc[] {
  return (Array.isArray(rec.data.ground_arrangements) ? (rec.data.ground_arrangements as Doc[]) : []).map((a, i) => ({
    cost_id: `${rec.id}-ground-${i + 1}`,
    cost_type: '地接成本',
    counterparty: str(a.agent_name) || '临时地接安排',
    payable_amount: num(a.payable_amount ?? a.total_cost),
    confirmed_expense: str(a.payable_status) === 'paid' ? num(a.total_cost) : str(a.payable_status) === 'partial' ? round2(num(a.total_cost) / 2) : 0,
    remark: str(a.remark),
  }));
}
