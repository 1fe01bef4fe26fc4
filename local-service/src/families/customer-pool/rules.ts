// The shared pool's rules: the rule in force and the daily claim limit it sets.
import { ApiError, validationError } from '../../http/envelope.ts';
import { validateBody } from '../../http/validate.ts';
import type { DB } from '../../db.ts';
import { allRecords, type Doc } from '../../records.ts';
import { shanghaiDate } from '../customers/rules.ts';

export const POOL_RULES = 'customer-pool-rules';
export const POOL_CLAIMS = 'customer-pool-claims';

export function poolRules(db: DB): Doc[] {
  return allRecords(db, POOL_RULES).map((r) => ({ ...r.data }));
}

/** The rule in force: the first enabled one; none means no limit. */
export function ruleInForce(db: DB): Doc | undefined {
  return poolRules(db).find((r) => r.is_enabled === true);
}

/** Refuses a claim beyond the day's limit (days in Asia/Shanghai). */
export function checkDailyLimit(db: DB, userId: string): void {
  const rule = ruleInForce(db);
  const limit = typeof rule?.daily_claim_limit === 'number' ? rule.daily_claim_limit : undefined;
  if (limit === undefined || limit <= 0) return;
  const today = shanghaiDate();
  const claimed = allRecords(db, POOL_CLAIMS).filter((r) => r.data.user_id === userId && r.data.date === today).length;
  if (claimed >= limit) throw new ApiError(400, `今日认领已达上限（${limit} 个），请明天再试`);
}

export function ruleList(body: unknown): Doc[] {
  const input = validateBody('CustomerPoolRulesRequest', body, { rules: { type: 'array', required: true, max: 20 } });
  return (input.rules as unknown[]).map((raw, i) => {
    const rule = validateBody(`CustomerPoolRule[${i}]`, raw, {
      name: { type: 'string', required: true, max: 50 },
      conditions: { type: 'object' },
      days_no_follow: { type: 'integer', required: true, min: 1, max: 365 },
      daily_claim_limit: { type: 'integer', required: true, min: 0, max: 999 },
      is_enabled: { type: 'boolean', required: true },
    });
    if (rule.conditions !== undefined && Array.isArray(rule.conditions)) throw validationError('CustomerPoolRule', [{ field: 'conditions', tag: 'object' }]);
    return { conditions: {}, ...rule };
  });
}
