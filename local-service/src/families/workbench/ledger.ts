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

export const ledgerScope = (q: Record<string, unknown>): Condition[] =>
  String(q.order_only ?? '') === 'true' ? [{ sql: "IFNULL(json_extract(data, '$.order_no'), '') <> ''", params: [] }] : [];
