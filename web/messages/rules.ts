// The message centre's rows from server records: channels, times in
// Asia/Shanghai, the six normalisers (inbox message, type, template, send log,
// automatic rule, task log), the rules' push settings and body, and the
// summary the cards show.
import { businessDateTime } from '../core/utils/dates'
import type { ModuleRow } from '../engine/modulePages'
import type { MessageTaskLog } from './store'

type Row = Record<string, unknown>

const text = (value: unknown): string => (typeof value === 'string' ? value.trim() : typeof value === 'number' && Number.isFinite(value) ? String(value) : '')
const first = (record: Row, keys: readonly string[]): string => {
  for (const key of keys) {
    const value = text(record[key])
    if (value) return value
  }
  return ''
}

// ---- channels ----

export type MessageChannel = 'inbox' | 'wechat' | 'sms' | 'email'

export const MESSAGE_CHANNELS: ReadonlyArray<{ code: MessageChannel; label: string }> = Object.freeze([
  { code: 'inbox', label: '站内信' },
  { code: 'wechat', label: '企业微信' },
  { code: 'sms', label: '短信' },
  { code: 'email', label: '邮件' },
])

const CHANNEL_READING: Readonly<Record<string, MessageChannel>> = { inbox: 'inbox', internal: 'inbox', app_push: 'inbox', wechat: 'wechat', sms: 'sms', email: 'email' }

/** Channels from a list or the JSON text of one, in their own order, each once; unknown ones dropped. */
export function normalizeChannels(value: unknown): MessageChannel[] {
  let list: unknown = value
  if (typeof value === 'string') {
    try {
      list = JSON.parse(value)
    } catch {
      list = []
    }
  }
  if (!Array.isArray(list)) return []
  const out: MessageChannel[] = []
  for (const item of list) {
    const channel = CHANNEL_READING[text(item).toLowerCase()]
    if (channel && !out.includes(channel)) out.push(channel)
  }
  return out
}

export function channelLabel(code: string): string {
  return MESSAGE_CHANNELS.find((c) => c.code === code)?.label ?? code
}

/** A row's channels as their labels joined by "、". */
export function channelsText(list: unknown): string {
  return Array.isArray(list) ? list.map((c) => channelLabel(String(c))).join('、') : ''
}

/** What the server is sent: the in-app channel is "internal". */
export function serverChannels(channels: readonly string[]): string[] {
  return channels.map((c) => (c === 'inbox' ? 'internal' : c))
}

// ---- times ----

/** `YYYY-MM-DD HH:mm:ss` in Asia/Shanghai; a text that is no time stays as it is; empty stays empty. */
export const messageTime = (value: unknown): string => businessDateTime(value, { empty: '' })

// ---- rule vocabulary and push settings ----

export const RULE_TYPES: ReadonlyArray<{ code: string; label: string }> = Object.freeze([
  { code: 'order_status_timeout', label: '订单状态停留超时' },
  { code: 'departure_capacity', label: '团期容量未满' },
  { code: 'departure_start_reminder', label: '团期即将出发' },
  { code: 'departure_end_reminder', label: '团期结束回访' },
  { code: 'customer_birthday', label: '生日提醒' },
])

export const RECIPIENT_MODES: ReadonlyArray<{ code: string; label: string }> = Object.freeze([
  { code: 'users', label: '指定员工' },
  { code: 'all_staff', label: '全店员工' },
  { code: 'order_handlers', label: '订单负责人' },
  { code: 'departure_staff', label: '团期相关员工' },
  { code: 'customer_owner', label: '客户负责人' },
  { code: 'customer_owner_and_admins', label: '客户负责人及租户管理员' },
  { code: 'tenant_admins', label: '租户管理员' },
])

export const ruleTypeLabel = (code: unknown): string => RULE_TYPES.find((t) => t.code === text(code))?.label ?? text(code)
export const ruleTypeCode = (label: string): string => RULE_TYPES.find((t) => t.label === label || t.code === label)?.code ?? ''

export const PUSH_DEFAULTS = Object.freeze({ schedule_time: '09:00', push_interval_mins: 1440, max_push_count: 1 })
export const PUSH_LIMITS = Object.freeze({ push_interval_mins: 43200, max_push_count: 99 })

const HH_MM = /^([01]\d|2[0-3]):([0-5]\d)$/

export function scheduleTime(value: unknown): string {
  const t = text(value)
  return HH_MM.test(t) ? t : PUSH_DEFAULTS.schedule_time
}

function wholeWithin(value: unknown, max: number, fallback: number): number {
  if (typeof value !== 'number' || !Number.isFinite(value) || value < 1) return fallback
  return Math.min(Math.floor(value), max)
}

export const pushInterval = (value: unknown): number => wholeWithin(value, PUSH_LIMITS.push_interval_mins, PUSH_DEFAULTS.push_interval_mins)
export const maxPushCount = (value: unknown): number => wholeWithin(value, PUSH_LIMITS.max_push_count, PUSH_DEFAULTS.max_push_count)

