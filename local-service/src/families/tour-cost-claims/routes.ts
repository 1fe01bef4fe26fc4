// The cost-claim family: list, read and payable options by departure or order; a create
// replayed by its idempotency key; versioned draft updates, submit (which makes or links the
// payable) and withdraw; short-lived tokenless addresses of one claim's vouchers.
import crypto from 'node:crypto';
import type { FastifyInstance } from 'fastify';
import { ApiError, notFound } from '../../http/envelope.ts';
import { addRoute, API_PREFIX, requireUser, type RouteContext, type Service } from '../../http/routes.ts';
import { validateBody } from '../../http/validate.ts';
import { allRecords, getRecord, insertRecord, updateRecord, type Doc, type StoredRecord } from '../../records.ts';
import { PAYABLE_BILLS } from '../finance/rules.ts';
import { bodyRules, checkDuplicate, checkVouchers, CLAIMS, claimFields, EDITABLE, presentClaim } from './rules.ts';
import { requireRecordStore, requireStoreWrite } from '../../users.ts';
import { issueTicket, readTicket } from './tickets.ts';
import { fileContent } from '../files/upload.ts';
import { heldBy, nextNumber } from '../../numbers.ts';

const STALE = '成本报账已被更新，请刷新后重试';
const text = (v: unknown) => (typeof v === 'string' ? v.trim() : '');
const q = (ctx: RouteContext, name: string) => text(Array.isArray(ctx.query[name]) ? (ctx.query[name] as unknown[]).at(-1) : ctx.query[name]);

