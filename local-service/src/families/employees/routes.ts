// The tenant's employees: the records with their login accounts. Every write goes through the
// privilege rules in rules.ts; the account fields are kept in step with the users table.
import crypto from 'node:crypto';
import type { FastifyInstance } from 'fastify';
import { hashPassword, revokeAllTokens } from '../../auth.ts';
import { filterConditions, registerCollection, type QueryFilter } from '../../collections.ts';
import type { DB } from '../../db.ts';
import { ApiError } from '../../http/envelope.ts';
import { addRoute, finishWith, requireUser, type RouteContext, type Service } from '../../http/routes.ts';
import { validateBody } from '../../http/validate.ts';
import { allRecords, getRecord, insertRecord, queryRecords, updateRecord, type Doc, type StoredRecord } from '../../records.ts';
import { hasPermission, requireStoreWrite, userByName, userById, type AuthUser } from '../../users.ts';
import { passwordAcceptable } from '../account/rules.ts';
import { sendFile, xlsxBuffer } from '../../http/export.ts';
import { roleId } from '../../seed.ts';
import { readUpload, requireFile, uploadFingerprint } from '../files/upload.ts';
import { IMPORT_MAX_BYTES, planImport, TEXT_IMPORT_TOO_LARGE, writeImport } from './import.ts';
import {
  accountOf,
  checkPasswordReset,
  checkRoleAssignable,
  checkTargetChange,
  employeeBodyRules,
  initialPassword,
  storeIdList,
  TEXT_PASSWORD_RULE,
} from './rules.ts';

const filters: Record<string, QueryFilter> = {
  // The pickers send keyword (name or phone), the employee page sends name.
  keyword: { op: 'like', fields: ['name', 'phone', 'employee_no'] },
  name: { op: 'like' },
  department_id: { op: 'eq' },
  role_id: { op: 'eq' },
  store_id: { op: 'eq', field: 'primary_store_id' },
  status: { op: 'eq' },
  start_date: { op: 'gte', field: 'entry_date' },
  end_date: { op: 'lte', field: 'entry_date' },
};
const defaultSort = [{ field: 'employee_no', dir: 'asc' as const }];

const text = (v: unknown) => (typeof v === 'string' ? v.trim() : '');

function nextEmployeeNo(db: DB): string {
  const numbers = allRecords(db, 'employees').map((e) => Number(/^QH(\d+)$/.exec(text(e.data.employee_no))?.[1] ?? 0));
  return `QH${Math.max(3000, ...numbers) + 1}`;
}

/** Completes the record: names of department, stores and role, the store list, defaults. */
function completeEmployee(db: DB, user: AuthUser, input: Doc, existing?: StoredRecord): Doc {
  const before = existing?.data ?? {};
  const roleChanged = !existing || text(input.role_id) !== text(before.role_id);
  const role = roleChanged ? checkRoleAssignable(db, user, text(input.role_id)) : getRecord(db, 'roles', text(input.role_id))?.data ?? {};
  const department = getRecord(db, 'departments', text(input.department_id))?.data;
  if (!department) throw new ApiError(400, '部门不存在或已被删除，请重新选择');
  const primary = text(input.primary_store_id);
  const storeIds = storeIdList(input.store_ids, primary);
  for (const id of storeIds) if (!getRecord(db, 'stores', id)) throw new ApiError(400, '门店不存在或已被删除，请重新选择');
  // joining or leaving a store is a write to that store
  const had = Array.isArray(before.store_ids) ? (before.store_ids as unknown[]).map(text) : [];
  for (const id of new Set([...storeIds.filter((s) => !had.includes(s)), ...had.filter((s) => !storeIds.includes(s))])) requireStoreWrite(db, user, id);
  const out: Doc = {
    employee_no: nextEmployeeNo(db),
    user_id: '',
    username: '',
    account_status: '',
    is_root: false,
    email: '',
    id_card: '',
    education: '',
    address: '',
    emergency_contact: '',
    emergency_phone: '',
    avatar: '',
    ...before,
    ...input,
    status: text(input.status) || 'active',
    store_ids: storeIds,
    primary_store_id: primary,
    primary_store_name: text(getRecord(db, 'stores', primary)?.data.store_name),
    department_name: text(department.name),
    role_code: text(role.code),
    role_name: text(role.name),
    updated_at: new Date().toISOString(),
  };
  delete out.create_account;
  return out;
}

