// The finance books over the stored records: the ledger query, its eight figures, the record
// transitions, the receivable plan derived from the orders, and the CSV of an export.
import { filterConditions, zhCompare } from '../../collections.ts';
import { untilChanged, type DB } from '../../db.ts';
import { allRecords, queryRecords, type Doc, type StoredRecord } from '../../records.ts';
import { CLOSED_STATUSES, ORDERS, PAYMENTS, moneyIndex, moneyOf, round2 } from '../orders/rules.ts';
import { LEDGER, LEDGER_FILTERS, ledgerScope } from '../workbench/ledger.ts';

export const PAYABLE_BILLS = 'payable-bills';
export const INVOICE_APPLICATIONS = 'invoice-applications';
export const RECEIVING_ACCOUNTS = 'receiving-accounts';

const num = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? v : 0);
const str = (v: unknown) => (typeof v === 'string' ? v : v === null || v === undefined ? '' : String(v));
const DAY = 24 * 3600 * 1000;
const isoDate = (ms: number) => new Date(ms).toISOString().slice(0, 10);

/** Every record of the ledger query, newest first (the list's own filters and order). */
export function ledgerRecords(db: DB, query: Record<string, unknown>): StoredRecord[] {
  return queryRecords(db, LEDGER, {
    where: [...ledgerScope(query), ...filterConditions(LEDGER_FILTERS, query)],
    orderBy: [
      { field: 'record_date', dir: 'desc' },
      { field: 'created_at', dir: 'desc' },
    ],
  }).rows;
}

/**
 * The eight figures of a query. Settlement cost and coupon cost count once per order (an order
 * has several income records), and only for orders with confirmed income.
 */
export function ledgerStatistics(records: readonly Doc[]): Record<string, number> {
  const add = (filter: (r: Doc) => boolean) => round2(records.filter(filter).reduce((a, r) => a + num(r.amount), 0));
  const income = add((r) => r.type !== 'expense' && r.status === 'confirmed');
  const expense = add((r) => r.type === 'expense' && r.status === 'confirmed');
  const perOrder = new Map<string, { settlement: number; coupon: number }>();
  for (const r of records) {
    if (r.type === 'expense' || r.status !== 'confirmed') continue;
    const key = str(r.order_id) || str(r.order_no) || str(r.record_id);
    const seen = perOrder.get(key) ?? { settlement: 0, coupon: 0 };
    perOrder.set(key, { settlement: Math.max(seen.settlement, num(r.settlement_amount)), coupon: Math.max(seen.coupon, num(r.coupon_discount)) });
  }
  const settlementCost = round2([...perOrder.values()].reduce((a, o) => a + o.settlement, 0));
  const couponExpense = round2([...perOrder.values()].reduce((a, o) => a + o.coupon, 0));
  return {
    income,
    expense,
    settlement_cost: settlementCost,
    coupon_expense: couponExpense,
    combined_expense: round2(expense + settlementCost + couponExpense),
    pending_income: add((r) => r.type !== 'expense' && r.status === 'pending'),
    pending_expense: add((r) => r.type === 'expense' && r.status === 'pending'),
    gross_profit: round2(income - settlementCost - couponExpense),
  };
}

/** The texts the ledger's three selects offer, each sorted and without blanks. */
export function ledgerFilterOptions(db: DB): Readonly<Record<string, readonly string[]>> {
  // asked with every page of the ledger: read the whole ledger once until it next changes
  return untilChanged(db, 'ledger-filter-options', () => {
    const records = allRecords(db, LEDGER).map((r) => r.data);
    const texts = (field: string) =>
      Object.freeze([...new Set(records.map((r) => str(r[field]).trim()).filter(Boolean))].sort((a, b) => zhCompare(a, b)));
    return Object.freeze({ storeName: texts('store_name_snapshot'), employeeName: texts('employee_name'), operatorName: texts('operator_name') });
  });
}

export type Transition = 'confirm' | 'reject' | 'void';

/** Which states each operation may leave from, and where it leads. */
export const TRANSITIONS: Readonly<Record<Transition, { from: (status: string) => boolean; to: string; message: string }>> = {
  confirm: { from: (s) => s === 'pending', to: 'confirmed', message: '只有待确认的记录可以确认' },
  reject: { from: (s) => s === 'pending', to: 'rejected', message: '只有待确认的记录可以驳回' },
  void: { from: (s) => s !== 'voided', to: 'voided', message: '该记录已作废' },
};

export const recordStatus = (r: Doc) => {
  const s = str(r.status).trim().toLowerCase();
  return ['confirmed', 'rejected', 'voided'].includes(s) ? s : 'pending';
};

/**
 * The receivable plan: per open order a node for each confirmed payment and one for what is
 * still to collect, due a week before departure. Nodes have the financial record's shape.
 */
