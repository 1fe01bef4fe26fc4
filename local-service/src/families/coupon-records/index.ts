import type { DB } from '../../db.ts';
import { allRecords, getRecord, insertRecord } from '../../records.ts';
import { seedId, storeId, type SeedContext } from '../../seed.ts';
import type { Family } from '../family.ts';
import { CUSTOMERS, str } from '../customers/rules.ts';
import { registerCouponRecords } from './routes.ts';
import { COUPONS, RECORDS } from './rules.ts';
import { PACKAGES } from './packages.ts';

const DAY = 24 * 3600 * 1000;
const ACTIVE_BATCHES = [0, 1, 2, 3, 6, 7];

/**
 * Coupons and gifts held by the first sixteen customers: one coupon each (every third used),
 * a gift for every fourth, a package for every fifth. The gifts still to collect are those of
 * 海淀门店's customers, whose store manager collects them in the demo; the others' were collected.
 */
function seedCouponRecords(db: DB, { nowMs }: SeedContext): void {
  const at = (days: number) => new Date(nowMs - days * DAY).toISOString();
  const shanghaiDay = (days: number) => `${new Date(nowMs + 8 * 3600_000 + days * DAY).toISOString().slice(0, 10)}T00:00:00+08:00`;
  // a package with a coupon and a gift, and an empty one
  const firstBatch = getRecord(db, 'coupon-batches', seedId('coupon-batch:0'));
  const firstGift = getRecord(db, 'coupon-gifts', seedId('gift:0'));
  for (const [i, name, items] of [
    [0, '新客见面礼包', [
      { item_id: seedId('coupon-package-item:0'), item_type: 'coupon', item_uuid: firstBatch?.id ?? '', item_name: String(firstBatch?.data.name ?? ''), quantity: 1, sort_order: 1 },
      { item_id: seedId('coupon-package-item:1'), item_type: 'gift', item_uuid: firstGift?.id ?? '', item_name: String(firstGift?.data.name ?? ''), quantity: 1, sort_order: 2 },
    ]],
    [1, '会销签到礼包', []],
  ] as const) {
    const id = seedId(`coupon-package:${i}`);
    insertRecord(db, PACKAGES, id, {
      package_id: id, name, status: 'active', start_date: shanghaiDay(-30), end_date: shanghaiDay(60), max_issue_count: i === 0 ? 0 : 50, customer_limit: 1,
      description: i === 0 ? '新客户注册后赠送' : '', items: [...items], created_at: at(40),
    });
  }
  const customers = allRecords(db, CUSTOMERS).filter((r) => r.data.is_in_pool !== true).slice(0, 16);
  let n = 0;
  const record = (data: Record<string, unknown>) => {
    const id = seedId(`coupon-record:${n++}`);
    insertRecord(db, RECORDS, id, { record_id: id, quantity: 1, order_no: '', operator_name: '王海燕', issue_method: 'manual', coupon_id: '', gift_id: '', package_id: '', used_at: null, redeemed_at: null, ...data });
    return id;
  };
  customers.forEach((c, j) => {
    const base = { customer_id: c.id, customer_name: str(c.data.customer_name) };
    const batchId = seedId(`coupon-batch:${ACTIVE_BATCHES[j % ACTIVE_BATCHES.length]}`);
    const batch = getRecord(db, 'coupon-batches', batchId)?.data ?? {};
    const used = j % 3 === 0;
    const couponId = seedId(`coupon:${j}`);
    insertRecord(db, COUPONS, couponId, {
      coupon_id: couponId, batch_id: batchId, batch_name: batch.name, coupon_name: batch.name, coupon_type: batch.type, customer_id: c.id,
      status: used ? 'used' : 'claimed', created_at: at(30 - j), used_at: used ? at(10 - (j % 5)) : null,
    });
    record({ ...base, record_type: 'coupon', item_name: batch.name, coupon_id: couponId, scene: '门店发放', action: 'issue', status: used ? 'used' : 'pending', created_at: at(30 - j), issued_at: at(30 - j) });
    if (used) {
      record({ ...base, record_type: 'coupon', item_name: batch.name, coupon_id: couponId, scene: '订单抵扣', order_no: `TO${String(20260000 + j)}`, action: 'use', status: 'used', created_at: at(10 - (j % 5)), issued_at: at(30 - j), used_at: at(10 - (j % 5)) });
    }
    if (j % 4 === 0) {
      const giftId = seedId(`gift:${(j / 4) % 3}`);
      const gift = getRecord(db, 'coupon-gifts', giftId)?.data ?? {};
      const collected = c.data.store_id !== storeId('haidian');
      record({ ...base, record_type: 'gift', item_name: gift.name, gift_id: giftId, scene: '会销活动赠送', action: 'issue', status: collected ? 'redeemed' : 'pending', created_at: at(25 - j), issued_at: at(25 - j), redeemed_at: collected ? at(3) : null });
      if (collected) {
        record({ ...base, record_type: 'gift', item_name: gift.name, gift_id: giftId, scene: '门店领取', action: 'use', status: 'redeemed', created_at: at(3), issued_at: at(25 - j), redeemed_at: at(3) });
      }
    }
    if (j % 5 === 0) {
      record({ ...base, record_type: 'package', item_name: '新客见面礼包', package_id: seedId('coupon-package:0'), scene: '注册赠送', action: 'issue', status: 'pending', created_at: at(45 - j), issued_at: at(45 - j) });
    }
  });
}

export const couponRecords: Family = { name: 'coupon-records', register: registerCouponRecords, seed: seedCouponRecords };
