// What an employee write may do. A caller who is not an administrator can hand out no more
// than they hold and cannot act on an administrator's account; nobody takes the root account
// apart, and only the root resets its own password. These hold whatever the client shows.
import crypto from 'node:crypto';
import type { DB } from '../../db.ts';
import { ApiError } from '../../http/envelope.ts';
import type { Rules } from '../../http/validate.ts';
import { getRecord, type Doc } from '../../records.ts';
import { authUser, userById, type AuthUser } from '../../users.ts';
import { checkGrant } from '../roles/rules.ts';

export const TEXT_ADMIN_ROLE_ONLY_BY_ADMIN = '只有管理员可以授予管理员角色';
export const TEXT_ADMIN_TARGET = '只有管理员可以调整管理员的账号';
export const TEXT_ROOT_LOCKED = '根账号不可停用、删除或调整角色';
export const TEXT_ROOT_PASSWORD = '只有根账号本人可以重置根账号密码';
export const TEXT_PASSWORD_RULE = '新密码需为 8-72 位，并包含大小写字母和数字。';

const GENDERS = ['male', 'female'];
const EMPLOYEE_STATUSES = ['active', 'probation', 'resigned', 'suspended'];
export const ACCOUNT_STATUSES = ['active', 'disabled'];

export const employeeBodyRules: Rules = {
  name: { type: 'string', required: true, max: 50 },
  gender: { type: 'string', required: true, oneof: GENDERS },
  phone: { type: 'string', required: true, max: 20 },
  email: { type: 'string', max: 100 },
  birthday: { type: 'date' },
  id_card: { type: 'string', max: 18 },
  department_id: { type: 'uuid', required: true },
  store_ids: { type: 'array', max: 200 },
  primary_store_id: { type: 'uuid', required: true },
  role_id: { type: 'uuid', required: true },
  status: { type: 'string', oneof: EMPLOYEE_STATUSES },
  entry_date: { type: 'date' },
  education: { type: 'string', max: 50 },
  address: { type: 'string', max: 200 },
  emergency_contact: { type: 'string', max: 50 },
  emergency_phone: { type: 'string', max: 20 },
  avatar: { type: 'string', max: 7_000_000 },
  account_status: { type: 'string', oneof: ACCOUNT_STATUSES },
  username: { type: 'string', max: 64 },
  create_account: { type: 'boolean' },
};

const code = (v: unknown) => (typeof v === 'string' ? v.trim().toLowerCase() : '');
const strings = (v: unknown): string[] => (Array.isArray(v) ? v.filter((x): x is string => typeof x === 'string') : []);

/** The role an employee is given; the caller must hold every code in it. */
export function checkRoleAssignable(db: DB, user: AuthUser, roleId: string): Doc {
  const role = getRecord(db, 'roles', roleId)?.data;
  if (!role) throw new ApiError(400, '角色不存在或已被删除，请重新选择');
  if (!user.isAdmin) {
    if (code(role.code) === 'admin') throw new ApiError(403, TEXT_ADMIN_ROLE_ONLY_BY_ADMIN);
    checkGrant(user, strings(role.permissions));
  }
  return role;
}

/** The employee's login account as the service sees it (none without one). */
export function accountOf(db: DB, employee: Doc): AuthUser | undefined {
  const id = typeof employee.user_id === 'string' ? employee.user_id.trim() : '';
  const row = id ? userById(db, id) : undefined;
  return row ? authUser(db, row) : undefined;
}

export const isRootEmployee = (db: DB, employee: Doc) =>
  employee.is_root === true || accountOf(db, employee)?.row.is_root === 1;

/** An administrator: the root, or an account (or employee record) with the administrator role. */
export function isAdminEmployee(db: DB, employee: Doc): boolean {
  const account = accountOf(db, employee);
  if (account?.isAdmin) return true;
  return isRootEmployee(db, employee) || code(getRecord(db, 'roles', String(employee.role_id ?? ''))?.data.code) === 'admin';
}

/**
 * The changes to an administrator's or the root's account a caller may not make: `kind` says
 * what is changed (the role, the account status, the record itself).
 */
export function checkTargetChange(db: DB, user: AuthUser, employee: Doc, kind: 'role' | 'status' | 'delete' | 'admin'): void {
  if (isRootEmployee(db, employee)) throw new ApiError(403, TEXT_ROOT_LOCKED);
  if (!user.isAdmin && (kind === 'admin' || isAdminEmployee(db, employee))) throw new ApiError(403, TEXT_ADMIN_TARGET);
}

/** Password resets: administrators' only by administrators, the root's only by the root. */
export function checkPasswordReset(db: DB, user: AuthUser, target: AuthUser): void {
  if (target.row.is_root === 1 && user.row.user_id !== target.row.user_id) throw new ApiError(403, TEXT_ROOT_PASSWORD);
  if (!user.isAdmin && target.isAdmin) throw new ApiError(403, TEXT_ADMIN_TARGET);
}

/** The store list as written: the chosen ids, each once, the primary store first when missing. */
export function storeIdList(value: unknown, primary: string): string[] {
  const ids = [...new Set(strings(value).map((s) => s.trim()).filter(Boolean))];
  return primary && !ids.includes(primary) ? [primary, ...ids] : ids;
}

const UPPER = 'ABCDEFGHJKLMNPQRSTUVWXYZ';
const LOWER = 'abcdefghijkmnpqrstuvwxyz';
const DIGITS = '23456789';

/** A random initial password of 12 characters with an upper-case and a lower-case letter and a digit. */
export function initialPassword(): string {
  const all = UPPER + LOWER + DIGITS;
  const pick = (set: string) => set[crypto.randomInt(set.length)];
  const chars = [pick(UPPER), pick(LOWER), pick(DIGITS), ...Array.from({ length: 9 }, () => pick(all))];
  for (let i = chars.length - 1; i > 0; i--) {
    const j = crypto.randomInt(i + 1);
    [chars[i], chars[j]] = [chars[j], chars[i]];
  }
  return chars.join('');
}
