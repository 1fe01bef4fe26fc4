// The shared customer pool: its list and counters, editing, follow-ups, claiming (within the
// daily limit of the rule in force) and the pool rules.
import crypto from 'node:crypto';
import type { FastifyInstance } from 'fastify';
import { expectedVersion, pageOfRows } from '../../collections.ts';
import { NO_CONTENT } from '../../http/envelope.ts';
import { addRoute, requireUser, type Service } from '../../http/routes.ts';
import { deleteRecord, insertRecord, allRecords } from '../../records.ts';
import { batchIds, importCustomers } from '../customers/batch.ts';
import { addFollowUp, saveCustomer, updateCustomerFrom } from '../customers/routes.ts';
import { ApiError } from '../../http/envelope.ts';
import { getRecord, type Doc } from '../../records.ts';
import { requireStoreWrite } from '../../users.ts';
import { CUSTOMERS, canSeePoolCustomer, isTrue, listedCustomers, nowText, ownerOf, ownerOfUser, poolCounters, poolCustomer, presentCustomer, shanghaiDate, str } from '../customers/rules.ts';
import { POOL_CLAIMS, POOL_RULES, checkDailyLimit, poolRules, ruleList } from './rules.ts';

export function registerCustomerPool(app: FastifyInstance, service: Service): void {
  const { db } = service;

  addRoute(app, service, {
    method: 'GET',
    path: 'customer-pool',
    permission: 'customer_pool.view',
    handler: (ctx) => {
      const rows = listedCustomers(db, requireUser(ctx), ctx.query, true);
      return isTrue(ctx.query, 'statistics_only') ? poolCounters(rows) : pageOfRows(rows, ctx.query);
    },
  });

  addRoute(app, service, { method: 'GET', path: 'customer-pool/rules', permission: 'customer_pool.view', handler: () => poolRules(db) });

  addRoute(app, service, {
    method: 'PUT',
    path: 'customer-pool/rules',
    permission: 'customer_pool.rules_update',
    handler: (ctx) => {
      const rules = ruleList(ctx.body);
      db.transaction(() => {
        for (const r of allRecords(db, POOL_RULES)) deleteRecord(db, POOL_RULES, r.id);
        for (const rule of rules) insertRecord(db, POOL_RULES, crypto.randomUUID(), rule);
      })();
      return NO_CONTENT;
    },
  });

  addRoute(app, service, {
    method: 'PUT',
    path: 'customer-pool/:id',
    permission: 'customer_pool.update',
    handler: (ctx) => {
      const user = requireUser(ctx);
      const version = expectedVersion(ctx);
      return presentCustomer(db, db.transaction(() => updateCustomerFrom(db, user, poolCustomer(db, user, ctx.params.id), ctx.body, version))());
    },
  });

  addRoute(app, service, {
    method: 'POST',
    path: 'customer-pool/:id/follow-ups',
    permission: 'customer.follow_up',
    handler: (ctx) => {
      const user = requireUser(ctx);
      return db.transaction(() => addFollowUp(db, user, poolCustomer(db, user, ctx.params.id), ctx.body))();
    },
  });

  addRoute(app, service, {
    method: 'POST',
    path: 'customer-pool/:id/claim',
    permission: 'customer_pool.claim',
    handler: (ctx) => {
      const user = requireUser(ctx);
      db.transaction(() => {
        const stored = getRecord(db, CUSTOMERS, ctx.params.id);
        // someone else took it first: say so rather than "not found"
        if (stored && stored.data.is_in_pool !== true) throw new ApiError(409, '该客户已不在公海，可能已被他人领取');
        const rec = poolCustomer(db, user, ctx.params.id);
        checkDailyLimit(db, user.row.user_id);
        saveCustomer(db, rec, {
          ...rec.data,
          ...ownerOfUser(user),
          store_id: user.row.store_id || rec.data.store_id,
          is_in_pool: false,
          pool_entry_source: '',
          pool_entered_at: null,
        });
        insertRecord(db, POOL_CLAIMS, crypto.randomUUID(), { user_id: user.row.user_id, customer_id: rec.id, date: shanghaiDate(), claimed_at: nowText() });
      })();
      return NO_CONTENT;
    },
  });

  // Administrators hand pool customers out in bulk; the claims' daily limit does not apply.
  addRoute(app, service, {
    method: 'POST',
    path: 'customer-pool/batch-assign',
    permission: 'customer_pool.batch_assign',
    handler: (ctx) => {
      const user = requireUser(ctx);
      if (!user.isAdmin) throw new ApiError(403, '仅管理员可批量分配公海客户');
      const ids = batchIds(ctx.body);
      const body = ctx.body as Doc;
      const owner = typeof body.owner_id === 'string' && body.owner_id ? ownerOf(db, body.owner_id) : undefined;
      if (!owner) throw new ApiError(400, '负责员工不存在', [{ field: 'owner_id', message: '负责员工不存在' }]);
      let assigned = 0;
      db.transaction(() => {
        for (const id of ids) {
          const rec = getRecord(db, CUSTOMERS, id);
          if (!rec || !canSeePoolCustomer(user, rec.data)) continue;
          saveCustomer(db, rec, { ...rec.data, owner_id: owner.owner_id, owner_employee_id: owner.owner_employee_id, is_in_pool: false, pool_entry_source: '', pool_entered_at: null });
          assigned += 1;
        }
      })();
      return { assigned_count: assigned };
    },
  });

  addRoute(app, service, {
    method: 'POST',
    path: 'customer-pool/batch-import',
    permission: 'customer.import',
    handler: (ctx) => {
      const user = requireUser(ctx);
      const body = (ctx.body ?? {}) as Doc;
      const store = typeof body.store_id === 'string' && body.store_id ? getRecord(db, 'stores', body.store_id) : undefined;
      if (!store) throw new ApiError(400, '门店不存在', [{ field: 'store_id', message: '门店不存在' }]);
      requireStoreWrite(db, user, store.id);
      return importCustomers(db, body.customers, { store: { store_id: store.id, store_name_snapshot: str(store.data.store_name) }, pool: true });
    },
  });
}
