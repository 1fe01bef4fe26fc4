// Approval requests. The applicant is the signed-in user; deciders act on
// pending requests of others only; the applicant alone withdraws. Leave
// requests reserve quota days until they are decided or withdrawn.
import crypto from 'node:crypto';
import type { FastifyInstance } from 'fastify';
import { pageOfRows, queryText } from '../../collections.ts';
import { ApiError, NO_CONTENT, notFound } from '../../http/envelope.ts';
import { addRoute, requireUser, type RouteContext, type Service } from '../../http/routes.ts';
import { validateBody, validateNested, type Rules } from '../../http/validate.ts';
import { allRecords, getRecord, insertRecord, updateRecord, type Doc, type StoredRecord } from '../../records.ts';
import type { AuthUser } from '../../users.ts';
import { TYPES } from '../approval-types/rules.ts';
import {
  canDecide, historyEntry, isReimbursement, nextRequestNo, presentRequest, REQUESTS, reserveLeave, settleLeave, visibleTo,
} from './rules.ts';

const text = (v: unknown) => (typeof v === 'string' ? v.trim() : '');
const money = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? Math.round(v * 100) / 100 : Number.isFinite(Number(v)) && text(v) ? Math.round(Number(v) * 100) / 100 : 0);

const CONTENT_RULES: Rules = {
  applicant_name: { type: 'string', max: 50 },
  department: { type: 'string', max: 50 },
  description: { type: 'string', max: 500 },
  approver_name: { type: 'string', max: 50 },
  amount: { type: 'money', min: 0, max: 100_000_000 },
  leave_type: { type: 'string', max: 20 },
  start_date: { type: 'date' },
  end_date: { type: 'date' },
  leave_days: { type: 'number', min: 0, max: 366 },
  handover_user_name: { type: 'string', max: 50 },
  contact_phone: { type: 'string', max: 30 },
};

