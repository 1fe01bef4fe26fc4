// Support tickets of the tenant: submit, list with filters, read, reply, close and rate once
// resolved or closed. The support side's work (moving a ticket on, answering it) is the test
// control's `advance`.
import type { FastifyInstance } from 'fastify';
import { pageOfRows } from '../../collections.ts';
import type { DB } from '../../db.ts';
import { ApiError, NO_CONTENT } from '../../http/envelope.ts';
import { addRoute, requireUser, type Service } from '../../http/routes.ts';
import { validateBody, type Rules } from '../../http/validate.ts';
import { allRecords, getRecord, insertRecord, updateRecord, type Doc, type StoredRecord } from '../../records.ts';
import { nextNumber } from '../../numbers.ts';
import { shanghaiDate } from '../../dates.ts';

export const TICKETS = 'tickets';
export const REPLIES = 'ticket-replies';
export const TYPES = ['bug', 'feature_request', 'consultation', 'other'] as const;
export const PRIORITIES = ['low', 'medium', 'high', 'urgent'] as const;
export const STATUSES = ['open', 'in_progress', 'resolved', 'closed'] as const;

const HOUR = 3600 * 1000;
/** Response and resolution limits by priority, in hours. */
const LIMITS: Record<string, [number, number, string]> = {
  urgent: [1, 8, 'critical'], high: [4, 24, 'priority'], medium: [8, 72, 'standard'], low: [24, 120, 'standard'],
};

const str = (v: unknown) => (typeof v === 'string' ? v : '');

const submitRules: Rules = {
  title: { type: 'string', required: true, max: 100 },
  content: { type: 'string', required: true, max: 5000 },
  type: { type: 'string', required: true, oneof: TYPES },
  priority: { type: 'string', oneof: PRIORITIES },
};

function queryText(q: Record<string, unknown>, name: string): string {
  const v = q[name];
  return v === undefined || v === null ? '' : String(Array.isArray(v) ? v[v.length - 1] : v).trim();
}

const present = (r: StoredRecord): Doc => ({ ...r.data, ticket_id: r.id, created_at: r.data.created_at ?? r.created_at, updated_at: r.data.updated_at ?? r.updated_at });

function ticketOf(db: DB, id: string): StoredRecord {
  const rec = getRecord(db, TICKETS, id);
  if (!rec) throw new ApiError(404, '工单不存在');
  return rec;
}

function save(db: DB, rec: StoredRecord, data: Doc): Doc {
  const out = updateRecord(db, TICKETS, rec.id, { ...rec.data, ...data, updated_at: new Date().toISOString() }, rec.version);
  if (out === 'missing' || out === 'conflict') throw new ApiError(409, '工单已被其他操作更新，请刷新后重试');
  return present(out);
}

export function repliesOf(db: DB, id: string): Doc[] {
  return allRecords(db, REPLIES).filter((r) => r.data.ticket_id === id).map((r) => ({ ...r.data, reply_id: r.id }));
}

export function addReply(db: DB, ticketId: string, data: Doc): Doc {
  const n = repliesOf(db, ticketId).length + 1;
  const id = `${ticketId}-R${String(n).padStart(2, '0')}`;
  const at = new Date().toISOString();
  insertRecord(db, REPLIES, id, { ticket_id: ticketId, created_at: at, ...data });
  return { ...getRecord(db, REPLIES, id)!.data, reply_id: id };
}

/** A readable number: TK, the day and a running number. */
function ticketNumber(db: DB, at: Date): string {
  return nextNumber(db, 'TK', { width: 3, day: shanghaiDate(at.getTime()).replace(/-/g, ''), taken: (no) => getRecord(db, TICKETS, no) !== undefined });
}

export function newTicket(db: DB, data: Doc, at = new Date()): Doc {
  const id = ticketNumber(db, at);
  const priority = str(data.priority) || 'medium';
  const [respond, resolve, sla] = LIMITS[priority] ?? LIMITS.medium!;
  const t = at.getTime();
  insertRecord(db, TICKETS, id, {
    status: 'open', sla_level: sla, first_response_due_at: new Date(t + respond * HOUR).toISOString(), first_response_at: null,
    resolve_due_at: new Date(t + resolve * HOUR).toISOString(), resolved_at: null, satisfaction_score: 0, satisfaction_comment: '',
    created_at: at.toISOString(), updated_at: at.toISOString(), ...data, priority,
  });
  return present(getRecord(db, TICKETS, id)!);
}

