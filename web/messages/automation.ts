// Automatic rules on the client: the editor's form and its checks, the
// recipients a rule keeps, the window form, and the orders a rule may name.
import type { ActionDialogModel, ActionField } from '../engine/actionField'
import type { ModuleRow } from '../engine/modulePages'
import { orderChoice } from './centre/send'
import {
  MESSAGE_CHANNELS, PUSH_DEFAULTS, PUSH_LIMITS, RECIPIENT_MODES, RULE_TYPES, normalizeChannels, ruleTypeLabel,
  type RuleForm,
} from './rules'

export const MESSAGES_PAGE_KEY = 'messages'
export const SAVE_RULE = '保存自动规则'
export const RULE_WINDOW = { kind: 'action', width: 700, height: 700, minWidth: 600, minHeight: 560 } as const

export const TEXT_RULE_INCOMPLETE = '请填写规则名称、触发类型、消息模板并选择发送渠道'
export const TEXT_RULE_TIME = '请选择有效的每日执行时间'
export const TEXT_RULE_INTERVAL = '重复提醒间隔需在 1 到 43200 分钟之间'
export const TEXT_RULE_COUNT = '单事件最大提醒次数需在 1 到 99 次之间'
export const TEXT_RULE_CHECK_PUSH = '请检查推送设置'
export const TEXT_RULE_NO_RIGHT = '当前账号暂无保存自动规则权限'

/** An order a rule names, with the label it was chosen under. */
export interface RuleOrder {
  id: string
  departureId: string
  label: string
}

export interface RuleEditorForm extends RuleForm {
  orders: RuleOrder[]
}

const text = (v: unknown): string => (typeof v === 'string' ? v.trim() : typeof v === 'number' && Number.isFinite(v) ? String(v) : '')
const record = (v: unknown): Record<string, unknown> => (v && typeof v === 'object' && !Array.isArray(v) ? (v as Record<string, unknown>) : {})
const ids = (v: unknown): string[] => (Array.isArray(v) ? [...new Set(v.map(text).filter(Boolean))] : [])

export function emptyRuleForm(): RuleEditorForm {
  return {
    title: '', ruleType: '', templateId: '', channels: ['inbox'], targetMode: 'users',
    scheduleTime: PUSH_DEFAULTS.schedule_time, pushIntervalMins: PUSH_DEFAULTS.push_interval_mins, maxPushCount: PUSH_DEFAULTS.max_push_count,
    enabled: true, orders: [],
  }
}

/** The editor's form for a loaded rule row (made by messageRule), or a new one. */
export function ruleFormOf(row: ModuleRow | null | undefined): RuleEditorForm {
  if (!row) return emptyRuleForm()
  const config = record(row.config)
  const labels = record(config.order_labels)
  const departures = record(config.order_departures)
  const mode = text(row.target_mode)
  const orderIds = mode === 'order_handlers' || mode === 'departure_staff' ? ids(config.order_ids) : []
  return {
    title: text(row.title),
    ruleType: text(row.rule_type) || ruleTypeLabel(row.rule_type_code),
    templateId: text(row.template_id),
    channels: normalizeChannels(row.channels),
    targetMode: text(row.target_mode) || 'users',
    scheduleTime: text(row.schedule_time) || PUSH_DEFAULTS.schedule_time,
    pushIntervalMins: Number(row.push_interval_mins) || PUSH_DEFAULTS.push_interval_mins,
    maxPushCount: Number(row.max_push_count) || PUSH_DEFAULTS.max_push_count,
    enabled: row.enabled !== '停用' && row.enabled !== false,
    orders: orderIds.map((id) => ({ id, departureId: text(departures[id]), label: text(labels[id]) || id })),
  }
}

const whole = (v: unknown, max: number) => typeof v === 'number' && Number.isInteger(v) && v >= 1 && v <= max

/** The first refusal of the form as entered, or null; `push` tells the push-setting ones apart. */
export function ruleFormRefusal(form: RuleForm): { message: string; push: boolean } | null {
  if (!form.title.trim() || !form.ruleType || !form.templateId || form.channels.length === 0) return { message: TEXT_RULE_INCOMPLETE, push: false }
  if (!/^([01]\d|2[0-3]):[0-5]\d$/.test(form.scheduleTime)) return { message: TEXT_RULE_TIME, push: true }
  if (!whole(form.pushIntervalMins, PUSH_LIMITS.push_interval_mins)) return { message: TEXT_RULE_INTERVAL, push: true }
  if (!whole(form.maxPushCount, PUSH_LIMITS.max_push_count)) return { message: TEXT_RULE_COUNT, push: true }
  return null
}

/** The departures of the chosen orders, each once, in order; orders without one add nothing. */
export function departureIdsFromOrders(orders: readonly { departureId?: string; departure_id?: unknown }[]): string[] {
  return ids(orders.map((o) => o.departureId || o.departure_id))
}

/**
 * The recipients part of a rule's `config`. A new 指定员工 rule starts with the
 * signed-in user; an edited one keeps its stored `user_ids`. Order modes name
 * the chosen orders (团期相关员工 by their departures), else keep what was stored.
 */
