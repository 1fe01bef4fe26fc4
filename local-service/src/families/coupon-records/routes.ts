// Coupon and gift records (issue, usage, one record, the summary, redeeming) and the coupons
// a customer can use on an order.
import type { FastifyInstance } from 'fastify';
import { pageOfRows } from '../../collections.ts';
import { ApiError, NO_CONTENT, validationError } from '../../http/envelope.ts';
import { addRoute, requireUser, type Service } from '../../http/routes.ts';
import { isUuid } from '../../http/validate.ts';
import { getRecord } from '../../records.ts';
import { satisfies } from '../../users.ts';
import { visibleCustomer } from '../customers/rules.ts';
import { RECORDS, availableCoupons, cancelCoupon, distributeBatch, distributeGift, filteredRecords, issuedCoupons, presentRecord, redeem, summary } from './rules.ts';
import { BATCH_TYPE_ALIASES } from '../catalogue-lists/routes.ts';
import { validateBody } from '../../http/validate.ts';
import { registerPackages, withCanCancel } from './packages.ts';

const MARKETING = { any: ['coupon.view', 'gift.view', 'coupon_package.view'] } as const;

export function registerCouponRecords(app: FastifyInstance, service: Service): void {
  const { db } = service;
  registerPackages(app, service);

  addRoute(app, service, {
    method: 'GET',
    path: 'coupon-records/page',
    permission: MARKETING,
    handler: (ctx) => {
      const page = pageOfRows(filteredRecords(db, ctx.query), ctx.query);
      return { ...page, data: page.data.map((row) => withCanCancel(db, row)) };
    },
  });

  addRoute(app, service, { method: 'GET', path: 'coupon-records/summary', permission: MARKETING, handler: () => summary(db) });

  // A customer's own records, also for the customer detail of users without the marketing pages.
  for (const [path, action, status] of [['coupon-records/issue', 'issue', 'pending'], ['coupon-records/usage', 'use', '']] as const) {
    addRoute(app, service, {
      method: 'GET',
      path,
      permission: { any: [...MARKETING.any, 'customer.view'] },
      handler: (ctx) => {
        const user = requireUser(ctx);
        const customerId = String(ctx.query.customer_id ?? '').trim();
        if (!isUuid(customerId)) throw validationError('CouponRecordQuery', [{ field: 'customer_id', tag: 'uuid' }]);
        if (!satisfies(user, MARKETING)) visibleCustomer(db, user, customerId);
        const rows = filteredRecords(db, { customer_id: customerId, action, ...(status ? { status } : {}) });
        return pageOfRows(rows, ctx.query);
      },
    });
  }

  addRoute(app, service, {
    method: 'GET',
    path: 'coupon-records/detail/:id',
    permission: MARKETING,
    handler: (ctx) => {
      const rec = isUuid(ctx.params.id) ? getRecord(db, RECORDS, ctx.params.id) : undefined;
      if (!rec) throw new ApiError(404, 'record not found');
      return presentRecord(rec);
    },
  });

  addRoute(app, service, {
    method: 'POST',
    path: 'coupon-records/:id/redeem',
    permission: 'coupon.redeem',
    handler: (ctx) => {
      const user = requireUser(ctx);
      db.transaction(() => redeem(db, ctx.params.id, user))();
      return NO_CONTENT;
    },
  });

  addRoute(app, service, {
    method: 'GET',
    path: 'coupons',
    permission: 'coupon.view',
    handler: (ctx) => pageOfRows(issuedCoupons(db, ctx.query, BATCH_TYPE_ALIASES), ctx.query),
  });

  addRoute(app, service, {
    method: 'GET',
    path: 'coupons/available',
    permission: { any: ['order.create', 'order.update', 'coupon.view'] },
    handler: (ctx) => availableCoupons(db, ctx.query),
  });

  addRoute(app, service, {
    method: 'POST',
    path: 'coupon-batches/:id/distribute',
    permission: 'coupon.distribute',
    handler: (ctx) => {
      const user = requireUser(ctx);
      const body = validateBody('CouponDistributeRequest', ctx.body, {
        scope: { type: 'string', required: true, oneof: ['all', 'specified'] },
        customer_ids: { type: 'array', max: 5000 },
        quantity_per_customer: { type: 'integer', required: true, min: 1, max: 1000 },
      });
      // every customer at once is an administrator's call
      if (body.scope === 'all' && !user.isAdmin) throw new ApiError(403, '仅管理员可向所有客户发放');
      const ids = Array.isArray(body.customer_ids) ? body.customer_ids : [];
      if (body.scope === 'specified' && (!ids.length || !ids.every(isUuid))) throw validationError('CouponDistributeRequest', [{ field: 'customer_ids', tag: 'required' }]);
      db.transaction(() => distributeBatch(db, ctx.params.id, { scope: body.scope as string, customerIds: ids as string[], quantity: body.quantity_per_customer as number, user }))();
      return NO_CONTENT;
    },
  });

  addRoute(app, service, {
    method: 'POST',
    path: 'coupon-gifts/:id/distribute',
    permission: 'coupon.distribute',
    handler: (ctx) => {
      const user = requireUser(ctx);
      const body = validateBody('GiftDistributeRequest', ctx.body, {
        scope: { type: 'string', required: true, oneof: ['all', 'specified'] },
        customer_ids: { type: 'array', max: 5000 },
        quantity_per_customer: { type: 'integer', required: true, min: 1, max: 1000 },
        idempotency_key: { type: 'string', required: true, min: 8, max: 200 },
      });
      if (body.scope === 'all' && !user.isAdmin) throw new ApiError(403, '仅管理员可向所有客户发放');
      const ids = Array.isArray(body.customer_ids) ? body.customer_ids : [];
      if (body.scope === 'specified' && (!ids.length || !ids.every(isUuid))) throw validationError('GiftDistributeRequest', [{ field: 'customer_ids', tag: 'required' }]);
      db.transaction(() =>
        distributeGift(db, ctx.params.id, { scope: body.scope as string, customerIds: ids as string[], quantity: body.quantity_per_customer as number, user, key: body.idempotency_key as string }),
      )();
      return NO_CONTENT;
    },
  });

  addRoute(app, service, {
    method: 'POST',
    path: 'coupons/:id/cancel',
    permission: 'coupon.update',
    handler: (ctx) => {
      const user = requireUser(ctx);
      db.transaction(() => cancelCoupon(db, ctx.params.id, user))();
      return NO_CONTENT;
    },
  });
}
