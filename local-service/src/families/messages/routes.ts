// The signed-in user's inbox (list, one message, marking read one by one or in a batch,
// deleting) and the tenant's message types and templates.
import type { FastifyInstance } from 'fastify';
import { pageOfRows } from '../../collections.ts';
import type { DB } from '../../db.ts';
import { ApiError, validationError } from '../../http/envelope.ts';
import { addRoute, requireUser, type Service } from '../../http/routes.ts';
import { isUuid, validateBody } from '../../http/validate.ts';
import { allRecords, deleteRecord, getRecord, updateRecord, type Doc, type StoredRecord } from '../../records.ts';
import type { AuthUser } from '../../users.ts';

export const MESSAGES = 'messages';
export const TYPES = 'message-types';
export const TEMPLATES = 'message-templates';

const INBOX = { any: ['message.view', 'message.read'] } as const;

const str = (v: unknown) => (typeof v === 'string' ? v : '');

function present(rec: StoredRecord): Doc {
  const { recipient_user_id: _recipient, ...data } = rec.data;
  return { id: rec.id, ...data, message_id: rec.id, is_read: data.is_read === true, read_at: data.read_at ?? null };
}

function own(db: DB, user: AuthUser, id: string): StoredRecord {
  const rec = isUuid(id) ? getRecord(db, MESSAGES, id) : undefined;
  if (!rec || rec.data.recipient_user_id !== user.row.user_id) throw new ApiError(404, 'record not found');
  return rec;
}

function messageIds(body: unknown): string[] {
  const input = validateBody('MessageIdsRequest', body, { message_ids: { type: 'array', required: true, min: 1, max: 500 } });
  const ids = input.message_ids as unknown[];
  if (!ids.every(isUuid)) throw validationError('MessageIdsRequest', [{ field: 'message_ids', tag: 'uuid' }]);
  return [...new Set(ids as string[])];
}

function text(q: Record<string, unknown>, name: string): string {
  const v = q[name];
  return v === undefined || v === null ? '' : String(Array.isArray(v) ? v[v.length - 1] : v).trim();
}

export function registerMessages(app: FastifyInstance, service: Service): void {
  const { db } = service;

  addRoute(app, service, {
    method: 'GET',
    path: 'messages',
    permission: INBOX,
    handler: (ctx) => {
      const user = requireUser(ctx);
      const keyword = text(ctx.query, 'keyword').toLowerCase();
      const type = text(ctx.query, 'type_code');
      const read = text(ctx.query, 'read_status');
      if (read && read !== 'read' && read !== 'unread') throw validationError('MessageListQuery', [{ field: 'read_status', tag: 'oneof' }]);
      const rows = allRecords(db, MESSAGES)
        .filter((r) => r.data.recipient_user_id === user.row.user_id)
        .map(present)
        .filter(
          (m) =>
            (!keyword || [m.title, m.content].some((v) => str(v).toLowerCase().includes(keyword))) &&
            (!type || m.type_code === type) &&
            (!read || (read === 'read') === (m.is_read === true)),
        )
        .sort((a, b) => (str(b.created_at) < str(a.created_at) ? -1 : str(b.created_at) > str(a.created_at) ? 1 : 0));
      return pageOfRows(rows, ctx.query);
    },
  });

  addRoute(app, service, {
    method: 'GET',
    path: 'messages/types',
    permission: 'message.type.view',
    handler: () => allRecords(db, TYPES).map((r) => ({ id: r.id, ...r.data, type_id: r.id })),
  });

  addRoute(app, service, {
    method: 'GET',
    path: 'messages/templates',
    permission: 'message.template.view',
    handler: () => allRecords(db, TEMPLATES).map((r) => ({ id: r.id, ...r.data, template_id: r.id, updated_at: r.data.updated_at ?? r.updated_at })),
  });

  addRoute(app, service, {
    method: 'PUT',
    path: 'messages/read',
    permission: 'message.read',
    handler: (ctx) => {
      const user = requireUser(ctx);
      const ids = messageIds(ctx.body);
      const at = new Date().toISOString();
      let updated = 0;
      db.transaction(() => {
        for (const id of ids) {
          const rec = getRecord(db, MESSAGES, id);
          if (!rec || rec.data.recipient_user_id !== user.row.user_id || rec.data.is_read === true) continue;
          updateRecord(db, MESSAGES, id, { ...rec.data, is_read: true, read_at: at });
          updated += 1;
        }
      })();
      return { updated_count: updated };
    },
  });

  addRoute(app, service, {
    method: 'DELETE',
    path: 'messages',
    permission: 'message.delete',
    handler: (ctx) => {
      const user = requireUser(ctx);
      const ids = messageIds(ctx.body);
      let deleted = 0;
      db.transaction(() => {
        for (const id of ids) {
          const rec = getRecord(db, MESSAGES, id);
          if (rec && rec.data.recipient_user_id === user.row.user_id && deleteRecord(db, MESSAGES, id)) deleted += 1;
        }
      })();
      return { deleted_count: deleted };
    },
  });

  addRoute(app, service, {
    method: 'GET',
    path: 'messages/:id',
    permission: INBOX,
    handler: (ctx) => present(own(db, requireUser(ctx), ctx.params.id)),
  });

  addRoute(app, service, {
    method: 'PUT',
    path: 'messages/:id/read',
    permission: 'message.read',
    handler: (ctx) => {
      const rec = own(db, requireUser(ctx), ctx.params.id);
      if (rec.data.is_read === true) return present(rec);
      const out = updateRecord(db, MESSAGES, rec.id, { ...rec.data, is_read: true, read_at: new Date().toISOString() });
      if (typeof out === 'string') throw new ApiError(404, 'record not found');
      return present(out);
    },
  });
}
