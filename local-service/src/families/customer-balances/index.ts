import type { DB } from '../../db.ts';
import { allRecords } from '../../records.ts';
import type { SeedContext } from '../../seed.ts';
import type { Family } from '../family.ts';
import { CUSTOMERS } from '../customers/rules.ts';
import { registerCustomerBalances } from './routes.ts';
import { book } from './rules.ts';

const DAY = 24 * 3600 * 1000;

/** Balances of every fourth customer: a top-up, for some a spend and a refund back. */
function seedCustomerBalances(db: DB, { nowMs }: SeedContext): void {
  allRecords(db, CUSTOMERS)
    .filter((r) => r.data.is_in_pool !== true)
    .forEach((rec, i) => {
      if (i % 4 !== 0) return;
      const at = (days: number) => new Date(nowMs - days * DAY).toISOString();
      book(db, { customerId: rec.id, type: 'increase', deltaCents: 50000 + i * 2500, reason: '预存旅游款', operator: '李静', at: at(40 - i / 4) });
      if (i % 8 === 0) book(db, { customerId: rec.id, type: 'decrease', deltaCents: -20000, reason: '订单抵扣', operator: '李静', at: at(20 - i / 8) });
      if (i % 12 === 0) book(db, { customerId: rec.id, type: 'refund', deltaCents: 8800, reason: '订单退款转入余额', operator: '李静', at: at(5) });
    });
}

export const customerBalances: Family = { name: 'customer-balances', register: registerCustomerBalances, seed: seedCustomerBalances };
