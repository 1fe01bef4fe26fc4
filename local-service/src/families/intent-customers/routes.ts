// Leads (intent customers): list, one, register, edit, delete, assign (one or many),
// follow-ups, convert into a customer, sources, export and import. A converted lead is
// closed: edit, delete, assign and follow-up are refused.
import crypto from 'node:crypto';
import type { FastifyInstance } from 'fastify';
import { pageOfRows } from '../../collections.ts';
import type { DB } from '../../db.ts';
import { ApiError, NO_CONTENT } from '../../http/envelope.ts';
import { addRoute, requireUser, type RouteContext, type Service } from '../../http/routes.ts';
import { validateBody } from '../../http/validate.ts';
import { allRecords, deleteRecord, insertRecord, updateRecord, type Doc, type StoredRecord } from '../../records.ts';
import { actingStores, requireNamedStore, requireRecordStore, type AuthUser } from '../../users.ts';
import { batchIds } from '../customers/batch.ts';
import { CUSTOMERS, nowText, ownerOf, presentCustomer, str } from '../customers/rules.ts';
import { csvCell } from '../finance/rules.ts';
import { sendFile } from '../../http/export.ts';
import { convertLeadRecord, saveLead } from './convert.ts';
import { LEADS, LEAD_FOLLOW_UPS, LEAD_SOURCES, leadFields, leadFilter, leadOf, notConverted } from './rules.ts';

const present = (rec: StoredRecord): Doc => ({ ...rec.data, intent_customer_id: rec.id, version: rec.version, updated_at: rec.data.updated_at ?? rec.data.created_at });

const save = saveLead;

function listed(db: DB, q: Record<string, unknown>): Doc[] {
  return allRecords(db, LEADS)
    .map(present)
    .filter(leadFilter(q))
    .sort((a, b) => str(b.created_at).localeCompare(str(a.created_at)));
}

/** Registers one lead (the page's form or an import row). */
function register(db: DB, user: AuthUser, fields: Doc): StoredRecord {
  const id = crypto.randomUUID();
  return insertRecord(db, LEADS, id, {
    source: '',
    intended_destination: '',
    remark: '',
    travel_date: null,
    traveler_count: 1,
    budget: null,
    status: 'pending',
    owner_id: '',
    owner_name: '',
    follow_up_count: 0,
    store_id: user.row.store_id ?? '',
    ...fields,
    intent_customer_id: id,
    created_by: user.row.user_id,
    created_at: nowText(),
  });
}

const EXPORT_COLUMNS: readonly [string, (l: Doc) => unknown][] = [
  ['姓名', (l) => l.customer_name],
  ['手机号', (l) => l.phone],
  ['来源渠道', (l) => l.source],
  ['意向目的地', (l) => l.intended_destination],
  ['计划出行日期', (l) => l.travel_date],
  ['出行人数', (l) => l.traveler_count],
  ['预算', (l) => l.budget],
  ['状态', (l) => l.status],
  ['负责人', (l) => l.owner_name],
  ['备注', (l) => l.remark],
];

