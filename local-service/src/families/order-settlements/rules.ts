// An order's final settlement: the precheck items its state gives, the figures and lines of a
// version, and the commissions a settled version produces.
import type { DB } from '../../db.ts';
import { allRecords, getRecord, type Doc, type StoredRecord } from '../../records.ts';
import { PAYMENTS, REFUNDS, round2 } from '../orders/rules.ts';

export const SETTLEMENTS = 'order-settlements';
export const COMMISSIONS = 'commission-records';
/** Orders whose route base cost was re-allocated after their last precheck (test control). */
export const STALE_BASE_COSTS = 'order-settlement-stale-base-costs';
export const BASE_COST_CODE = 'product_base_cost_fresh';

const num = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? v : 0);
const str = (v: unknown) => (typeof v === 'string' ? v : '');

export interface PrecheckItem {
  code: string;
  name: string;
  status: 'passed' | 'pending' | 'warning' | 'failed';
  message: string;
  required: boolean;
  waivable: boolean;
}

export interface Figures {
  gross_revenue: number;
  coupon_cost: number;
  direct_cost_total: number;
  refund_amount: number;
  net_profit: number;
}

/** What the books say of an order now: confirmed income, refunds and the base cost it carries. */
export function orderFigures(db: DB, order: StoredRecord): { figures: Figures; lines: Doc[]; pendingIncome: number; openRefunds: number } {
  const payments = allRecords(db, PAYMENTS).filter((p) => p.data.order_id === order.id);
  const refunds = allRecords(db, REFUNDS).filter((r) => r.data.order_id === order.id);
  const revenue = round2(payments.filter((p) => p.data.status === 'confirmed').reduce((a, p) => a + num(p.data.amount), 0));
  const pendingIncome = round2(payments.filter((p) => p.data.status === 'pending').reduce((a, p) => a + num(p.data.amount), 0));
  const refunded = round2(refunds.filter((r) => r.data.status === 'completed').reduce((a, r) => a + num(r.data.amount), 0));
  const openRefunds = refunds.filter((r) => r.data.status === 'pending' || r.data.status === 'processing').length;
  const o = order.data;
  const coupon = round2(num(o.coupon_discount));
  const baseCost = round2(num(o.settlement_amount) || num(o.cost_amount));
  const vehicle = round2(num(o.vehicle_fee));
  const direct = round2(baseCost + vehicle);
  const product = str(o.product_name);
  const lines: Doc[] = [
    { line_type: 'revenue', subject_name: '成交收入', amount: revenue, source_type: 'order_payment', source_id: order.id, remark: '财务已确认收款' },
    ...(coupon > 0 ? [{ line_type: 'coupon_cost', subject_name: '优惠券抵扣', amount: coupon, source_type: 'coupon', source_id: str(o.coupon_code), remark: '' }] : []),
    ...(refunded > 0 ? [{ line_type: 'refund', subject_name: '已确认退款', amount: refunded, source_type: 'order_refund', source_id: order.id, remark: '' }] : []),
    ...(vehicle > 0 ? [{ line_type: 'vehicle_cost', subject_name: '用车费用', amount: vehicle, source_type: 'order', source_id: order.id, remark: '' }] : []),
    {
      line_type: 'product_base_cost', cost_category: 'product_base_cost', allocation_scope: 'product', subject_name: '地接团费',
      cost_name_snapshot: '地接团费', category_name: '团费结算', product_name_snapshot: product, product_name: product,
      pool_no: `CB${str(o.order_no).slice(-4) || '0000'}`, run_no: 1, amount: baseCost, source_type: 'product_base_cost_pool',
      source_id: str(o.product_id), remark: '按线路有效订单数均摊', confirmed_at: str(o.created_at), created_at: str(o.created_at),
    },
  ];
  const figures = {
    gross_revenue: revenue,
    coupon_cost: coupon,
    direct_cost_total: direct,
    refund_amount: refunded,
    net_profit: round2(revenue - coupon - direct - refunded),
  };
  return { figures, lines, pendingIncome, openRefunds };
}

/** The precheck items of an order in its present state. */
export function precheckItems(db: DB, order: StoredRecord): PrecheckItem[] {
  const { figures, pendingIncome, openRefunds } = orderFigures(db, order);
  const completed = order.data.status === 'completed';
  const stale = Boolean(getRecord(db, STALE_BASE_COSTS, order.id));
  return [
    {
      code: 'order_completed', name: '订单已完成', required: true, waivable: false,
      status: completed ? 'passed' : 'failed', message: completed ? '订单已完成出行' : '订单尚未完成，不能最终结算',
    },
    {
      code: 'income_confirmed', name: '收入已由财务确认', required: true, waivable: true,
      status: pendingIncome > 0 || figures.gross_revenue <= 0 ? 'failed' : 'passed',
      message: pendingIncome > 0 ? `仍有 ${pendingIncome} 元收款待财务确认` : figures.gross_revenue <= 0 ? '没有已确认的收入' : '收入均已确认',
    },
    {
      code: 'refunds_settled', name: '退款已处理完毕', required: true, waivable: false,
      status: openRefunds > 0 ? 'pending' : 'passed', message: openRefunds > 0 ? '存在处理中的退款申请' : '没有未完成的退款',
    },
    {
      code: BASE_COST_CODE, name: '线路基础成本分摊有效', required: true, waivable: false,
      status: stale ? 'warning' : 'passed', message: stale ? '线路基础成本已变更，需重新分摊' : '线路基础成本分摊为最新版本',
    },
  ];
}

/** Why a finalize with these exceptions is refused, or null when it may go ahead. */
export function finalizeRefusal(items: readonly PrecheckItem[], exceptions: readonly { code: string; reason: string }[]): string | null {
  const excepted = new Set(exceptions.filter((e) => e.reason.trim() !== '').map((e) => e.code));
  const stale = items.find((i) => i.code === BASE_COST_CODE && i.status !== 'passed');
  if (stale) return '线路基础成本待重新分摊，不能最终结算';
  const open = items.find((i) => i.required && i.status !== 'passed' && !(i.waivable && excepted.has(i.code)));
  return open ? `预检项“${open.name}”未通过，不能最终结算` : null;
}

/** The commissions a settled version gives the order's seller. */
export function commissionsOf(order: StoredRecord, settlement: StoredRecord): Doc[] {
  const profit = num(settlement.data.net_profit);
  const base = {
    order_id: order.id, order_no: order.data.order_no, settlement_id: settlement.id, employee_id: order.data.handler_id,
    employee_name_snapshot: order.data.handler_name, status: 'eligible',
  };
  return [
    { ...base, rule_name_snapshot: '销售利润提成', calculation_method: 'profit_percent', rate: 0.05, amount: round2(Math.max(0, profit) * 0.05) },
    { ...base, rule_name_snapshot: '成团奖励', calculation_method: 'fixed_amount', rate: 0, amount: 50 },
  ];
}