export function registerTourCostClaims(app: FastifyInstance, service: Service): void {
  const { db } = service;
  const load = (id: string): StoredRecord => {
    const rec = getRecord(db, CLAIMS, id);
    if (!rec) throw notFound('成本报账单不存在或已被删除');
    return rec;
  };
  const versionOf = (body: unknown): number => {
    const input = validateBody('TourCostClaimVersionRequest', body ?? {}, { version: { type: 'integer', required: true, min: 0 } });
    return input.version as number;
  };
  const write = (rec: StoredRecord, data: Doc): StoredRecord => {
    const out = updateRecord(db, CLAIMS, rec.id, data, rec.version);
    if (out === 'missing' || out === 'conflict') throw new ApiError(409, STALE);
    return out;
  };

  addRoute(app, service, {
    method: 'GET',
    path: 'tour-cost-claims',
    permission: 'tour_cost_claim.view',
    handler: (ctx) => {
      const departure = q(ctx, 'departure_id');
      const order = q(ctx, 'order_id');
      return allRecords(db, CLAIMS)
        .filter((r) => (!departure || r.data.departure_id === departure) && (!order || r.data.order_id === order))
        .sort((a, b) => b.created_at.localeCompare(a.created_at) || String(b.data.claim_no).localeCompare(String(a.data.claim_no)))
        .map((r) => presentClaim(db, r));
    },
  });

  addRoute(app, service, {
    method: 'GET',
    path: 'tour-cost-claims/payable-options',
    permission: 'tour_cost_claim.view',
    handler: (ctx) => {
      const departure = q(ctx, 'departure_id');
      const order = q(ctx, 'order_id');
      if (!departure && !order) return [];
      return allRecords(db, PAYABLE_BILLS)
        .filter((b) => (departure ? b.data.departure_id === departure : b.data.order_id === order))
        .filter((b) => b.data.status !== 'paid' && b.data.status !== 'voided' && Number(b.data.outstanding_amount) > 0)
        .map((b) => ({
          bill_id: b.id,
          counterparty_name: b.data.counterparty_name ?? '',
          outstanding_amount: Number(b.data.outstanding_amount) || 0,
          store_id: b.data.store_id ?? '',
          store_name_snapshot: b.data.store_name_snapshot ?? '',
        }));
    },
  });

  addRoute(app, service, {
    method: 'GET',
    path: 'tour-cost-claims/:id',
    permission: 'tour_cost_claim.view',
    handler: (ctx) => presentClaim(db, load(ctx.params.id)),
  });

  addRoute(app, service, {
    method: 'POST',
    path: 'tour-cost-claims',
    permission: 'tour_cost_claim.create',
    message: '成本报账已保存',
    handler: (ctx) => {
      const user = requireUser(ctx);
      const header = text(ctx.req.headers['x-idempotency-key']);
      if (!header) throw new ApiError(400, '缺少请求标识，请重新打开后提交');
      const input = validateBody('TourCostClaimRequest', ctx.body, bodyRules);
      if (input.idempotency_key !== undefined && text(input.idempotency_key) !== header) throw new ApiError(400, '请求标识与请求头不一致');
      return db.transaction(() => {
        const fields = claimFields(db, input, checkVouchers(db, input.business_attachments as unknown[], user.row.user_id));
        requireStoreWrite(db, user, String(fields.store_id));
        const duplicate = checkDuplicate(allRecords(db, CLAIMS), fields, input);
        const id = crypto.randomUUID();
        const rec = insertRecord(db, CLAIMS, id, {
          ...fields,
          ...duplicate,
          claim_no: nextNumber(db, 'CB', { taken: heldBy(allRecords(db, CLAIMS), 'claim_no') }),
          status: 'draft',
          payment_status: '',
          approved_amount: 0,
          paid_amount: 0,
          applicant_id: user.row.user_id,
          applicant_name: user.row.real_name,
          payment_operator_name: '',
          review_remark: '',
        });
        return presentClaim(db, rec);
      })();
    },
  });

  addRoute(app, service, {
    method: 'PUT',
    path: 'tour-cost-claims/:id/draft',
    permission: 'tour_cost_claim.create',
    message: '成本报账已保存',
    handler: (ctx) => {
      const user = requireUser(ctx);
      const input = validateBody('TourCostClaimRequest', ctx.body, { ...bodyRules, version: { type: 'integer', required: true, min: 0 } });
      return db.transaction(() => {
        const rec = load(ctx.params.id);
        if (rec.version !== input.version) throw new ApiError(409, STALE);
        if (!EDITABLE.includes(String(rec.data.status))) throw new ApiError(409, '当前状态的成本报账不能修改');
        if (rec.data.applicant_id !== user.row.user_id && !user.isAdmin) throw new ApiError(403, '只能修改本人提交的成本报账');
        const fields = claimFields(db, input, checkVouchers(db, input.business_attachments as unknown[], String(rec.data.applicant_id)));
        requireStoreWrite(db, user, String(fields.store_id));
        if (fields.departure_id !== rec.data.departure_id || fields.order_id !== rec.data.order_id) throw new ApiError(400, '成本报账的团期或订单不能修改');
        const duplicate = checkDuplicate(allRecords(db, CLAIMS), fields, input, rec.id);
        return presentClaim(db, write(rec, { ...rec.data, ...fields, ...duplicate }));
      })();
    },
  });

  addRoute(app, service, {
    method: 'POST',
    path: 'tour-cost-claims/:id/submit',
    permission: 'tour_cost_claim.create',
    message: '成本报账已提交至应付管理',
    handler: (ctx) => {
      const user = requireUser(ctx);
      const version = versionOf(ctx.body);
      return db.transaction(() => {
        const rec = load(ctx.params.id);
        if (rec.version !== version) throw new ApiError(409, STALE);
        if (!EDITABLE.includes(String(rec.data.status))) throw new ApiError(409, '当前状态的成本报账不能提交');
        if (rec.data.applicant_id !== user.row.user_id && !user.isAdmin) throw new ApiError(403, '只能提交本人的成本报账');
        // the claim's store, as every write of it: an applicant who no longer acts for it cannot move it
        requireRecordStore(db, user, rec.data);
        const claim = rec.data;
        const now = new Date().toISOString();
        if (claim.cost_source === 'existing_payable') {
          return presentClaim(db, write(rec, { ...claim, status: 'approved', payment_status: 'confirmed', submitted_at: now }));
        }
        // a resubmitted claim reuses the payable it made before
        const amount = Number(claim.requested_amount) || 0;
        const billId = text(claim.generated_payable_bill_id) || crypto.randomUUID();
        const bill = {
          bill_id: billId,
          source_type: 'departure_cost_claim',
          source_id: rec.id,
          counterparty_type: claim.payee_type === 'supplier' ? 'ground_agent' : 'temporary',
          counterparty_name: claim.payee_name_snapshot,
          departure_id: claim.departure_id,
          order_id: claim.order_id,
          cost_category: claim.expense_category,
          planned_amount: amount,
          confirmed_amount: amount,
          outstanding_amount: amount,
          paid_amount: 0,
          status: 'pending_review',
          due_date: claim.expected_payment_date || '',
          payment_reference: '',
          payment_method: '',
          store_id: claim.store_id,
          store_name_snapshot: claim.store_name_snapshot,
          created_by: claim.applicant_name,
          customer_name: '',
          remark: claim.description,
          created_at: now,
        };
        const existing = getRecord(db, PAYABLE_BILLS, billId);
        if (existing) updateRecord(db, PAYABLE_BILLS, billId, { ...existing.data, ...bill, created_at: existing.data.created_at });
        else insertRecord(db, PAYABLE_BILLS, billId, bill);
        return presentClaim(
          db,
          write(rec, { ...claim, status: 'pending_finance', payment_status: 'confirmed', generated_payable_bill_id: billId, paid_amount: 0, approved_amount: 0, submitted_at: now }),
        );
      })();
    },
  });

  addRoute(app, service, {
    method: 'POST',
    path: 'tour-cost-claims/:id/withdraw',
    permission: 'tour_cost_claim.withdraw',
    message: '成本报账已撤回',
    handler: (ctx) => {
      const user = requireUser(ctx);
      const input = validateBody('TourCostClaimWithdrawRequest', ctx.body ?? {}, {
        version: { type: 'integer', required: true, min: 0 },
        review_remark: { type: 'string', max: 500 },
      });
      return db.transaction(() => {
        const rec = load(ctx.params.id);
        if (rec.version !== input.version) throw new ApiError(409, STALE);
        if (rec.data.status !== 'pending_finance') throw new ApiError(409, '只有待付款的成本报账可以撤回');
        if (rec.data.applicant_id !== user.row.user_id) throw new ApiError(403, '只能撤回本人提交的成本报账');
        requireRecordStore(db, user, rec.data);
        const bill = text(rec.data.generated_payable_bill_id) ? getRecord(db, PAYABLE_BILLS, text(rec.data.generated_payable_bill_id)) : undefined;
        if (bill) updateRecord(db, PAYABLE_BILLS, bill.id, { ...bill.data, status: 'voided', outstanding_amount: 0 });
        return presentClaim(db, write(rec, { ...rec.data, status: 'withdrawn', review_remark: text(input.review_remark) || '申请人撤回' }));
      })();
    },
  });

  addRoute(app, service, {
    method: 'POST',
    path: 'tour-cost-claims/:id/attachments/:fileId/access-ticket',
    permission: 'tour_cost_claim.view',
    idempotent: false,
    handler: (ctx) => {
      const user = requireUser(ctx);
      const rec = load(ctx.params.id);
      const list = Array.isArray(rec.data.business_attachments) ? (rec.data.business_attachments as Doc[]) : [];
      if (!list.some((a) => a.file_id === ctx.params.fileId)) throw notFound('业务凭证不存在');
      const token = issueTicket(db, { claimId: rec.id, fileId: ctx.params.fileId, userId: user.row.user_id });
      const url = `${API_PREFIX}/tour-cost-claims/attachment-files/${token}`;
      return { access_url: url, download_url: url, expires_in: 300 };
    },
  });

  // The ticket is the only key: no token, so the page may open the address in a new window.
  addRoute(app, service, {
    method: 'GET',
    path: 'tour-cost-claims/attachment-files/:token',
    auth: false,
    handler: (ctx) => {
      const ticket = readTicket(db, ctx.params.token);
      if (!ticket) throw new ApiError(404, '凭证访问地址已失效，请重新打开');
      const row = fileContent(db, ticket.fileId, ['controlled', 'plain', 'pdf-page']);
      if (!row) throw notFound('业务凭证不存在');
      const encoded = encodeURIComponent(row.original_name).replace(/['()*!]/g, (c) => `%${c.charCodeAt(0).toString(16).toUpperCase()}`);
      ctx.reply
        .header('content-type', row.content_type)
        .header('x-content-type-options', 'nosniff')
        .header('content-security-policy', "default-src 'none'; img-src 'self'; sandbox")
        .header('cache-control', 'no-store')
        .header('content-disposition', `inline; filename*=UTF-8''${encoded}`);
      return ctx.reply.send(row.content);
    },
  });
}