export function registerIntentCustomers(app: FastifyInstance, service: Service): void {
  const { db } = service;
  /** A stored lead is written only by users acting for its store. */
  const writableLead = (ctx: RouteContext): StoredRecord => {
    const rec = leadOf(db, ctx.params.id);
    requireRecordStore(db, requireUser(ctx), rec.data);
    return rec;
  };
  addRoute(app, service, {
    method: 'GET',
    path: 'intent-customers',
    permission: 'intent_customer.view',
    handler: (ctx) => pageOfRows(listed(db, ctx.query), ctx.query),
  });

  addRoute(app, service, {
    method: 'GET',
    path: 'intent-customers/sources',
    permission: 'intent_customer.view',
    handler: () => allRecords(db, LEAD_SOURCES).map((r) => ({ name: r.data.name })),
  });

  addRoute(app, service, {
    method: 'POST',
    path: 'intent-customers/sources',
    permission: 'intent_customer.create',
    handler: (ctx) => {
      const input = validateBody('IntentCustomerSourceRequest', ctx.body, { name: { type: 'string', required: true, max: 200 } });
      const name = (input.name as string).trim();
      if (!name) throw new ApiError(400, '请输入来源名称', [{ field: 'name', message: '请输入来源名称' }]);
      if ([...name].length > 50) throw new ApiError(400, '来源名称不能超过 50 个字符', [{ field: 'name', message: '来源名称不能超过 50 个字符' }]);
      return db.transaction(() => {
        if (allRecords(db, LEAD_SOURCES).some((r) => r.data.name === name)) throw new ApiError(409, '客户来源已存在');
        insertRecord(db, LEAD_SOURCES, crypto.randomUUID(), { name });
        return { name };
      })();
    },
  });

  addRoute(app, service, {
    method: 'GET',
    path: 'intent-customers/export',
    permission: 'intent_customer.export',
    handler: (ctx) => {
      const rows = listed(db, ctx.query);
      const csv = [EXPORT_COLUMNS.map(([h]) => h), ...rows.map((l) => EXPORT_COLUMNS.map(([, get]) => get(l)))].map((line) => line.map(csvCell).join(',')).join('\r\n');
      return sendFile(ctx.reply, Buffer.from(`\ufeff${csv}\r\n`, 'utf8'), 'intent-customers.csv', 'text/csv; charset=utf-8');
    },
  });

  addRoute(app, service, {
    method: 'POST',
    path: 'intent-customers/batch-assign',
    permission: 'intent_customer.assign',
    handler: (ctx) => {
      const ids = batchIds(ctx.body, 'intent_customer_ids');
      const body = ctx.body as Doc;
      const owner = typeof body.owner_id === 'string' && body.owner_id ? ownerOf(db, body.owner_id) : undefined;
      if (!owner) throw new ApiError(400, '请选择负责人', [{ field: 'owner_id', message: '请选择负责人' }]);
      let assigned = 0;
      const stores = actingStores(db, requireUser(ctx));
      db.transaction(() => {
        for (const id of ids) {
          const rec = allRecords(db, LEADS).find((r) => r.id === id);
          // converted leads keep their owner; leads of stores the user does not act for are left alone
          if (!rec || rec.data.status === 'converted') continue;
          if (stores && str(rec.data.store_id) && !stores.includes(str(rec.data.store_id))) continue;
          save(db, rec, { ...rec.data, owner_id: owner.owner_id, owner_name: owner.owner_name });
          assigned += 1;
        }
      })();
      return { assigned_count: assigned };
    },
  });

  addRoute(app, service, {
    method: 'POST',
    path: 'intent-customers/batch-import',
    permission: 'intent_customer.import',
    handler: (ctx) => {
      const user = requireUser(ctx);
      const input = validateBody('IntentCustomerImportRequest', ctx.body, { items: { type: 'array', required: true, max: 5000 } });
      const items = input.items as unknown[];
      const out: Doc[] = [];
      let created = 0;
      let skipped = 0;
      let failed = 0;
      db.transaction(() => {
        const phones = new Set(allRecords(db, LEADS).map((r) => str(r.data.phone)));
        items.forEach((raw, i) => {
          const row = (raw && typeof raw === 'object' ? raw : {}) as Doc;
          const rowNo = typeof row.source_row_no === 'number' ? row.source_row_no : i + 2;
          try {
            const { source_row_no: _n, ...body } = row;
            const fields = leadFields({ ...body, status: undefined }, false);
            if (phones.has(str(fields.phone))) {
              skipped += 1;
              out.push({ source_row_no: rowNo, status: 'skipped', reason: '手机号已登记' });
              return;
            }
            phones.add(str(fields.phone));
            register(db, user, fields);
            created += 1;
            out.push({ source_row_no: rowNo, status: 'created', reason: '' });
          } catch (error) {
            failed += 1;
            out.push({ source_row_no: rowNo, status: 'failed', reason: error instanceof ApiError ? error.message : '导入失败' });
          }
        });
      })();
      return { total: items.length, created, skipped, failed, items: out };
    },
  });

  addRoute(app, service, {
    method: 'GET',
    path: 'intent-customers/:id',
    permission: 'intent_customer.view',
    handler: (ctx) => present(leadOf(db, ctx.params.id)),
  });

  addRoute(app, service, {
    method: 'POST',
    path: 'intent-customers',
    permission: 'intent_customer.create',
    handler: (ctx) => {
      const user = requireUser(ctx);
      const fields = leadFields(ctx.body, false);
      if (typeof fields.store_id === 'string' && fields.store_id) requireNamedStore(db, user, fields.store_id);
      return present(db.transaction(() => register(db, user, fields))());
    },
  });

  addRoute(app, service, {
    method: 'PUT',
    path: 'intent-customers/:id',
    permission: 'intent_customer.update',
    handler: (ctx) => {
      const fields = leadFields(ctx.body, true);
      return present(
        db.transaction(() => {
          const rec = writableLead(ctx);
          notConverted(rec, '已转化意向客户不能编辑');
          if (typeof fields.store_id === 'string' && fields.store_id && fields.store_id !== rec.data.store_id) requireNamedStore(db, requireUser(ctx), fields.store_id);
          return save(db, rec, { ...rec.data, ...fields });
        })(),
      );
    },
  });

  addRoute(app, service, {
    method: 'DELETE',
    path: 'intent-customers/:id',
    permission: 'intent_customer.delete',
    handler: (ctx) => {
      db.transaction(() => {
        const rec = writableLead(ctx);
        notConverted(rec, '已转化意向客户不能删除');
        for (const f of allRecords(db, LEAD_FOLLOW_UPS).filter((x) => x.data.intent_customer_id === rec.id)) deleteRecord(db, LEAD_FOLLOW_UPS, f.id);
        deleteRecord(db, LEADS, rec.id);
      })();
      return NO_CONTENT;
    },
  });

  addRoute(app, service, {
    method: 'POST',
    path: 'intent-customers/:id/assign',
    permission: 'intent_customer.assign',
    handler: (ctx) => {
      const input = validateBody('IntentCustomerAssignRequest', ctx.body, { owner_id: { type: 'string', required: true, max: 64 } });
      const owner = ownerOf(db, input.owner_id as string);
      if (!owner) throw new ApiError(400, '请选择负责人', [{ field: 'owner_id', message: '请选择负责人' }]);
      return present(
        db.transaction(() => {
          const rec = writableLead(ctx);
          notConverted(rec, '已转化意向客户不能重新分配');
          return save(db, rec, { ...rec.data, owner_id: owner.owner_id, owner_name: owner.owner_name });
        })(),
      );
    },
  });

  addRoute(app, service, {
    method: 'GET',
    path: 'intent-customers/:id/follow-ups',
    permission: 'intent_customer.view',
    handler: (ctx) => {
      const rec = leadOf(db, ctx.params.id);
      const rows = allRecords(db, LEAD_FOLLOW_UPS).filter((f) => f.data.intent_customer_id === rec.id).reverse().map((f) => ({ ...f.data }));
      return pageOfRows(rows, ctx.query);
    },
  });

  addRoute(app, service, {
    method: 'POST',
    path: 'intent-customers/:id/follow-ups',
    permission: 'intent_customer.follow_up',
    handler: (ctx) => {
      const user = requireUser(ctx);
      const input = validateBody('IntentCustomerFollowUpRequest', ctx.body, {
        content: { type: 'string', required: true, min: 1, max: 1000 },
        type: { type: 'string', max: 20 },
        next_follow_at: { type: 'datetime', wallTime: true, nullable: true },
      });
      const next = typeof input.next_follow_at === 'string' && input.next_follow_at ? input.next_follow_at : null;
      return db.transaction(() => {
        const rec = writableLead(ctx);
        notConverted(rec, '已转化意向客户不能继续跟进');
        const id = crypto.randomUUID();
        const followUp = insertRecord(db, LEAD_FOLLOW_UPS, id, {
          follow_up_id: id,
          intent_customer_id: rec.id,
          content: (input.content as string).trim(),
          type: (input.type as string) || '其他',
          next_follow_at: next,
          user_id: user.row.user_id,
          user_name: user.row.real_name,
          created_at: nowText(),
        });
        save(db, rec, {
          ...rec.data,
          status: rec.data.status === 'pending' ? 'following' : rec.data.status,
          follow_up_count: (Number(rec.data.follow_up_count) || 0) + 1,
          next_follow_at: next,
        });
        return { ...followUp.data };
      })();
    },
  });

  addRoute(app, service, {
    method: 'POST',
    path: 'intent-customers/:id/convert',
    permission: 'intent_customer.convert',
    handler: (ctx) => {
      const user = requireUser(ctx);
      const customer = db.transaction(() => {
        const rec = writableLead(ctx);
        notConverted(rec, '该意向客户已完成转化');
        return convertLeadRecord(db, rec, user);
      })();
      return presentCustomer(db, customer);
    },
  });
}
