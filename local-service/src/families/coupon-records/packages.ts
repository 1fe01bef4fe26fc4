// Coupon packages: a set of batch coupons and gifts handed out together. Issuing checks the
// package's state, dates and limits and hands out its items; an issue is cancelled once, and
// only while nothing of it was used.
import crypto from 'node:crypto';
import type { FastifyInstance } from 'fastify';
import { defaultPresent, registerCollection } from '../../collections.ts';
import type { DB } from '../../db.ts';
import { ApiError, NO_CONTENT, validationError } from '../../http/envelope.ts';
import { addRoute, requireUser, type Service } from '../../http/routes.ts';
import { isUuid, validateBody, type Rules } from '../../http/validate.ts';
import { allRecords, getRecord, insertRecord, updateRecord, type Doc, type StoredRecord } from '../../records.ts';
import type { AuthUser } from '../../users.ts';
import { CUSTOMERS, requireCustomerStore, shanghaiDate, str } from '../customers/rules.ts';
import { COUPONS, RECORDS } from './rules.ts';

export const PACKAGES = 'coupon-packages';

const packageRules: Rules = {
  name: { type: 'string', required: true, min: 1, max: 100 },
  status: { type: 'string', oneof: ['active', 'inactive'] },
  start_date: { type: 'datetime', wallTime: true, required: true },
  end_date: { type: 'datetime', wallTime: true, required: true },
  max_issue_count: { type: 'integer', min: 0, max: 1_000_000, nullable: true },
  customer_limit: { type: 'integer', min: 1, max: 1000 },
  description: { type: 'string', max: 2000 },
  items: { type: 'array', max: 50 },
};

const day = (v: unknown) => str(v).slice(0, 10);

/** The items as stored: each names an existing batch or gift. */
function packageItems(db: DB, raw: unknown): Doc[] {
  const list = Array.isArray(raw) ? raw : [];
  return list.map((item, i) => {
    const it = (item ?? {}) as Doc;
    const type = it.item_type === 'gift' ? 'gift' : 'coupon';
    const uuid = str(it.item_uuid);
    const target = isUuid(uuid) ? getRecord(db, type === 'gift' ? 'coupon-gifts' : 'coupon-batches', uuid) : undefined;
    if (!target) throw validationError('CouponPackageRequest', [{ field: `items[${i}].item_uuid`, tag: 'exists' }]);
    const quantity = Number(it.quantity);
    if (!Number.isInteger(quantity) || quantity < 1) throw validationError('CouponPackageRequest', [{ field: `items[${i}].quantity`, tag: 'min' }]);
    return { item_id: str(it.item_id) || crypto.randomUUID(), item_type: type, item_uuid: uuid, item_name: str(target.data.name), quantity, sort_order: Number(it.sort_order) || i + 1 };
  });
}

export function presentPackage(rec: StoredRecord): Doc {
  const items = Array.isArray(rec.data.items) ? rec.data.items : [];
  return { ...defaultPresent({ idField: 'package_id' }, rec), item_count: items.length, max_issue_count: Number(rec.data.max_issue_count) || 0 };
}

const issuesOf = (db: DB, packageId: string) =>
  allRecords(db, RECORDS).filter((r) => r.data.record_type === 'package' && r.data.action === 'issue' && r.data.package_id === packageId && r.data.status !== 'cancelled');

export function issuePackage(db: DB, id: string, customerIds: string[], remark: string, user: AuthUser): void {
  const pkg = isUuid(id) ? getRecord(db, PACKAGES, id) : undefined;
  if (!pkg) throw new ApiError(404, '券包不存在');
  const p = pkg.data;
  if (p.status !== 'active') throw new ApiError(400, '券包已停用，不能发放');
  const today = shanghaiDate();
  if ((day(p.start_date) && today < day(p.start_date)) || (day(p.end_date) && today > day(p.end_date))) throw new ApiError(400, '券包不在有效期内');
  const items = Array.isArray(p.items) ? (p.items as Doc[]) : [];
  if (!items.length) throw new ApiError(400, '券包内容为空，不能发放');
  const customers = [...new Set(customerIds)].map((cid) => {
    const c = getRecord(db, CUSTOMERS, cid);
    if (!c) throw new ApiError(404, '客户不存在');
    return c;
  });
  for (const c of customers) requireCustomerStore(db, user, c.id);
  const operator = user.row.real_name;
  const issued = issuesOf(db, pkg.id);
  const max = Number(p.max_issue_count) || 0;
  if (max > 0 && issued.length + customers.length > max) throw new ApiError(409, `券包发放次数已达上限（剩余 ${Math.max(0, max - issued.length)} 次）`);
  const limit = Math.max(1, Number(p.customer_limit) || 1);
  for (const c of customers) {
    if (issued.filter((r) => r.data.customer_id === c.id).length >= limit) throw new ApiError(409, `${str(c.data.customer_name)}已达到该券包的领取上限`);
  }
  const at = new Date().toISOString();
  for (const c of customers) {
    const issueId = crypto.randomUUID();
    const base = { customer_id: c.id, customer_name: str(c.data.customer_name), operator_name: operator, order_no: '', created_at: at, issued_at: at, used_at: null, redeemed_at: null, issue_method: 'manual' };
    insertRecord(db, RECORDS, issueId, {
      ...base, record_id: issueId, record_type: 'package', action: 'issue', status: 'pending', item_name: str(p.name), package_id: pkg.id, coupon_id: '', gift_id: '', quantity: 1,
      scene: '券包发放', remark,
    });
    for (const item of items) {
      for (let n = 0; n < (item.item_type === 'gift' ? 1 : Number(item.quantity) || 1); n++) {
        const recordId = crypto.randomUUID();
        let couponId = '';
        if (item.item_type === 'coupon') {
          const batch = getRecord(db, 'coupon-batches', str(item.item_uuid));
          couponId = crypto.randomUUID();
          insertRecord(db, COUPONS, couponId, {
            coupon_id: couponId, batch_id: str(item.item_uuid), batch_name: str(item.item_name), coupon_name: str(item.item_name), coupon_type: batch?.data.type ?? 'fixed',
            customer_id: c.id, status: 'claimed', created_at: at, used_at: null, package_issue_id: issueId,
          });
        }
        insertRecord(db, RECORDS, recordId, {
          ...base, record_id: recordId, record_type: item.item_type, action: 'issue', status: 'pending', item_name: str(item.item_name), package_id: pkg.id,
          coupon_id: couponId, gift_id: item.item_type === 'gift' ? str(item.item_uuid) : '', quantity: item.item_type === 'gift' ? Number(item.quantity) || 1 : 1,
          scene: '券包发放', package_issue_id: issueId,
        });
      }
    }
  }
}