/** Test control: the support side answers and moves the ticket one step on (open → in progress → resolved → closed). */
export function advanceTicket(db: DB, body: Record<string, unknown>): Record<string, unknown> {
  const rec = ticketOf(db, str(body.ticket_id));
  const at = new Date().toISOString();
  const order = STATUSES as readonly string[];
  const to = str(body.status) && order.includes(str(body.status)) ? str(body.status) : order[Math.min(order.indexOf(str(rec.data.status)) + 1, order.length - 1)]!;
  addReply(db, rec.id, { user_name: '平台支持', user_type: 'provider_admin', content: str(body.content) || '您好，问题已收到，我们正在处理。' });
  const ticket = save(db, rec, {
    status: to,
    first_response_at: rec.data.first_response_at ?? at,
    ...(to === 'resolved' || to === 'closed' ? { resolved_at: rec.data.resolved_at ?? at } : {}),
  });
  return { ok: true, ticket };
}

export function registerTickets(app: FastifyInstance, service: Service): void {
  const { db } = service;

  addRoute(app, service, {
    method: 'GET',
    path: TICKETS,
    permission: 'ticket.view',
    handler: (ctx) => {
      const search = queryText(ctx.query, 'search').toLowerCase();
      const [status, priority, type] = ['status', 'priority', 'type'].map((n) => queryText(ctx.query, n));
      const rows = allRecords(db, TICKETS)
        .map(present)
        .filter(
          (t) =>
            (!search || [t.title, t.ticket_id].some((v) => str(v).toLowerCase().includes(search))) &&
            (!status || t.status === status) &&
            (!priority || t.priority === priority) &&
            (!type || t.type === type),
        )
        .sort((a, b) => (str(a.created_at) < str(b.created_at) ? 1 : str(a.created_at) > str(b.created_at) ? -1 : 0));
      return pageOfRows(rows, ctx.query, 10, 100);
    },
  });

  addRoute(app, service, {
    method: 'GET',
    path: `${TICKETS}/:id`,
    permission: 'ticket.view',
    handler: (ctx) => present(ticketOf(db, ctx.params.id)),
  });

  addRoute(app, service, {
    method: 'POST',
    path: TICKETS,
    permission: 'ticket.create',
    handler: (ctx) => {
      const user = requireUser(ctx);
      const input = validateBody('TicketCreateRequest', ctx.body, submitRules);
      return newTicket(db, { ...input, created_by: user.row.user_id, creator_name: user.row.real_name });
    },
  });

  addRoute(app, service, {
    method: 'GET',
    path: `${TICKETS}/:id/replies`,
    permission: 'ticket.view',
    handler: (ctx) => repliesOf(db, ticketOf(db, ctx.params.id).id),
  });

  addRoute(app, service, {
    method: 'POST',
    path: `${TICKETS}/:id/replies`,
    permission: 'ticket.reply',
    handler: (ctx) => {
      const user = requireUser(ctx);
      const rec = ticketOf(db, ctx.params.id);
      const input = validateBody('TicketReplyRequest', ctx.body, { content: { type: 'string', required: true, max: 5000 } });
      if (rec.data.status === 'closed') throw new ApiError(400, '工单已关闭，不能继续回复');
      const reply = addReply(db, rec.id, { user_id: user.row.user_id, user_name: user.row.real_name, user_type: 'enterprise_user', content: input.content });
      save(db, rec, {});
      return reply;
    },
  });

  addRoute(app, service, {
    method: 'PUT',
    path: `${TICKETS}/:id/close`,
    permission: 'ticket.close',
    handler: (ctx) => {
      const rec = ticketOf(db, ctx.params.id);
      if (rec.data.status === 'closed') throw new ApiError(400, '工单已关闭');
      return save(db, rec, { status: 'closed', closed_at: new Date().toISOString() });
    },
  });

  addRoute(app, service, {
    method: 'POST',
    path: `${TICKETS}/:id/satisfaction`,
    permission: 'ticket.satisfaction',
    handler: (ctx) => {
      const rec = ticketOf(db, ctx.params.id);
      const input = validateBody('TicketSatisfactionRequest', ctx.body, {
        score: { type: 'integer', required: true, min: 1, max: 5 },
        comment: { type: 'string', max: 500 },
      });
      if (rec.data.status !== 'resolved' && rec.data.status !== 'closed') throw new ApiError(400, '工单解决后才能评价');
      save(db, rec, { satisfaction_score: input.score, satisfaction_comment: str(input.comment) });
      return NO_CONTENT;
    },
  });
}

