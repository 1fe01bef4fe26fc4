// Coupon and gift records held by customers: how they are answered and filtered, redeeming an
// issued gift or coupon once, and the coupons a customer can use on an order. They are the
// customer's, so the customer's store decides who hands them out, redeems or voids them.
import crypto from 'node:crypto';
import type { DB } from '../../db.ts';
import { ApiError, validationError } from '../../http/envelope.ts';
import { isCalendarDate, isUuid } from '../../http/validate.ts';
import { allRecords, getRecord, insertRecord, updateRecord, type Doc, type StoredRecord } from '../../records.ts';
import type { AuthUser } from '../../users.ts';
import { CUSTOMERS, requireCustomerStore, shanghaiDate, str } from '../customers/rules.ts';

export const COUPONS = 'coupons';
export const RECORDS = 'coupon-records';

export function presentRecord(rec: StoredRecord): Doc {
  return { id: rec.id, ...rec.data, record_id: rec.id };
}

function text(q: Record<string, unknown>, name: string): string {
  const v = q[name];
  return v === undefined || v === null ? '' : String(Array.isArray(v) ? v[v.length - 1] : v).trim();
}

/** Records newest first, filtered by the page's query. */
export function filteredRecords(db: DB, q: Record<string, unknown>): Doc[] {
  const date = text(q, 'date');
  if (date && !isCalendarDate(date)) throw validationError('CouponRecordQuery', [{ field: 'date', tag: 'datetime' }]);
  const action = text(q, 'action');
  if (action && !['issue', 'use'].includes(action)) throw validationError('CouponRecordQuery', [{ field: 'action', tag: 'oneof' }]);
  const type = text(q, 'record_type');
  const status = text(q, 'status');
  const keyword = text(q, 'keyword').toLowerCase();
  const customer = text(q, 'customer_id');
  return allRecords(db, RECORDS)
    .map(presentRecord)
    .filter(
      (r) =>
        (!date || shanghaiDate(Date.parse(str(r.created_at))) === date) &&
        (!action || r.action === action) &&
        (!type || r.record_type === type) &&
        (!status || r.status === status) &&
        (!customer || r.customer_id === customer) &&
        (!keyword || [r.customer_name, r.item_name, r.order_no].some((v) => str(v).toLowerCase().includes(keyword))),
    )
    .reverse()
    .sort((a, b) => (str(b.created_at) < str(a.created_at) ? -1 : str(b.created_at) > str(a.created_at) ? 1 : 0));
}

/**
 * The coupons page's cards: batches, the stock of gifts that can be handed out, packages in
 * force, and issue records not cancelled.
 */
export function summary(db: DB): Doc {
  const active = (family: string) => allRecords(db, family).filter((r) => r.data.status === 'active');
  return {
    coupons: allRecords(db, 'coupon-batches').length,
    gifts: active('coupon-gifts').reduce((sum, r) => sum + Math.max(0, Number(r.data.stock_count) || 0), 0),
    packages: active('coupon-packages').length,
    issued: allRecords(db, RECORDS).filter((r) => r.data.action === 'issue' && r.data.status !== 'cancelled').length,
  };
}

/** Redeems an issued gift or coupon once; a second redemption is refused. */
export function redeem(db: DB, id: string, user: AuthUser): void {
  const rec = isUuid(id) ? getRecord(db, RECORDS, id) : undefined;
  if (!rec || rec.data.action !== 'issue') throw new ApiError(404, 'record not found');
  requireCustomerStore(db, user, rec.data.customer_id);
  const operator = user.row.real_name;
  const data = rec.data;
  if (data.record_type === 'package') throw new ApiError(400, '券包发放记录不能直接核销');
  if (data.status !== 'pending') throw new ApiError(409, data.record_type === 'gift' ? '该礼品已领取，不能重复兑换' : '该优惠券已使用，不能重复核销');
  const at = new Date().toISOString();
  const gift = data.record_type === 'gift';
  updateRecord(db, RECORDS, rec.id, { ...data, status: gift ? 'redeemed' : 'used', ...(gift ? { redeemed_at: at } : { used_at: at }) });
  if (!gift && typeof data.coupon_id === 'string') {
    const coupon = getRecord(db, COUPONS, data.coupon_id);
    if (coupon) updateRecord(db, COUPONS, coupon.id, { ...coupon.data, status: 'used', used_at: at });
  }
  const useId = crypto.randomUUID();
  insertRecord(db, RECORDS, useId, {
    ...data,
    record_id: useId,
    action: 'use',
    status: gift ? 'redeemed' : 'used',
    scene: gift ? '门店领取' : '门店核销',
    operator_name: operator,
    issue_record_id: rec.id,
    created_at: at,
    ...(gift ? { redeemed_at: at } : { used_at: at }),
  });
}

