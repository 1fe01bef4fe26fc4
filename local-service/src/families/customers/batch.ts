// Customers in bulk: delete, assign owners, change store, and the CSV import (rows matched
// with existing customers by id card, else by name and phone).
import crypto from 'node:crypto';
import type { FastifyInstance } from 'fastify';
import type { DB } from '../../db.ts';
import { ApiError } from '../../http/envelope.ts';
import { addRoute, requireUser, type Service } from '../../http/routes.ts';
import { isCalendarDate, validateBody } from '../../http/validate.ts';
import { allRecords, deleteRecord, getRecord, idsWithIdentity, insertRecord, type Doc } from '../../records.ts';
import { actingStores, requireStoreWrite, type AuthUser } from '../../users.ts';
import { availableCents } from '../customer-balances/rules.ts';
import { saveCustomer } from './routes.ts';
import { CATEGORIES, CUSTOMERS, FOLLOW_UPS, RELATIVES, TAGS, canSeeCustomer, nowText, ownerOf, str, type Owner } from './rules.ts';

const MAX_BATCH = 1000;

/** The distinct ids of the body's `customer_ids` (1 to 1000 texts). */
export function batchIds(body: unknown, field = 'customer_ids'): string[] {
  const input = validateBody('CustomerBatchRequest', body, { [field]: { type: 'array', required: true, max: MAX_BATCH } });
  const ids = input[field] as unknown[];
  if (ids.length === 0 || !ids.every((id) => typeof id === 'string' && id !== '')) {
    throw new ApiError(400, '请先选择客户', [{ field, message: '请先选择客户' }]);
  }
  return [...new Set(ids as string[])];
}

/**
 * The stored customers among `ids` the user may write (outside the pool, of a store the user acts
 * for or of none); unknown ids and the others are left out.
 */
function reachable(db: DB, user: AuthUser, ids: string[]) {
  const stores = actingStores(db, user);
  const writable = (data: Doc) => !stores || !str(data.store_id) || stores.includes(str(data.store_id));
  return ids.map((id) => getRecord(db, CUSTOMERS, id)).filter((r) => r !== undefined && canSeeCustomer(user, r.data) && writable(r.data)) as NonNullable<ReturnType<typeof getRecord>>[];
}

/** The store a batch writes its customers into: it exists and the user acts for it. */
function storeOf(db: DB, user: AuthUser, id: unknown): { store_id: string; store_name_snapshot: string } {
  const store = typeof id === 'string' && id ? getRecord(db, 'stores', id) : undefined;
  if (!store) throw new ApiError(400, '门店不存在', [{ field: 'store_id', message: '门店不存在' }]);
  requireStoreWrite(db, user, store.id);
  return { store_id: store.id, store_name_snapshot: str(store.data.store_name) };
}

function ownerNamed(db: DB, id: unknown): Owner {
  const owner = typeof id === 'string' && id ? ownerOf(db, id) : undefined;
  if (!owner) throw new ApiError(400, '负责员工不存在', [{ field: 'owner_id', message: '负责员工不存在' }]);
  return owner;
}

const PHONE = /^\+?\d{7,20}$/;
const ID_CARD = /^(\d{15}|\d{17}[\dX])$/;
const GENDERS: Record<string, string> = { 男: 'male', 女: 'female', male: 'male', female: 'female' };

/** One import row as stored fields; a row the server cannot take gives its reason. */
function importFields(db: DB, raw: unknown): Doc | string {
  if (!raw || typeof raw !== 'object' || Array.isArray(raw)) return '格式不正确';
  const row = raw as Doc;
  const name = str(row.customer_name).trim();
  if (!name || name.length > 50) return '客户姓名无效';
  const phone = str(row.phone).replace(/[\s-]/g, '');
  if (phone && !PHONE.test(phone)) return '联系电话格式不正确';
  const idCard = str(row.id_card).replace(/\s+/g, '').toUpperCase();
  if (idCard && !ID_CARD.test(idCard)) return '身份证号格式不正确';
  const birthday = str(row.birthday).trim();
  const fields: Doc = {
    customer_name: name,
    name,
    phone,
    id_card: idCard,
    passport: str(row.passport).slice(0, 30),
    gender: GENDERS[str(row.gender).trim()] ?? '',
    birthday: isCalendarDate(birthday) ? birthday : null,
    contact_email: str(row.contact_email).slice(0, 100),
    address: str(row.address).slice(0, 200),
    customer_type: str(row.customer_type) === 'enterprise' ? 'enterprise' : 'individual',
  };
  const level = str(row.category_name).trim();
  const category = level ? allRecords(db, CATEGORIES).find((c) => str(c.data.name) === level) : undefined;
  if (category) fields.category_id = category.id;
  const tagNames = str(row.tag_name).split('、').map((t) => t.trim()).filter(Boolean);
  const tags = allRecords(db, TAGS).filter((t) => tagNames.includes(str(t.data.name))).map((t) => t.id);
  const extra = Array.isArray(row.extra_fields) ? (row.extra_fields as Doc[]) : [];
  const extraValue = (n: string) => str(extra.find((e) => e && e.name === n)?.value).slice(0, 200);
  return { fields, tags, source: extraValue('客户来源'), destination: extraValue('意向目的地') };
}

export interface ImportTarget {
  owner?: Owner;
  store: { store_id: string; store_name_snapshot: string };
  pool: boolean;
}