export function registerApprovalRequests(app: FastifyInstance, service: Service): void {
  const { db } = service;
  const visible = (ctx: RouteContext): { user: AuthUser; rows: StoredRecord[] } => {
    const user = requireUser(ctx);
    return { user, rows: allRecords(db, REQUESTS).filter((r) => visibleTo(user, r)) };
  };
  const filtered = (ctx: RouteContext) => {
    const { user, rows } = visible(ctx);
    const keyword = queryText(ctx.query.keyword)?.toLowerCase();
    const typeId = queryText(ctx.query.type_id);
    const status = queryText(ctx.query.status);
    const pendingMe = queryText(ctx.query.view) === 'pending_me';
    return rows
      .filter((r) => !keyword || [r.data.title, r.data.applicant_name, r.data.request_no].some((v) => String(v ?? '').toLowerCase().includes(keyword)))
      .filter((r) => !typeId || r.data.type_id === typeId)
      .filter((r) => !status || r.data.status === status)
      .filter((r) => !pendingMe || (r.data.status === 'pending' && r.data.applicant_id !== user.row.user_id && canDecide(user)))
      .sort((a, b) => String(b.data.created_at).localeCompare(String(a.data.created_at)))
      .map(presentRequest);
  };
  const requestOf = (ctx: RouteContext) => {
    const user = requireUser(ctx);
    const rec = getRecord(db, REQUESTS, ctx.params.id);
    if (!rec || !visibleTo(user, rec)) throw notFound('审批记录不存在');
    return { user, rec };
  };
  const pending = (rec: StoredRecord) => {
    if (rec.data.status !== 'pending') throw new ApiError(409, '该审批已处理，不能重复操作');
  };

  addRoute(app, service, { method: 'GET', path: REQUESTS, permission: 'approval.view', handler: (ctx) => pageOfRows(filtered(ctx), ctx.query) });
  addRoute(app, service, { method: 'GET', path: `${REQUESTS}/export`, permission: 'approval.view', handler: (ctx) => filtered(ctx) });
  addRoute(app, service, {
    method: 'GET',
    path: `${REQUESTS}/statistics`,
    permission: 'approval.view',
    handler: (ctx) => {
      const { rows } = visible(ctx);
      const count = (s: string) => rows.filter((r) => r.data.status === s).length;
      const reimbursement = rows.filter((r) => (r.data.status === 'pending' || r.data.status === 'approved') && isReimbursement(r.data)).reduce((sum, r) => sum + money(r.data.amount), 0);
      return { pending: count('pending'), approved: count('approved'), rejected: count('rejected'), cancelled: count('cancelled'), reimbursement_amount: Math.round(reimbursement * 100) / 100 };
    },
  });
  addRoute(app, service, { method: 'GET', path: `${REQUESTS}/:id`, permission: 'approval.view', handler: (ctx) => presentRequest(requestOf(ctx).rec) });

  addRoute(app, service, {
    method: 'POST',
    path: REQUESTS,
    permission: 'approval.create',
    handler: (ctx) => {
      const user = requireUser(ctx);
      const input = validateBody('ApprovalRequest', ctx.body, {
        type_id: { type: 'string', required: true, max: 64 },
        title: { type: 'string', required: true, max: 100 },
        content: { type: 'object', required: true },
        attachments: { type: 'array', max: 20 },
      });
      const type = getRecord(db, TYPES, input.type_id as string);
      if (!type || type.data.is_enabled === false) throw new ApiError(400, '审批类型不存在或已停用');
      const raw = input.content as Doc;
      // the form's fields and limits; other keys of content are kept as sent
      const checked = validateNested('ApprovalContent', 'content', raw, CONTENT_RULES);
      const leave = type.data.code === 'leave';
      const description = text(checked.description);
      if (!description) throw new ApiError(400, '请完整填写审批信息');
      const amount = money(checked.amount);
      if (!leave && !(amount > 0)) throw new ApiError(400, '请填写大于 0 的申请金额');
      if (leave && !text(raw.handover_user_name)) throw new ApiError(400, '请完整填写请假日期和工作交接人');
      const attachments = ((input.attachments ?? []) as unknown[]).map((a) => {
        const f = (a && typeof a === 'object' ? a : {}) as Doc;
        const name = text(f.name).slice(0, 200);
        if (!name) throw new ApiError(400, '附件名称不能为空');
        const entry: Doc = { name, size: Math.max(0, Math.floor(Number(f.size) || 0)) };
        if (text(f.file_id)) entry.file_id = text(f.file_id);
        if (text(f.url)) entry.url = text(f.url);
        return entry;
      });
      // the applicant is the signed-in user, whatever the body names (id and name, here and in content)
      // and the approver is whoever decides: the one the applicant asks for stays in content only
      const applicant = user.row.real_name || user.row.username;
      const content: Doc = { ...raw, applicant_id: user.row.user_id, applicant_name: applicant, description, ...(leave ? {} : { amount }) };
      const id = crypto.randomUUID();
      return db.transaction(() => {
        const reservation = leave ? reserveLeave(db, user.row.user_id, content) : null;
        if (reservation) content.leave_days = reservation.days;
        const now = new Date().toISOString();
        const rec = insertRecord(db, REQUESTS, id, {
          request_id: id, request_no: nextRequestNo(db), title: input.title, type_id: type.id, type_code: type.data.code, type_name: type.data.name,
          status: 'pending', applicant_id: user.row.user_id, applicant_name: applicant, approver_name: '',
          approval_remark: '', amount: leave ? 0 : amount, description, content, attachments,
          history: [historyEntry(applicant, '提交审批申请')], reservation, created_at: now,
        });
        return presentRequest(rec);
      })();
    },
  });

  const decide = (approve: boolean) => (ctx: RouteContext) => {
    const { user, rec } = requestOf(ctx);
    if (!canDecide(user)) throw new ApiError(403, '权限不足，无法执行此操作');
    const remark = text((ctx.body as Doc | undefined)?.remark).slice(0, 500);
    pending(rec);
    if (rec.data.applicant_id === user.row.user_id) throw new ApiError(403, '不能审批自己发起的申请');
    if (!approve && !remark) throw new ApiError(400, '请填写驳回原因');
    db.transaction(() => {
      settleLeave(db, rec.data.reservation, approve);
      updateRecord(db, REQUESTS, rec.id, {
        ...rec.data, status: approve ? 'approved' : 'rejected', approver_name: user.row.real_name, approval_remark: remark, approved_at: new Date().toISOString(), reservation: null,
        history: [...(Array.isArray(rec.data.history) ? rec.data.history : []), historyEntry(user.row.real_name, approve ? '审批通过' : '审批驳回', remark)],
      });
    })();
    return NO_CONTENT;
  };
  addRoute(app, service, { method: 'POST', path: `${REQUESTS}/:id/approve`, permission: 'approval.decide', handler: decide(true) });
  addRoute(app, service, { method: 'POST', path: `${REQUESTS}/:id/reject`, permission: 'approval.decide', handler: decide(false) });
  addRoute(app, service, {
    method: 'PUT',
    path: `${REQUESTS}/:id/withdraw`,
    permission: 'approval.view',
    handler: (ctx) => {
      const { user, rec } = requestOf(ctx);
      if (rec.data.applicant_id !== user.row.user_id) throw new ApiError(403, '只能撤回自己发起的申请');
      pending(rec);
      db.transaction(() => {
        settleLeave(db, rec.data.reservation, false);
        updateRecord(db, REQUESTS, rec.id, {
          ...rec.data, status: 'cancelled', updated_by: user.row.user_id, reservation: null,
          history: [...(Array.isArray(rec.data.history) ? rec.data.history : []), historyEntry(user.row.real_name, '撤回审批')],
        });
      })();
      return NO_CONTENT;
    },
  });
}
