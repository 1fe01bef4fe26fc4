// Manual sending: targets expanded per mode into staff (inbox, phone) and customers (phone);
// a future `scheduled_at` keeps the sending pending with its SMS amount frozen; SMS is charged
// per segment and recipient in fen and refused when the available balance (cash less frozen)
// is short. Send logs, the SMS account, the estimate, SMS records and the customer count.
import crypto from 'node:crypto';
import type { FastifyInstance } from 'fastify';
import { pageOfRows } from '../../collections.ts';
import type { DB } from '../../db.ts';
import { ApiError, validationError } from '../../http/envelope.ts';
import { addRoute, requireUser, type Service } from '../../http/routes.ts';
import { isInstant, isUuid, validateBody } from '../../http/validate.ts';
import { allRecords, getRecord, insertRecord, updateRecord, type Doc } from '../../records.ts';
import { seedId } from '../../seed.ts';
import type { AuthUser } from '../../users.ts';
import { CUSTOMERS } from '../customers/rules.ts';
import { ORDERS } from '../orders/rules.ts';
import { channelsOf } from './editing.ts';
import { MESSAGES, TYPES } from './routes.ts';

export const SENDINGS = 'message-sendings';
export const SEND_LOGS = 'message-send-logs';
export const SMS_ACCOUNT = 'message-sms-account';
export const SMS_RECORDS = 'message-sms-records';
export const SMS_ACCOUNT_ID = seedId('message-sms-account');

const MODES = ['users', 'departments', 'roles', 'all_staff', 'customers', 'all_customers', 'order_handlers', 'departure_staff'] as const;
const LISTS = ['user_ids', 'department_ids', 'role_ids', 'customer_ids', 'order_ids', 'departure_ids'] as const;
const SHORT = '短信余额不足，请先充值后再发送短信';

/** Segments of one SMS: 70 characters fit one, longer texts go in parts of 67. */
export function smsSegments(content: string): number {
  const n = [...content].length;
  if (n === 0) return 0;
  return n <= 70 ? 1 : Math.ceil(n / 67);
}

interface Recipient {
  kind: 'user' | 'customer';
  id: string;
  name: string;
  phone: string;
}

interface UserRowLite {
  user_id: string;
  real_name: string;
  employee_id: string | null;
  phone: string;
  role_id: string;
  department_id: string | null;
}

const str = (v: unknown) => (typeof v === 'string' ? v : '');

function idList(struct: string, field: string, value: unknown): string[] {
  if (value === undefined || value === null) return [];
  if (!Array.isArray(value) || value.length > 1000 || !value.every(isUuid)) throw validationError(struct, [{ field, tag: 'uuid' }]);
  return [...new Set(value as string[])];
}

function staff(db: DB): UserRowLite[] {
  return db
    .prepare("SELECT user_id, real_name, employee_id, phone, role_id, department_id FROM users WHERE status = 'active' ORDER BY created_at, username")
    .all() as UserRowLite[];
}

/** The recipients a target names, each once. */
export function expandTarget(db: DB, mode: string, lists: Record<(typeof LISTS)[number], string[]>): Recipient[] {
  const users = staff(db);
  const asUser = (u: UserRowLite): Recipient => ({ kind: 'user', id: u.user_id, name: u.real_name, phone: u.phone });
  const byEmployees = (ids: Set<string>) => users.filter((u) => ids.has(u.user_id) || (!!u.employee_id && ids.has(u.employee_id)));
  const ordersOf = (pick: (o: Doc) => boolean) => allRecords(db, ORDERS).filter((o) => pick(o.data));
  let found: Recipient[];
  switch (mode) {
    case 'users':
      found = byEmployees(new Set(lists.user_ids)).map(asUser);
      break;
    case 'departments':
      found = users.filter((u) => !!u.department_id && lists.department_ids.includes(u.department_id)).map(asUser);
      break;
    case 'roles':
      found = users.filter((u) => lists.role_ids.includes(u.role_id)).map(asUser);
      break;
    case 'all_staff':
      found = users.map(asUser);
      break;
    case 'customers':
    case 'all_customers': {
      const wanted = new Set(lists.customer_ids);
      found = allRecords(db, CUSTOMERS)
        .filter((c) => mode === 'all_customers' || wanted.has(c.id))
        .map((c) => ({ kind: 'customer' as const, id: c.id, name: str(c.data.name) || str(c.data.customer_name), phone: str(c.data.phone) }));
      break;
    }
    case 'order_handlers': {
      const wanted = new Set(lists.order_ids);
      found = byEmployees(new Set(ordersOf((o) => wanted.has(str(o.order_id)) || wanted.has(str(o.id))).map((o) => str(o.data.handler_id)))).map(asUser);
      break;
    }
    case 'departure_staff': {
      const wanted = new Set(lists.departure_ids);
      found = byEmployees(new Set(ordersOf((o) => wanted.has(str(o.departure_id))).map((o) => str(o.data.handler_id)))).map(asUser);
      break;
    }
    default:
      found = [];
  }
  const seen = new Set<string>();
  return found.filter((r) => (seen.has(r.id) ? false : (seen.add(r.id), true)));
}