export function ruleTargets(mode: string, options: { isNew: boolean; userId: string; stored?: unknown; orders?: readonly RuleOrder[] }): Record<string, unknown> {
  const stored = record(options.stored)
  const orders = options.orders ?? []
  if (mode === 'users') {
    const kept = options.isNew ? [] : ids(stored.user_ids)
    return { user_ids: kept.length ? kept : [options.userId].filter(Boolean) }
  }
  if (mode === 'order_handlers') {
    const chosen = orders.filter((o) => o.id)
    if (chosen.length) return { order_ids: ids(chosen.map((o) => o.id)), order_labels: labelMap(chosen) }
    return ids(stored.order_ids).length ? { order_ids: ids(stored.order_ids), ...kept(stored, ['order_labels']) } : {}
  }
  if (mode === 'departure_staff') {
    // orders whose departure is known name it; the stored departures stay when none is
    const chosen = orders.filter((o) => o.id && o.departureId)
    if (chosen.length) {
      return {
        departure_ids: departureIdsFromOrders(chosen), order_ids: ids(chosen.map((o) => o.id)), order_labels: labelMap(chosen),
        order_departures: Object.fromEntries(chosen.map((o) => [o.id, o.departureId])),
      }
    }
    return ids(stored.departure_ids).length ? { departure_ids: ids(stored.departure_ids), ...kept(stored, ['order_ids', 'order_labels', 'order_departures']) } : {}
  }
  return {}
}

const labelMap = (orders: readonly RuleOrder[]) => Object.fromEntries(orders.map((o) => [o.id, o.label]))

function kept(stored: Record<string, unknown>, keys: readonly string[]): Record<string, unknown> {
  return Object.fromEntries(keys.filter((k) => stored[k] && typeof stored[k] === 'object').map((k) => [k, stored[k]]))
}

/** An order as a rule names it: by departure and handler for 团期相关员工, else by number and customer. */
export function ruleOrderOption(order: Record<string, unknown>, mode: string): RuleOrder {
  const choice = orderChoice(order)
  return { id: choice.id, departureId: choice.departureId, label: mode === 'departure_staff' ? choice.departureLabel : choice.label }
}

/** The rule form of the `action` window, with one key and one code stamp for the opened form. */
export function ruleActionForm(row: ModuleRow | null, templates: readonly ModuleRow[], open: { key: string; stamp: number }): ActionDialogModel {
  const form = ruleFormOf(row)
  const fields: ActionField[] = [
    { key: 'title', label: '规则名称', type: 'text', placeholder: '请输入规则名称', value: form.title },
    { key: 'rule_type', label: '触发类型', type: 'select', options: RULE_TYPES.map((t) => ({ label: t.label, value: t.label })), value: form.ruleType },
    { key: 'template_id', label: '消息模板', type: 'select', options: enabledTemplates(templates), value: form.templateId },
    { key: 'target_mode', label: '接收范围', type: 'select', options: RECIPIENT_MODES.map((m) => ({ label: m.label, value: m.code })), value: form.targetMode },
    { key: 'channels', label: '发送渠道', type: 'multi-select', options: MESSAGE_CHANNELS.map((c) => ({ label: c.label, value: c.code })), value: form.channels },
    { key: 'schedule_time', label: '每日执行时间', type: 'time', value: form.scheduleTime },
    { key: 'push_interval_mins', label: '重复提醒间隔（分钟）', type: 'number', min: 1, max: PUSH_LIMITS.push_interval_mins, step: 1, precision: 0, message: TEXT_RULE_INTERVAL, value: form.pushIntervalMins },
    { key: 'max_push_count', label: '单事件最大提醒次数', type: 'number', min: 1, max: PUSH_LIMITS.max_push_count, step: 1, precision: 0, message: TEXT_RULE_COUNT, value: form.maxPushCount },
    { key: 'enabled', label: '启用状态', type: 'switch', value: form.enabled },
  ]
  return {
    title: row ? '编辑自动规则' : '新增自动规则',
    subtitle: '可自定义每日执行时间、重复提醒间隔和同一事件的最大提醒次数。',
    width: '640px',
    primaryText: '保存',
    pageKey: MESSAGES_PAGE_KEY,
    actionLabel: SAVE_RULE,
    actionKind: 'edit',
    ...(row ? { recordId: text(row.id) } : {}),
    idempotencyKey: open.key,
    ruleCodeStamp: open.stamp,
    fields,
  }
}

export function enabledTemplates(templates: readonly ModuleRow[]): Array<{ label: string; value: string }> {
  return templates.filter((t) => t.status === '启用').map((t) => ({ label: text(t.title), value: text(t.id) }))
}

/** The editor's form from a window's values; numbers stay as sent so the checks see them. */
export function ruleFormFromValues(values: Record<string, unknown>, stored: RuleEditorForm): RuleEditorForm {
  const num = (v: unknown) => (typeof v === 'number' ? v : typeof v === 'string' && v.trim() !== '' ? Number(v) : Number.NaN)
  return {
    ...stored,
    title: text(values.title),
    ruleType: text(values.rule_type),
    templateId: text(values.template_id),
    channels: normalizeChannels(values.channels),
    targetMode: text(values.target_mode) || 'users',
    scheduleTime: text(values.schedule_time),
    pushIntervalMins: num(values.push_interval_mins),
    maxPushCount: num(values.max_push_count),
    enabled: values.enabled !== false,
  }
}
