// Support tickets as the pages read them: the page's type values against the server's, labels
// and tags, display times, the time limits, what the user may do with the shown ticket.
import { businessDateTime } from '../../core/utils/dates'

export const TICKET_TYPES = [
  { value: 'technical', label: '技术问题', server: 'bug' },
  { value: 'feature', label: '功能建议', server: 'feature_request' },
  { value: 'account', label: '账号问题', server: 'consultation' },
  { value: 'other', label: '其他', server: 'other' },
] as const
export const TICKET_PRIORITIES = [
  { value: 'low', label: '低', tag: 'info' },
  { value: 'medium', label: '中', tag: '' },
  { value: 'high', label: '高', tag: 'warning' },
  { value: 'urgent', label: '紧急', tag: 'danger' },
] as const
export const TICKET_STATUSES = [
  { value: 'pending', label: '待处理', tag: 'warning' },
  { value: 'in_progress', label: '处理中', tag: '' },
  { value: 'resolved', label: '已解决', tag: 'success' },
  { value: 'closed', label: '已关闭', tag: 'info' },
] as const

export type TicketType = (typeof TICKET_TYPES)[number]['value']
export type TicketPriority = (typeof TICKET_PRIORITIES)[number]['value']
export type TicketStatus = (typeof TICKET_STATUSES)[number]['value']

export interface TicketRow {
  id: string
  ticket_id: string
  title: string
  subtitle: string
  content: string
  type: string
  ticket_type: string
  priority: string
  status: string
  ticket_status: string
  sla_level: string
  first_response_due_at: string
  first_response_at: string
  resolve_due_at: string
  resolved_at: string
  created_at: string
  updated_at: string
  satisfaction_score?: number
  satisfaction_comment: string
}

export interface ReplyRow {
  reply_id: string
  user_name: string
  user_type: string
  content: string
  created_at: string
}

const text = (v: unknown) => (typeof v === 'string' ? v : typeof v === 'number' && Number.isFinite(v) ? String(v) : '')

/** The server's time in the agency's clock, `YYYY-MM-DD HH:mm:ss`; empty stays empty. */
export function displayTime(value: unknown): string {
  const shown = businessDateTime(text(value))
  return shown === '-' ? '' : shown
}

export const serverType = (type: string) => TICKET_TYPES.find((t) => t.value === type)?.server ?? type
export function pageType(server: string): string {
  if (!server) return 'other'
  return TICKET_TYPES.find((t) => t.server === server)?.value ?? server
}

export function ticketRow(t: Record<string, unknown>): TicketRow {
  const s = (k: string) => text(t[k])
  const score = Number(t.satisfaction_score)
  const status = s('status')
  return {
    id: s('ticket_id'),
    ticket_id: s('ticket_id'),
    title: s('title'),
    subtitle: s('content'),
    content: s('content'),
    type: pageType(s('type')),
    ticket_type: s('type'),
    priority: s('priority') || 'medium',
    status: status === 'open' ? 'pending' : status || 'pending',
    ticket_status: status,
    sla_level: s('sla_level'),
    first_response_due_at: displayTime(t.first_response_due_at),
    first_response_at: displayTime(t.first_response_at),
    resolve_due_at: displayTime(t.resolve_due_at),
    resolved_at: displayTime(t.resolved_at),
    created_at: displayTime(t.created_at),
    updated_at: displayTime(t.updated_at),
    ...(Number.isFinite(score) && score !== 0 && t.satisfaction_score !== null && t.satisfaction_score !== '' ? { satisfaction_score: score } : {}),
    satisfaction_comment: s('satisfaction_comment'),
  }
}

export function replyRow(r: Record<string, unknown>): ReplyRow {
  return {
    reply_id: text(r.reply_id),
    user_name: text(r.user_name) || '当前用户',
    user_type: text(r.user_type) || 'enterprise_user',
    content: text(r.content),
    created_at: displayTime(r.created_at),
  }
}

