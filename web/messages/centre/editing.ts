// Message types and templates: the forms, their checks and write bodies, and
// the action-window models (one idempotency key per opened form; a new
// template's code made once per opened form, so a repeat writes one record).
import type { ActionDialogModel } from '../../engine/actionField'
import type { ModuleRow } from '../../engine/modulePages'
import { randomRequestId } from '../../shell/bridge/ids'
import type { MessageTemplateBody, MessageTypeBody } from '../api'
import { MESSAGE_CHANNELS, normalizeChannels, serverChannels } from '../rules'

export const PAGE_KEY = 'messages'
export const SAVE_TYPE = '保存消息类型'
export const SAVE_TEMPLATE = '保存消息模板'
export const TYPE_WINDOW = { kind: 'action', width: 620, height: 520, minWidth: 520, minHeight: 420 } as const
export const TEMPLATE_WINDOW = { kind: 'action', width: 700, height: 680, minWidth: 600, minHeight: 540 } as const

export const TYPE_CODE_RULE = /^[a-z][a-z0-9_]{1,47}$/
export const TYPE_MISSING = '请填写类型名称、类型编码并选择默认渠道'
export const TYPE_CODE_INVALID = '类型编码需以英文小写字母开头，仅支持小写字母、数字和下划线'
export const TEMPLATE_MISSING = '请填写模板名称、消息类型、发送渠道和模板内容'

const text = (v: unknown): string => (typeof v === 'string' ? v : typeof v === 'number' && Number.isFinite(v) ? String(v) : '')
const channelList = (v: unknown): string[] => normalizeChannels(Array.isArray(v) ? v : [])

export interface TypeForm {
  title: string
  typeCode: string
  channels: string[]
}

export interface TemplateForm {
  title: string
  typeID: string
  channels: string[]
  content: string
  status: '启用' | '停用'
}

export const emptyTypeForm = (): TypeForm => ({ title: '', typeCode: '', channels: ['inbox'] })
export const emptyTemplateForm = (): TemplateForm => ({ title: '', typeID: '', channels: ['inbox'], content: '', status: '启用' })

export function typeFormOf(row?: ModuleRow): TypeForm {
  if (!row) return emptyTypeForm()
  return { title: text(row.title), typeCode: text(row.type_code), channels: channelList(row.channels) }
}

export function templateFormOf(row?: ModuleRow): TemplateForm {
  if (!row) return emptyTemplateForm()
  return { title: text(row.title), typeID: text(row.type_id), channels: channelList(row.channels), content: text(row.content), status: row.status === '停用' ? '停用' : '启用' }
}

/** The type's write body, or the text of the first failed check. Code trimmed and lower-cased. */
export function typeBody(form: TypeForm): MessageTypeBody | string {
  const name = form.title.trim()
  const code = form.typeCode.trim().toLowerCase()
  const channels = channelList(form.channels)
  if (!name || !code || channels.length === 0) return TYPE_MISSING
  if (!TYPE_CODE_RULE.test(code)) return TYPE_CODE_INVALID
  return { type_name: name, type_code: code, default_channels: serverChannels(channels) }
}

/** A new template's code: made once when its form opens. */
export const newTemplateCode = (now = Date.now()): string => `desktop_template_${now}`

export function templateBody(form: TemplateForm, code: string): MessageTemplateBody | string {
  const name = form.title.trim()
  const content = form.content.trim()
  const channels = channelList(form.channels)
  if (!name || !content || !form.typeID || channels.length === 0) return TEMPLATE_MISSING
  return {
    type_id: form.typeID,
    template_name: name,
    template_code: code,
    title_template: name,
    content_template: content,
    channels: serverChannels(channels),
    status: form.status === '启用' ? 'active' : 'inactive',
  }
}

const channelOptions = () => MESSAGE_CHANNELS.map((c) => ({ label: c.label, value: c.code }))