export function receivablePlanNodes(db: DB, today = isoDate(Date.now())): Doc[] {
  const sums = moneyIndex(db);
  const payments = allRecords(db, PAYMENTS);
  const nodes: Doc[] = [];
  for (const order of allRecords(db, ORDERS)) {
    const o = order.data;
    if (CLOSED_STATUSES.includes(str(o.status))) continue;
    const money = moneyOf(o, sums(order.id));
    if (money.total <= 0) continue;
    const base = {
      type: 'income',
      order_id: order.id,
      order_no: o.order_no,
      customer_name: o.customer_name,
      project_name: o.product_name,
      departure_name: o.departure_name,
      departure_date: o.departure_date,
      employee_name: o.handler_name,
      operator_name: o.handler_name,
      store_id: o.store_id,
      store_name_snapshot: o.store_name_snapshot,
    };
    payments
      .filter((p) => p.data.order_id === order.id && p.data.status === 'confirmed')
      .forEach((p) => {
        nodes.push({
          ...base,
          record_id: `${order.id}:payment:${p.id}`,
          status: 'confirmed',
          record_date: str(p.data.payment_date).slice(0, 10),
          amount: num(p.data.amount),
          description: `${str(o.order_no)}已到账回款`,
          ticket_no: p.data.receipt_no,
          payment_method: p.data.payment_method,
        });
      });
    if (money.remaining > 0) {
      // Without a deposit the next node is the deposit, three days after the order; after it,
      // the balance, a week before departure.
      const departure = Date.parse(`${str(o.departure_date).slice(0, 10)}T00:00:00Z`);
      const ordered = Date.parse(`${str(o.order_date).slice(0, 10)}T00:00:00Z`);
      const dueMs = money.confirmed > 0 ? departure - 7 * DAY : ordered + 3 * DAY;
      nodes.push({
        ...base,
        record_id: `${order.id}:${money.confirmed > 0 ? 'balance' : 'deposit'}`,
        status: 'pending',
        record_date: Number.isNaN(dueMs) ? today : isoDate(dueMs),
        amount: money.remaining,
        description: money.confirmed > 0 ? `${str(o.order_no)}尾款回款` : '',
      });
    }
  }
  return nodes.sort((a, b) => str(a.record_date).localeCompare(str(b.record_date)) || str(a.record_id).localeCompare(str(b.record_id)));
}

/** The plan nodes a query selects; `overdue` = unpaid and due before today (UTC calendar). */
export function filterPlanNodes(nodes: readonly Doc[], query: Record<string, unknown>, today = isoDate(Date.now())): Doc[] {
  const text = (name: string) => str(Array.isArray(query[name]) ? (query[name] as unknown[]).at(-1) : query[name]).trim();
  const keyword = text('keyword');
  const status = text('status');
  const start = text('start_date');
  const end = text('end_date');
  const overdue = (n: Doc) => n.status !== 'confirmed' && str(n.record_date) < today;
  return nodes.filter((n) => {
    if (keyword && !['order_no', 'customer_name', 'project_name', 'description', 'ticket_no'].some((f) => str(n[f]).includes(keyword))) return false;
    if (start && str(n.record_date) < start) return false;
    if (end && str(n.record_date) > end) return false;
    if (status === 'confirmed') return n.status === 'confirmed';
    if (status === 'overdue') return overdue(n);
    if (status === 'pending') return n.status !== 'confirmed' && !overdue(n);
    return true;
  });
}

export function planSummary(nodes: readonly Doc[], today = isoDate(Date.now())): Record<string, number> {
  const add = (filter: (n: Doc) => boolean) => round2(nodes.filter(filter).reduce((a, n) => a + num(n.amount), 0));
  return {
    selected_amount: add(() => true),
    pending_amount: add((n) => n.status !== 'confirmed'),
    confirmed_amount: add((n) => n.status === 'confirmed'),
    overdue_amount: add((n) => n.status !== 'confirmed' && str(n.record_date) < today),
  };
}

/** One CSV cell: a text that a spreadsheet would run as a formula is led by an apostrophe. */
export function csvCell(value: unknown): string {
  if (value === null || value === undefined) return '';
  let text = typeof value === 'number' ? (Number.isFinite(value) ? String(value) : '') : String(value);
  if (typeof value !== 'number' && /^[=+\-@\u0000-\u001f\u007f]|^[ \u00a0]+[=+\-@]/.test(text)) text = `'${text}`;
  return /[",\r\n]/.test(text) ? `"${text.replace(/"/g, '""')}"` : text;
}

const STATUS_LABELS: Record<string, string> = { pending: '待确认', confirmed: '已确认', rejected: '已驳回', voided: '已作废' };

export const LEDGER_EXPORT_COLUMNS: readonly [string, (r: Doc) => unknown][] = [
  ['日期', (r) => str(r.record_date).slice(0, 10)],
  ['类型', (r) => (r.type === 'expense' ? '支出' : '收入')],
  ['状态', (r) => STATUS_LABELS[recordStatus(r)]],
  ['分类', (r) => r.category_name],
  ['金额', (r) => num(r.amount)],
  ['摘要', (r) => r.description],
  ['订单号', (r) => r.order_no],
  ['客户', (r) => r.customer_name],
  ['线路', (r) => r.project_name ?? r.product_name],
  ['团期', (r) => r.departure_name],
  ['门店', (r) => r.store_name_snapshot],
  ['负责员工', (r) => r.employee_name],
  ['操作员', (r) => r.operator_name],
  ['票号', (r) => r.ticket_no],
  ['支付方式', (r) => r.payment_method_label ?? r.payment_method],
];

/** Records as CSV by their columns: byte-order mark, CR LF between rows. */
export function csvText(columns: readonly (readonly [string, (r: Doc) => unknown])[], records: readonly Doc[]): string {
  const lines = [columns.map(([h]) => csvCell(h)).join(',')];
  for (const r of records) lines.push(columns.map(([, f]) => csvCell(f(r))).join(','));
  return `\ufeff${lines.join('\r\n')}`;
}

export const ledgerCsv = (records: readonly Doc[]): string => csvText(LEDGER_EXPORT_COLUMNS, records);
