import type { Family } from '../family.ts';
import type { DB } from '../../db.ts';
import { insertRecord } from '../../records.ts';
import { seedId } from '../../seed.ts';
import { registerCustomerPool } from './routes.ts';
import { POOL_RULES } from './rules.ts';

function seedCustomerPool(db: DB): void {
  insertRecord(db, POOL_RULES, seedId('customer-pool-rule:0'), {
    name: '默认公海规则',
    conditions: { remark: '30 天未跟进的客户自动进入公海' },
    days_no_follow: 30,
    daily_claim_limit: 8,
    is_enabled: true,
  });
}

export const customerPool: Family = { name: 'customer-pool', register: registerCustomerPool, seed: seedCustomerPool };
