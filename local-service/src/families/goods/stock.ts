// Stock rows per store and SKU change only here, each change with its immutable movement.
import crypto from 'node:crypto';
import type { DB } from '../../db.ts';
import { getRecord, insertRecord, updateRecord, type Doc } from '../../records.ts';

const num = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? v : 0);

export interface StockChange {
  storeId: string;
  skuId: string;
  /** What on hand and frozen change by. */
  onHand?: number;
  frozen?: number;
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
    const next = {
      store_id: c.storeId,
      sku_id: c.skuId,
      on_hand: num(row?.data.on_hand) + (c.onHand ?? 0),
      reserved: num(row?.data.reserved),
      frozen: num(row?.data.frozen) + (c.frozen ?? 0),
    };
    if (row) updateRecord(db, 'goods-inventory', key, next);
    else insertRecord(db, 'goods-inventory', key, next);
    const id = crypto.randomUUID();
    return insertRecord(db, 'goods-movements', id, {
      movement_id: id,
      store_id: c.storeId,
      sku_id: c.skuId,
      movement_type: c.movementType,
      qty: c.onHand ?? c.frozen ?? 0,
      biz_type: c.bizType,
      biz_id: c.bizId,
      remark: c.remark ?? '',
      created_at: now,
    }).data;
  });
}
