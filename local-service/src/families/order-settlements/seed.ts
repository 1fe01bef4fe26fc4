// Settled demo orders: the first completed orders carry a settled version with commissions,
// the first of them after a revision (a revised V1 and a settled V2).
import crypto from 'node:crypto';
import type { DB } from '../../db.ts';
import { allRecords, insertRecord, type StoredRecord } from '../../records.ts';
import { seedId, type SeedContext } from '../../seed.ts';
import { ORDERS } from '../orders/rules.ts';
import { addCommissions } from './routes.ts';
import { COMMISSIONS, SETTLEMENTS, commissionsOf, orderFigures, precheckItems } from './rules.ts';

export function seedOrderSettlements(db: DB, { nowMs }: SeedContext): void {
  const completed = allRecords(db, ORDERS).filter((o) => o.data.status === 'completed').slice(0, 2);
  completed.forEach((order, i) => {
    const { figures, lines } = orderFigures(db, order);
    const at = (days: number) => new Date(nowMs - days * 24 * 3600 * 1000).toISOString();
    const base = { order_id: order.id, order_no: order.data.order_no, items: precheckItems(db, order), lines, ...figures, settled_by_name: '李静', remark: '桌面端财务最终确认', exceptions: [] };
    const first = seedId(`order-settlement:${i}:1`);
    const v1 = insertRecord(db, SETTLEMENTS, first, {
      ...base, settlement_id: first, settlement_version: 1, status: i === 0 ? 'revised' : 'settled', revision_reason: '', settled_at: at(5),
    });
    if (i === 0) {
      // The revised version's commissions were reversed when V2 replaced it.
      for (const c of commissionsOf(order, v1)) {
        const id = crypto.randomUUID();
        insertRecord(db, COMMISSIONS, id, { commission_id: id, ...c, status: 'reversed', created_at: at(5) });
      }
      const second = seedId(`order-settlement:${i}:2`);
      const v2 = insertRecord(db, SETTLEMENTS, second, {
        ...base, settlement_id: second, settlement_version: 2, status: 'settled', revision_reason: '补录地接费用发票', revised_from: first, settled_at: at(2),
      });
      addCommissions(db, order, v2 as StoredRecord);
    } else addCommissions(db, order, v1);
  });
}
