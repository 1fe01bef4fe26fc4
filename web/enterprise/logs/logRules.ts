// Operation-log rows: how an entry reads (operator, type, content, time, address, result),
// the list query, the CSV lines and the clean-up answer.
import { businessDateTime } from '../../core/utils/dates'


export const LOG_TYPES = [
  ['login', '登录'], ['logout', '登出'], ['create', '添加'], ['send', '发送'], ['read', '标记已读'], ['update', '编辑'],
  ['delete', '删除'], ['issue', '发放'], ['cancel', '撤销'], ['bind', '绑定'], ['unbind', '解绑'], ['status', '启停'],
  ['import', '导入'], ['export', '导出'], ['cleanup', '清理'], ['settings', '设置'],
] as const
export type LogType = (typeof LOG_TYPES)[number][0]
const LABELS = new Map<string, string>(LOG_TYPES)

export const EXPORT_PAGE_SIZE = 500
export const CSV_HEADER = ['序号', '操作用户', '操作类型', '操作内容', '操作时间', 'IP 地址', '操作结果'] as const

export interface LogRow {
  id: string
  title: string
  subtitle: string
  module: string
  action: string
  real_name: string
  username: string
  target_type: string
  target_id: string
  path: string
  ip_address: string
  happened_at: string
  created_at: string
  status: string
}

export interface LogFilters {
  keyword: string
  action: 'all' | LogType
  /** One day, YYYY-MM-DD, or ''. */
  day: string
}

const text = (v: unknown) => (typeof v === 'string' ? v : typeof v === 'number' && Number.isFinite(v) ? String(v) : '')

/** `YYYY-MM-DD HH:mm:ss` in Asia/Shanghai; a text that is no date stays as it is; empty stays empty. */
export const logTime = (value: unknown): string => businessDateTime(value, { empty: '' })

export function logRow(entry: Record<string, unknown>): LogRow {
  const t = (k: string) => text(entry[k])
  const target = [t('target_type'), t('target_id')].filter(Boolean).join(' / ')
  const title = [t('module'), t('action')].filter(Boolean).join(' ')
  return {
    id: t('log_id') || t('id'),
    title: title || '操作日志',
    subtitle: target || t('path') || '-',
    module: t('module'),
    action: t('action'),
    real_name: t('real_name'),
    username: t('username'),
    target_type: t('target_type'),
    target_id: t('target_id'),
    path: t('path'),
    ip_address: t('ip_address'),
    happened_at: logTime(entry.happened_at),
    created_at: logTime(entry.created_at),
    status: t('status') || 'success',
  }
}

export const operatorText = (r: LogRow) => r.real_name || r.username || '-'

/** The entry's own type when it is one of the list, else read from its title. */
export function logType(r: LogRow): LogType {
  if (LABELS.has(r.action)) return r.action as LogType
  if (r.title.includes('登录')) return 'login'
  if (r.title.includes('导出')) return 'export'
  if (r.title.includes('删除') || r.title.includes('清理')) return 'delete'
  if (r.title.includes('新增') || r.title.includes('添加')) return 'create'
  return 'update'
}

export const logTypeLabel = (r: LogRow) => LABELS.get(logType(r))!
export const contentText = (r: LogRow) => [r.target_type, r.target_id].filter(Boolean).join(' / ') || r.path || '-'
export const timeText = (r: LogRow) => r.happened_at || r.created_at || '-'
export const addressText = (r: LogRow) => r.ip_address || '-'
export const resultText = (r: LogRow) => (r.status === 'failed' ? '失败' : '成功')

/** The filters as query fields: empty ones left out, the day as both ends. */
export function logQuery(f: LogFilters): Record<string, string> {
  const q: Record<string, string> = {}
  const keyword = f.keyword.trim()
  if (keyword) q.keyword = keyword
  if (f.action !== 'all') q.action = f.action
  if (f.day) Object.assign(q, { start_date: f.day, end_date: f.day })
  return q
}

export function csvRows(rows: readonly LogRow[]): string[][] {
  return [[...CSV_HEADER], ...rows.map((r, i) => [String(i + 1), operatorText(r), logTypeLabel(r), contentText(r), timeText(r), addressText(r), resultText(r)])]
}

/** The clean-up answer: a count when the service gave one. */
export function cleanupMessage(answer: unknown): string {
  const n = answer && typeof answer === 'object' ? (answer as { deleted?: unknown }).deleted : undefined
  return typeof n === 'number' && Number.isFinite(n) ? `清理成功，已删除 ${n} 条日志` : '清理成功'
}

