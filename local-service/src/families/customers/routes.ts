// Customers: the list with its filters and counters, one customer, create, update, delete,
// abandon to the pool, follow-ups, owner assignment, merge, relatives, tags, levels and the
// owner candidates.
import crypto from 'node:crypto';
import type { FastifyInstance } from 'fastify';
import { CONFLICT_MESSAGE, expectedVersion, pageOfRows } from '../../collections.ts';
import type { DB } from '../../db.ts';
import { ApiError, NO_CONTENT } from '../../http/envelope.ts';
import { addRoute, requireUser, type Service } from '../../http/routes.ts';
import { isUuid, validateBody } from '../../http/validate.ts';
import { allRecords, deleteRecord, getRecord, insertRecord, updateRecord, type Doc, type StoredRecord } from '../../records.ts';
import { requireStoreWrite, type AuthUser } from '../../users.ts';
import { availableCents, book } from '../customer-balances/rules.ts';
import { csvCell } from '../finance/rules.ts';
import { sendFile } from '../../http/export.ts';
import {
  CATEGORIES,
  CUSTOMERS,
  FOLLOW_UPS,
  RELATIVES,
  TAGS,
  customerCounters,
  customerFields,
  followUpFields,
  isTrue,
  listedCustomers,
  mergedCustomFields,
  nowText,
  ownerOf,
  ownerOfUser,
  presentCustomer,
  presentFollowUp,
  presentRelative,
  relativeFields,
  str,
  visibleCustomer,
  writableCustomer,
} from './rules.ts';

/** Writes a customer's new state, honouring a version the request names. */
export function saveCustomer(db: DB, rec: StoredRecord, data: Doc, version?: number): StoredRecord {
  if (version !== undefined && version !== rec.version) throw new ApiError(409, CONFLICT_MESSAGE);
  const out = updateRecord(db, CUSTOMERS, rec.id, { ...data, customer_id: rec.id }, rec.version);
  if (out === 'missing') throw new ApiError(404, 'record not found');
  if (out === 'conflict') throw new ApiError(409, CONFLICT_MESSAGE);
  return out;
}

/** Applies an update body to a stored customer (customers and pool alike). */
export function updateCustomerFrom(db: DB, user: AuthUser, rec: StoredRecord, body: unknown, version?: number): StoredRecord {
  const fields = customerFields(db, body, { partial: true });
  // moved to another store: only one the user acts for
  if (typeof fields.store_id === 'string' && fields.store_id && fields.store_id !== rec.data.store_id) requireStoreWrite(db, user, fields.store_id);
  const raw = body as Doc;
  const data: Doc = { ...rec.data, ...fields };
  delete data.custom_fields;
  data.custom_fields = mergedCustomFields(rec.data, raw.custom_fields as Doc | undefined, raw.tag_ids);
  return saveCustomer(db, rec, data, version);
}

/** Books a follow-up against a customer and notes it on the customer. */
export function addFollowUp(db: DB, user: AuthUser, rec: StoredRecord, body: unknown): Doc {
  const fields = followUpFields(body);
  const at = nowText();
  const id = crypto.randomUUID();
  const followUp = insertRecord(db, FOLLOW_UPS, id, {
    follow_up_id: id,
    customer_id: rec.id,
    content: fields.content,
    type: fields.type,
    follow_up_type: fields.type,
    next_follow_date: fields.next_follow_date,
    next_follow_up_at: fields.next_follow_date,
    user_id: user.row.user_id,
    user_name: user.row.real_name,
    actor_name: user.row.real_name,
    created_at: at,
  });
  const data = rec.data;
  saveCustomer(db, rec, {
    ...data,
    last_follow_up_at: at,
    follow_up_count: (typeof data.follow_up_count === 'number' ? data.follow_up_count : 0) + 1,
    ...(fields.next_follow_date ? { next_follow_date: fields.next_follow_date } : {}),
  });
  return presentFollowUp(followUp);
}

function followUpsOf(db: DB, customerId: string): StoredRecord[] {
  return allRecords(db, FOLLOW_UPS)
    .filter((r) => r.data.customer_id === customerId)
    .reverse();
}