function account(db: DB): Doc {
  const rec = getRecord(db, SMS_ACCOUNT, SMS_ACCOUNT_ID);
  if (!rec) throw new ApiError(404, '短信账户不存在');
  return rec.data;
}
const available = (a: Doc) => Number(a.cash_balance_cents) - Number(a.frozen_cents);

function presentAccount(a: Doc): Doc {
  return { account_id: SMS_ACCOUNT_ID, id: SMS_ACCOUNT_ID, ...a };
}

function sendInput(db: DB, body: unknown) {
  const S = 'MessageSendRequest';
  const input = validateBody(S, body, {
    template_id: { type: 'uuid' },
    type_id: { type: 'uuid', required: true },
    title: { type: 'string', required: true, max: 200 },
    content: { type: 'string', required: true, max: 2000 },
    channels: { type: 'array', required: true, max: 4 },
    targets: { type: 'array', required: true, min: 1, max: 1 },
    scheduled_at: { type: 'datetime' },
    idempotency_key: { type: 'string', max: 128 },
  });
  const title = String(input.title).trim();
  const content = String(input.content).trim();
  if (!title) throw validationError(S, [{ field: 'title', tag: 'required' }]);
  if (!content) throw validationError(S, [{ field: 'content', tag: 'required' }]);
  const type = getRecord(db, TYPES, String(input.type_id));
  if (!type) throw new ApiError(400, '消息类型不存在', [{ field: 'type_id', message: '消息类型不存在' }]);
  const target = (input.targets as unknown[])[0];
  if (!target || typeof target !== 'object' || Array.isArray(target)) throw validationError(S, [{ field: 'targets', tag: 'required' }]);
  const t = target as Record<string, unknown>;
  if (!(MODES as readonly unknown[]).includes(t.mode)) throw validationError(S, [{ field: 'targets.mode', tag: 'oneof' }]);
  const lists = Object.fromEntries(LISTS.map((k) => [k, idList(S, `targets.${k}`, t[k])])) as Record<(typeof LISTS)[number], string[]>;
  let scheduled: string | null = null;
  if (typeof input.scheduled_at === 'string' && input.scheduled_at.trim()) {
    const raw = input.scheduled_at.trim();
    const at = Date.parse(raw);
    if (!isInstant(raw) || Number.isNaN(at)) throw validationError(S, [{ field: 'scheduled_at', tag: 'datetime' }]);
    scheduled = new Date(at).toISOString();
  }
  return {
    template_id: input.template_id ? String(input.template_id) : '',
    type,
    title,
    content,
    channels: channelsOf(S, 'channels', input.channels),
    mode: t.mode as string,
    lists,
    scheduled,
  };
}

function send(db: DB, user: AuthUser, body: unknown): Doc {
  const input = sendInput(db, body);
  const recipients = expandTarget(db, input.mode, input.lists);
  if (recipients.length === 0) throw new ApiError(400, '接收范围内没有有效接收人', [{ field: 'targets', message: '接收范围内没有有效接收人' }]);
  const nowMs = Date.now();
  const now = new Date(nowMs).toISOString();
  const pending = !!input.scheduled && Date.parse(input.scheduled) > nowMs;
  const sms = input.channels.includes('sms');
  const phones = sms ? recipients.filter((r) => r.phone) : [];
  const segments = sms ? smsSegments(input.content) : 0;
  const acc = sms ? account(db) : null;
  const price = acc ? Number(acc.segment_price_cents) : 0;
  const amount = segments * phones.length * price;
  if (acc && amount > available(acc)) throw new ApiError(400, SHORT, [{ field: 'channels', message: SHORT }]);

  const sendingId = crypto.randomUUID();
  db.transaction(() => {
    insertRecord(db, SENDINGS, sendingId, {
      sending_id: sendingId, template_id: input.template_id, type_id: input.type.id, type_code: input.type.data.type_code, title: input.title,
      content: input.content, channels: input.channels, target_mode: input.mode, targets: input.lists, recipient_count: recipients.length,
      scheduled_at: input.scheduled, status: pending ? 'pending' : 'sent', sms_segments: segments, sms_amount_cents: amount,
      sender_user_id: user.row.user_id, sender_name: user.row.real_name, created_at: now,
    });
    if (acc) {
      const next = pending
        ? { ...acc, frozen_cents: Number(acc.frozen_cents) + amount }
        : { ...acc, cash_balance_cents: Number(acc.cash_balance_cents) - amount, total_consumed_segments: Number(acc.total_consumed_segments) + segments * phones.length };
      updateRecord(db, SMS_ACCOUNT, SMS_ACCOUNT_ID, { ...next, updated_at: now });
    }
    for (const r of recipients) {
      for (const channel of input.channels) {
        let status: string;
        let messageId = '';
        if (pending) status = 'pending';
        else if (channel === 'internal') {
          if (r.kind !== 'user') status = 'skipped';
          else {
            messageId = crypto.randomUUID();
            insertRecord(db, MESSAGES, messageId, {
              message_id: messageId, recipient_user_id: r.id, title: input.title, content: input.content, type_code: input.type.data.type_code,
              type_name: input.type.data.type_name, channels: input.channels, target_mode: input.mode, is_read: false, read_at: null, status: 'sent',
              sending_id: sendingId, created_at: now,
            });
            status = 'sent';
          }
        } else if (channel === 'sms') {
          if (!r.phone) status = 'failed';
          else {
            const recordId = crypto.randomUUID();
            insertRecord(db, SMS_RECORDS, recordId, {
              record_id: recordId, sending_id: sendingId, recipient_id: r.id, recipient_name: r.name, recipient_phone: r.phone, status: 'sent',
              segments, amount_cents: segments * price, provider_request_id: `SIM${recordId.slice(0, 8).toUpperCase()}`, content: input.content, created_at: now,
            });
            status = 'sent';
          }
        } else status = 'not_configured';
        const logId = crypto.randomUUID();
        insertRecord(db, SEND_LOGS, logId, {
          log_id: logId, sending_id: sendingId, message_id: messageId, message_title: input.title, message_content: input.content, recipient_id: r.id,
          recipient_name: r.name, channel, status, sent_at: status === 'sent' ? now : null, scheduled_at: input.scheduled, created_at: now,
        });
      }
    }
  })();
  return {
    message_id: sendingId, sending_id: sendingId, status: pending ? 'pending' : 'sent', recipient_count: recipients.length, scheduled_at: input.scheduled,
    sms: sms ? { segments, recipient_count: phones.length, amount_cents: amount } : null,
  };
}

