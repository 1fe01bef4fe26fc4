// Leave quotas and the user list administrators pick from. Everyone reads
// their own quotas; administrators read and keep everyone's.
import crypto from 'node:crypto';
import type { FastifyInstance } from 'fastify';
import { pageOfRows, queryText, zhCompare } from '../../collections.ts';
import { ApiError, NO_CONTENT, notFound } from '../../http/envelope.ts';
import { addRoute, requireUser, type Service } from '../../http/routes.ts';
import { validateBody } from '../../http/validate.ts';
import { allRecords, deleteRecord, getRecord, insertRecord, updateRecord } from '../../records.ts';
import { userById, type UserRow } from '../../users.ts';
import { checkTotal, days, findQuota, generateRules, presentQuota, QUOTAS, requireAdmin, saveRules, batchRules } from './rules.ts';

export function registerLeaveQuotas(app: FastifyInstance, service: Service): void {
  const { db } = service;
  const userOf = (id: unknown): UserRow => {
    const row = typeof id === 'string' ? userById(db, id.trim()) : undefined;
    if (!row) throw new ApiError(400, '员工不存在');
    return row;
  };
  /** Sets one quota's total; true when it was made. */
  const upsert = (user: UserRow, year: number, type: string, total: number): boolean => {
    const existing = findQuota(db, user.user_id, year, type);
    checkTotal(existing?.data, total);
    if (existing) {
      updateRecord(db, QUOTAS, existing.id, { ...existing.data, user_name: user.real_name, total_days: days(total) });
      return false;
    }
    insertRecord(db, QUOTAS, crypto.randomUUID(), { user_id: user.user_id, user_name: user.real_name, year, type, total_days: days(total), used_days: 0, reserved_days: 0 });
    return true;
  };

  addRoute(app, service, {
    method: 'GET',
    path: 'users',
    handler: (ctx) => {
      requireAdmin(requireUser(ctx));
      const keyword = queryText(ctx.query.keyword)?.toLowerCase();
      const status = queryText(ctx.query.status);
      const rows = (db.prepare('SELECT user_id, username, real_name, status, created_at FROM users ORDER BY created_at, username').all() as UserRow[])
        .filter((u) => !status || u.status === status)
        .filter((u) => !keyword || u.username.toLowerCase().includes(keyword) || u.real_name.toLowerCase().includes(keyword))
        .map((u) => ({ user_id: u.user_id, username: u.username, real_name: u.real_name, employee_name: u.real_name, status: u.status }));
      return pageOfRows(rows, ctx.query);
    },
  });

  addRoute(app, service, {
    method: 'GET',
    path: QUOTAS,
    permission: 'attendance.view',
    handler: (ctx) => {
      const user = requireUser(ctx);
      const year = Number(queryText(ctx.query.year));
      const type = queryText(ctx.query.type);
      // others only ever see their own rows, whatever they ask for
      const owner = user.isAdmin ? queryText(ctx.query.user_id) : user.row.user_id;
      const rows = allRecords(db, QUOTAS)
        .filter((q) => (!Number.isFinite(year) || !queryText(ctx.query.year) || q.data.year === year) && (!type || q.data.type === type) && (!owner || q.data.user_id === owner))
        .sort((a, b) => Number(b.data.year) - Number(a.data.year) || zhCompare(String(a.data.user_name), String(b.data.user_name)) || String(a.data.type).localeCompare(String(b.data.type)))
        .map(presentQuota);
      return pageOfRows(rows, ctx.query);
    },
  });

  addRoute(app, service, {
    method: 'PUT',
    path: QUOTAS,
    handler: (ctx) => {
      requireAdmin(requireUser(ctx));
      const input = validateBody('LeaveQuotaRequest', ctx.body, saveRules);
      const user = userOf(input.user_id);
      return db.transaction(() => {
        upsert(user, input.year as number, input.type as string, input.total_days as number);
        return presentQuota(findQuota(db, user.user_id, input.year as number, input.type as string)!);
      })();
    },
  });

  addRoute(app, service, {
    method: 'PUT',
    path: `${QUOTAS}/batch`,
    handler: (ctx) => {
      requireAdmin(requireUser(ctx));
      const input = validateBody('LeaveQuotaBatchRequest', ctx.body, batchRules);
      const users = [...new Set(input.user_ids as unknown[])].map(userOf);
      return db.transaction(() => {
        let created = 0;
        let updated = 0;
        for (const user of users) {
          if (upsert(user, input.year as number, input.type as string, input.total_days as number)) created++;
          else updated++;
        }
        return { created, updated };
      })();
    },
  });

  addRoute(app, service, {
    method: 'POST',
    path: `${QUOTAS}/auto-generate`,
    handler: (ctx) => {
      requireAdmin(requireUser(ctx));
      const input = validateBody('LeaveQuotaGenerateRequest', ctx.body, generateRules);
      const user = userOf(input.user_id);
      const year = input.year as number;
      return db.transaction(() => {
        let created = 0;
        for (const [type, total] of [['annual', input.days as number], ['sick', 5], ['personal', 3]] as const) {
          if (findQuota(db, user.user_id, year, type)) continue;
          upsert(user, year, type, total);
          created++;
        }
        return { created };
      })();
    },
  });

  addRoute(app, service, {
    method: 'DELETE',
    path: `${QUOTAS}/:id`,
    handler: (ctx) => {
      requireAdmin(requireUser(ctx));
      const quota = getRecord(db, QUOTAS, ctx.params.id);
      if (!quota) throw notFound('配额不存在');
      if (days(quota.data.used_days) > 0 || days(quota.data.reserved_days) > 0) throw new ApiError(400, '已使用或已预占的配额不可删除');
      deleteRecord(db, QUOTAS, quota.id);
      return NO_CONTENT;
    },
  });
}