export function strategyText(time: string, minutes: number, count: number): string {
  return `每日 ${time} 开始扫描，间隔 ${minutes} 分钟，单事件最多提醒 ${count} 次`
}

// ---- the six normalisers ----

export interface MessageRow extends ModuleRow {
  [field: string]: unknown
}

export function messageRecord(server: Row): MessageRow {
  const id = text(server.message_id) || text(server.id)
  const read = server.is_read === true
  const channels = normalizeChannels(server.channels)
  return {
    ...server,
    id,
    message_id: id,
    title: text(server.title),
    content: text(server.content),
    subtitle: text(server.content),
    message_type: first(server, ['type_name', 'type_code']) || '系统通知',
    type_code: text(server.type_code),
    channels,
    channel_codes: channels,
    target_scope: text(server.target_mode),
    status: read ? '已读' : '未读',
    message_status: text(server.status),
    created_at: messageTime(server.created_at),
    read_at: messageTime(server.read_at),
    tone: read ? 'info' : 'warn',
    tab: 'inbox',
    tags: [],
  }
}

export function messageType(server: Row): MessageRow {
  const id = text(server.type_id) || text(server.id)
  const system = server.is_system === true
  const channels = normalizeChannels(server.default_channels)
  return {
    ...server,
    id,
    type_id: id,
    title: first(server, ['type_name', 'title']),
    type_code: text(server.type_code),
    subtitle: text(server.description),
    default_channels: channels,
    channels,
    status: system ? '系统内置' : '自定义',
    tone: system ? 'warn' : 'info',
    tab: 'types',
    tags: [],
  }
}

/** A template; its type's title from the loaded types (by `type_id`), else the record's `type_name`. */
export function messageTemplate(server: Row, types: readonly ModuleRow[] = []): MessageRow {
  const id = text(server.template_id) || text(server.id)
  const typeId = text(server.type_id)
  const active = text(server.status) === 'active'
  const channels = normalizeChannels(server.channels)
  const content = first(server, ['content_template', 'content'])
  return {
    ...server,
    id,
    template_id: id,
    type_id: typeId,
    title: first(server, ['template_name', 'title']),
    template_code: text(server.template_code),
    message_type: (typeId && text(types.find((t) => t.type_id === typeId || t.id === typeId)?.title)) || text(server.type_name),
    content,
    subtitle: content,
    channels,
    channel_codes: channels,
    status: active ? '启用' : '停用',
    status_code: text(server.status),
    is_system: server.is_system === true ? 'true' : 'false',
    updated_at: messageTime(server.updated_at),
    tone: active ? 'success' : 'info',
    tab: 'templates',
    tags: [],
  }
}

export const SEND_STATUS_LABELS: Readonly<Record<string, string>> = Object.freeze({
  sent: '发送成功',
  pending: '待发送',
  failed: '发送失败',
  not_configured: '未配置渠道',
  skipped: '已跳过',
})

export function sendStatusLabel(value: unknown): string {
  const code = text(value)
  if (!code) return '-'
  return SEND_STATUS_LABELS[code] ?? code
}

export function messageSendLog(server: Row): MessageRow {
  const id = text(server.log_id) || text(server.id)
  const status = text(server.status)
  const channel = normalizeChannels([server.channel])[0]
  const content = first(server, ['message_content', 'content'])
  return {
    ...server,
    id,
    log_id: id,
    title: first(server, ['message_title', 'title']),
    message_content: content,
    subtitle: content,
    recipient: first(server, ['recipient_name', 'recipient_id']),
    recipient_count: 1,
    channel: channel ? channelLabel(channel) : text(server.channel),
    status: sendStatusLabel(status),
    status_code: status,
    sent_at: messageTime(first(server, ['sent_at', 'created_at'])),
    read_status: server.read_status === true ? '已读' : server.read_status === false ? '未读' : '-',
    tone: status === 'sent' ? 'success' : status === 'failed' ? 'danger' : 'warn',
    tab: 'logs',
    tags: [],
  }
}

export function messageRule(server: Row): MessageRow {
  const id = text(server.rule_id) || text(server.id)
  const enabled = server.enabled === true
  const channels = normalizeChannels(server.channels)
  const time = scheduleTime(server.schedule_time)
  const minutes = pushInterval(server.push_interval_mins)
  const count = maxPushCount(server.max_push_count)
  const strategy = strategyText(time, minutes, count)
  const executed = messageTime(server.last_executed_at)
  return {
    ...server,
    id,
    rule_id: id,
    title: first(server, ['rule_name', 'title']),
    rule_type: ruleTypeLabel(server.rule_type),
    rule_type_code: text(server.rule_type),
    template_id: text(server.template_id),
    channels,
    channel_codes: channels,
    target_mode: text(server.target_mode) || 'users',
    schedule_time: time,
    push_interval_mins: minutes,
    max_push_count: count,
    push_strategy: strategy,
    subtitle: strategy,
    enabled: enabled ? '启用' : '停用',
    status: enabled ? '运行中' : '已停用',
    last_executed_at: executed || '-',
    tone: enabled ? 'success' : 'info',
    tab: 'rules',
    tags: [],
  }
}

