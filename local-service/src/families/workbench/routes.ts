// What the shell and the workbenches read: the ledger of financial records, enterprise
// information, the unread count, the user's todos and the workbench statistics.
import type { FastifyInstance } from 'fastify';
import { registerCollection } from '../../collections.ts';
import { ApiError, notFound } from '../../http/envelope.ts';
import { addRoute, requireUser, type RouteContext, type Service } from '../../http/routes.ts';
import { validateBody } from '../../http/validate.ts';
import { allRecords, getRecord, updateRecord, type StoredRecord } from '../../records.ts';
import { ENTERPRISE_ID } from '../../seed.ts';
import { enterpriseInfoRules, mergeEnterpriseInfo } from './enterprise-info.ts';
import { LEDGER_FILTERS, ledgerScope } from './ledger.ts';
import { workbenchFigures } from './rules.ts';

export function registerWorkbench(app: FastifyInstance, service: Service): void {
  const { db } = service;
  const figures = workbenchFigures(db);

  registerCollection(app, service, {
    name: 'financial-records',
    idField: 'record_id',
    struct: 'FinancialRecordRequest',
    operations: { list: 'finance.view', get: 'finance.view' },
    paging: 'page',
    filters: LEDGER_FILTERS,
    scope: ledgerScope,
    // the newest entry of a day first
    defaultSort: [
      { field: 'record_date', dir: 'desc' },
      { field: 'created_at', dir: 'desc' },
    ],
    sortable: ['record_date', 'amount', 'created_at'],
    rules: {},
  });

  addRoute(app, service, {
    method: 'GET',
    path: 'enterprises/info',
    permission: 'settings.view',
    handler: () => {
      const rec = getRecord(db, 'enterprise', ENTERPRISE_ID);
      if (!rec) throw notFound();
      return { id: rec.id, ...rec.data, updated_at: rec.updated_at };
    },
  });

  addRoute(app, service, {
    method: 'PUT',
    path: 'enterprises/info',
    permission: 'settings.update',
    message: '企业信息已更新',
    handler: (ctx) => {
      const input = validateBody('EnterpriseInfoRequest', ctx.body, enterpriseInfoRules);
      const rec = getRecord(db, 'enterprise', ENTERPRISE_ID);
      if (!rec) throw notFound();
      const out = updateRecord(db, 'enterprise', rec.id, mergeEnterpriseInfo(rec.data, input));
      if (out === 'missing' || out === 'conflict') throw notFound();
      return { id: out.id, ...out.data, updated_at: out.updated_at };
    },
  });

  addRoute(app, service, {
    method: 'GET',
    path: 'messages/unread-count',
    handler: (ctx) => {
      const user = requireUser(ctx);
      const count = allRecords(db, 'messages').filter((m) => m.data.recipient_user_id === user.row.user_id && !m.data.is_read).length;
      return { count };
    },
  });

  // Todos: each user sees and changes only their own; system todos are read-only.
  const presentTodo = (t: StoredRecord) => {
    const { owner_user_id: _owner, ...data } = t.data;
    return { id: t.id, ...data, todo_id: t.id, created_at: t.data.created_at ?? t.created_at, updated_at: t.updated_at };
  };
  const ownTodos = (ctx: RouteContext) => figures.todosOf([requireUser(ctx).row.user_id]);
  const dueDate = (t: StoredRecord) => (typeof t.data.due_date === 'string' ? t.data.due_date : '');

  addRoute(app, service, {
    method: 'GET',
    path: 'todos',
    handler: (ctx) => {
      const items = ownTodos(ctx)
        .sort((a, b) => dueDate(a).localeCompare(dueDate(b)))
        .map(presentTodo);
      return { items, total: items.length };
    },
  });

  addRoute(app, service, {
    method: 'PUT',
    path: 'todos/:id',
    message: '待办已更新',
    handler: (ctx) => {
      const input = validateBody('UpdateTodoRequest', ctx.body, { completed: { type: 'boolean', required: true } });
      const todo = ownTodos(ctx).find((t) => t.id === ctx.params.id);
      if (!todo) throw notFound();
      if (todo.data.readonly === true) throw new ApiError(400, '系统生成待办，不支持手动完成');
      const out = updateRecord(db, 'todos', todo.id, {
        ...todo.data,
        completed: input.completed,
        completed_at: input.completed ? new Date().toISOString() : '',
      });
      if (out === 'missing' || out === 'conflict') throw notFound();
      return presentTodo(out);
    },
  });

  const summaryPermission = { any: ['dashboard.view', 'store.statistics.view'] } as const;

  addRoute(app, service, {
    method: 'GET',
    path: 'statistics/dashboard-summary',
    permission: summaryPermission,
    handler: (ctx) => figures.dashboardSummary(requireUser(ctx), ctx.query),
  });
  addRoute(app, service, {
    method: 'GET',
    path: 'statistics/overview',
    permission: summaryPermission,
    handler: (ctx) => figures.dashboardSummary(requireUser(ctx), ctx.query).overview,
  });
  addRoute(app, service, {
    method: 'GET',
    path: 'statistics/operations',
    permission: summaryPermission,
    handler: (ctx) => figures.dashboardSummary(requireUser(ctx), ctx.query).operations,
  });

  addRoute(app, service, {
    method: 'GET',
    path: 'statistics/finance/overview',
    permission: 'finance.view',
    handler: (ctx) => figures.financeOverview(requireUser(ctx), ctx.query),
  });

  addRoute(app, service, {
    method: 'GET',
    path: 'statistics/personal',
    permission: 'dashboard.view',
    handler: (ctx) => figures.personal(ctx),
  });

  addRoute(app, service, {
    method: 'GET',
    path: 'statistics/personal-tasks',
    permission: 'dashboard.view',
    handler: (ctx) => figures.personalTasks(ctx),
  });
}
