// The message centre's frame: its tabs by permission, the summary cards and
// the SMS account as the store keeps it.
import type { ModuleRow } from '../../engine/modulePages'
import { messageSummary, messageTime, percentText } from '../rules'
import type { SmsAccount } from '../store'
import type { MessageCentreExtraTab, MessageCentreTabName } from './tabs'

export interface CentreTab {
  name: MessageCentreTabName
  label: string
}

type May = (code: string) => boolean

const BUILT_IN: ReadonlyArray<CentreTab & { shown: (may: May) => boolean }> = [
  { name: 'inbox', label: '消息中心', shown: (may) => may('message.read') || may('message.view') },
  { name: 'types', label: '消息类型', shown: (may) => may('message.type.view') },
  { name: 'templates', label: '消息模板', shown: (may) => may('message.template.view') },
  { name: 'send', label: '手动发送', shown: (may) => may('message.view') && may('message.send') },
  { name: 'sms', label: '短信服务', shown: (may) => may('message.sms.account.view') },
  { name: 'logs', label: '发送日志', shown: (may) => may('message.log.view') },
]
const ORDER: readonly MessageCentreTabName[] = ['inbox', 'types', 'templates', 'send', 'sms', 'logs', 'rules', 'statistics']

/** The tabs in their order, each with its permission; an extra tab only with a component. */
export function visibleTabs(may: May, extra: readonly MessageCentreExtraTab[]): CentreTab[] {
  const tabs: CentreTab[] = BUILT_IN.filter((t) => t.shown(may)).map(({ name, label }) => ({ name, label }))
  for (const t of extra) {
    if (t.component && may(t.permission) && !tabs.some((x) => x.name === t.name)) tabs.push({ name: t.name, label: t.label })
  }
  return tabs.sort((a, b) => ORDER.indexOf(a.name) - ORDER.indexOf(b.name))
}

export function mayDo(may: May) {
  return {
    inbox: may('message.read') || may('message.view'),
    read: may('message.read'),
    deleteInbox: may('message.read') && may('message.delete'),
    typeCreate: may('message.type.view') && may('message.type.create'),
    typeUpdate: may('message.type.view') && may('message.type.update'),
    typeDelete: may('message.type.view') && may('message.type.delete'),
    templateCreate: may('message.template.view') && may('message.template.create'),
    templateUpdate: may('message.template.view') && may('message.template.update'),
    templateDelete: may('message.template.view') && may('message.template.delete'),
    send: may('message.view') && may('message.send'),
    logs: may('message.log.view'),
    smsAccount: may('message.sms.account.view'),
  }
}
export type CentreRights = ReturnType<typeof mayDo>

export interface SummaryCard {
  label: string
  value: string
  footLabel: string
  footValue: string
  tone?: 'success' | 'info' | 'warn' | 'danger'
}

/** 未读消息, 消息总数, 自动规则 (enabled loaded rules), 发送成功率. */
export function summaryCards(statistics: Record<string, unknown> | null, rows: { inbox: ModuleRow[]; logs: ModuleRow[]; types: ModuleRow[]; rules: ModuleRow[] }): SummaryCard[] {
  const s = messageSummary(statistics, rows)
  const running = rows.rules.filter((r) => r.enabled === '启用').length
  return [
    { label: '未读消息', value: String(s.unread), footLabel: '收件箱待处理', footValue: '', tone: 'warn' },
    { label: '消息总数', value: String(s.totalMessages), footLabel: '服务端收件箱累计', footValue: '' },
    { label: '自动规则', value: String(running), footLabel: '当前正在运行', footValue: '', tone: 'success' },
    { label: '发送成功率', value: percentText(s.successRate), footLabel: '发送日志汇总', footValue: '' },
  ]
}

const fen = (value: unknown): number => (typeof value === 'number' && Number.isFinite(value) ? value : Number.isFinite(Number(value)) && value !== '' && value !== null ? Number(value) : 0)
const str = (value: unknown): string => (typeof value === 'string' ? value.trim() : typeof value === 'number' && Number.isFinite(value) ? String(value) : '')

/** The server's SMS account as the store keeps it: amounts in yuan. */
export function smsAccountFields(server: unknown): SmsAccount {
  const r = (server && typeof server === 'object' ? server : {}) as Record<string, unknown>
  return {
    id: str(r.account_id) || str(r.id),
    title: str(r.account_name) || str(r.title) || '企业短信账户',
    balance: fen(r.cash_balance_cents) / 100,
    frozenBalance: fen(r.frozen_cents) / 100,
    segmentPrice: fen(r.segment_price_cents) / 100,
    totalConsumedSegments: fen(r.total_consumed_segments),
    status: str(r.status) || '未知',
    updatedAt: messageTime(r.updated_at),
  }
}
