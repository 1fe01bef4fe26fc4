// Work reports: everyone reads their own, administrators everyone's; submitted
// reports are not edited, only deleted.
import crypto from 'node:crypto';
import type { FastifyInstance } from 'fastify';
import { pageOfRows, queryText } from '../../collections.ts';
import { ApiError, NO_CONTENT, notFound } from '../../http/envelope.ts';
import { addRoute, requireUser, type Service } from '../../http/routes.ts';
import { validateBody, type Rules } from '../../http/validate.ts';
import { allRecords, deleteRecord, getRecord, insertRecord, type StoredRecord } from '../../records.ts';
import type { AuthUser } from '../../users.ts';

export const REPORTS = 'work-reports';
export const REPORT_TYPES = ['daily', 'weekly', 'monthly', 'yearly'] as const;
const rules: Rules = {
  type: { type: 'string', required: true, oneof: REPORT_TYPES },
  report_date: { type: 'date', required: true },
  title: { type: 'string', required: true, min: 1, max: 100 },
  work_summary: { type: 'string', required: true, min: 1, max: 5000 },
  content: { type: 'string', max: 5000 },
  plan: { type: 'string', max: 5000 },
  issues: { type: 'string', max: 5000 },
};

export const presentReport = (rec: StoredRecord) => ({ ...rec.data, report_id: rec.id, id: rec.id, created_at: rec.created_at, updated_at: rec.updated_at });

export function registerWorkReports(app: FastifyInstance, service: Service): void {
  const { db } = service;
  const visible = (user: AuthUser, rec: StoredRecord | undefined) => (rec && (user.isAdmin || rec.data.user_id === user.row.user_id) ? rec : undefined);

  addRoute(app, service, {
    method: 'GET',
    path: REPORTS,
    permission: 'work_report.view',
    handler: (ctx) => {
      const user = requireUser(ctx);
      const [type, from, to] = [queryText(ctx.query.type), queryText(ctx.query.start_date), queryText(ctx.query.end_date)];
      const rows = allRecords(db, REPORTS)
        .filter((r) => visible(user, r))
        .filter((r) => (!type || r.data.type === type) && (!from || String(r.data.report_date) >= from) && (!to || String(r.data.report_date) <= to))
        .sort((a, b) => String(b.data.report_date).localeCompare(String(a.data.report_date)) || b.created_at.localeCompare(a.created_at))
        .map(presentReport);
      return pageOfRows(rows, ctx.query, 10);
    },
  });

  addRoute(app, service, {
    method: 'GET',
    path: `${REPORTS}/:id`,
    permission: 'work_report.view',
    handler: (ctx) => {
      const rec = visible(requireUser(ctx), getRecord(db, REPORTS, ctx.params.id));
      if (!rec) throw notFound('工作报表不存在');
      return presentReport(rec);
    },
  });

  addRoute(app, service, {
    method: 'POST',
    path: REPORTS,
    permission: 'work_report.create',
    handler: (ctx) => {
      const user = requireUser(ctx);
      const input = validateBody('WorkReportRequest', ctx.body, rules);
      const day = String(input.report_date);
      return presentReport(insertRecord(db, REPORTS, crypto.randomUUID(), {
        user_id: user.row.user_id, username: user.row.real_name, type: input.type, report_date: day, title: input.title,
        work_summary: input.work_summary, content: input.work_summary, plan: input.plan ?? '', issues: input.issues ?? '', status: 'submitted',
      }));
    },
  });

  addRoute(app, service, {
    method: 'DELETE',
    path: `${REPORTS}/:id`,
    permission: 'work_report.delete',
    handler: (ctx) => {
      const rec = visible(requireUser(ctx), getRecord(db, REPORTS, ctx.params.id));
      if (!rec) throw notFound('工作报表不存在');
      deleteRecord(db, REPORTS, rec.id);
      return NO_CONTENT;
    },
  });
}
