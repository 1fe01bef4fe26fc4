// Stock rows per store and SKU change only here, each change with its immutable movement.
import crypto from 'node:crypto';
import type { DB } from '../../db.ts';
import { getRecord, insertRecord, updateRecord, type Doc } from '../../records.ts';

const num = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? v : 0);

export interface StockChange {
  storeId: string;
  skuId: string;
  /** What on hand, frozen and reserved change by (one of them per movement). */
  onHand?: number;
  frozen?: number;
  reserved?: number;
  /** Cost of one unit coming in (integer cents), folded into the row's moving average. */
  unitCost?: number;
  movementType: string;
  bizType: string;
  bizId: string;
  remark?: string;
}

/** Applies the changes and writes one movement each (quantity signed as the stock moved). */
export function changeStock(db: DB, changes: readonly StockChange[]): Doc[] {
  const now = new Date().toISOString();
  return changes.map((c) => {
    const key = `${c.storeId}:${c.skuId}`;
    const row = getRecord(db, 'goods-inventory', key);
    const before = Math.max(0, num(row?.data.on_hand));
    const known = typeof row?.data.avg_cost_cents === 'number' ? row.data.avg_cost_cents : undefined;
    const inQty = c.onHand ?? 0;
    // moving weighted average: units in at their cost mix with the units on hand at theirs
    const avg = c.unitCost !== undefined && inQty > 0 ? Math.round(known === undefined ? c.unitCost : (before * known + inQty * c.unitCost) / (before + inQty)) : known;
    const next = {
      store_id: c.storeId,
      sku_id: c.skuId,
      ...(avg === undefined ? {} : { avg_cost_cents: avg }),
      on_hand: num(row?.data.on_hand) + (c.onHand ?? 0),
      reserved: num(row?.data.reserved) + (c.reserved ?? 0),
      frozen: num(row?.data.frozen) + (c.frozen ?? 0),
    };
    if (row) updateRecord(db, 'goods-inventory', key, { ...row.data, ...next });
    else insertRecord(db, 'goods-inventory', key, next);
    const id = crypto.randomUUID();
    return insertRecord(db, 'goods-movements', id, {
      movement_id: id,
      store_id: c.storeId,
      sku_id: c.skuId,
      movement_type: c.movementType,
      qty: c.onHand ?? c.frozen ?? c.reserved ?? 0,
      biz_type: c.bizType,
      biz_id: c.bizId,
      remark: c.remark ?? '',
      ...(c.unitCost === undefined ? {} : { unit_cost: c.unitCost / 100 }),
      created_at: now,
    }).data;
  });
}

/** The moving average cost of one unit in a store (integer cents), undefined while unknown. */
export function averageCost(db: DB, storeId: string, skuId: string): number | undefined {
  const v = getRecord(db, 'goods-inventory', `${storeId}:${skuId}`)?.data.avg_cost_cents;
  return typeof v === 'number' ? v : undefined;
}
