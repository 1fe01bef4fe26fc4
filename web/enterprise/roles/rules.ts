// Pure rules of the roles page: the draft, the save body, texts and list rows.
import { findRole, roleLabel } from '../../core/permissions'
import { isRecord, isText, isTextList } from '../../shell/bridge/topics'
import type { RoleWriteBody, ServerRoleRecord } from '../api'
import { allPermissionCodes, cleanCodes, menusToSave } from './rolePermissions'
import { businessDateTime } from '../../core/utils/dates'

export interface RoleDraft extends Record<string, unknown> {
  name: string
  description: string
  status: 'active' | 'inactive'
  permissionCodes: string[]
}

export function isRoleDraft(value: unknown): value is RoleDraft {
  return (
    isRecord(value) &&
    isText(value.name) &&
    isText(value.description) &&
    (value.status === 'active' || value.status === 'inactive') &&
    isTextList(value.permissionCodes)
  )
}

export const TEXT_NO_VIEW = '当前账号暂无查看角色权限。'
export const TEXT_NO_CREATE = '当前账号暂无创建角色权限'
export const TEXT_NO_UPDATE = '当前账号暂无编辑角色权限'
export const TEXT_NO_DELETE = '当前账号暂无删除角色权限'
export const TEXT_NAME_REQUIRED = '请输入角色名称'
export const TEXT_SYSTEM_DELETE = '系统默认角色不可删除，请调整自定义角色'
export const TEXT_SAVE_FAILED = '保存角色失败'
export const TEXT_LOAD_ROLE_FAILED = '加载角色详情失败'
export const TEXT_LIST_FAILED = '加载角色列表失败'
export const TEXT_DELETE_FAILED = '删除角色失败'
export const TEXT_OWN_ROLE_SAVED = '角色已保存，当前会话权限已刷新'

const NIL_UUID = '00000000-0000-0000-0000-000000000000'

/** Whether the user's own role can be read (a real role id). */
export function ownRoleId(roleId: unknown): string {
  const id = typeof roleId === 'string' ? roleId.trim() : ''
  return id && id !== NIL_UUID ? id : ''
}

export function isSystemRole(role: ServerRoleRecord): boolean {
  return role.is_system === true || !!findRole(role.code)
}

/** Refusal of a save before anything is sent, or '' when it may go. */
export function saveRefusal(can: (code: string) => boolean, editing: boolean, draft: RoleDraft): string {
  if (editing && !can('role.update')) return TEXT_NO_UPDATE
  if (!editing && !can('role.create')) return TEXT_NO_CREATE
  if (!draft.name.trim()) return TEXT_NAME_REQUIRED
  return ''
}

/** The body of POST / PUT roles for a draft (role: the edited one, null when creating). */
export function roleSaveBody(draft: RoleDraft, role: ServerRoleRecord | null): RoleWriteBody {
  const permissions = cleanCodes(draft.permissionCodes)
  const body: RoleWriteBody = {
    name: draft.name.trim(),
    description: draft.description.trim(),
    permissions,
    menus: menusToSave(permissions, Array.isArray(role?.menus) ? role.menus : []),
    sort: typeof role?.sort === 'number' && Number.isFinite(role.sort) ? role.sort : 0,
    status: draft.status,
  }
  if (role) body.code = typeof role.code === 'string' ? role.code : ''
  return body
}

/** The name a save uses: a built-in role keeps its label. */
export function draftName(code: unknown, input: string): string {
  const builtIn = findRole(code)
  return builtIn ? builtIn.label : input.trim()
}


export interface RoleListRow {
  key: string
  index: number
  role: ServerRoleRecord
  label: string
  code: string
  description: string
  type: '系统角色' | '自定义角色'
  counts: string
  createdAt: string
  status: '启用' | '禁用'
  system: boolean
}

export function roleListRows(records: readonly ServerRoleRecord[], page: number, pageSize: number): RoleListRow[] {
  return records.map((role, i) => {
    const system = isSystemRole(role)
    const menus = Array.isArray(role.menus) ? role.menus.length : 0
    const permissions = Array.isArray(role.permissions) ? role.permissions.length : 0
    return {
      key: String(role.role_id ?? i),
      index: (page - 1) * pageSize + i + 1,
      role,
      label: roleLabel(role.code, role.name),
      code: String(role.code || role.role_id || ''),
      description: typeof role.description === 'string' && role.description.trim() ? role.description : '-',
      type: system ? '系统角色' : '自定义角色',
      counts: `${menus} / ${permissions}`,
      createdAt: businessDateTime(role.created_at),
      status: String(role.status ?? '').toLowerCase() === 'inactive' ? '禁用' : '启用',
      system,
    }
  })
}

export interface RoleCards {
  total: string
  systemOnPage: string
  activeOnPage: string
  codes: string
  codesUsedOnPage: string
  current: string
}

export function roleCards(records: readonly ServerRoleRecord[], total: number, own: ServerRoleRecord | null, user: { role_code?: string; role?: string }): RoleCards {
  const used = new Set(records.flatMap((r) => (Array.isArray(r.permissions) ? r.permissions : [])))
  return {
    total: String(total),
    systemOnPage: `当前页系统角色 ${records.filter(isSystemRole).length} 个`,
    activeOnPage: String(records.filter((r) => String(r.status ?? '').toLowerCase() !== 'inactive').length),
    codes: String(allPermissionCodes.length),
    codesUsedOnPage: `当前页已使用 ${used.size} 项`,
    current: own ? roleLabel(own.code, own.name) : roleLabel(user.role_code, user.role),
  }
}

export function deleteConfirmText(name: string): string {
  return `确定删除角色“${name}”吗？删除后不可恢复。`
}
