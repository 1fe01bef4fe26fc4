import type { DB } from './db.ts';
import { ApiError } from './http/envelope.ts';
import { allRecords, getRecord, type Doc, type StoredRecord } from './records.ts';
import { ENTERPRISE_ID } from './ids.ts';

export interface UserRow {
  user_id: string;
  username: string;
  password_hash: string;
  real_name: string;
  employee_id: string | null;
  phone: string;
  avatar: string;
  role_id: string;
  is_root: number;
  status: string;
  store_id: string | null;
  department_id: string | null;
  created_at: string;
  profile_codes: number;
}

/** The signed-in user as every route sees it. */
export interface AuthUser {
  row: UserRow;
  role: Doc | undefined;
  permissions: string[];
  menus: string[];
  isAdmin: boolean;
}

export function userByName(db: DB, username: string): UserRow | undefined {
  return db.prepare('SELECT * FROM users WHERE username = ?').get(username) as UserRow | undefined;
}

export function userById(db: DB, userId: string): UserRow | undefined {
  return db.prepare('SELECT * FROM users WHERE user_id = ?').get(userId) as UserRow | undefined;
}

const strings = (v: unknown): string[] => (Array.isArray(v) ? v.filter((x): x is string => typeof x === 'string') : []);

export function authUser(db: DB, row: UserRow): AuthUser {
  const role = getRecord(db, 'roles', row.role_id)?.data;
  const active = role && role.status !== 'inactive';
  const code = typeof role?.code === 'string' ? role.code.trim().toLowerCase() : '';
  return {
    row,
    role,
    permissions: active ? strings(role.permissions) : [],
    menus: active ? strings(role.menus) : [],
    // Same rule as the client: the root account or the role coded admin holds everything.
    isAdmin: row.is_root === 1 || (Boolean(active) && code === 'admin'),
  };
}

export function hasPermission(user: AuthUser, code: string): boolean {
  return user.isAdmin || user.permissions.includes(code);
}

export type PermissionRule = string | { any: readonly string[] } | null | undefined;

export function satisfies(user: AuthUser, rule: PermissionRule): boolean {
  if (!rule) return true;
  if (typeof rule === 'string') return hasPermission(user, rule);
  return rule.any.some((c) => hasPermission(user, c));
}

const text = (v: unknown) => (typeof v === 'string' ? v : '');

/**
 * The stores the user acts for, null meaning all: administrators and root accounts act for
 * every store; anyone else for the account's store and the stores of the own employee file's
 * memberships, or for all when one of those posts carries the data scope `all_stores`.
 */
export function actingStores(db: DB, user: AuthUser): string[] | null {
  if (user.isAdmin) return null;
  const own = new Set<string>(user.row.store_id ? [user.row.store_id] : []);
  const employee = user.row.employee_id ? getRecord(db, 'employees', user.row.employee_id)?.data : undefined;
  for (const id of strings(employee?.store_ids)) own.add(id);
  if (user.row.employee_id) {
    for (const id of own) if (getRecord(db, 'store-posts', `${id}:${user.row.employee_id}`)?.data.data_scope === 'all_stores') return null;
  }
  return allRecords(db, 'stores').map((s) => s.id).filter((id) => own.has(id));
}

export const TEXT_OTHER_STORE = '权限不足，只能维护本人所属门店的数据';

/** Refuses a write to a store the user does not act for (403 with the clear text). */
/** Whether the user acts for the store: administrators and all-store posts act for every store. */
export function actsForStore(db: DB, user: AuthUser, storeId: string): boolean {
  const stores = actingStores(db, user);
  return !stores || stores.includes(storeId);
}

export function requireStoreWrite(db: DB, user: AuthUser, storeId: string): void {
  if (!actsForStore(db, user, storeId)) throw new ApiError(403, TEXT_OTHER_STORE, null, { required_permission: null });
}

/** A stored record is written only by users acting for its store; a record of no store by anyone with the right. */
export function requireRecordStore(db: DB, user: AuthUser, data: Doc): void {
  const storeId = text(data.store_id);
  if (storeId) requireStoreWrite(db, user, storeId);
}

export const TEXT_UNKNOWN_STORE = '门店不存在或已被删除，请重新选择';

/** The store a write names: one that exists (400 otherwise, for every user) and that the user acts for. */
export function requireNamedStore(db: DB, user: AuthUser, storeId: string): StoredRecord {
  const store = getRecord(db, 'stores', storeId);
  if (!store) throw new ApiError(400, TEXT_UNKNOWN_STORE, [{ field: 'store_id', message: TEXT_UNKNOWN_STORE }]);
  requireStoreWrite(db, user, store.id);
  return store;
}

/** The profile record of users/current and of the sign-in answer. */
export function profile(db: DB, user: AuthUser): Doc {
  const { row, role } = user;
  const enterprise = getRecord(db, 'enterprise', ENTERPRISE_ID)?.data;
  const store = row.store_id ? getRecord(db, 'stores', row.store_id)?.data : undefined;
  const department = row.department_id ? getRecord(db, 'departments', row.department_id)?.data : undefined;
  const listed = row.profile_codes !== 0;
  const permissions = listed ? [...user.permissions] : [];
  return {
    user_id: row.user_id,
    username: row.username,
    real_name: row.real_name,
    employee_id: row.employee_id ?? '',
    employee_name: row.real_name,
    phone: row.phone,
    avatar: row.avatar,
    status: row.status,
    is_root: row.is_root === 1,
    role: text(role?.code),
    role_id: row.role_id,
    role_name: text(role?.name),
    permissions,
    menus: [...user.menus],
    role_data: {
      role_id: row.role_id,
      code: text(role?.code),
      name: text(role?.name),
      permissions: [...permissions],
      menus: [...user.menus],
    },
    enterprise_id: ENTERPRISE_ID,
    enterprise_name: text(enterprise?.name),
    store_id: row.store_id ?? '',
    store_name: text(store?.store_name),
    department_id: row.department_id ?? '',
    department_name: text(department?.name),
    created_at: row.created_at,
  };
}
