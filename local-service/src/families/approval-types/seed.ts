// The two system types and three of the agency's own (one disabled).
import type { DB } from '../../db.ts';
import { insertRecord } from '../../records.ts';
import { seedId, type SeedContext } from '../../seed.ts';
import { TYPES } from './rules.ts';

export const approvalTypeId = (code: string) => seedId(`approval-type:${code}`);

export const seedTypes = [
  ['请假', 'leave', 10, true, true],
  ['报销', 'reimbursement', 20, true, true],
  ['用车申请', 'vehicle_apply', 30, true, false],
  ['采购申请', 'purchase', 40, true, false],
  ['出差申请', 'business_trip', 50, false, false],
] as const;

export function seedApprovalTypes(db: DB, { now }: SeedContext): void {
  for (const [name, code, sort, enabled, system] of seedTypes) {
    const id = approvalTypeId(code);
    insertRecord(db, TYPES, id, { type_id: id, name, code, sort, is_enabled: enabled, is_system: system, created_at: now });
  }
}