const TYPE_WORDS: Record<string, TicketType> = { 故障反馈: 'technical', 技术问题: 'technical', 需求建议: 'feature', 功能建议: 'feature', 账号问题: 'account', 使用咨询: 'other', 其他: 'other' }
const PRIORITY_WORDS: Record<string, TicketPriority> = { 低: 'low', 中: 'medium', 高: 'high', 紧急: 'urgent' }
const STATUS_WORDS: Record<string, TicketStatus> = { 待处理: 'pending', 待补充: 'pending', 处理中: 'in_progress', 已解决: 'resolved', 已关闭: 'closed' }

/** Values for display: codes or their Chinese labels; anything unknown reads as other / medium / pending. */
export function readType(v: string): TicketType {
  return TICKET_TYPES.some((t) => t.value === v) ? (v as TicketType) : TYPE_WORDS[v] ?? 'other'
}
export function readPriority(v: string): TicketPriority {
  return TICKET_PRIORITIES.some((t) => t.value === v) ? (v as TicketPriority) : PRIORITY_WORDS[v] ?? 'medium'
}
export function readStatus(v: string): TicketStatus {
  return TICKET_STATUSES.some((t) => t.value === v) ? (v as TicketStatus) : STATUS_WORDS[v] ?? 'pending'
}

export const typeLabel = (v: string) => TICKET_TYPES.find((t) => t.value === readType(v))!.label
export const priorityOf = (v: string) => TICKET_PRIORITIES.find((t) => t.value === readPriority(v))!
export const statusOf = (v: string) => TICKET_STATUSES.find((t) => t.value === readStatus(v))!
export const slaLabel = (v: string) => (v === 'critical' ? '关键' : v === 'priority' ? '加急' : '标准')

/** 首响时限 / 解决时限: reached, else the due time, else not set up. */
export function limitText(due: string, reached: string): string {
  if (reached) return `已达成（${reached}）`
  if (due) return `截止 ${due}`
  return '未配置'
}

export interface TicketRights {
  canReply: boolean
  canClose: boolean
  canRate: boolean
}

export function ticketRights(row: Pick<TicketRow, 'status'>, can: (code: string) => boolean): TicketRights {
  const status = readStatus(row.status)
  const open = status !== 'closed'
  return {
    canReply: open && can('ticket.reply'),
    canClose: open && can('ticket.close'),
    canRate: (status === 'resolved' || status === 'closed') && can('ticket.satisfaction'),
  }
}

export interface TicketDraft {
  title: string
  type: string
  priority: string
  content: string
}

/** The submission checks, in order; `strict` (the window path) also checks the lists. */
export function draftRefusal(d: TicketDraft, mayCreate: boolean, strict: boolean): string {
  if (!mayCreate) return '当前账号暂无提交工单权限'
  if (!d.title.trim()) return '请填写工单标题'
  if (!d.content.trim()) return '请填写问题描述'
  if (strict && (!TICKET_TYPES.some((t) => t.value === d.type) || !TICKET_PRIORITIES.some((p) => p.value === d.priority))) return '工单类型或优先级无效'
  return ''
}

export const submitBody = (d: TicketDraft) => ({ title: d.title.trim(), content: d.content.trim(), type: serverType(d.type), priority: d.priority })

/** The list query: empty filters left out, the type as the server names it. */
export function ticketQuery(f: { search: string; status: string; priority: string; type: string }, page: number, perPage: number): Record<string, string | number> {
  const q: Record<string, string | number> = { page, per_page: perPage }
  if (f.search.trim()) q.search = f.search.trim()
  if (f.status) q.status = f.status === 'pending' ? 'open' : f.status
  if (f.priority) q.priority = f.priority
  if (f.type) q.type = serverType(f.type)
  return q
}

/** A page beyond the first whose first row lies past the total goes back to page 1. */
export const pageBeyondTotal = (page: number, perPage: number, total: number) => page > 1 && (page - 1) * perPage >= total
