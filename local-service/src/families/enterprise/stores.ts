// Store writes: create and update, status, the one primary store, operating data, the delete
// impact and the transfer of a store's assets before it goes, the members (memberships held on
// the employee files, with a post and a data scope per store) and the manager.
import type { FastifyInstance } from 'fastify';
import type { DB } from '../../db.ts';
import { shanghaiDayOf } from '../../dates.ts';
import { ApiError, NO_CONTENT } from '../../http/envelope.ts';
import { addRoute, requireUser, type RouteContext, type Service } from '../../http/routes.ts';
import { validateBody, type Rules } from '../../http/validate.ts';
import { allRecords, deleteRecord, getRecord, insertRecord, updateRecord, valueTaken, type Doc, type StoredRecord } from '../../records.ts';
import { requireStoreWrite } from '../../users.ts';
import { syncAccount } from '../employees/routes.ts';
import crypto from 'node:crypto';

export const STORES = 'stores';
export const POSTS = 'store-posts';
export const ROLES_IN_STORE = ['manager', 'member', 'sales', 'planner', 'finance', 'customer_service', 'other'];
const text = (v: unknown) => (typeof v === 'string' ? v.trim() : '');
const disabled = (s: Doc) => s.status === 'inactive' || s.status === 'merged';
const INACTIVE_PEOPLE = ['resigned', 'suspended', 'inactive', '离职', '停职', '停用'];

const storeRules: Rules = {
  store_name: { type: 'string', required: true, max: 50 },
  store_code: { type: 'string', max: 30 },
  phone: { type: 'string', max: 30 },
  status: { type: 'string', oneof: ['active', 'inactive'] },
  address: { type: 'string', max: 200 },
  sort: { type: 'integer', min: 0, max: 100000 },
  is_primary: { type: 'boolean' },
};

const postKey = (storeId: string, employeeId: string) => `${storeId}:${employeeId}`;

/** Members: employee files whose store list holds the store, with their post there. */
export function storeMembers(db: DB, storeId: string): Doc[] {
  return allRecords(db, 'employees')
    .filter((e) => Array.isArray(e.data.store_ids) && (e.data.store_ids as unknown[]).includes(storeId))
    .map((e) => {
      const post = getRecord(db, POSTS, postKey(storeId, e.id))?.data ?? {};
      return {
        employee_id: e.id,
        user_id: text(e.data.user_id),
        role_in_store: text(post.role_in_store) || 'member',
        data_scope: text(post.data_scope) || 'own_stores',
        is_primary: e.data.primary_store_id === storeId,
        status: INACTIVE_PEOPLE.includes(text(e.data.status)) ? 'inactive' : 'active',
        effective_from: text(post.effective_from) || text(e.data.entry_date) || shanghaiDayOf(e.data.created_at),
      };
    });
}

function writePost(db: DB, storeId: string, employeeId: string, data: Doc): void {
  const key = postKey(storeId, employeeId);
  const old = getRecord(db, POSTS, key);
  if (old) updateRecord(db, POSTS, key, { ...old.data, ...data }, old.version);
  else insertRecord(db, POSTS, key, { role_in_store: 'member', data_scope: 'own_stores', effective_from: new Date().toISOString().slice(0, 10), ...data });
}

function saveEmployee(db: DB, rec: StoredRecord, data: Doc): void {
  const out = updateRecord(db, 'employees', rec.id, { ...rec.data, ...data, updated_at: new Date().toISOString() }, rec.version);
  if (out === 'missing' || out === 'conflict') throw new ApiError(409, '数据已被其他操作更新，请刷新后重试');
  syncAccount(db, out.data);
}

function present(db: DB, rec: StoredRecord): Doc {
  return { ...rec.data, id: rec.id, store_id: rec.id, employee_count: storeMembers(db, rec.id).filter((m) => m.status === 'active').length, created_at: rec.data.created_at ?? rec.created_at };
}