/** Merges the duplicate `source` into `target`: its relatives, follow-ups, figures and balance move over. */
function merge(db: DB, user: AuthUser, target: StoredRecord, source: StoredRecord): StoredRecord {
  for (const collection of [RELATIVES, FOLLOW_UPS]) {
    for (const r of allRecords(db, collection).filter((x) => x.data.customer_id === source.id)) {
      updateRecord(db, collection, r.id, { ...r.data, customer_id: target.id });
    }
  }
  // orders and held coupons follow the surviving customer
  for (const collection of ['orders', 'coupons', 'coupon-records']) {
    for (const r of allRecords(db, collection).filter((x) => x.data.customer_id === source.id)) {
      updateRecord(db, collection, r.id, { ...r.data, customer_id: target.id, customer_name: str(target.data.customer_name) });
    }
  }
  const moved = availableCents(db, source.id);
  if (moved > 0) {
    const reason = `合并客户 ${str(source.data.customer_name)} 的余额`;
    book(db, { customerId: source.id, type: 'decrease', deltaCents: -moved, reason, operator: user.row.real_name });
    book(db, { customerId: target.id, type: 'increase', deltaCents: moved, reason, operator: user.row.real_name });
  }
  const a = target.data;
  const b = source.data;
  const sum = (k: string) => (typeof a[k] === 'number' ? (a[k] as number) : 0) + (typeof b[k] === 'number' ? (b[k] as number) : 0);
  const aFields = (a.custom_fields ?? {}) as Doc;
  const bFields = (b.custom_fields ?? {}) as Doc;
  const tags = [...new Set([...((aFields.tag_ids as string[]) ?? []), ...((bFields.tag_ids as string[]) ?? [])])];
  const later = (k: string) => (str(b[k]) > str(a[k]) ? b[k] : a[k]);
  const saved = saveCustomer(db, target, {
    ...a,
    total_spent: Math.round(sum('total_spent') * 100) / 100,
    order_count: sum('order_count'),
    follow_up_count: sum('follow_up_count'),
    last_follow_up_at: later('last_follow_up_at') ?? null,
    custom_fields: { ...bFields, ...aFields, tag_ids: tags },
    ...Object.fromEntries(['phone', 'wechat', 'id_card', 'passport', 'contact_email', 'address', 'birthday'].map((k) => [k, a[k] || b[k] || a[k]])),
  });
  deleteRecord(db, CUSTOMERS, source.id);
  return saved;
}

const CUSTOMER_EXPORT_COLUMNS: readonly [string, (c: Doc) => unknown][] = [
  ['客户姓名', (c) => c.customer_name],
  ['手机', (c) => c.phone],
  ['性别', (c) => (c.gender === 'male' ? '男' : c.gender === 'female' ? '女' : '')],
  ['生日', (c) => c.birthday],
  ['客户类型', (c) => c.customer_type],
  ['客户级别', (c) => c.category_name],
  ['负责人', (c) => c.owner_name],
  ['所属门店', (c) => c.store_name],
  ['成交额', (c) => c.total_spent],
  ['最近跟进', (c) => c.last_follow_up_at],
  ['创建时间', (c) => c.created_at],
];

const list = (db: DB, collection: string): Doc[] => allRecords(db, collection).map((r) => ({ id: r.id, ...r.data }));

