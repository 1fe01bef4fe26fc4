// Route base-cost pools: decimal money as whole cents (BigInt), the product's valid orders in a
// stable order, their fingerprint, and the even split of every item with its remainder cents
// going to the first orders of that order.
import crypto from 'node:crypto';
import type { DB } from '../../db.ts';
import { allRecords, type Doc, type StoredRecord } from '../../records.ts';
import { ORDERS } from '../orders/rules.ts';

const AMOUNT = /^(0|[1-9]\d*)(\.\d{1,2})?$/;
const INVALID_ORDER = ['cancelled', 'revoked', 'refunded'];
const str = (v: unknown) => (typeof v === 'string' ? v.trim() : typeof v === 'number' ? String(v) : '');

/** Whole cents of a decimal text with at most two decimals; null for anything else. */
export function cents(value: unknown): bigint | null {
  const text = str(value);
  const m = AMOUNT.exec(text);
  if (!m) return null;
  const [whole, frac = ''] = text.split('.');
  return BigInt(whole!) * 100n + BigInt((frac + '00').slice(0, 2));
}

export function money(c: bigint): string {
  const sign = c < 0n ? '-' : '';
  const a = c < 0n ? -c : c;
  return `${sign}${a / 100n}.${(a % 100n).toString().padStart(2, '0')}`;
}

/** The product's orders that take part: not cancelled, revoked or refunded; oldest first, then number, then id. */
export function validOrders(db: DB, productId: string): StoredRecord[] {
  return allRecords(db, ORDERS)
    .filter((o) => o.data.product_id === productId && !INVALID_ORDER.includes(str(o.data.status)))
    .sort((a, b) => str(a.data.created_at ?? a.created_at).localeCompare(str(b.data.created_at ?? b.created_at)) || str(a.data.order_no).localeCompare(str(b.data.order_no)) || a.id.localeCompare(b.id));
}

export const fingerprint = (orders: readonly StoredRecord[]) =>
  crypto.createHash('sha256').update(orders.map((o) => o.id).sort().join(',')).digest('hex').slice(0, 32);

export interface Item { item_id: string; category_name: string; amount: string; remark?: string; sort: number }

/** One row per order with each item's share; the shares of an item add up to the item exactly. */
export function allocate(orders: readonly StoredRecord[], items: readonly Item[]): Doc[] {
  const n = BigInt(orders.length);
  return orders.map((o, index) => ({
    order_id: o.id,
    order_no: o.data.order_no,
    customer_name_snapshot: o.data.customer_name,
    status: o.data.status,
    created_at: o.data.created_at ?? o.created_at,
    item_allocations: items.map((item) => {
      const total = cents(item.amount) ?? 0n;
      const share = n === 0n ? 0n : total / n + (BigInt(index) < total % n ? 1n : 0n);
      return { item_id: item.item_id, category_name: item.category_name, allocated_amount: money(share) };
    }),
  }));
}

export const itemsTotal = (items: readonly Item[]) => items.reduce((sum, i) => sum + (cents(i.amount) ?? 0n), 0n);