/** An issue's own records and coupons; it may be cancelled while none was used or collected. */
function issueParts(db: DB, issueId: string) {
  const records = allRecords(db, RECORDS).filter((r) => r.data.package_issue_id === issueId);
  const coupons = allRecords(db, COUPONS).filter((c) => c.data.package_issue_id === issueId);
  const used = records.some((r) => r.data.status === 'used' || r.data.status === 'redeemed') || coupons.some((c) => c.data.status === 'used');
  return { records, coupons, used };
}

export function cancelPackageIssue(db: DB, issueId: string, user: AuthUser): void {
  const issue = isUuid(issueId) ? getRecord(db, RECORDS, issueId) : undefined;
  if (!issue || issue.data.record_type !== 'package' || issue.data.action !== 'issue') throw new ApiError(404, '券包发放记录不存在');
  requireCustomerStore(db, user, issue.data.customer_id);
  if (issue.data.status === 'cancelled') throw new ApiError(409, '该券包发放已撤销');
  const parts = issueParts(db, issue.id);
  if (parts.used) throw new ApiError(409, '券包内容已使用，不能撤销');
  const at = new Date().toISOString();
  updateRecord(db, RECORDS, issue.id, { ...issue.data, status: 'cancelled', cancelled_at: at });
  for (const r of parts.records) updateRecord(db, RECORDS, r.id, { ...r.data, status: 'cancelled' });
  for (const c of parts.coupons) updateRecord(db, COUPONS, c.id, { ...c.data, status: 'cancelled', cancelled_at: at });
}

/** `can_cancel` on the package's own issue records. */
export function withCanCancel(db: DB, row: Doc): Doc {
  if (row.record_type !== 'package' || row.action !== 'issue') return row;
  return { ...row, can_cancel: row.status !== 'cancelled' && !issueParts(db, str(row.record_id)).used };
}

export function registerPackages(app: FastifyInstance, service: Service): void {
  const { db } = service;
  registerCollection(app, service, {
    name: PACKAGES,
    idField: 'package_id',
    struct: 'CouponPackageRequest',
    operations: { list: 'coupon_package.view', get: 'coupon_package.view', create: 'coupon_package.create', update: 'coupon_package.update', delete: 'coupon_package.delete' },
    paging: 'page',
    filters: { keyword: { op: 'like', fields: ['name', 'description'] }, status: { op: 'eq' } },
    rules: packageRules,
    prepare: (input) => {
      if (day(input.start_date) > day(input.end_date)) throw new ApiError(400, '开始日期不能晚于结束日期');
      return { ...input, status: input.status ?? 'active', customer_limit: input.customer_limit ?? 1, max_issue_count: input.max_issue_count ?? 0, items: packageItems(db, input.items) };
    },
    present: (rec) => presentPackage(rec),
  });

  addRoute(app, service, {
    method: 'POST',
    path: 'coupon-packages/:id/status',
    permission: 'coupon_package.status',
    handler: (ctx) => {
      const body = validateBody('CouponPackageStatusRequest', ctx.body, { status: { type: 'string', required: true, oneof: ['active', 'inactive'] } });
      db.transaction(() => {
        const pkg = isUuid(ctx.params.id) ? getRecord(db, PACKAGES, ctx.params.id) : undefined;
        if (!pkg) throw new ApiError(404, '券包不存在');
        updateRecord(db, PACKAGES, pkg.id, { ...pkg.data, status: body.status });
      })();
      return NO_CONTENT;
    },
  });

  addRoute(app, service, {
    method: 'POST',
    path: 'coupon-packages/:id/issue',
    permission: 'coupon_package.issue',
    handler: (ctx) => {
      const user = requireUser(ctx);
      const body = validateBody('CouponPackageIssueRequest', ctx.body, { customer_ids: { type: 'array', required: true, min: 1, max: 5000 }, remark: { type: 'string', max: 500 } });
      const ids = body.customer_ids as unknown[];
      if (!ids.every(isUuid)) throw validationError('CouponPackageIssueRequest', [{ field: 'customer_ids', tag: 'uuid' }]);
      db.transaction(() => issuePackage(db, ctx.params.id, ids as string[], str(body.remark), user))();
      return NO_CONTENT;
    },
  });

  addRoute(app, service, {
    method: 'POST',
    path: 'coupon-packages/issues/:id/cancel',
    permission: 'coupon_package.issue',
    handler: (ctx) => {
      const user = requireUser(ctx);
      db.transaction(() => cancelPackageIssue(db, ctx.params.id, user))();
      return NO_CONTENT;
    },
  });
}