export function registerCustomers(app: FastifyInstance, service: Service): void {
  const { db } = service;

  addRoute(app, service, {
    method: 'GET',
    path: 'customers',
    permission: 'customer.view',
    handler: (ctx) => {
      const user = requireUser(ctx);
      const rows = listedCustomers(db, user, ctx.query, false);
      if (isTrue(ctx.query, 'statistics_only')) return customerCounters(rows, isTrue(ctx.query, 'include_consumption_statistics'));
      // pickers send page_size beside (or instead of) per_page
      const paging = ctx.query.per_page === undefined && ctx.query.page_size !== undefined ? { ...ctx.query, per_page: ctx.query.page_size } : ctx.query;
      const page = pageOfRows(rows, paging);
      if (isTrue(ctx.query, 'include_follow_up')) {
        page.data = page.data.map((c) => ({ ...c, follow_ups: followUpsOf(db, str(c.customer_id)).slice(0, 3).map(presentFollowUp) }));
      }
      return page;
    },
  });

  addRoute(app, service, { method: 'GET', path: 'customers/tags', permission: 'customer.view', handler: () => list(db, TAGS) });
  addRoute(app, service, {
    method: 'GET',
    path: 'customers/categories',
    permission: 'customer.view',
    handler: () => list(db, CATEGORIES).sort((a, b) => Number(a.sort ?? 0) - Number(b.sort ?? 0)),
  });

  addRoute(app, service, {
    method: 'GET',
    path: 'customers/:id',
    permission: 'customer.view',
    handler: (ctx) => presentCustomer(db, visibleCustomer(db, requireUser(ctx), ctx.params.id, { orPool: true })),
  });

  addRoute(app, service, {
    method: 'POST',
    path: 'customers',
    permission: 'customer.create',
    handler: (ctx) => {
      const user = requireUser(ctx);
      const fields = customerFields(db, ctx.body, { partial: false });
      // a store named in the body: only one the user acts for
      if (typeof fields.store_id === 'string' && fields.store_id) requireStoreWrite(db, user, fields.store_id);
      const raw = ctx.body as Doc;
      const id = crypto.randomUUID();
      const owner = fields.owner_id ? {} : ownerOfUser(user);
      const storeId = (fields.store_id as string) || user.row.store_id || '';
      const rec = db.transaction(() =>
        insertRecord(db, CUSTOMERS, id, {
          customer_type: 'individual',
          source: 'other',
          status: 'active',
          gender: '',
          total_spent: 0,
          order_count: 0,
          follow_up_count: 0,
          is_in_pool: false,
          ...owner,
          ...fields,
          store_id: storeId,
          store_name_snapshot: fields.store_name_snapshot ?? str(getRecord(db, 'stores', storeId)?.data.store_name),
          custom_fields: mergedCustomFields({}, raw.custom_fields as Doc | undefined, raw.tag_ids),
          customer_id: id,
          created_at: nowText(),
        }),
      )();
      return presentCustomer(db, rec);
    },
  });

  addRoute(app, service, {
    method: 'PUT',
    path: 'customers/:id',
    permission: 'customer.update',
    handler: (ctx) => {
      const user = requireUser(ctx);
      const version = expectedVersion(ctx);
      return presentCustomer(db, db.transaction(() => updateCustomerFrom(db, user, writableCustomer(db, user, ctx.params.id), ctx.body, version))());
    },
  });

  addRoute(app, service, {
    method: 'DELETE',
    path: 'customers/:id',
    permission: 'customer.delete',
    handler: (ctx) => {
      const user = requireUser(ctx);
      db.transaction(() => {
        const rec = writableCustomer(db, user, ctx.params.id);
        if (availableCents(db, rec.id) !== 0) throw new ApiError(400, '客户余额不为零，不能删除');
        for (const collection of [RELATIVES, FOLLOW_UPS]) {
          for (const r of allRecords(db, collection).filter((x) => x.data.customer_id === rec.id)) deleteRecord(db, collection, r.id);
        }
        deleteRecord(db, CUSTOMERS, rec.id);
      })();
      return NO_CONTENT;
    },
  });

  addRoute(app, service, {
    method: 'POST',
    path: 'customers/export',
    permission: 'customer.export',
    idempotent: false,
    handler: (ctx) => {
      const user = requireUser(ctx);
      const body = (ctx.body ?? {}) as Doc;
      const ids = body.customer_ids;
      if (!Array.isArray(ids) || ids.length === 0 || ids.length > 10000 || !ids.every((id) => typeof id === 'string')) {
        throw new ApiError(400, '请选择要导出的客户', [{ field: 'customer_ids', message: '请选择要导出的客户' }]);
      }
      const wanted = new Set(ids as string[]);
      // only customers this user may see leave the server, in the list's order
      const rows = listedCustomers(db, user, {}, false).filter((c) => wanted.has(str(c.customer_id)));
      const csv = [CUSTOMER_EXPORT_COLUMNS.map(([h]) => h), ...rows.map((c) => CUSTOMER_EXPORT_COLUMNS.map(([, get]) => get(c)))]
        .map((line) => line.map(csvCell).join(','))
        .join('\r\n');
      return sendFile(ctx.reply, Buffer.from(`\ufeff${csv}\r\n`, 'utf8'), 'customers.csv', 'text/csv; charset=utf-8');
    },
  });

  addRoute(app, service, {
    method: 'POST',
    path: 'customers/:id/abandon',
    permission: 'customer.update',
    handler: (ctx) => {
      const user = requireUser(ctx);
      db.transaction(() => {
        const rec = writableCustomer(db, user, ctx.params.id);
        saveCustomer(db, rec, {
          ...rec.data,
          is_in_pool: true,
          pool_entry_source: 'manual_reclaim',
          pool_entered_at: nowText(),
          owner_id: '',
          owner_employee_id: '',
        });
      })();
      return NO_CONTENT;
    },
  });

  addRoute(app, service, {
    method: 'GET',
    path: 'customers/:id/follow-ups',
    permission: 'customer.view',
    handler: (ctx) => {
      const rec = visibleCustomer(db, requireUser(ctx), ctx.params.id, { orPool: true });
      return pageOfRows(followUpsOf(db, rec.id).map(presentFollowUp), ctx.query);
    },
  });

  addRoute(app, service, {
    method: 'POST',
    path: 'customers/:id/follow-ups',
    permission: 'customer.follow_up',
    handler: (ctx) => {
      const user = requireUser(ctx);
      return db.transaction(() => addFollowUp(db, user, writableCustomer(db, user, ctx.params.id), ctx.body))();
    },
  });

  addRoute(app, service, {
    method: 'POST',
    path: 'customers/:id/assign',
    permission: 'customer.update',
    handler: (ctx) => {
      const user = requireUser(ctx);
      const input = validateBody('CustomerAssignRequest', ctx.body, { owner_id: { type: 'string', required: true, max: 64 } });
      const owner = ownerOf(db, input.owner_id as string);
      if (!owner) throw new ApiError(400, '负责员工不存在', [{ field: 'owner_id', message: '负责员工不存在' }]);
      const rec = db.transaction(() => {
        const current = writableCustomer(db, user, ctx.params.id);
        return saveCustomer(db, current, { ...current.data, owner_id: owner.owner_id, owner_employee_id: owner.owner_employee_id });
      })();
      return presentCustomer(db, rec);
    },
  });

  addRoute(app, service, {
    method: 'POST',
    path: 'customers/:id/merge',
    permission: 'customer.update',
    handler: (ctx) => {
      const user = requireUser(ctx);
      const input = validateBody('CustomerMergeRequest', ctx.body, { source_customer_id: { type: 'uuid', required: true } });
      if (input.source_customer_id === ctx.params.id) throw new ApiError(400, '不能将客户合并到其本身');
      const rec = db.transaction(() => {
        const target = writableCustomer(db, user, ctx.params.id);
        const source = writableCustomer(db, user, input.source_customer_id as string);
        return merge(db, user, target, source);
      })();
      return presentCustomer(db, rec);
    },
  });

  // ---- relatives ----

  const relativeOf = (customerId: string, relativeId: string) => {
    const rec = isUuid(relativeId) ? getRecord(db, RELATIVES, relativeId) : undefined;
    if (!rec || rec.data.customer_id !== customerId) throw new ApiError(404, 'record not found');
    return rec;
  };

  addRoute(app, service, {
    method: 'GET',
    path: 'customers/:id/relatives',
    permission: 'customer.view',
    handler: (ctx) => {
      const rec = visibleCustomer(db, requireUser(ctx), ctx.params.id, { orPool: true });
      return allRecords(db, RELATIVES).filter((r) => r.data.customer_id === rec.id).map(presentRelative);
    },
  });

  addRoute(app, service, {
    method: 'POST',
    path: 'customers/:id/relatives',
    permission: 'customer.update',
    handler: (ctx) => {
      const customer = writableCustomer(db, requireUser(ctx), ctx.params.id);
      const fields = relativeFields(ctx.body);
      const id = crypto.randomUUID();
      return presentRelative(insertRecord(db, RELATIVES, id, { ...fields, relative_id: id, customer_id: customer.id, created_at: nowText() }));
    },
  });

  addRoute(app, service, {
    method: 'PUT',
    path: 'customers/:id/relatives/:relativeId',
    permission: 'customer.update',
    handler: (ctx) => {
      const customer = writableCustomer(db, requireUser(ctx), ctx.params.id);
      const fields = relativeFields(ctx.body);
      const rec = db.transaction(() => {
        const current = relativeOf(customer.id, ctx.params.relativeId);
        const out = updateRecord(db, RELATIVES, current.id, { ...current.data, ...fields });
        if (typeof out === 'string') throw new ApiError(404, 'record not found');
        return out;
      })();
      return presentRelative(rec);
    },
  });

  addRoute(app, service, {
    method: 'DELETE',
    path: 'customers/:id/relatives/:relativeId',
    permission: 'customer.update',
    handler: (ctx) => {
      const customer = writableCustomer(db, requireUser(ctx), ctx.params.id);
      deleteRecord(db, RELATIVES, relativeOf(customer.id, ctx.params.relativeId).id);
      return NO_CONTENT;
    },
  });

  // The users a customer or lead may be handed to: the active accounts of the tenant.
  addRoute(app, service, {
    method: 'GET',
    path: 'users/intent-customer-owner-candidates',
    permission: { any: ['customer.view', 'intent_customer.view'] },
    handler: () =>
      (db.prepare("SELECT user_id, username, real_name, employee_id, store_id FROM users WHERE status = 'active' ORDER BY created_at, username").all() as Doc[]).map(
        (u) => ({ ...u, id: u.user_id, name: u.real_name }),
      ),
  });
}
