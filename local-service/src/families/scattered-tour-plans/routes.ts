// The plan list with its filters, one plan, and the decision: confirm (with the trip
// length, fully paid plans only) or reject, each only from `pending`.
import type { FastifyInstance } from 'fastify';
import { intParam } from '../../collections.ts';
import { ApiError, notFound } from '../../http/envelope.ts';
import { addRoute, requireUser, type Service } from '../../http/routes.ts';
import { isUuid, validateBody } from '../../http/validate.ts';
import { getRecord, updateRecord, type StoredRecord } from '../../records.ts';
import { moneyIndex, ORDERS } from '../orders/rules.ts';
import { isPlanOrder, planMatches, planOrders, planState, presentPlan } from './rules.ts';

export function registerScatteredTourPlans(app: FastifyInstance, service: Service): void {
  const { db } = service;
  const load = (id: string): StoredRecord => {
    const rec = isUuid(id) ? getRecord(db, ORDERS, id) : undefined;
    if (!rec || !isPlanOrder(rec.data)) throw notFound();
    return rec;
  };
  const pendingOnly = (rec: StoredRecord) => {
    if (planState(rec.data) !== 'pending') throw new ApiError(409, '该散客计划已处理，不能重复操作');
  };

  addRoute(app, service, {
    method: 'GET',
    path: 'orders/scattered-tour-plans',
    permission: 'scattered_tour_plan.view',
    handler: (ctx) => {
      const page = intParam(ctx.query, 'page', 1, 1, 1_000_000);
      const size = intParam(ctx.query, 'per_page', 10, 1, 500);
      const sums = moneyIndex(db);
      const rows = planOrders(db)
        .map((rec) => presentPlan(db, rec, sums))
        .filter((plan) => planMatches(plan, ctx.query))
        .sort((a, b) => String(b.order_date).localeCompare(String(a.order_date)) || String(a.order_no).localeCompare(String(b.order_no)));
      const data = rows.slice((page - 1) * size, page * size);
      return { data, total: rows.length, current_page: page, per_page: size, last_page: Math.max(1, Math.ceil(rows.length / size)) };
    },
  });

  addRoute(app, service, {
    method: 'GET',
    path: 'orders/:id/scattered-tour-plan',
    permission: 'scattered_tour_plan.view',
    handler: (ctx) => presentPlan(db, load(ctx.params.id)),
  });

  addRoute(app, service, {
    method: 'PUT',
    path: 'orders/:id/scattered-tour-plan/confirm',
    permission: 'scattered_tour_plan.confirm',
    message: '散客计划已确认',
    handler: (ctx) => {
      const input = validateBody('ScatteredTourPlanConfirmRequest', ctx.body, { remark: { type: 'string', max: 500 }, travel_days: { type: 'integer', required: true, min: 1, max: 365 } });
      const user = requireUser(ctx);
      return db.transaction(() => {
        const rec = load(ctx.params.id);
        pendingOnly(rec);
        if (!presentPlan(db, rec).is_fully_paid) throw new ApiError(400, '该订单尚未由财务确认全款，不能确认散客计划');
        updateRecord(db, ORDERS, rec.id, {
          ...rec.data,
          scattered_plan_status: 'confirmed',
          scattered_plan_confirmed_by_name: user.row.real_name,
          scattered_plan_confirmed_at: new Date().toISOString(),
          scattered_plan_confirm_remark: String(input.remark ?? ''),
          travel_days: input.travel_days,
        });
        return presentPlan(db, load(rec.id));
      })();
    },
  });

  addRoute(app, service, {
    method: 'PUT',
    path: 'orders/:id/scattered-tour-plan/reject',
    permission: 'scattered_tour_plan.confirm',
    message: '散客计划已驳回',
    handler: (ctx) => {
      const input = validateBody('ScatteredTourPlanRejectRequest', ctx.body, { remark: { type: 'string', max: 500 } });
      const user = requireUser(ctx);
      return db.transaction(() => {
        const rec = load(ctx.params.id);
        pendingOnly(rec);
        updateRecord(db, ORDERS, rec.id, {
          ...rec.data,
          scattered_plan_status: 'rejected',
          scattered_plan_rejected_by_name: user.row.real_name,
          scattered_plan_rejected_at: new Date().toISOString(),
          scattered_plan_reject_remark: String(input.remark ?? ''),
        });
        return presentPlan(db, load(rec.id));
      })();
    },
  });
}
