// The ledger query of financial records: one set of filters for the list, its statistics and
// its export, so the three always cover the same records.
import type { QueryFilter } from '../../collections.ts';
import type { Condition } from '../../records.ts';

export const LEDGER = 'financial-records';

export const LEDGER_FILTERS: Record<string, QueryFilter> = {
  keyword: { op: 'like', fields: ['description', 'order_no', 'customer_name', 'counterparty', 'project_name', 'ticket_no'] },
  store_id: { op: 'eq' },
  store_name: { op: 'eq', field: 'store_name_snapshot' },
  employee_name: { op: 'eq' },
  operator_name: { op: 'eq' },
  status: { op: 'eq' },
  type: { op: 'eq' },
  record_type: { op: 'eq', field: 'type' },
  order_no: { op: 'like' },
  customer_name: { op: 'like' },
  start_date: { op: 'gte', field: 'record_date' },
  end_date: { op: 'lte', field: 'record_date' },
};

// A record whose business amount (what the order side says) differs from its own amount is a
// mismatch; one that finance still has to decide, or a mismatch, needs action.
const MISMATCH_SQL = "(json_extract(data, '$.business_amount') IS NOT NULL AND json_extract(data, '$.business_amount') <> json_extract(data, '$.amount'))";
const UNDECIDED_SQL = "IFNULL(json_extract(data, '$.status'), 'pending') NOT IN ('confirmed', 'rejected', 'voided')";

export function ledgerScope(q: Record<string, unknown>): Condition[] {
  const out: Condition[] = [];
  if (String(q.order_only ?? '') === 'true') out.push({ sql: "IFNULL(json_extract(data, '$.order_no'), '') <> ''", params: [] });
  const reconciliation = String(q.reconciliation_status ?? '').trim();
  if (reconciliation === 'mismatch') out.push({ sql: MISMATCH_SQL, params: [] });
  if (reconciliation === 'action_required') out.push({ sql: `(${UNDECIDED_SQL} OR ${MISMATCH_SQL})`, params: [] });
  return out;
}