function text(q: Record<string, unknown>, name: string): string {
  const v = q[name];
  return v === undefined || v === null ? '' : String(Array.isArray(v) ? v[v.length - 1] : v).trim();
}
const newestFirst = (a: Doc, b: Doc) => (str(b.created_at) < str(a.created_at) ? -1 : str(b.created_at) > str(a.created_at) ? 1 : 0);

export function registerSending(app: FastifyInstance, service: Service): void {
  const { db } = service;

  // a repeat with the body's idempotency_key replays the first answer (one sending)
  addRoute(app, service, { method: 'POST', path: 'messages/send', permission: 'message.send', handler: (ctx) => send(db, requireUser(ctx), ctx.body) });

  addRoute(app, service, {
    method: 'GET',
    path: 'messages/send-logs',
    permission: 'message.log.view',
    handler: (ctx) => {
      const keyword = text(ctx.query, 'keyword').toLowerCase();
      const channel = text(ctx.query, 'channel');
      const status = text(ctx.query, 'status');
      const read = new Map(allRecords(db, MESSAGES).map((m) => [m.id, m.data.is_read === true]));
      const rows = allRecords(db, SEND_LOGS)
        .map((r) => ({ id: r.id, ...r.data, read_status: r.data.message_id ? (read.get(str(r.data.message_id)) ?? null) : null }) as Doc)
        .filter(
          (l) =>
            (!keyword || [l.recipient_name, l.message_title, l.message_content].some((v) => str(v).toLowerCase().includes(keyword))) &&
            (!channel || l.channel === channel) &&
            (!status || l.status === status),
        )
        .sort(newestFirst);
      return pageOfRows(rows, ctx.query);
    },
  });

  addRoute(app, service, {
    method: 'GET',
    path: 'messages/sms/account',
    permission: 'message.sms.account.view',
    handler: () => presentAccount(account(db)),
  });

  addRoute(app, service, {
    method: 'POST',
    path: 'messages/sms/estimate',
    permission: { any: ['message.sms.account.view', 'message.send'] },
    idempotent: false,
    handler: (ctx) => {
      const input = validateBody('SmsEstimateRequest', ctx.body, {
        content: { type: 'string', required: true, max: 2000 },
        recipient_count: { type: 'integer', required: true, min: 1, max: 100000 },
      });
      const content = String(input.content).trim();
      if (!content) throw new ApiError(400, '短信内容不能为空', [{ field: 'content', message: '短信内容不能为空' }]);
      const segments = smsSegments(content);
      const count = input.recipient_count as number;
      return { segments, recipient_count: count, amount_cents: segments * count * Number(account(db).segment_price_cents) };
    },
  });

  addRoute(app, service, {
    method: 'GET',
    path: 'messages/sms/records',
    permission: 'message.sms.record.view',
    handler: (ctx) => pageOfRows(allRecords(db, SMS_RECORDS).map((r) => ({ id: r.id, ...r.data }) as Doc).sort(newestFirst), ctx.query),
  });

  addRoute(app, service, {
    method: 'GET',
    path: 'messages/customer-recipient-count',
    permission: 'message.send',
    handler: () => ({ recipient_count: allRecords(db, CUSTOMERS).length }),
  });
}

/** The tenant's SMS account: ¥100.00 of cash, 5 fen a segment. */
export function seedSmsAccount(db: DB, now: string): void {
  insertRecord(db, SMS_ACCOUNT, SMS_ACCOUNT_ID, {
    account_name: '企业短信账户', cash_balance_cents: 10000, frozen_cents: 0, segment_price_cents: 5, total_consumed_segments: 0, status: 'active', updated_at: now,
  });
}
