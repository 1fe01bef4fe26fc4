// Marketing events with their tour products, invitations (normal and walk-in), check-ins and
// statistics. The inviting staff member and the organiser are always the signed-in user;
// nobody is checked in before the event has started.
import crypto from 'node:crypto';
import type { FastifyInstance } from 'fastify';
import { pageOfRows } from '../../collections.ts';
import { ApiError, NO_CONTENT, notFound } from '../../http/envelope.ts';
import { addRoute, requireUser, type RouteContext, type Service } from '../../http/routes.ts';
import { isCalendarDate, isInstant, isUuid, validateBody, type Rules } from '../../http/validate.ts';
import { allRecords, deleteRecord, getRecord, insertRecord, updateRecord, type Doc, type StoredRecord } from '../../records.ts';
import { hasPermission, requireNamedStore, requireRecordStore } from '../../users.ts';
import { requireCustomerStore, str } from '../customers/rules.ts';
import { ORDERS } from '../orders/rules.ts';
import {
  EVENT_PRODUCTS, EVENTS, INVITATIONS, PERIODS, eventStatus, invitationMatches, invitationsOf, presentEvent, presentInvitation, shanghaiDay,
} from './rules.ts';

const eventRules: Rules = {
  name: { type: 'string', required: true, min: 1, max: 100 },
  start_date: { type: 'datetime', wallTime: true, required: true },
  end_date: { type: 'datetime', wallTime: true, required: true },
  location: { type: 'string', max: 200 },
  description: { type: 'string', max: 2000 },
  organizer_user_id: { type: 'any' },
};
const planRules: Rules = {
  attendance_date: { type: 'datetime', wallTime: true },
  attendance_period: { type: 'string', oneof: PERIODS },
  remark: { type: 'string', max: 200 },
};
const page = (ctx: RouteContext) => {
  // the panel sends page_size beside per_page; either names the size
  const q = { ...ctx.query };
  if (q.per_page === undefined && q.page_size !== undefined) q.per_page = q.page_size;
  return q;
};

