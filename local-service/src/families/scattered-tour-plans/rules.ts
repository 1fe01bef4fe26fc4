// Scattered-tour plans (散客计划): the review of tour orders recorded after the fact
// (线下补录订单). A plan is one such order with its plan state, decision and trip length.
import type { DB } from '../../db.ts';
import type { StoredRecord } from '../../records.ts';
import { moneyIndex, moneyOf, ORDERS } from '../orders/rules.ts';
import { allRecords } from '../../records.ts';

type Doc = Record<string, unknown>;

/** The order types recorded after the fact (the order list's 线下补录 filter): their orders are the plans. */
export const PLAN_ORDER_TYPES: readonly string[] = ['offline_adjustment', 'custom_tour'];
export const isPlanOrder = (order: Doc) => PLAN_ORDER_TYPES.includes(String(order.order_type));
export const PLAN_STATES = ['pending', 'confirmed', 'rejected'] as const;

const str = (v: unknown) => (typeof v === 'string' ? v.trim() : typeof v === 'number' ? String(v) : '');

export const planState = (order: Doc): string => {
  const state = str(order.scattered_plan_status).toLowerCase();
  return state === 'confirmed' || state === 'rejected' ? state : 'pending';
};

export function planOrders(db: DB): StoredRecord[] {
  return allRecords(db, ORDERS).filter((r) => isPlanOrder(r.data));
}

/** One plan as answered: the order's fields, its confirmed payments and plan state. */
export function presentPlan(db: DB, rec: StoredRecord, sums = moneyIndex(db)): Doc {
  const money = moneyOf(rec.data, sums(rec.id));
  const o = rec.data;
  return {
    order_id: rec.id,
    order_no: o.order_no,
    store_id: o.store_id,
    store_name_snapshot: o.store_name_snapshot,
    customer_name: o.customer_name,
    contact_person: o.contact_person,
    contact_phone: o.contact_phone,
    product_name: o.product_name,
    destination: o.destination,
    departure_date: o.departure_date,
    return_date: o.return_date,
    order_date: o.order_date,
    created_at: o.created_at,
    adult_count: o.adult_count,
    child_count: o.child_count,
    baby_count: o.baby_count,
    total_amount: money.total,
    confirmed_payment_amount: money.confirmed,
    finance_payment_status: money.paymentStatus,
    is_fully_paid: money.total > 0 && money.confirmed >= money.total,
    status: o.status,
    remark: o.remark,
    cost_amount: o.cost_amount,
    items: Array.isArray(o.items) ? o.items : [],
    tourists: Array.isArray(o.tourists) ? o.tourists : [],
    scattered_plan_status: planState(o),
    scattered_plan_confirmed_by_name: o.scattered_plan_confirmed_by_name ?? '',
    scattered_plan_confirmed_at: o.scattered_plan_confirmed_at ?? '',
    scattered_plan_confirm_remark: o.scattered_plan_confirm_remark ?? '',
    scattered_plan_rejected_by_name: o.scattered_plan_rejected_by_name ?? '',
    scattered_plan_rejected_at: o.scattered_plan_rejected_at ?? '',
    scattered_plan_reject_remark: o.scattered_plan_reject_remark ?? '',
    travel_days: Number(o.travel_days) || 0,
  };
}

/** Whether a plan passes the list's filters. */
export function planMatches(plan: Doc, query: Doc): boolean {
  const q = (name: string) => str(Array.isArray(query[name]) ? (query[name] as unknown[]).at(-1) : query[name]);
  const keyword = q('keyword').toLowerCase();
  if (keyword && ![plan.order_no, plan.customer_name, plan.product_name, plan.destination].some((v) => str(v).toLowerCase().includes(keyword))) return false;
  const customer = q('customer_name');
  if (customer && !str(plan.customer_name).includes(customer)) return false;
  const store = q('store_id');
  if (store && str(plan.store_id) !== store) return false;
  const date = q('departure_date');
  if (date && str(plan.departure_date).slice(0, 10) !== date.slice(0, 10)) return false;
  const state = q('confirmation_status');
  if (state && state !== 'all' && plan.scattered_plan_status !== state) return false;
  return true;
}