/** Coupons the customer holds and can use now on the product: batch active, in its dates, in scope. */
export function availableCoupons(db: DB, q: Record<string, unknown>): Doc[] {
  const customerId = text(q, 'customer_id');
  if (!isUuid(customerId)) throw validationError('AvailableCouponQuery', [{ field: 'customer_id', tag: 'uuid' }]);
  const productId = text(q, 'product_id');
  const today = shanghaiDate();
  return allRecords(db, COUPONS)
    .filter((c) => c.data.customer_id === customerId && ['claimed', 'available'].includes(str(c.data.status)))
    .flatMap((c) => {
      const batch = getRecord(db, 'coupon-batches', str(c.data.batch_id))?.data;
      if (!batch || batch.status !== 'active') return [];
      if (str(batch.start_date) > today || str(batch.end_date) < today) return [];
      const rules = (batch.rules ?? {}) as Doc;
      const products = Array.isArray(batch.applicable_products) ? (batch.applicable_products as string[]) : [];
      if (rules.scope_mode === 'specified' && !(productId && products.includes(productId))) return [];
      return [{
        id: c.id,
        ...c.data,
        coupon_id: c.id,
        coupon_code: c.id,
        coupon_name: str(c.data.coupon_name) || str(batch.name),
        coupon_type: batch.type,
        discount_value: batch.discount_value,
        min_order_amount: batch.min_order_amount ?? 0,
        ...(batch.max_discount_amount !== undefined ? { max_discount_amount: batch.max_discount_amount } : {}),
        batch,
      }];
    });
}

/**
 * An order uses a coupon: it must be one the customer can use now on the product; it is marked
 * used with a use record. Runs inside the order's transaction.
 */
export function useCouponForOrder(db: DB, input: { code: string; customerId: string; productId: string; orderNo: string; operator: string }): void {
  const usable = isUuid(input.customerId) ? availableCoupons(db, { customer_id: input.customerId, product_id: input.productId }) : [];
  const coupon = usable.find((c) => c.coupon_id === input.code || c.coupon_code === input.code);
  if (!coupon) throw new ApiError(400, '所选优惠券不可用，请重新选择');
  const rec = getRecord(db, COUPONS, str(coupon.coupon_id));
  if (!rec) throw new ApiError(400, '所选优惠券不可用，请重新选择');
  const at = new Date().toISOString();
  updateRecord(db, COUPONS, rec.id, { ...rec.data, status: 'used', used_at: at, order_no: input.orderNo });
  const issue = allRecords(db, RECORDS).find((r) => r.data.action === 'issue' && r.data.coupon_id === rec.id);
  if (issue) updateRecord(db, RECORDS, issue.id, { ...issue.data, status: 'used', used_at: at });
  const useId = crypto.randomUUID();
  insertRecord(db, RECORDS, useId, {
    ...(issue?.data ?? { record_type: 'coupon', coupon_id: rec.id, customer_id: input.customerId, item_name: str(coupon.coupon_name), quantity: 1 }),
    record_id: useId,
    action: 'use',
    status: 'used',
    scene: '订单抵扣',
    order_no: input.orderNo,
    operator_name: input.operator,
    issue_record_id: issue?.id ?? '',
    created_at: at,
    used_at: at,
  });
}

