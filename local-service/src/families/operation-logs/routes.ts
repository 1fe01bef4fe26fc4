// The tenant's operation log: the service writes an entry for every sign-in and every answered
// write (and export); users list them by operator, type and day and clean them up by the same
// filters. A clean-up is logged itself, and clean-ups never remove those entries.
import { isCalendarDate } from '../../http/validate.ts';
import crypto from 'node:crypto';
import type { FastifyInstance } from 'fastify';
import { pageOfRows } from '../../collections.ts';
import type { DB } from '../../db.ts';
import { validationError } from '../../http/envelope.ts';
import { addRoute, requireUser, type AuditEvent, type Service } from '../../http/routes.ts';
import { allRecords, deleteRecord, insertRecord, type Doc } from '../../records.ts';
import { userByName, type UserRow } from '../../users.ts';

export const LOGS = 'operation-logs';

const MODULES: Record<string, string> = {
  users: '账号', roles: '角色权限', employees: '员工管理', departments: '部门管理', stores: '门店管理', tickets: '支持工单',
  enterprises: '企业设置', orders: '订单管理', customers: '客户管理', payments: '收款管理', products: '产品管理',
  messages: '消息中心', files: '文件', 'tour-departures': '团期管理', finance: '财务管理',
};

const str = (v: unknown) => (typeof v === 'string' ? v : typeof v === 'number' ? String(v) : '');

function queryText(q: Record<string, unknown>, name: string): string {
  const v = q[name];
  return v === undefined || v === null ? '' : String(Array.isArray(v) ? v[v.length - 1] : v).trim();
}

const shanghaiDay = new Intl.DateTimeFormat('en-CA', { timeZone: 'Asia/Shanghai', year: 'numeric', month: '2-digit', day: '2-digit' });

/** The entry's day on the Asia/Shanghai calendar, the zone the page shows times in. */
export function logDay(at: string): string {
  const t = Date.parse(at);
  return Number.isNaN(t) ? '' : shanghaiDay.format(t);
}

export function writeLog(db: DB, entry: Doc): void {
  const id = crypto.randomUUID();
  const at = new Date().toISOString();
  insertRecord(db, LOGS, id, { log_id: id, status: 'success', happened_at: at, created_at: at, ...entry });
}

const who = (row: UserRow | undefined) => ({ user_id: row?.user_id ?? '', username: row?.username ?? '', real_name: row?.real_name ?? '' });

function actionOf(method: string, path: string): string {
  if (path === 'users/logout') return 'logout';
  if (/(^|\/)export$/.test(path)) return 'export';
  if (/(^|\/)import$/.test(path)) return 'import';
  if (/(^|\/)status$/.test(path)) return 'status';
  if (/settings/.test(path)) return 'settings';
  if (method === 'DELETE' || /(^|\/|-)delete$/.test(path)) return 'delete';
  if (/\/replies$/.test(path)) return 'send';
  if (method === 'POST') return 'create';
  return 'update';
}

function targetId(event: AuditEvent): string {
  const id = event.ctx.params.id;
  if (id) return id;
  const r = event.result as Doc | undefined;
  if (!r || typeof r !== 'object' || Array.isArray(r)) return '';
  const own = Object.entries(r).find(([k, v]) => k.endsWith('_id') && !['user_id', 'parent_id'].includes(k) && str(v));
  return str(r.id) || str(own?.[1]);
}

function record(service: Service, event: AuditEvent): void {
  const { route, ctx } = event;
  const path = route.path.replace(/^\/+/, '');
  const segment = path.split('/')[0] ?? '';
  if (segment === LOGS || path.startsWith('users/me')) return;
  const login = path === 'users/login';
  if (!login && (event.failed || (route.method === 'GET' && !/(^|\/)export$/.test(path)))) return;
  const body = (ctx.body ?? {}) as Doc;
  const user = login ? userByName(service.db, str(body.username)) : ctx.user?.row;
  const base = { ...who(user), ip_address: ctx.req.ip, path: `/api/${path}` };
  if (login) {
    if (!user && !str(body.username)) return;
    writeLog(service.db, { ...base, username: user?.username ?? str(body.username), module: '登录', action: 'login', status: event.failed ? 'failed' : 'success' });
    return;
  }
  writeLog(service.db, { ...base, module: MODULES[segment] ?? segment, action: actionOf(route.method, path), target_type: segment, target_id: targetId(event) });
}

interface Filters { keyword: string; action: string; start: string; end: string }

function filters(q: Record<string, unknown>): Filters {
  const f = { keyword: queryText(q, 'keyword').toLowerCase(), action: queryText(q, 'action'), start: queryText(q, 'start_date'), end: queryText(q, 'end_date') };
  for (const name of ['start', 'end'] as const) {
    if (f[name] && !isCalendarDate(f[name])) throw validationError('OperationLogQuery', [{ field: `${name}_date`, tag: 'datetime' }]);
  }
  return f;
}

function matches(e: Doc, f: Filters): boolean {
  const day = logDay(str(e.happened_at) || str(e.created_at));
  return (
    (!f.keyword || [e.real_name, e.username].some((v) => str(v).toLowerCase().includes(f.keyword))) &&
    (!f.action || e.action === f.action) &&
    (!f.start || day >= f.start) &&
    (!f.end || day <= f.end)
  );
}

const newestFirst = (a: Doc, b: Doc) => {
  const x = str(a.happened_at) || str(a.created_at);
  const y = str(b.happened_at) || str(b.created_at);
  return x < y ? 1 : x > y ? -1 : 0;
};

export function registerOperationLogs(app: FastifyInstance, service: Service): void {
  const { db } = service;
  service.audit = (event) => record(service, event);

  addRoute(app, service, {
    method: 'GET',
    path: LOGS,
    permission: 'operation_log.view',
    handler: (ctx) => {
      const f = filters(ctx.query);
      const rows = allRecords(db, LOGS).map((r) => ({ id: r.id, ...r.data })).filter((e) => matches(e, f)).sort(newestFirst);
      return pageOfRows(rows, ctx.query, 20, 500);
    },
  });

  addRoute(app, service, {
    method: 'DELETE',
    path: LOGS,
    permission: 'operation_log.delete',
    idempotent: false,
    handler: (ctx) => {
      const user = requireUser(ctx);
      const f = filters(ctx.query);
      let deleted = 0;
      db.transaction(() => {
        for (const r of allRecords(db, LOGS)) {
          if (r.data.action === 'cleanup' || !matches(r.data, f)) continue;
          if (deleteRecord(db, LOGS, r.id)) deleted += 1;
        }
        const scope = [f.keyword && `操作用户 ${f.keyword}`, f.action && `类型 ${f.action}`, f.start && `日期 ${f.start}`].filter(Boolean).join('，');
        writeLog(db, {
          ...who(user.row), ip_address: ctx.req.ip, path: `/api/${LOGS}`, module: '操作日志', action: 'cleanup',
          target_type: '清理', target_id: `${scope || '全部'}，共 ${deleted} 条`,
        });
      })();
      return { deleted };
    },
  });
}
