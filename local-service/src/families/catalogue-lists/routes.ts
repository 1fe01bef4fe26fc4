// The lists behind the pickers and the catalogue look-up: coupon batches and gifts (read
// operations). Employees are seeded here and served by the employees family; tour products are
// seeded here (coupon batches name them) and served by the products family.
import type { FastifyInstance } from 'fastify';
import { registerCollection } from '../../collections.ts';
import type { Service } from '../../http/routes.ts';

export function registerCatalogueLists(app: FastifyInstance, service: Service): void {
  registerCollection(app, service, {
    name: 'coupon-batches',
    idField: 'batch_id',
    struct: 'CouponBatchRequest',
    operations: { list: 'coupon.view', get: 'coupon.view' },
    paging: 'page',
    filters: {
      keyword: { op: 'like', fields: ['name'] },
      status: { op: 'eq' },
      type: { op: 'eq' },
    },
    rules: {},
  });

  registerCollection(app, service, {
    name: 'coupon-gifts',
    idField: 'gift_id',
    struct: 'CouponGiftRequest',
    operations: { list: 'gift.view', get: 'gift.view' },
    paging: 'page',
    filters: {
      keyword: { op: 'like', fields: ['name', 'description'] },
      status: { op: 'eq' },
      type: { op: 'eq' },
    },
    rules: {},
  });
}
