// The lists behind the pickers and the catalogue look-up: coupon batches and gifts (read
// operations). Employees are seeded here and served by the employees family; tour products are
// seeded here (coupon batches name them) and served by the products family.
import type { FastifyInstance } from 'fastify';
import { defaultPresent, registerCollection } from '../../collections.ts';
import { ApiError } from '../../http/envelope.ts';
import type { Service } from '../../http/routes.ts';
import type { Rules } from '../../http/validate.ts';

// the pages filter by the type's label as well as by its code
export const BATCH_TYPE_ALIASES: Record<string, string> = { 满减券: 'fixed', 固定券: 'fixed', fixed_amount: 'fixed', 折扣券: 'percentage', percent: 'percentage', 直减券: 'direct', 直发券: 'direct' };
const GIFT_TYPE_ALIASES: Record<string, string> = { 实物礼品: 'physical', 实体礼品: 'physical', 虚拟礼品: 'virtual' };

const BATCH_FIELDS: Rules = {
  name: { type: 'string', required: true, min: 1, max: 100 },
  type: { type: 'string', required: true, oneof: ['fixed', 'percentage', 'direct'] },
  discount_value: { type: 'money', required: true, min: 0 },
  min_order_amount: { type: 'money', min: 0 },
  start_date: { type: 'datetime', wallTime: true },
  end_date: { type: 'datetime', wallTime: true },
  status: { type: 'string', oneof: ['active', 'inactive', 'pending'] },
  applicable_products: { type: 'array', max: 500 },
  applicable_routes: { type: 'array', max: 500 },
  rules: { type: 'object' },
};

export function registerCatalogueLists(app: FastifyInstance, service: Service): void {
  registerCollection(app, service, {
    name: 'coupon-batches',
    idField: 'batch_id',
    struct: 'CouponBatchRequest',
    operations: { list: 'coupon.view', get: 'coupon.view', create: 'coupon.create', update: 'coupon.update', delete: 'coupon.delete' },
    paging: 'page',
    filters: {
      keyword: { op: 'like', fields: ['name'] },
      status: { op: 'eq' },
      type: { op: 'eq', aliases: BATCH_TYPE_ALIASES },
    },
    rules: { ...BATCH_FIELDS, total_count: { type: 'integer', required: true, min: 1, max: 1_000_000 } },
    updateRules: { ...BATCH_FIELDS, total_count: { type: 'integer', min: 1, max: 1_000_000 } },
    // the number of coupons is fixed once the batch exists
    prepare: (input, { existing }) => {
      if (existing && input.total_count !== existing.data.total_count) throw new ApiError(400, '优惠券批次创建后不能修改发放总量');
      return { ...input, claimed_count: existing ? existing.data.claimed_count ?? 0 : 0 };
    },
    present: (rec) => {
      const total = Number(rec.data.total_count) || 0;
      const claimed = Number(rec.data.claimed_count) || 0;
      return { ...defaultPresent({ idField: 'batch_id' }, rec), available_count: Math.max(0, total - claimed) };
    },
  });

  registerCollection(app, service, {
    name: 'coupon-gifts',
    idField: 'gift_id',
    struct: 'CouponGiftRequest',
    operations: { list: 'gift.view', get: 'gift.view', create: 'gift.create', update: 'gift.update', delete: 'gift.delete' },
    paging: 'page',
    filters: {
      keyword: { op: 'like', fields: ['name', 'description'] },
      status: { op: 'eq' },
      type: { op: 'eq', aliases: GIFT_TYPE_ALIASES },
    },
    rules: {
      name: { type: 'string', required: true, min: 1, max: 100 },
      type: { type: 'string', oneof: ['physical', 'virtual'] },
      stock_count: { type: 'integer', required: true, min: 0, max: 1_000_000 },
      points_cost: { type: 'number', min: 0 },
      claim_end_at: { type: 'datetime', wallTime: true, nullable: true },
      status: { type: 'string', oneof: ['active', 'inactive', 'sold_out', 'expired'] },
      description: { type: 'string', max: 2000 },
    },
  });
}
