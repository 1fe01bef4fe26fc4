// What a role write may do: system roles keep their code and stay, and a caller who is not
// an administrator can hand out no code they lack themselves (whatever the client shows).
import crypto from 'node:crypto';
import { ApiError } from '../../http/envelope.ts';
import type { Rules } from '../../http/validate.ts';
import type { Doc, StoredRecord } from '../../records.ts';
import type { AuthUser } from '../../users.ts';

export const BUILT_IN_ROLE_CODES: readonly string[] = ['admin', 'store_manager', 'staff', 'finance', 'planner'];

export const TEXT_SYSTEM_ROLE_DELETE = '系统默认角色不可删除，请调整自定义角色';
export const TEXT_ROLE_BEYOND_CALLER = '不能授予超出当前账号的权限';
export const TEXT_ADMIN_ROLE_LOCKED = '只有管理员可以修改管理员角色';
export const TEXT_ROLE_CODE_FIXED = '角色编码不可修改';

export const roleBodyRules: Rules = {
  name: { type: 'string', required: true, max: 20 },
  description: { type: 'string', max: 200 },
  permissions: { type: 'array', max: 1000 },
  menus: { type: 'array', max: 200 },
  sort: { type: 'integer', min: 0, max: 100000 },
  status: { type: 'string', oneof: ['active', 'inactive'] },
  code: { type: 'string', max: 50 },
};

const normalCode = (v: unknown) => (typeof v === 'string' ? v.trim().toLowerCase() : '');

export function isSystemRole(role: Doc): boolean {
  return role.is_system === true || BUILT_IN_ROLE_CODES.includes(normalCode(role.code));
}

/** Trimmed texts, empty ones dropped, each once; anything else in the list is refused. */
function codeList(field: string, value: unknown): string[] {
  if (value === undefined) return [];
  if (!Array.isArray(value) || value.some((v) => typeof v !== 'string')) {
    throw new ApiError(400, `json: cannot unmarshal into Go struct field RoleRequest.${field} of type []string`);
  }
  return [...new Set((value as string[]).map((v) => v.trim()).filter(Boolean))];
}

/** The caller may write only codes they hold; administrators hold every code. */
export function checkGrant(user: AuthUser, codes: readonly string[]): void {
  if (user.isAdmin) return;
  const held = new Set(user.permissions);
  if (codes.some((c) => !held.has(c))) throw new ApiError(403, TEXT_ROLE_BEYOND_CALLER);
}

/** Completes a role before it is written (create without `existing`, update with it). */
export function prepareRole(input: Doc, user: AuthUser, existing?: StoredRecord): Doc {
  const permissions = codeList('permissions', input.permissions);
  const menus = codeList('menus', input.menus);
  if (existing) {
    const stored = String(existing.data.code ?? '');
    if (typeof input.code === 'string' && input.code !== stored) throw new ApiError(400, TEXT_ROLE_CODE_FIXED);
    if (!user.isAdmin && normalCode(stored) === 'admin') throw new ApiError(403, TEXT_ADMIN_ROLE_LOCKED);
    checkGrant(user, permissions);
    return {
      ...input,
      code: stored,
      is_system: existing.data.is_system === true,
      permissions,
      menus,
      updated_at: new Date().toISOString(),
    };
  }
  checkGrant(user, permissions);
  return {
    description: '',
    sort: 0,
    status: 'active',
    ...input,
    // A new role is always the tenant's own: its code is made here, never taken from the body.
    code: `custom_${crypto.randomBytes(4).toString('hex')}`,
    is_system: false,
    permissions,
    menus,
    updated_at: new Date().toISOString(),
  };
}

export function checkRoleDelete(role: StoredRecord): void {
  if (isSystemRole(role.data)) throw new ApiError(400, TEXT_SYSTEM_ROLE_DELETE);
}