/** Another store loses its primary mark. */
function clearPrimary(db: DB, except: string): void {
  for (const s of allRecords(db, STORES)) if (s.id !== except && s.data.is_primary === true) updateRecord(db, STORES, s.id, { ...s.data, is_primary: false }, s.version);
}

/** What has to move before the store goes. */
export function deleteImpact(db: DB, storeId: string): Doc {
  const count = (name: string, field: string) => allRecords(db, name).filter((r) => r.data[field] === storeId).length;
  const items = [
    { asset_label: '员工成员关系', count: storeMembers(db, storeId).length },
    { asset_label: '客户', count: count('customers', 'store_id') },
    { asset_label: '订单', count: count('orders', 'store_id') },
  ].filter((i) => i.count > 0);
  const target_candidates = allRecords(db, STORES)
    .filter((s) => s.id !== storeId && !disabled(s.data))
    .map((s) => ({ store_id: s.id, store_name: text(s.data.store_name) }));
  return { items, target_candidates };
}

export function registerStoreWrites(app: FastifyInstance, service: Service): void {
  const { db } = service;
  const load = (id: string) => {
    const rec = getRecord(db, STORES, id);
    if (!rec) throw new ApiError(404, '门店不存在或已被删除');
    return rec;
  };
  // Every write to an existing store: only a store the signed-in user acts for.
  const loadForWrite = (ctx: RouteContext) => {
    const rec = load(ctx.params.id);
    requireStoreWrite(db, requireUser(ctx), rec.id);
    return rec;
  };
  const update = (rec: StoredRecord, data: Doc) => {
    const out = updateRecord(db, STORES, rec.id, { ...rec.data, ...data }, rec.version);
    if (out === 'missing') throw new ApiError(404, '门店不存在或已被删除');
    if (out === 'conflict') throw new ApiError(409, '数据已被其他操作更新，请刷新后重试');
    return out;
  };
  const employee = (id: string) => {
    const rec = getRecord(db, 'employees', id);
    if (!rec) throw new ApiError(404, '员工不存在或已被删除');
    return rec;
  };
  const member = (storeId: string, employeeId: string) => {
    const m = storeMembers(db, storeId).find((x) => x.employee_id === employeeId);
    if (!m) throw new ApiError(400, '该员工不是本门店成员');
    return m;
  };
  const fields = (input: Doc) => ({
    store_name: text(input.store_name),
    ...(input.store_code !== undefined ? { store_code: text(input.store_code) } : {}),
    phone: text(input.phone),
    status: input.status === 'inactive' ? 'inactive' : 'active',
    address: text(input.address),
    sort: typeof input.sort === 'number' ? input.sort : 0,
  });
  // an employee import names its store by name, and the store list shows the code: each names one store
  const uniqueStore = (data: Doc, exceptId = '') => {
    if (valueTaken(db, STORES, 'store_name', text(data.store_name), exceptId)) throw new ApiError(409, '门店名称已存在');
    if (valueTaken(db, STORES, 'store_code', text(data.store_code), exceptId)) throw new ApiError(409, '门店编码已存在');
  };

  addRoute(app, service, {
    method: 'POST', path: 'stores', permission: 'store.create',
    handler: (ctx) => {
      const input = validateBody('StoreRequest', ctx.body, storeRules);
      const data = fields(input);
      if (!data.store_name) throw new ApiError(400, '门店名称不能为空');
      uniqueStore(data);
      const primary = input.is_primary === true;
      if (primary && data.status === 'inactive') throw new ApiError(400, '主门店不能停用');
      const id = crypto.randomUUID();
      if (primary) clearPrimary(db, id);
      insertRecord(db, STORES, id, { store_id: id, store_code: '', ...data, is_primary: primary, manager_employee_id: '', manager_user_id: '', created_at: new Date().toISOString() });
      return present(db, load(id));
    },
  });
  addRoute(app, service, {
    method: 'PUT', path: 'stores/:id', permission: 'store.update',
    handler: (ctx) => {
      const rec = loadForWrite(ctx);
      const input = validateBody('StoreRequest', ctx.body, storeRules);
      const data = fields(input);
      if (!data.store_name) throw new ApiError(400, '门店名称不能为空');
      uniqueStore(data, rec.id);
      if (rec.data.is_primary === true && data.status === 'inactive') throw new ApiError(400, '主门店不能停用');
      return present(db, update(rec, data));
    },
  });
  addRoute(app, service, {
    method: 'PUT', path: 'stores/:id/status', permission: 'store.update',
    handler: (ctx) => {
      const rec = loadForWrite(ctx);
      const input = validateBody('StoreStatusRequest', ctx.body, { status: { type: 'string', required: true, oneof: ['active', 'inactive'] } });
      if (rec.data.is_primary === true && input.status === 'inactive') throw new ApiError(400, '主门店不能停用');
      update(rec, { status: input.status });
      return NO_CONTENT;
    },
  });
  addRoute(app, service, {
    method: 'PUT', path: 'stores/:id/primary', permission: 'store.update',
    handler: (ctx) => {
      const rec = loadForWrite(ctx);
      if (disabled(rec.data)) throw new ApiError(400, '停用门店不能设为主门店');
      clearPrimary(db, rec.id);
      update(load(rec.id), { is_primary: true });
      return NO_CONTENT;
    },
  });
  addRoute(app, service, {
    method: 'PUT', path: 'stores/:id/profile', permission: 'store.profile.update',
    handler: (ctx) => {
      const rec = loadForWrite(ctx);
      const input = validateBody('StoreProfileRequest', ctx.body, { phone: { type: 'string', max: 30 }, address: { type: 'string', max: 200 } });
      update(rec, { phone: text(input.phone), address: text(input.address) });
      return NO_CONTENT;
    },
  });
  addRoute(app, service, {
    method: 'GET', path: 'stores/:id/delete-impact', permission: 'store.delete',
    handler: (ctx) => deleteImpact(db, loadForWrite(ctx).id),
  });
  addRoute(app, service, {
    method: 'POST', path: 'stores/:id/transfer-delete', permission: 'store.delete',
    handler: (ctx) => {
      const rec = loadForWrite(ctx);
      if (rec.data.is_primary === true) throw new ApiError(400, '主门店不能删除');
      const input = validateBody('StoreTransferRequest', ctx.body, { target_store_id: { type: 'uuid', required: true } });
      const target = getRecord(db, STORES, text(input.target_store_id));
      if (!target || target.id === rec.id || disabled(target.data)) throw new ApiError(400, '资产转入门店需为其它启用门店');
      requireStoreWrite(db, requireUser(ctx), target.id);
      db.transaction(() => {
        for (const e of allRecords(db, 'employees')) {
          const ids = Array.isArray(e.data.store_ids) ? (e.data.store_ids as string[]) : [];
          if (!ids.includes(rec.id) && e.data.primary_store_id !== rec.id) continue;
          const moved = [...new Set(ids.map((id) => (id === rec.id ? target.id : id)))];
          const primary = e.data.primary_store_id === rec.id ? target.id : e.data.primary_store_id;
          saveEmployee(db, e, { store_ids: moved, primary_store_id: primary, primary_store_name: text(getRecord(db, STORES, text(primary))?.data.store_name) });
          deleteRecord(db, POSTS, postKey(rec.id, e.id));
        }
        for (const name of ['customers', 'orders']) {
          for (const r of allRecords(db, name)) if (r.data.store_id === rec.id) updateRecord(db, name, r.id, { ...r.data, store_id: target.id, store_name: target.data.store_name }, r.version);
        }
        db.prepare('UPDATE users SET store_id = ? WHERE store_id = ?').run(target.id, rec.id);
        deleteRecord(db, STORES, rec.id);
      })();
      return NO_CONTENT;
    },
  });

  addRoute(app, service, {
    method: 'GET', path: 'stores/:id/members', permission: { any: ['store.member.view', 'employee.view'] },
    handler: (ctx) => storeMembers(db, load(ctx.params.id).id),
  });
  const postRules: Rules = { role_in_store: { type: 'string', oneof: ROLES_IN_STORE.filter((r) => r !== 'manager') } };
  addRoute(app, service, {
    method: 'POST', path: 'stores/:id/members', permission: 'store.member.manage',
    handler: (ctx) => {
      const store = loadForWrite(ctx);
      const input = validateBody('StoreMemberRequest', ctx.body, { employee_id: { type: 'uuid', required: true }, ...postRules, data_scope: { type: 'string', oneof: ['own_stores'] } });
      const e = employee(text(input.employee_id));
      const ids = Array.isArray(e.data.store_ids) ? (e.data.store_ids as string[]) : [];
      if (ids.includes(store.id)) throw new ApiError(400, '该员工已是本门店成员');
      if (disabled(store.data)) throw new ApiError(400, '停用门店不能添加成员');
      const primary = text(e.data.primary_store_id) || store.id;
      saveEmployee(db, e, { store_ids: [...ids, store.id], primary_store_id: primary, primary_store_name: text(getRecord(db, STORES, primary)?.data.store_name) });
      writePost(db, store.id, e.id, { role_in_store: text(input.role_in_store) || 'member', data_scope: 'own_stores', effective_from: new Date().toISOString().slice(0, 10) });
      return NO_CONTENT;
    },
  });
  addRoute(app, service, {
    method: 'PUT', path: 'stores/:id/members/:employee_id', permission: 'store.member.manage',
    handler: (ctx) => {
      const store = loadForWrite(ctx);
      const m = member(store.id, ctx.params.employee_id);
      const input = validateBody('StoreMemberUpdate', ctx.body, { ...postRules, is_primary: { type: 'boolean' } });
      if (input.role_in_store !== undefined) {
        if (store.data.manager_employee_id === m.employee_id) throw new ApiError(400, '负责人岗位需通过任命负责人维护');
        writePost(db, store.id, m.employee_id as string, { role_in_store: input.role_in_store });
      }
      if (input.is_primary === true) {
        const e = employee(m.employee_id as string);
        saveEmployee(db, e, { primary_store_id: store.id, primary_store_name: text(store.data.store_name) });
      }
      return NO_CONTENT;
    },
  });
  addRoute(app, service, {
    method: 'DELETE', path: 'stores/:id/members/:employee_id', permission: 'store.member.manage',
    handler: (ctx) => {
      const store = loadForWrite(ctx);
      const m = member(store.id, ctx.params.employee_id);
      if (store.data.manager_employee_id === m.employee_id) throw new ApiError(400, '门店负责人不能移出门店，请先任命其他负责人');
      if (m.is_primary) throw new ApiError(400, '请先为该员工设置其它主门店，再移出当前门店');
      const e = employee(m.employee_id as string);
      saveEmployee(db, e, { store_ids: (e.data.store_ids as string[]).filter((id) => id !== store.id) });
      deleteRecord(db, POSTS, postKey(store.id, e.id));
      return NO_CONTENT;
    },
  });
  addRoute(app, service, {
    method: 'PUT', path: 'stores/:id/manager', permission: 'store.update',
    handler: (ctx) => {
      const store = loadForWrite(ctx);
      const input = validateBody('StoreManagerRequest', ctx.body, { employee_id: { type: 'uuid', required: true } });
      const m = storeMembers(db, store.id).find((x) => x.employee_id === input.employee_id);
      if (!m || m.status !== 'active') throw new ApiError(400, '负责人必须是本门店在职成员');
      const e = employee(m.employee_id as string);
      const account = text(e.data.user_id) && !['disabled', 'inactive'].includes(text(e.data.account_status));
      if (!account) throw new ApiError(400, '负责人需已开通并启用登录账号');
      const previous = text(store.data.manager_employee_id);
      if (previous && previous !== m.employee_id) writePost(db, store.id, previous, { role_in_store: 'member' });
      writePost(db, store.id, m.employee_id as string, { role_in_store: 'manager', data_scope: 'own_stores' });
      update(store, { manager_employee_id: m.employee_id, manager_user_id: m.user_id });
      return NO_CONTENT;
    },
  });
}

export { present as presentStore };