export function registerHuixiao(app: FastifyInstance, service: Service): void {
  const { db } = service;
  const load = (collection: string, id: string): StoredRecord => {
    const rec = isUuid(id) ? getRecord(db, collection, id) : undefined;
    if (!rec) throw notFound();
    return rec;
  };
  const eventDays = (body: Doc) => {
    const start = shanghaiDay(body.start_date);
    const end = shanghaiDay(body.end_date);
    if (!start || !end) throw new ApiError(400, '请选择活动开始和结束日期');
    if (end < start) throw new ApiError(400, '结束日期不能早于开始日期');
    return { start_date: body.start_date, end_date: body.end_date };
  };
  const planDay = (event: StoredRecord, value: unknown): string => {
    // a real day or instant only: the day of '2026-02-30' would read as a day of March
    const day = isCalendarDate(value) || isInstant(value) ? shanghaiDay(value) : '';
    if (!day) throw new ApiError(400, '请选择客户参加日期和参加时段', [{ field: 'attendance_date', message: '请选择客户参加日期和参加时段' }]);
    if (day < shanghaiDay(event.data.start_date) || day > shanghaiDay(event.data.end_date)) throw new ApiError(400, '参加日期不在活动日期范围内');
    return `${day}T00:00:00+08:00`;
  };
  const period = (value: unknown): string => {
    if (!PERIODS.includes(value as never)) throw new ApiError(400, '请选择客户参加日期和参加时段');
    return value as string;
  };
  const startedOnly = (event: StoredRecord) => {
    if (eventStatus(event.data) === 'upcoming') throw new ApiError(400, '活动尚未开始，暂不能签到');
  };
  const storeWrite = (ctx: RouteContext, body: Doc, existing?: StoredRecord): Doc => {
    const user = requireUser(ctx);
    return {
      ...(existing?.data ?? {}),
      name: body.name,
      location: str(body.location),
      description: str(body.description),
      ...eventDays(body),
      // the organiser is whoever saves, whatever the body names
      organizer_user_id: user.row.user_id,
      organizer_name: user.row.real_name,
      expected_attendees: existing?.data.expected_attendees ?? 0,
    };
  };

  addRoute(app, service, {
    method: 'GET',
    path: 'huixiao/events',
    permission: 'huixiao.view',
    handler: (ctx) => {
      const keyword = str(ctx.query.keyword).trim();
      const status = str(ctx.query.status).trim();
      const rows = allRecords(db, EVENTS)
        .map((rec) => presentEvent(db, rec))
        .filter((e) => !keyword || [e.name, e.location, e.description].some((v) => str(v).includes(keyword)))
        .filter((e) => !status || e.status === status)
        .sort((a, b) => str(b.start_date).localeCompare(str(a.start_date)));
      return pageOfRows(rows, ctx.query, 10, 100);
    },
  });
  addRoute(app, service, { method: 'GET', path: 'huixiao/events/:id', permission: 'huixiao.view', handler: (ctx) => presentEvent(db, load(EVENTS, ctx.params.id)) });
  addRoute(app, service, {
    method: 'POST',
    path: 'huixiao/events',
    permission: 'huixiao.create',
    message: '活动已创建',
    handler: (ctx) => {
      const body = validateBody('HuixiaoEventRequest', ctx.body, eventRules);
      return presentEvent(db, insertRecord(db, EVENTS, crypto.randomUUID(), storeWrite(ctx, body)));
    },
  });
  addRoute(app, service, {
    method: 'PUT',
    path: 'huixiao/events/:id',
    permission: 'huixiao.update',
    message: '活动已更新',
    handler: (ctx) => {
      const body = validateBody('HuixiaoEventRequest', ctx.body, eventRules);
      const rec = load(EVENTS, ctx.params.id);
      const out = updateRecord(db, EVENTS, rec.id, storeWrite(ctx, body, rec));
      if (out === 'missing' || out === 'conflict') throw notFound();
      return presentEvent(db, out);
    },
  });
  addRoute(app, service, {
    method: 'DELETE',
    path: 'huixiao/events/:id',
    permission: 'huixiao.delete',
    handler: (ctx) => {
      const rec = load(EVENTS, ctx.params.id);
      db.transaction(() => {
        for (const p of allRecords(db, EVENT_PRODUCTS)) if (p.data.event_id === rec.id) deleteRecord(db, EVENT_PRODUCTS, p.id);
        for (const i of invitationsOf(db, rec.id)) deleteRecord(db, INVITATIONS, i.id);
        deleteRecord(db, EVENTS, rec.id);
      })();
      return NO_CONTENT;
    },
  });

  const productsOf = (eventId: string) =>
    allRecords(db, EVENT_PRODUCTS).filter((p) => p.data.event_id === eventId).sort((a, b) => Number(a.data.sort) - Number(b.data.sort));
  addRoute(app, service, {
    method: 'GET',
    path: 'huixiao/events/:id/products',
    permission: 'huixiao.view',
    handler: (ctx) => productsOf(load(EVENTS, ctx.params.id).id).map((p) => ({ id: p.id, ...p.data })),
  });
  addRoute(app, service, {
    method: 'POST',
    path: 'huixiao/events/:id/products',
    permission: { any: ['huixiao.create', 'huixiao.update'] },
    handler: (ctx) => {
      const body = validateBody('HuixiaoEventProductRequest', ctx.body, {
        product_id: { type: 'uuid', required: true }, price: { type: 'money', required: true, min: 0, max: 10_000_000 }, sort: { type: 'integer', min: 0, max: 1000 },
      });
      const event = load(EVENTS, ctx.params.id);
      const product = getRecord(db, 'products', String(body.product_id));
      if (!product) throw new ApiError(400, '所选线路不存在或已删除');
      if (productsOf(event.id).some((p) => p.data.product_id === product.id)) throw new ApiError(409, '该线路已在活动中');
      const data = {
        event_id: event.id, product_id: product.id, product_name: str(product.data.product_name) || str(product.data.name),
        price: Math.round(Number(body.price) * 100) / 100, sort: Number(body.sort ?? 0), status: 'active',
      };
      const rec = insertRecord(db, EVENT_PRODUCTS, crypto.randomUUID(), data);
      return { id: rec.id, ...rec.data };
    },
  });
  addRoute(app, service, {
    method: 'DELETE',
    path: 'huixiao/events/:id/products/:productId',
    permission: { any: ['huixiao.create', 'huixiao.update'] },
    handler: (ctx) => {
      const event = load(EVENTS, ctx.params.id);
      const row = productsOf(event.id).find((p) => p.data.product_id === ctx.params.productId || p.id === ctx.params.productId);
      if (!row) throw notFound();
      deleteRecord(db, EVENT_PRODUCTS, row.id);
      return NO_CONTENT;
    },
  });

  addRoute(app, service, {
    method: 'GET',
    path: 'huixiao/events/:id/invitations',
    permission: 'huixiao.view',
    handler: (ctx) => {
      const event = load(EVENTS, ctx.params.id);
      const rows = invitationsOf(db, event.id).filter((r) => invitationMatches(r.data, ctx.query)).map(presentInvitation);
      return pageOfRows(rows, page(ctx), 20, 500);
    },
  });
  /** A walk-in names its store, an ordinary invitation its customer: either decides who may write it. */
  const ownInvitation = (user: ReturnType<typeof requireUser>, rec: StoredRecord) => {
    requireRecordStore(db, user, rec.data);
    requireCustomerStore(db, user, rec.data.customer_id);
  };
  const invitation = (user: ReturnType<typeof requireUser>, event: StoredRecord, fields: Doc): Doc => ({
    event_id: event.id,
    // the inviting staff member is whoever is signed in, whatever the body names
    staff_id: user.row.user_id,
    staff_name: user.row.real_name,
    invitation_time: new Date().toISOString(),
    checkin_status: 'pending',
    checkin_at: null,
    remark: '',
    signed_order_id: '',
    ...fields,
  });
  addRoute(app, service, {
    method: 'POST',
    path: 'huixiao/events/:id/invitations',
    permission: 'huixiao.invite',
    message: '邀约已创建',
    handler: (ctx) => {
      const body = validateBody('HuixiaoInvitationRequest', ctx.body, {
        customer_ids: { type: 'array', required: true, min: 1, max: 500 }, staff_id: { type: 'any' }, invite_type: { type: 'string' }, ...planRules,
        attendance_date: { type: 'string', required: true, max: 40 }, attendance_period: { type: 'string', required: true, oneof: PERIODS },
      });
      const user = requireUser(ctx);
      const event = load(EVENTS, ctx.params.id);
      const day = planDay(event, body.attendance_date);
      const ids = [...new Set((body.customer_ids as unknown[]).map(str))];
      return db.transaction(() => {
        const customers = ids.map((id) => {
          const c = isUuid(id) ? getRecord(db, 'customers', id) : undefined;
          if (!c) throw new ApiError(400, '所选客户不存在或已删除');
          return c;
        });
        // an invitation is the customer's: only for customers of the stores the user acts for
        for (const c of customers) requireCustomerStore(db, user, c.id);
        const invited = new Set(invitationsOf(db, event.id).map((r) => r.data.customer_id));
        const twice = customers.filter((c) => invited.has(c.id));
        if (twice.length) throw new ApiError(409, `客户已被邀约：${twice.map((c) => str(c.data.customer_name)).join('、')}`);
        return customers.map((c) =>
          presentInvitation(insertRecord(db, INVITATIONS, crypto.randomUUID(), invitation(user, event, {
            customer_id: c.id, customer_name: str(c.data.customer_name), customer_phone: str(c.data.contact_phone) || str(c.data.phone),
            invite_type: 'normal', attendance_date: day, attendance_period: body.attendance_period,
          }))),
        );
      })();
    },
  });
  addRoute(app, service, {
    method: 'POST',
    path: 'huixiao/events/:id/invitations/temporary',
    permission: 'huixiao.invite',
    message: '临时邀约已添加',
    handler: (ctx) => {
      const body = validateBody('HuixiaoTemporaryInvitationRequest', ctx.body, {
        customer_name: { type: 'string', required: true, min: 1, max: 50 }, customer_phone: { type: 'string', required: true, min: 1, max: 30 },
        store_id: { type: 'string', max: 64 }, auto_checkin: { type: 'boolean' }, staff_id: { type: 'any' }, ...planRules,
        attendance_date: { type: 'string', required: true, max: 40 }, attendance_period: { type: 'string', required: true, oneof: PERIODS },
      });
      const user = requireUser(ctx);
      const event = load(EVENTS, ctx.params.id);
      const day = planDay(event, body.attendance_date);
      if (body.auto_checkin === true) startedOnly(event);
      const store = str(body.store_id);
      if (store) requireNamedStore(db, user, store);
      const now = new Date().toISOString();
      return presentInvitation(insertRecord(db, INVITATIONS, crypto.randomUUID(), invitation(user, event, {
        customer_id: '', customer_name: body.customer_name, customer_phone: body.customer_phone, store_id: store,
        invite_type: 'temporary', attendance_date: day, attendance_period: period(body.attendance_period), remark: str(body.remark),
        ...(body.auto_checkin === true ? { checkin_status: 'checked_in', checkin_at: now } : {}),
      })));
    },
  });
  addRoute(app, service, {
    method: 'PUT',
    path: 'huixiao/invitations/:id',
    permission: { any: ['huixiao.invite', 'huixiao.checkin'] },
    message: '邀约已更新',
    handler: (ctx) => {
      const body = validateBody('HuixiaoInvitationUpdateRequest', ctx.body, { checkin_status: { type: 'string', oneof: ['checked_in'] }, ...planRules });
      const user = requireUser(ctx);
      return db.transaction(() => {
        const rec = load(INVITATIONS, ctx.params.id);
        ownInvitation(user, rec);
        const event = load(EVENTS, str(rec.data.event_id));
        const next: Doc = { ...rec.data };
        if (body.checkin_status === 'checked_in') {
          if (!hasPermission(user, 'huixiao.checkin')) throw new ApiError(403, '当前账号暂无会销签到权限');
          startedOnly(event);
          if (rec.data.checkin_status !== 'checked_in') Object.assign(next, { checkin_status: 'checked_in', checkin_at: new Date().toISOString() });
        }
        if (body.attendance_date !== undefined || body.attendance_period !== undefined) {
          next.attendance_date = planDay(event, body.attendance_date);
          next.attendance_period = period(body.attendance_period);
        }
        if (body.remark !== undefined) next.remark = str(body.remark);
        const out = updateRecord(db, INVITATIONS, rec.id, next);
        if (out === 'missing' || out === 'conflict') throw notFound();
        return presentInvitation(out);
      })();
    },
  });
  addRoute(app, service, {
    method: 'DELETE',
    path: 'huixiao/invitations/:id',
    permission: 'huixiao.invitation.delete',
    handler: (ctx) => {
      const user = requireUser(ctx);
      db.transaction(() => {
        const rec = load(INVITATIONS, ctx.params.id);
        ownInvitation(user, rec);
        deleteRecord(db, INVITATIONS, rec.id);
      })();
      return NO_CONTENT;
    },
  });
  addRoute(app, service, {
    method: 'GET',
    path: 'huixiao/events/:id/stats',
    permission: 'huixiao.view',
    handler: (ctx) => {
      const event = load(EVENTS, ctx.params.id);
      const invitations = invitationsOf(db, event.id);
      const orders = allRecords(db, ORDERS).filter((o) => o.data.activity_id === event.id && o.data.status !== 'cancelled');
      const amount = orders.reduce((sum, o) => sum + (Number(o.data.total_amount) || 0), 0);
      return {
        invitation_count: invitations.length,
        participation_count: invitations.filter((r) => r.data.checkin_status === 'checked_in').length,
        order_amount: Math.round(amount * 100) / 100,
      };
    },
  });
}
