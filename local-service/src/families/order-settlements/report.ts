// The order operating report: one row per finally settled order (its settled version's
// figures) and, when asked, per completed order without a settlement, figured from the books
// as they stand (read-only, never written back).
import type { FastifyInstance } from 'fastify';
import { pageOfRows } from '../../collections.ts';
import { addRoute, type Service } from '../../http/routes.ts';
import type { DB } from '../../db.ts';
import { allRecords, type Doc, type StoredRecord } from '../../records.ts';
import { ORDERS, PAYMENTS, round2 } from '../orders/rules.ts';
import { COMMISSIONS, SETTLEMENTS, orderFigures } from './rules.ts';

const num = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? v : 0);
const str = (v: unknown) => (typeof v === 'string' ? v : '');
const day = (v: unknown) => str(v).slice(0, 10);

export const FINAL = { settlement: '已最终结算', receipt: '财务已确认', expense: '已最终结算' };
export const LEGACY = { settlement: '未最终结算', receipt: '未最终核对', expense: '历史兼容口径' };

function reportRow(db: DB, order: StoredRecord, settlement: StoredRecord | undefined): Doc {
  const o = order.data;
  const figures = settlement ? (settlement.data as Doc) : orderFigures(db, order).figures;
  const lines = (settlement ? (settlement.data.lines as Doc[]) : orderFigures(db, order).lines) ?? [];
  const lineSum = (type: string) => round2(lines.filter((l) => l.line_type === type).reduce((a, l) => a + num(l.amount), 0));
  const commission = settlement
    ? round2(allRecords(db, COMMISSIONS).filter((c) => c.data.settlement_id === settlement.id && c.data.status !== 'reversed').reduce((a, c) => a + num(c.data.amount), 0))
    : 0;
  const receiver = allRecords(db, PAYMENTS).find((p) => p.data.order_id === order.id && p.data.status === 'confirmed');
  const tourists = Array.isArray(o.tourists) ? o.tourists.length : 0;
  const kind = settlement ? FINAL : LEGACY;
  return {
    order_id: order.id,
    order_no: str(o.order_no),
    store_id: str(o.store_id),
    date: day(o.departure_date) || day(o.order_date),
    route: str(o.product_name),
    people_count: String(tourists || num(o.quantity)),
    sales: str(o.handler_name),
    income: num(figures.gross_revenue),
    coupon_cost: num(figures.coupon_cost),
    internal_ticket_no: str(o.internal_ticket_no) || str(o.order_no),
    actual_receiver: str(receiver?.data.confirmed_by_name) || str(o.handler_name),
    expense: num(figures.direct_cost_total),
    insurance: num(o.insurance_amount),
    system_date: settlement ? day(settlement.data.settled_at) : '',
    system: settlement ? '财务结算' : '历史订单',
    system_expense: lineSum('product_base_cost'),
    insurance_expense: 0,
    subsidy_expense: 0,
    vehicle_expense: lineSum('vehicle_cost'),
    operation_expense: 0,
    other_expense: 0,
    fee_expense: 0,
    profit: num(figures.net_profit),
    enterprise: str(o.store_name_snapshot),
    commission,
    system_supplier: str(o.ground_agent_name) || str(o.destination),
    operator: str(settlement?.data.settled_by_name) || str(o.creator_name) || str(o.handler_name),
    receipt_status: kind.receipt,
    expense_status: kind.expense,
    settlement_status: kind.settlement,
    is_final_settlement: Boolean(settlement),
  };
}

const text = (q: Record<string, unknown>, key: string) => (typeof q[key] === 'string' ? (q[key] as string).trim() : '');
const contains = (value: unknown, wanted: string) => !wanted || str(value).toLowerCase().includes(wanted.toLowerCase());
const choice = (value: unknown, wanted: string) => !wanted || wanted === 'all' || value === wanted;

/** The report's rows for a query, newest date first. */
export function operatingReport(db: DB, query: Record<string, unknown>): Doc[] {
  const settled = new Map<string, StoredRecord>();
  for (const s of allRecords(db, SETTLEMENTS)) if (s.data.status === 'settled') settled.set(String(s.data.order_id), s);
  const includeUnsettled = query.include_unsettled !== 'false';
  const [from, to, keyword, storeId] = [text(query, 'start_date'), text(query, 'end_date'), text(query, 'keyword'), text(query, 'store_id')];
  return allRecords(db, ORDERS)
    .filter((o) => settled.has(o.id) || (includeUnsettled && o.data.status === 'completed'))
    .filter((o) => !storeId || o.data.store_id === storeId)
    .map((o) => reportRow(db, o, settled.get(o.id)))
    .filter((r) =>
      (!from || String(r.date) >= from) && (!to || String(r.date) <= to) &&
      (!keyword || contains(r.order_no, keyword) || contains(r.route, keyword)) &&
      contains(r.sales, text(query, 'sales')) && contains(r.operator, text(query, 'operator')) &&
      contains(r.system_supplier, text(query, 'supplier')) && contains(r.enterprise, text(query, 'enterprise')) &&
      choice(r.receipt_status, text(query, 'receipt_status')) && choice(r.expense_status, text(query, 'expense_status')) &&
      choice(r.settlement_status, text(query, 'settlement_status')))
    .sort((a, b) => String(b.date).localeCompare(String(a.date)) || String(a.order_no).localeCompare(String(b.order_no)));
}

export function registerOperatingReport(app: FastifyInstance, service: Service): void {
  addRoute(app, service, {
    method: 'GET',
    path: 'statistics/order-operating-report',
    permission: 'finance.order_settlement.view',
    handler: (ctx) => pageOfRows(operatingReport(service.db, ctx.query), ctx.query, 10),
  });
}