/** Imports rows: an existing customer (same id card, else same name and phone) is updated, else created. */
export function importCustomers(db: DB, rows: unknown, target: ImportTarget): { imported: number; skipped: number; errors: number; items: Doc[] } {
  if (!Array.isArray(rows) || rows.length === 0 || rows.length > 5000) {
    throw new ApiError(400, '导入文件没有有效客户数据', [{ field: 'customers', message: '导入文件没有有效客户数据' }]);
  }
  let imported = 0;
  let skipped = 0;
  let errors = 0;
  const items: Doc[] = [];
  const seen = new Set<string>();
  db.transaction(() => {
    rows.forEach((raw, index) => {
      const read = importFields(db, raw);
      if (typeof read === 'string') {
        errors += 1;
        items.push({ row: index + 1, status: 'failed', reason: read });
        return;
      }
      const { fields, tags, source, destination } = read as { fields: Doc; tags: string[]; source: string; destination: string };
      const key = fields.id_card ? `card:${fields.id_card}` : `name:${fields.customer_name}|${fields.phone}`;
      if (seen.has(key)) {
        skipped += 1;
        items.push({ row: index + 1, status: 'skipped', reason: '文件中重复' });
        return;
      }
      seen.add(key);
      const sameCard = fields.id_card ? idsWithIdentity(db, CUSTOMERS, ['id_card'], str(fields.id_card)) : undefined;
      const match = allRecords(db, CUSTOMERS).find((c) =>
        sameCard ? sameCard.has(c.id) : str(c.data.customer_name) === fields.customer_name && str(c.data.phone) === fields.phone,
      );
      const placement: Doc = target.pool
        ? { is_in_pool: true, owner_id: '', owner_employee_id: '', pool_entry_source: 'batch_import', pool_entered_at: nowText() }
        : { is_in_pool: false, owner_id: target.owner?.owner_id ?? '', owner_employee_id: target.owner?.owner_employee_id ?? '' };
      if (match) {
        // a customer someone already works is not taken into the pool
        if (target.pool && match.data.is_in_pool !== true) {
          skipped += 1;
          items.push({ row: index + 1, status: 'skipped', reason: '客户已有负责人' });
          return;
        }
        const cf = { ...((match.data.custom_fields ?? {}) as Doc) };
        if (tags.length) cf.tag_ids = [...new Set([...((cf.tag_ids as string[]) ?? []), ...tags])];
        if (source) cf.source_remark = source;
        if (destination) cf.wanted_destination = destination;
        const kept = Object.fromEntries(Object.entries(fields).filter(([, v]) => v !== '' && v !== null));
        saveCustomer(db, match, { ...match.data, ...kept, ...placement, ...target.store, custom_fields: cf, ...(target.pool ? {} : { pool_entry_source: '', pool_entered_at: null }) });
      } else {
        const id = crypto.randomUUID();
        insertRecord(db, CUSTOMERS, id, {
          source: 'excel_import',
          status: 'active',
          total_spent: 0,
          order_count: 0,
          follow_up_count: 0,
          ...fields,
          ...placement,
          ...target.store,
          custom_fields: { tag_ids: tags, ...(source ? { source_remark: source } : {}), ...(destination ? { wanted_destination: destination } : {}) },
          customer_id: id,
          created_at: nowText(),
        });
      }
      imported += 1;
      items.push({ row: index + 1, status: match ? 'updated' : 'created' });
    });
  })();
  return { imported, skipped, errors, items };
}

export function registerCustomerBatches(app: FastifyInstance, service: Service): void {
  const { db } = service;

  addRoute(app, service, {
    method: 'DELETE',
    path: 'customers/batch',
    permission: 'customer.batch_delete',
    handler: (ctx) => {
      const user = requireUser(ctx);
      const ids = batchIds(ctx.body);
      let deleted = 0;
      db.transaction(() => {
        for (const rec of reachable(db, user, ids)) {
          // a customer holding money stays, as a single delete would refuse it
          if (availableCents(db, rec.id) !== 0) continue;
          for (const collection of [RELATIVES, FOLLOW_UPS]) {
            for (const r of allRecords(db, collection).filter((x) => x.data.customer_id === rec.id)) deleteRecord(db, collection, r.id);
          }
          deleteRecord(db, CUSTOMERS, rec.id);
          deleted += 1;
        }
      })();
      return { deleted_count: deleted };
    },
  });

  addRoute(app, service, {
    method: 'POST',
    path: 'customers/batch-assign',
    permission: 'customer.batch_assign',
    handler: (ctx) => {
      const user = requireUser(ctx);
      const ids = batchIds(ctx.body);
      const body = ctx.body as Doc;
      const owner = ownerNamed(db, body.owner_id);
      const store = body.store_id === undefined || body.store_id === '' ? {} : storeOf(db, user, body.store_id);
      const rows = reachable(db, user, ids);
      db.transaction(() => {
        for (const rec of rows) saveCustomer(db, rec, { ...rec.data, owner_id: owner.owner_id, owner_employee_id: owner.owner_employee_id, ...store });
      })();
      return { assigned_count: rows.length };
    },
  });

  addRoute(app, service, {
    method: 'POST',
    path: 'customers/batch-update-store',
    permission: 'customer.batch_update_store',
    handler: (ctx) => {
      const user = requireUser(ctx);
      const ids = batchIds(ctx.body);
      const store = storeOf(db, user, (ctx.body as Doc).store_id);
      const rows = reachable(db, user, ids);
      db.transaction(() => {
        for (const rec of rows) saveCustomer(db, rec, { ...rec.data, ...store });
      })();
      return { updated_count: rows.length };
    },
  });

  addRoute(app, service, {
    method: 'POST',
    path: 'customers/batch-import',
    permission: 'customer.import',
    handler: (ctx) => {
      const user = requireUser(ctx);
      const body = (ctx.body ?? {}) as Doc;
      const owner = ownerNamed(db, body.owner_id);
      return importCustomers(db, body.customers, { owner, store: storeOf(db, user, body.store_id), pool: false });
    },
  });
}