/** Writes the account side of an employee record into its users row. */
export function syncAccount(db: DB, employee: Doc): void {
  const id = text(employee.user_id);
  if (!id || !userById(db, id)) return;
  db.prepare(
    'UPDATE users SET real_name = ?, phone = ?, role_id = ?, store_id = ?, department_id = ?, username = ?, status = ? WHERE user_id = ?',
  ).run(
    text(employee.name), text(employee.phone), text(employee.role_id), text(employee.primary_store_id) || null,
    text(employee.department_id) || null, text(employee.username), text(employee.account_status) || 'active', id,
  );
  if (text(employee.account_status) === 'disabled') revokeAllTokens(db, id);
}

export function registerEmployees(app: FastifyInstance, service: Service): void {
  const { db } = service;
  const load = (id: string) => {
    const rec = getRecord(db, 'employees', id);
    if (!rec) throw new ApiError(404, '员工不存在或已被删除');
    return rec;
  };
  const save = (rec: StoredRecord, data: Doc) => {
    const out = updateRecord(db, 'employees', rec.id, { ...data, employee_id: rec.id }, rec.version);
    if (out === 'missing') throw new ApiError(404, '员工不存在或已被删除');
    if (out === 'conflict') throw new ApiError(409, '数据已被其他操作更新，请刷新后重试');
    syncAccount(db, out.data);
    return out;
  };
  const present = (rec: StoredRecord): Doc => ({ ...rec.data, employee_id: rec.id });

  registerCollection(app, service, {
    name: 'employees',
    idField: 'employee_id',
    struct: 'EmployeeRequest',
    operations: { list: 'employee.view', get: 'employee.view', create: 'employee.create', delete: 'employee.delete' },
    paging: 'page',
    filters,
    defaultSort,
    sortable: ['employee_no', 'entry_date', 'name'],
    rules: employeeBodyRules,
    prepare: (input, ctx) => {
      const { account_status: _status, username: _name, ...rest } = input;
      return completeEmployee(db, ctx.user, rest);
    },
    beforeDelete: (rec, ctx) => {
      checkTargetChange(db, ctx.user, rec.data, 'delete');
      const account = accountOf(db, rec.data);
      if (account) {
        revokeAllTokens(db, account.row.user_id);
        db.prepare('DELETE FROM users WHERE user_id = ?').run(account.row.user_id);
      }
    },
  });

  // The full body, or {account_status} alone (enabling or disabling the account).
  addRoute(app, service, {
    method: 'PUT',
    path: 'employees/:id',
    permission: { any: ['employee.update', 'account.update'] },
    handler: (ctx) => {
      const user = requireUser(ctx);
      const body = ctx.body;
      const statusOnly = body !== null && typeof body === 'object' && !Array.isArray(body)
        && Object.keys(body).length === 1 && 'account_status' in body;
      const need = (code: string) => {
        if (!hasPermission(user, code)) throw new ApiError(403, '权限不足，无法执行此操作', null, { required_permission: code });
      };
      const input = statusOnly
        ? validateBody('EmployeeAccountStatusRequest', body, { account_status: { ...employeeBodyRules.account_status, required: true } })
        : validateBody('EmployeeRequest', body, employeeBodyRules);
      need(statusOnly ? 'account.update' : 'employee.update');
      if (!statusOnly && (text(input.account_status) || text(input.username))) need('account.update');
      return db.transaction(() => {
        const rec = load(ctx.params.id);
        const account = accountOf(db, rec.data);
        const status = text(input.account_status);
        if (status && status !== (text(rec.data.account_status) || 'active')) {
          if (!account) throw new ApiError(400, '该员工尚未开通账号');
          checkTargetChange(db, user, rec.data, 'status');
        }
        if (statusOnly) return present(save(rec, { ...rec.data, account_status: status }));
        if (text(input.role_id) !== text(rec.data.role_id)) checkTargetChange(db, user, rec.data, 'role');
        const username = text(input.username);
        if (username && account && username !== account.row.username) {
          const other = userByName(db, username);
          if (other && other.user_id !== account.row.user_id) throw new ApiError(400, '登录账号已被使用，请更换');
        }
        const data = completeEmployee(db, user, {
          ...input,
          account_status: account ? status || text(rec.data.account_status) || 'active' : '',
          username: account ? username || account.row.username : '',
        }, rec);
        return present(save(rec, data));
      })();
    },
  });

  addRoute(app, service, {
    method: 'GET',
    path: 'employees/export',
    permission: 'employee.export',
    handler: async (ctx) => {
      const { rows } = queryRecords(db, 'employees', { where: filterConditions(filters, ctx.query), orderBy: defaultSort });
      const statusLabels: Record<string, string> = { active: '在职', probation: '试用期', resigned: '离职', suspended: '停职' };
      const bytes = await xlsxBuffer('员工', [
        { header: '工号', key: 'employee_no', width: 12 },
        { header: '姓名', key: 'name', width: 12 },
        { header: '性别', key: 'gender_label', width: 8 },
        { header: '手机号', key: 'phone', width: 16 },
        { header: '部门', key: 'department_name', width: 14 },
        { header: '主门店', key: 'primary_store_name', width: 14 },
        { header: '角色', key: 'role_name', width: 14 },
        { header: '员工状态', key: 'status_label', width: 10 },
        { header: '登录账号', key: 'username', width: 16 },
        { header: '入职日期', key: 'entry_date', width: 12 },
      ], rows.map((r) => ({
        ...r.data,
        gender_label: r.data.gender === 'male' ? '男' : r.data.gender === 'female' ? '女' : '',
        status_label: statusLabels[text(r.data.status)] ?? text(r.data.status),
      })));
      return sendFile(ctx.reply, bytes, 'employees.xlsx');
    },
  });

  // Import: the same form twice, first for the preview, then for the write.
  const readImport = async (ctx: RouteContext) => {
    const user = requireUser(ctx);
    const form = await readUpload(ctx.req);
    const file = requireFile('EmployeeImportRequest', form);
    if (file.content.length > IMPORT_MAX_BYTES) throw new ApiError(413, TEXT_IMPORT_TOO_LARGE);
    const primary = text(form.fields.default_primary_store_id);
    const others = text(form.fields.default_store_ids);
    const storeIds = [...new Set([primary, others].filter(Boolean))];
    return { user, plan: await planImport(db, user, file.content, { primaryStoreId: primary || others, storeIds }) };
  };
  addRoute(app, service, {
    method: 'POST',
    path: 'employees/import/preview',
    permission: 'employee.import',
    multipart: true,
    handler: async (ctx) => {
      const { plan } = await readImport(ctx);
      const { planned: _planned, ...answer } = plan;
      return answer;
    },
  });
  addRoute(app, service, {
    method: 'POST',
    path: 'employees/import',
    permission: 'employee.import',
    multipart: true,
    fingerprint: uploadFingerprint,
    handler: async (ctx) => {
      const { user, plan } = await readImport(ctx);
      return finishWith(() => {
        const { created, updated } = writeImport(db, plan, (input, existing) => {
          if (existing) {
            save(existing, completeEmployee(db, user, { ...existing.data, ...input }, existing));
            return;
          }
          const id = crypto.randomUUID();
          const data = completeEmployee(db, user, input);
          insertRecord(db, 'employees', id, { ...data, employee_id: id, created_at: new Date().toISOString() });
        });
        // Without updates the count says it all; the client words that itself.
        return updated ? { imported: created + updated, message: `员工导入完成：新增 ${created} 名，更新 ${updated} 名` } : { imported: created };
      });
    },
  });

  // Opens the login account once. The initial password is only in this answer (never replayed).
  addRoute(app, service, {
    method: 'POST',
    path: 'employees/:id/create-account',
    permission: { any: ['account.create', 'account.create_store'] },
    idempotent: false,
    handler: async (ctx) => {
      const user = requireUser(ctx);
      const password = initialPassword();
      const hash = await hashPassword(password, service.options.passwordCost);
      return db.transaction(() => {
        const rec = load(ctx.params.id);
        if (accountOf(db, rec.data)) throw new ApiError(400, '该员工已开通账号');
        checkRoleAssignable(db, user, text(rec.data.role_id));
        const taken = (name: string) => !name || Boolean(userByName(db, name));
        let username = text(rec.data.phone);
        if (taken(username)) username = text(rec.data.employee_no).toLowerCase();
        if (taken(username)) username = `${text(rec.data.employee_no).toLowerCase() || 'user'}-${crypto.randomBytes(3).toString('hex')}`;
        const userId = crypto.randomUUID();
        db.prepare(
          `INSERT INTO users (user_id, username, password_hash, real_name, employee_id, phone, avatar, role_id, is_root,
             status, store_id, department_id, created_at)
           VALUES (?, ?, ?, ?, ?, ?, '', ?, 0, 'active', ?, ?, ?)`,
        ).run(
          userId, username, hash, text(rec.data.name), rec.id, text(rec.data.phone), text(rec.data.role_id),
          text(rec.data.primary_store_id) || null, text(rec.data.department_id) || null, new Date().toISOString(),
        );
        save(rec, { ...rec.data, user_id: userId, username, account_status: 'active' });
        return { username, password, status: 'active' };
      })();
    },
  });

  for (const [action, grant] of [['set-admin', true], ['revoke-admin', false]] as const) {
    addRoute(app, service, {
      method: 'POST',
      path: `employees/:id/${action}`,
      permission: 'account.update',
      handler: (ctx) => {
        const user = requireUser(ctx);
        return db.transaction(() => {
          const rec = load(ctx.params.id);
          checkTargetChange(db, user, rec.data, 'admin');
          const adminRole = roleId('admin');
          const current = text(rec.data.role_id);
          let next: string;
          let previous = text(rec.data.previous_role_id);
          if (grant) {
            next = adminRole;
            if (current !== adminRole) previous = current;
          } else {
            next = previous && previous !== adminRole && getRecord(db, 'roles', previous) ? previous : roleId('staff');
            previous = '';
          }
          const role = getRecord(db, 'roles', next)?.data ?? {};
          return present(save(rec, {
            ...rec.data, role_id: next, role_code: text(role.code), role_name: text(role.name), previous_role_id: previous,
          }));
        })();
      },
    });
  }

  addRoute(app, service, {
    method: 'POST',
    path: 'users/:user_id/reset-password',
    permission: 'account.reset_password',
    message: '密码已重置',
    // A replayed reset would answer success for a password that may since have changed.
    idempotent: false,
    handler: async (ctx) => {
      const user = requireUser(ctx);
      const input = validateBody('ResetPasswordRequest', ctx.body, {
        new_password: { type: 'string', required: true, trim: false, max: 128 },
      });
      const password = input.new_password as string;
      if (!passwordAcceptable(password)) throw new ApiError(400, TEXT_PASSWORD_RULE);
      const row = userById(db, ctx.params.user_id);
      if (!row) throw new ApiError(404, '员工账号不存在');
      const target = accountOf(db, { user_id: row.user_id });
      if (target) checkPasswordReset(db, user, target);
      const hash = await hashPassword(password, service.options.passwordCost);
      db.prepare('UPDATE users SET password_hash = ? WHERE user_id = ?').run(hash, row.user_id);
      // Other sessions of that account end; the caller's own stays.
      if (row.user_id !== user.row.user_id) revokeAllTokens(db, row.user_id);
      return null;
    },
  });
}

