// The inbox's pure rules: the list query, the selection kept across pages,
// the page after a batch delete and the message's detail description.
import type { ModuleDetailPayload } from '../../engine/moduleDetail'
import type { ModuleRow } from '../../engine/modulePages'
import { RECIPIENT_MODES } from '../rules'
import { SEND_MODES } from './send'

export interface InboxFilters {
  keyword: string
  typeName: string
  readStatus: 'all' | '已读' | '未读'
}
export const emptyInboxFilters = (): InboxFilters => ({ keyword: '', typeName: 'all', readStatus: 'all' })

const text = (v: unknown): string => (typeof v === 'string' ? v : typeof v === 'number' && Number.isFinite(v) ? String(v) : '')

export function inboxQuery(f: InboxFilters, page: number, perPage: number, types: readonly ModuleRow[]) {
  const keyword = f.keyword.trim()
  const code = f.typeName === 'all' ? '' : text(types.find((t) => t.title === f.typeName)?.type_code)
  return {
    page,
    per_page: perPage,
    ...(keyword ? { keyword } : {}),
    ...(code ? { type_code: code } : {}),
    ...(f.readStatus === '已读' ? { read_status: 'read' as const } : f.readStatus === '未读' ? { read_status: 'unread' as const } : {}),
  }
}

/** The kept selection after the table reports the page's selected rows: the page's ids replaced. */
export function keptSelection(kept: readonly string[], pageIds: readonly string[], selectedOnPage: readonly string[]): string[] {
  const onPage = new Set(pageIds)
  const out = kept.filter((id) => !onPage.has(id))
  for (const id of selectedOnPage) if (!out.includes(id)) out.push(id)
  return out
}

/** The page to show after deleting `deleted` messages: the last page when the current one lies beyond it. */
export function pageAfterDelete(page: number, pageSize: number, total: number, deleted: number): number {
  const left = Math.max(0, total - deleted)
  const last = Math.max(1, Math.ceil(left / pageSize))
  return Math.min(page, last)
}

/** A recipient mode by its label; an unknown one as it came, none as "-". */
export function targetScopeLabel(code: unknown): string {
  const c = text(code)
  return [...SEND_MODES, ...RECIPIENT_MODES].find((m) => m.code === c)?.label ?? (c || '-')
}

export function messageDetailFields(row: ModuleRow) {
  return [
    { key: 'title', label: '消息标题', value: text(row.title) || '-' },
    { key: 'message_type', label: '消息类型', value: text(row.message_type) || '系统通知' },
    { key: 'status', label: '阅读状态', value: text(row.status), tone: row.status === '未读' ? ('warn' as const) : ('info' as const) },
    { key: 'target_scope', label: '接收范围', value: targetScopeLabel(row.target_scope) },
    { key: 'created_at', label: '发布时间', value: text(row.created_at) || '-' },
    { key: 'content', label: '消息内容', value: text(row.content) || '-' },
  ]
}

export function messageDetailPayload(row: ModuleRow): ModuleDetailPayload {
  return {
    pageKey: 'messages',
    title: '消息详情',
    subtitle: text(row.title),
    pageTitle: '消息中心',
    actionLabel: '查看详情',
    recordId: text(row.id),
    tone: text(row.tone),
    tags: [text(row.status)],
    primaryText: '关闭',
    secondaryActions: [],
    readOnly: true,
    sections: [{ title: '消息内容', fields: messageDetailFields(row) }],
  }
}