/** Hands `quantity` coupons of a batch to each customer (every visible one for `all`); refused beyond what is left. */
export function distributeBatch(db: DB, batchId: string, o: { scope: string; customerIds: string[]; quantity: number; user: AuthUser }): number {
  const batch = isUuid(batchId) ? getRecord(db, 'coupon-batches', batchId) : undefined;
  if (!batch) throw new ApiError(404, '优惠券批次不存在');
  if (batch.data.status !== 'active') throw new ApiError(400, '优惠券批次未启用，不能发放');
  const customers = o.scope === 'all'
    ? allRecords(db, CUSTOMERS).filter((c) => c.data.is_in_pool !== true)
    : [...new Set(o.customerIds)].map((id) => {
        const c = getRecord(db, CUSTOMERS, id);
        if (!c) throw new ApiError(404, '客户不存在');
        return c;
      });
  for (const c of customers) requireCustomerStore(db, o.user, c.id);
  const total = Number(batch.data.total_count) || 0;
  const claimed = Number(batch.data.claimed_count) || 0;
  const wanted = customers.length * o.quantity;
  if (wanted > total - claimed) throw new ApiError(409, `剩余可发放数量不足（剩余 ${Math.max(0, total - claimed)} 张）`);
  const at = new Date().toISOString();
  for (const c of customers) {
    for (let i = 0; i < o.quantity; i++) {
      const couponId = crypto.randomUUID();
      const name = str(batch.data.name);
      insertRecord(db, COUPONS, couponId, {
        coupon_id: couponId, batch_id: batch.id, batch_name: name, coupon_name: name, coupon_type: batch.data.type, customer_id: c.id,
        status: 'claimed', created_at: at, used_at: null,
      });
      const recordId = crypto.randomUUID();
      insertRecord(db, RECORDS, recordId, {
        record_id: recordId, record_type: 'coupon', action: 'issue', status: 'pending', item_name: name, coupon_id: couponId, gift_id: '', package_id: '',
        customer_id: c.id, customer_name: str(c.data.customer_name), quantity: 1, scene: '门店发放', issue_method: o.scope === 'all' ? 'all_customers' : 'specified_customers',
        operator_name: o.user.row.real_name, order_no: '', created_at: at, issued_at: at, used_at: null, redeemed_at: null,
      });
    }
  }
  updateRecord(db, 'coupon-batches', batch.id, { ...batch.data, claimed_count: claimed + wanted });
  return wanted;
}

/** Cancels a coupon that is still unused; used or cancelled ones stay as they are. */
export function cancelCoupon(db: DB, id: string, user: AuthUser): void {
  const coupon = isUuid(id) ? getRecord(db, COUPONS, id) : undefined;
  if (!coupon) throw new ApiError(404, '优惠券不存在');
  requireCustomerStore(db, user, coupon.data.customer_id);
  const operator = user.row.real_name;
  if (coupon.data.status !== 'claimed') throw new ApiError(409, coupon.data.status === 'used' ? '优惠券已使用，不能作废' : '优惠券已作废');
  const at = new Date().toISOString();
  updateRecord(db, COUPONS, coupon.id, { ...coupon.data, status: 'cancelled', cancelled_at: at, cancelled_by: operator });
  for (const rec of allRecords(db, RECORDS)) {
    if (rec.data.coupon_id === coupon.id && rec.data.action === 'issue' && rec.data.status === 'pending') updateRecord(db, RECORDS, rec.id, { ...rec.data, status: 'cancelled' });
  }
}

const GIFT_DISTRIBUTIONS = 'gift-distributions';

/**
 * Hands a gift out within its stock. A key already used replays: the same request again is
 * answered without a second hand-out, another request under that key is a 409.
 */