export function messageTaskLog(server: Row): MessageTaskLog {
  const status = text(server.status)
  return {
    id: text(server.task_log_id) || text(server.id),
    ruleID: text(server.rule_id),
    ruleTitle: first(server, ['rule_name', 'rule_id']) || '自动规则',
    ruleType: ruleTypeLabel(server.rule_type),
    status: status === 'sent' ? '发送成功' : status === 'failed' ? '发送失败' : '待发送',
    result: first(server, ['result_message', 'trigger_key']),
    startedAt: messageTime(server.started_at),
  }
}

// ---- rule body ----

export interface RuleForm {
  title: string
  ruleType: string
  templateId: string
  channels: string[]
  targetMode: string
  scheduleTime: string
  pushIntervalMins: number
  maxPushCount: number
  enabled: boolean
}

/**
 * The body of createMessageRule / updateMessageRule. A new rule gets its
 * `rule_code` from `now`, made once for the opened form; `targets` is the
 * recipients part of `config` (see ruleTargets), by default the signed-in
 * user alone for 指定员工.
 */
export function messageRuleBody(form: RuleForm, options: { isNew: boolean; userId: string; now?: number; targets?: Row }): Row {
  const code = ruleTypeCode(form.ruleType)
  const strategy = strategyText(form.scheduleTime, form.pushIntervalMins, form.maxPushCount)
  const body: Row = {
    rule_name: form.title.trim(),
    rule_type: code,
    template_id: form.templateId,
    channels: serverChannels(form.channels),
    target_mode: form.targetMode,
    enabled: form.enabled,
    max_push_count: form.maxPushCount,
    push_interval_mins: form.pushIntervalMins,
    schedule_time: form.scheduleTime,
    config: { display_strategy: strategy, ...(options.targets ?? (form.targetMode === 'users' ? { user_ids: [options.userId] } : {})) },
  }
  if (options.isNew) body.rule_code = `desktop_${code}_${options.now ?? Date.now()}`
  return body
}

// ---- summary ----

export interface MessageSummary {
  totalMessages: number
  recipientRecords: number
  unread: number
  scheduled: number
  readRate: number
  successRate: number
  typeCounts: Array<{ label: string; value: number }>
  channelCounts: Array<{ label: string; value: number }>
}

const count = (value: unknown): number => (typeof value === 'number' && Number.isFinite(value) ? value : 0)
const oneDecimal = (n: number) => Math.round(n * 10) / 10

/** From the statistics when loaded (a non-empty answer), else from the loaded rows. */
export function messageSummary(statistics: Row | null | undefined, rows: { inbox: ModuleRow[]; logs: ModuleRow[]; types: ModuleRow[] }): MessageSummary {
  if (statistics && Object.keys(statistics).length > 0) {
    const list = (value: unknown) => (Array.isArray(value) ? value.filter((x): x is Row => !!x && typeof x === 'object') : [])
    return {
      totalMessages: count(statistics.total_messages),
      recipientRecords: count(statistics.total_user_messages),
      unread: count(statistics.unread_messages),
      scheduled: count(statistics.scheduled_messages),
      readRate: count(statistics.read_rate),
      successRate: count(statistics.success_rate),
      typeCounts: list(statistics.type_breakdown).map((t) => ({ label: first(t, ['name', 'key']), value: count(t.count) })),
      channelCounts: list(statistics.channel_breakdown).map((c) => {
        const channel = normalizeChannels([c.key])[0]
        return { label: channel ? channelLabel(channel) : text(c.key), value: count(c.count) }
      }),
    }
  }
  const inbox = rows.inbox
  const read = inbox.filter((m) => m.status === '已读').length
  const sent = rows.logs.filter((l) => l.status === '发送成功').length
  return {
    totalMessages: inbox.length,
    recipientRecords: rows.logs.reduce((sum, l) => sum + count(l.recipient_count), 0),
    unread: inbox.filter((m) => m.status === '未读').length,
    scheduled: rows.logs.filter((l) => l.status === '待发送').length,
    readRate: inbox.length ? oneDecimal((read / inbox.length) * 100) : 0,
    successRate: rows.logs.length ? oneDecimal((sent / rows.logs.length) * 100) : 0,
    typeCounts: rows.types.map((t) => ({ label: text(t.title), value: inbox.filter((m) => m.message_type === t.title).length })),
    channelCounts: MESSAGE_CHANNELS.map((c) => ({ label: c.label, value: rows.logs.filter((l) => l.channel === c.label).length })),
  }
}

/** A percentage shown clamped to 0..100 with at most one decimal, then "%"; not a number shows "0". */
export function percentText(value: unknown): string {
  if (typeof value !== 'number' || !Number.isFinite(value)) return '0'
  const clamped = Math.min(100, Math.max(0, value))
  return `${clamped.toLocaleString('zh-CN', { maximumFractionDigits: 1 })}%`
}
