// Ground agents and their settlement accounts: the body rules, the masks (a number is stored
// sealed with its keyed hash and mask, and never answered), and the account checks.
import type { DB } from '../../db.ts';
import { ApiError } from '../../http/envelope.ts';
import type { Rules } from '../../http/validate.ts';
import { allRecords, sealClearField, type Doc, type StoredRecord } from '../../records.ts';
import { keyedHash, sealedField, withoutSealed } from '../../sealed.ts';

export const AGENTS = 'ground-agents';
export const ACCOUNTS = 'ground-agent-accounts';
/** Test-control switches of the family (emptied with every reset). */
export const SWITCHES = 'ground-agent-switches';

export const SUPPLIER_TYPES = ['ground_agent', 'hotel', 'restaurant', 'scenic', 'transport', 'guide', 'other'];

export const agentBodyRules: Rules = {
  name: { type: 'string', required: true, min: 1, max: 100 },
  supplier_type: { type: 'string', oneof: SUPPLIER_TYPES },
  contact_person: { type: 'string', required: true, min: 1, max: 50 },
  contact_phone: { type: 'string', required: true, min: 7, max: 30 },
  region: { type: 'string', max: 100 },
  cooperation_type: { type: 'string', oneof: ['exclusive', 'non-exclusive'] },
  contract_no: { type: 'string', max: 100 },
  contract_start: { type: 'date' },
  contract_end: { type: 'date' },
  settlement_cycle: { type: 'string', oneof: ['prepaid', 'after_trip', 'monthly', 'quarterly'] },
  default_fee: { type: 'money', min: 0 },
  rating: { type: 'number', min: 0, max: 5 },
  status: { type: 'string', oneof: ['active', 'inactive'] },
  remark: { type: 'string', max: 1000 },
  bank_accounts: { type: 'array' },
};

export const accountBodyRules: Rules = {
  account_alias: { type: 'string', required: true, min: 1, max: 100 },
  account_type: { type: 'string', required: true, oneof: ['corporate', 'personal'] },
  account_holder: { type: 'string', required: true, min: 1, max: 100 },
  bank_name: { type: 'string', required: true, min: 1, max: 100 },
  bank_branch: { type: 'string', max: 100 },
  account_no: { type: 'string', required: true, max: 80 },
  is_default: { type: 'boolean' },
  remark: { type: 'string', max: 500 },
};

export const accountUpdateRules: Rules = {
  account_alias: { type: 'string', required: true, min: 1, max: 100 },
  account_type: { type: 'string', required: true, oneof: ['corporate', 'personal'] },
  account_holder: { type: 'string', required: true, min: 1, max: 100 },
  bank_name: { type: 'string', required: true, min: 1, max: 100 },
  bank_branch: { type: 'string', max: 100 },
  remark: { type: 'string', max: 500 },
  version: { type: 'integer', min: 1 },
};

export const ACCOUNT_READ = { any: ['ground_agent.bank_account.view', 'tour_cost_claim.create', 'finance.payable.pay'] } as const;
export const ACCOUNT_WRITE = 'ground_agent.bank_account.manage';

/** Only the last four digits show. */
export const maskNumber = (number: string): string => (number.length > 4 ? `**** **** **** ${number.slice(-4)}` : '****');

/** A number's stored fields: sealed, its keyed hash for the duplicate check, its mask. */
const maskOf = (number: string): Doc => ({ masked_account_no: maskNumber(number) });
export const storedNumber = (db: DB, number: string): Doc => ({ ...maskOf(number), ...sealedField(db, 'account_no', number, true) });

/** Seals the numbers a data file of an earlier stand-in holds in the clear. */
export const sealAgentNumbers = (db: DB) => sealClearField(db, ACCOUNTS, 'account_no', { hashed: true, derived: maskOf });

/** An account as answered: the number masked, never the number itself. */
export function presentAccount(rec: StoredRecord): Doc {
  return { ...withoutSealed(rec.data, 'account_no'), account_id: rec.id, masked_account_no: String(rec.data.masked_account_no ?? ''), version: rec.version };
}

export function agentAccounts(db: DB, agentId: string): StoredRecord[] {
  return allRecords(db, ACCOUNTS).filter((a) => a.data.agent_id === agentId)
}

/** The number as stored: digits only, 8 to 32 of them, not already held by an active account of the supplier. */
export function accountNumber(db: DB, agentId: string, raw: unknown, others: readonly string[] = []): string {
  const number = String(raw ?? '').replace(/[\s-]/g, '');
  if (!/^\d{8,32}$/.test(number)) throw new ApiError(400, '银行账号须为8到32位数字');
  const hash = keyedHash(db, number);
  const held = agentAccounts(db, agentId).some((a) => a.data.status !== 'inactive' && a.data.account_no_hash === hash);
  if (held || others.includes(number)) throw new ApiError(400, '同一供应商不能重复填写相同银行账号');
  return number;
}

/** A contact phone: 1 and ten digits (a mobile) or 7 to 20 digits, nothing else. */
export const CONTACT_PHONE = /^(1\d{10}|\d{7,20})$/;

export function supplierDoc(body: Doc): Doc {
  const text = (v: unknown) => (typeof v === 'string' ? v.trim() : '');
  if (!CONTACT_PHONE.test(text(body.contact_phone))) throw new ApiError(400, '请输入正确的联系电话', [{ field: 'contact_phone', message: '请输入正确的联系电话' }]);
  return {
    name: text(body.name),
    supplier_type: text(body.supplier_type) || 'ground_agent',
    contact_person: text(body.contact_person),
    contact_phone: text(body.contact_phone),
    region: text(body.region),
    cooperation_type: body.cooperation_type === 'non-exclusive' ? 'non-exclusive' : 'exclusive',
    contract_no: text(body.contract_no),
    contract_start: text(body.contract_start),
    contract_end: text(body.contract_end),
    settlement_cycle: text(body.settlement_cycle) || 'after_trip',
    default_fee: typeof body.default_fee === 'number' ? body.default_fee : 0,
    rating: typeof body.rating === 'number' ? body.rating : 0,
    status: body.status === 'inactive' ? 'inactive' : 'active',
    remark: text(body.remark),
  };
}