export function typeWindowModel(row?: ModuleRow): ActionDialogModel {
  const form = typeFormOf(row)
  return {
    title: row ? '编辑消息类型' : '新增消息类型',
    subtitle: '类型编码将作为消息模板和自动规则的稳定引用。',
    width: '560px',
    primaryText: '保存',
    pageKey: PAGE_KEY,
    actionLabel: SAVE_TYPE,
    actionKind: 'edit',
    ...(row ? { recordId: text(row.id) } : {}),
    idempotencyKey: randomRequestId(),
    fields: [
      { key: 'title', label: '类型名称', type: 'text', placeholder: '请输入类型名称', value: form.title },
      { key: 'type_code', label: '类型编码', type: 'text', placeholder: '例如 order_payment_reminder', value: form.typeCode },
      { key: 'channels', label: '默认发送渠道', type: 'multi-select', options: channelOptions(), value: form.channels },
    ],
  }
}

export function templateWindowModel(row: ModuleRow | undefined, types: readonly ModuleRow[]): ActionDialogModel {
  const form = templateFormOf(row)
  const statuses = [{ label: '启用', value: '启用' }, ...(row?.status === '停用' ? [{ label: '停用', value: '停用' }] : [])]
  return {
    title: row ? '编辑消息模板' : '新增消息模板',
    subtitle: '模板内容会在发送时与实际接收范围一并由后端校验。',
    width: '640px',
    primaryText: '保存',
    pageKey: PAGE_KEY,
    actionLabel: SAVE_TEMPLATE,
    actionKind: 'edit',
    ...(row ? { recordId: text(row.id) } : {}),
    idempotencyKey: randomRequestId(),
    templateCode: text(row?.template_code) || newTemplateCode(),
    fields: [
      { key: 'title', label: '模板名称', type: 'text', placeholder: '请输入模板名称', value: form.title },
      { key: 'type_id', label: '消息类型', type: 'select', options: types.map((t) => ({ label: text(t.title), value: text(t.id) })), value: form.typeID },
      { key: 'status', label: '状态', type: 'select', options: statuses, value: form.status },
      { key: 'channels', label: '发送渠道', type: 'multi-select', options: channelOptions(), value: form.channels },
      { key: 'content', label: '模板内容', type: 'textarea', rows: 5, placeholder: '请输入模板内容', value: form.content },
    ],
  }
}

/** A window's values read back into the forms. */
export function typeFormFromValues(values: Record<string, unknown>): TypeForm {
  return { title: text(values.title), typeCode: text(values.type_code), channels: Array.isArray(values.channels) ? values.channels.map(text) : [] }
}
export function templateFormFromValues(values: Record<string, unknown>): TemplateForm {
  return {
    title: text(values.title),
    typeID: text(values.type_id),
    channels: Array.isArray(values.channels) ? values.channels.map(text) : [],
    content: text(values.content),
    status: values.status === '停用' ? '停用' : '启用',
  }
}

/** Types filtered by name, code and default channel codes, case-insensitive. */
export function filterTypes(types: readonly ModuleRow[], keyword: string): ModuleRow[] {
  const k = keyword.trim().toLowerCase()
  if (!k) return [...types]
  return types.filter((t) => [t.title, t.type_code, ...(Array.isArray(t.channels) ? t.channels : [])].some((v) => text(v).toLowerCase().includes(k)))
}

export interface TemplateFilters {
  keyword: string
  typeID: string
  status: string
}
export const emptyTemplateFilters = (): TemplateFilters => ({ keyword: '', typeID: 'all', status: 'all' })

export function filterTemplates(templates: readonly ModuleRow[], f: TemplateFilters): ModuleRow[] {
  const k = f.keyword.trim().toLowerCase()
  return templates.filter(
    (t) =>
      (f.typeID === 'all' || t.type_id === f.typeID) &&
      (f.status === 'all' || t.status === f.status) &&
      (!k || [t.title, t.content, t.message_type].some((v) => text(v).toLowerCase().includes(k))),
  )
}