export function distributeGift(db: DB, giftId: string, o: { scope: string; customerIds: string[]; quantity: number; user: AuthUser; key: string }): void {
  // before the replay: a kept answer is no way round the store
  for (const id of new Set(o.customerIds)) requireCustomerStore(db, o.user, id);
  const fingerprint = JSON.stringify([giftId, o.scope, [...new Set(o.customerIds)].sort(), o.quantity]);
  const keyId = crypto.createHash('sha256').update(o.key).digest('hex').slice(0, 32).replace(/^(.{8})(.{4})(.{4})(.{4})(.{12})$/, '$1-$2-$3-$4-$5');
  const seen = getRecord(db, GIFT_DISTRIBUTIONS, keyId);
  if (seen) {
    if (seen.data.fingerprint !== fingerprint) throw new ApiError(409, '该发放请求已使用过，请重新打开发放窗口');
    return;
  }
  const gift = isUuid(giftId) ? getRecord(db, 'coupon-gifts', giftId) : undefined;
  if (!gift) throw new ApiError(404, '礼品不存在');
  if (gift.data.status !== 'active') throw new ApiError(400, '礼品未上架，不能发放');
  const customers = o.scope === 'all'
    ? allRecords(db, CUSTOMERS).filter((c) => c.data.is_in_pool !== true)
    : [...new Set(o.customerIds)].map((id) => {
        const c = getRecord(db, CUSTOMERS, id);
        if (!c) throw new ApiError(404, '客户不存在');
        return c;
      });
  const stock = Number(gift.data.stock_count) || 0;
  const wanted = customers.length * o.quantity;
  if (wanted > stock) throw new ApiError(409, `礼品库存不足（剩余 ${stock} 份）`);
  const at = new Date().toISOString();
  const name = str(gift.data.name);
  for (const c of customers) {
    const recordId = crypto.randomUUID();
    insertRecord(db, RECORDS, recordId, {
      record_id: recordId, record_type: 'gift', action: 'issue', status: 'pending', item_name: name, coupon_id: '', gift_id: gift.id, package_id: '',
      customer_id: c.id, customer_name: str(c.data.customer_name), quantity: o.quantity, scene: '门店发放', issue_method: o.scope === 'all' ? 'all_customers' : 'specified_customers',
      operator_name: o.user.row.real_name, order_no: '', created_at: at, issued_at: at, used_at: null, redeemed_at: null,
    });
  }
  updateRecord(db, 'coupon-gifts', gift.id, { ...gift.data, stock_count: stock - wanted, ...(stock - wanted === 0 ? { status: 'sold_out' } : {}) });
  insertRecord(db, GIFT_DISTRIBUTIONS, keyId, { gift_id: gift.id, fingerprint, created_at: at });
}

/** Issued coupons newest first, with their batch, filtered by the page's query (a type as code or label). */
export function issuedCoupons(db: DB, q: Record<string, unknown>, typeAliases: Record<string, string>): Doc[] {
  const date = text(q, 'date');
  if (date && !isCalendarDate(date)) throw validationError('CouponQuery', [{ field: 'date', tag: 'datetime' }]);
  const status = text(q, 'status');
  const typeText = text(q, 'type');
  const type = typeAliases[typeText.toLowerCase()] ?? typeText;
  const keyword = text(q, 'keyword').toLowerCase();
  const customer = text(q, 'customer_id');
  return allRecords(db, COUPONS)
    .map((c) => {
      const batch = getRecord(db, 'coupon-batches', str(c.data.batch_id))?.data ?? {};
      return {
        id: c.id, ...c.data, coupon_id: c.id, coupon_name: str(c.data.coupon_name) || str(batch.name), coupon_type: str(c.data.coupon_type) || str(batch.type),
        batch: { batch_id: str(c.data.batch_id), batch_name: str(batch.name), type: str(batch.type) },
      } as Doc;
    })
    .filter(
      (c) =>
        (!date || shanghaiDate(Date.parse(str(c.created_at))) === date) &&
        (!status || c.status === status) &&
        (!type || c.coupon_type === type) &&
        (!customer || c.customer_id === customer) &&
        (!keyword || [c.coupon_name, c.customer_id].some((v) => str(v).toLowerCase().includes(keyword))),
    )
    .sort((a, b) => (str(b.created_at) < str(a.created_at) ? -1 : str(b.created_at) > str(a.created_at) ? 1 : 0));
}
