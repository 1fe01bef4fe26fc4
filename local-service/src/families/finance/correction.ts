// Finance's correction of an order's snapshot found wrong in reconciliation: only the fields
// sent change, the total may not fall below what was confirmed nor the deposit pass the total,
// and the order's pending ledger records take the corrected names and numbers.
import type { FastifyInstance } from 'fastify';
import { ApiError, notFound } from '../../http/envelope.ts';
import { addRoute, requireUser, type Service } from '../../http/routes.ts';
import { validateBody, type Rules } from '../../http/validate.ts';
import { requireRecordStore } from '../../users.ts';
import { allRecords, getRecord, updateRecord, type Doc } from '../../records.ts';
import { ORDERS, moneyIndex, moneyOf, presentOrder, round2 } from '../orders/rules.ts';
import { LEDGER } from '../workbench/ledger.ts';
import { recordStatus } from './rules.ts';

const text = (max: number) => ({ type: 'string' as const, max });

export const CORRECTION_RULES: Rules = {
  customer_name: text(100),
  contact_person: text(100),
  contact_phone: text(30),
  product_name: text(200),
  destination: text(200),
  order_date: { type: 'date' },
  departure_date: { type: 'date' },
  return_date: { type: 'date' },
  total_amount: { type: 'money', min: 0.01, max: 100_000_000 },
  cost_amount: { type: 'money', min: 0, max: 100_000_000 },
  deposit_amount: { type: 'money', min: 0, max: 100_000_000 },
  deposit_ticket_no: text(100),
  group_fee_ticket_no: text(100),
  remark: text(1000),
  correction_reason: { type: 'string', required: true, max: 200 },
};

// ledger fields that copy the order's
const LEDGER_COPY: Readonly<Record<string, string>> = {
  customer_name: 'customer_name',
  product_name: 'project_name',
  departure_date: 'departure_date',
};

export function registerOrderCorrection(app: FastifyInstance, service: Service): void {
  const { db } = service;
  addRoute(app, service, {
    method: 'PUT',
    path: 'orders/:id/finance-correction',
    permission: 'finance.audit',
    message: '订单信息已修正',
    handler: (ctx) => {
      const user = requireUser(ctx);
      const input = validateBody('OrderFinanceCorrectionRequest', ctx.body ?? {}, CORRECTION_RULES);
      if (input.order_date === '') throw new ApiError(400, '请选择下单日期');
      for (const field of ['customer_name', 'contact_phone', 'product_name']) {
        if (input[field] === '') throw new ApiError(400, '客户姓名、联系电话和线路名称不能为空');
      }
      return db.transaction(() => {
        const rec = getRecord(db, ORDERS, ctx.params.id);
        if (!rec) throw notFound('订单不存在');
        requireRecordStore(db, user, rec.data);
        const money = moneyOf(rec.data, moneyIndex(db)(rec.id));
        const { correction_reason: reason, ...changes } = input;
        const next: Doc = { ...rec.data, ...changes };
        const total = round2(Number(next.total_amount ?? 0));
        if (total < money.confirmed) throw new ApiError(400, '订单总金额不能低于已确认收款金额');
        if (round2(Number(next.deposit_amount ?? 0)) > total) throw new ApiError(400, '定金金额不能大于订单总金额');
        const history = Array.isArray(rec.data.finance_corrections) ? rec.data.finance_corrections : [];
        next.finance_corrections = [
          ...history,
          { fields: Object.keys(changes), reason, operator_name: user.row.real_name, corrected_at: new Date().toISOString() },
        ];
        const out = updateRecord(db, ORDERS, rec.id, next, rec.version);
        if (out === 'missing' || out === 'conflict') throw new ApiError(409, '数据已被其他操作更新，请刷新后重试');

        // the pending reconciliation records follow; confirmed ones stay as they were booked
        const follow = Object.entries(LEDGER_COPY).filter(([field]) => field in changes);
        if (follow.length > 0) {
          for (const r of allRecords(db, LEDGER)) {
            if (r.data.order_id !== rec.id || recordStatus(r.data) !== 'pending') continue;
            const copy = Object.fromEntries(follow.map(([field, target]) => [target, changes[field]]));
            if ('product_name' in changes) copy.product_name = changes.product_name;
            updateRecord(db, LEDGER, r.id, { ...r.data, ...copy }, r.version);
          }
        }
        return presentOrder(out, moneyOf(out.data, moneyIndex(db)(out.id)));
      })();
    },
  });
}
