// Turning a lead into a customer: the lead's convert and an order placed for a lead share it.
import crypto from 'node:crypto';
import type { DB } from '../../db.ts';
import { ApiError } from '../../http/envelope.ts';
import { insertRecord, updateRecord, type Doc, type StoredRecord } from '../../records.ts';
import type { AuthUser } from '../../users.ts';
import { CUSTOMERS, nowText, ownerOf, str } from '../customers/rules.ts';
import { LEADS } from './rules.ts';

export function saveLead(db: DB, rec: StoredRecord, data: Doc): StoredRecord {
  const out = updateRecord(db, LEADS, rec.id, { ...data, updated_at: nowText() });
  if (typeof out === 'string') throw new ApiError(404, '意向客户不存在或已删除');
  return out;
}

/** Creates the lead's customer and marks the lead converted (inside the caller's transaction). */
export function convertLeadRecord(db: DB, rec: StoredRecord, user: AuthUser, extra: Doc = {}): StoredRecord {
  const lead = rec.data;
  const ownerId = str(lead.owner_id) || user.row.user_id;
  const owner = ownerOf(db, ownerId);
  const id = crypto.randomUUID();
  const created = insertRecord(db, CUSTOMERS, id, {
    customer_id: id,
    customer_name: lead.customer_name,
    name: lead.customer_name,
    phone: lead.phone,
    customer_type: 'individual',
    source: 'other',
    status: 'active',
    gender: '',
    total_spent: 0,
    order_count: 0,
    follow_up_count: 0,
    is_in_pool: false,
    owner_id: owner?.owner_id ?? user.row.user_id,
    owner_employee_id: owner?.owner_employee_id ?? '',
    store_id: str(lead.store_id) || user.row.store_id || '',
    remark: lead.remark ?? '',
    custom_fields: { tag_ids: [], wanted_destination: lead.intended_destination ?? '', lead_source: lead.source ?? '' },
    created_at: nowText(),
  });
  saveLead(db, rec, { ...lead, ...extra, status: 'converted', converted_customer_id: id, converted_at: nowText() });
  return created;
}
