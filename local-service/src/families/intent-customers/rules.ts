// Leads: their fields, statuses and the list filters.
import { ApiError } from '../../http/envelope.ts';
import { isCalendarDate, isMoney, isUuid, validateBody, type Rules } from '../../http/validate.ts';
import type { DB } from '../../db.ts';
import { getRecord, type Doc, type StoredRecord } from '../../records.ts';
import { str } from '../customers/rules.ts';

export const LEADS = 'intent-customers';
export const LEAD_FOLLOW_UPS = 'intent-customer-follow-ups';
export const LEAD_SOURCES = 'intent-customer-sources';
export const LEAD_STATUSES = ['pending', 'following', 'converted', 'invalid', 'lost'];

export const leadRules: Rules = {
  customer_name: { type: 'string', required: true, min: 1, max: 50 },
  phone: { type: 'string', required: true, min: 1, max: 20 },
  source: { type: 'string', max: 50 },
  intended_destination: { type: 'string', max: 100 },
  remark: { type: 'string', max: 500 },
  travel_date: { type: 'date', nullable: true },
  traveler_count: { type: 'integer', min: 0, max: 999 },
  budget: { type: 'any' },
  status: { type: 'string', oneof: LEAD_STATUSES },
  store_id: { type: 'string', max: 64 },
  store_name_snapshot: { type: 'string', max: 100 },
};

/** A create or update body as stored fields; a converted status is the convert's alone. */
export function leadFields(body: unknown, partial: boolean): Doc {
  const input = validateBody('IntentCustomerRequest', body, leadRules, { partial });
  const out: Doc = { ...input };
  if (typeof input.phone === 'string') {
    const phone = input.phone.replace(/[\s-]/g, '');
    if (!/^\+?\d{7,20}$/.test(phone)) throw new ApiError(400, '手机号格式不正确', [{ field: 'phone', message: '手机号格式不正确' }]);
    out.phone = phone;
  }
  if ('travel_date' in input) {
    const d = input.travel_date;
    if (d === null || d === '') out.travel_date = null;
  }
  if ('budget' in input) {
    const b = input.budget;
    if (b === null || b === '') out.budget = null;
    else if (!isMoney(b) || b < 0) throw new ApiError(400, '预算格式不正确', [{ field: 'budget', message: '预算格式不正确' }]);
  }
  if (input.status === 'converted') throw new ApiError(400, '转化请使用转为正式客户', [{ field: 'status', message: '转化请使用转为正式客户' }]);
  return out;
}

export function leadOf(db: DB, id: string): StoredRecord {
  const rec = isUuid(id) ? getRecord(db, LEADS, id) : undefined;
  if (!rec) throw new ApiError(404, '意向客户不存在或已删除');
  return rec;
}

/** Refuses a write on a converted lead with the given text. */
export function notConverted(rec: StoredRecord, message: string): void {
  if (rec.data.status === 'converted') throw new ApiError(409, message);
}

const text = (q: Record<string, unknown>, name: string) => (typeof q[name] === 'string' ? (q[name] as string).trim() : '');
const has = (v: unknown, part: string) => str(v).toLowerCase().includes(part.toLowerCase());

/** The list filters; the keyword also matches owners the page found by name. */
export function leadFilter(q: Record<string, unknown>): (l: Doc) => boolean {
  const keyword = text(q, 'keyword');
  const ownerIds = new Set(text(q, 'keyword_owner_ids').split(',').filter(Boolean));
  const knownOwners = new Set(text(q, 'keyword_known_owner_ids').split(',').filter(Boolean));
  const tests: ((l: Doc) => boolean)[] = [];
  if (keyword) {
    tests.push((l) => ['customer_name', 'phone', 'source', 'intended_destination', 'owner_name'].some((f) => has(l[f], keyword)) || ownerIds.has(str(l.owner_id)) || knownOwners.has(str(l.owner_id)));
  }
  for (const f of ['source', 'status']) {
    const v = text(q, f);
    if (v && v !== 'all') tests.push((l) => str(l[f]) === v);
  }
  const dest = text(q, 'intended_destination');
  if (dest) tests.push((l) => has(l.intended_destination, dest));
  const from = text(q, 'travel_start_date');
  const to = text(q, 'travel_end_date');
  if (from) tests.push((l) => str(l.travel_date) !== '' && str(l.travel_date) >= from);
  if (to) tests.push((l) => str(l.travel_date) !== '' && str(l.travel_date) <= to);
  return (l) => tests.every((t) => t(l));
}
