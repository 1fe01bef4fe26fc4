// Work reports: types, the row, the submit checks and body, the detail fields.
import { businessDateTime } from '../../core/utils/dates'

type Row = Record<string, unknown>
export const REPORT_TYPES = [
  { value: 'daily', label: '日报', tag: '' },
  { value: 'weekly', label: '周报', tag: 'success' },
  { value: 'monthly', label: '月报', tag: 'warning' },
  { value: 'yearly', label: '年报', tag: 'danger' },
] as const
export type ReportType = (typeof REPORT_TYPES)[number]['value']
export const reportType = (v: unknown) => REPORT_TYPES.find((t) => t.value === v) ?? REPORT_TYPES[0]

const text = (v: unknown) => (typeof v === 'string' ? v.trim() : typeof v === 'number' ? String(v) : '')
const stamp = (v: unknown) => businessDateTime(v, { empty: '' })

export interface ReportRow {
  id: string
  title: string
  work_summary: string
  type: ReportType
  report_date: string
  plan: string
  issues: string
  owner: string
  status: string
  created_at: string
  updated_at: string
}

export function reportRow(r: Row): ReportRow {
  const status = text(r.status)
  return {
    id: text(r.report_id) || text(r.id),
    title: text(r.title),
    work_summary: text(r.work_summary) || text(r.content),
    type: reportType(r.type ?? r.report_type).value,
    report_date: text(r.report_date),
    plan: text(r.plan),
    issues: text(r.issues),
    owner: text(r.username) || text(r.owner),
    status: status === 'submitted' ? '已提交' : status,
    created_at: stamp(r.created_at),
    updated_at: stamp(r.updated_at),
  }
}

export interface ReportDraft { type: string; report_date: string; title: string; work_summary: string; plan: string; issues: string }
export const freshDraft = (today: string): ReportDraft => ({ type: 'daily', report_date: today, title: '', work_summary: '', plan: '', issues: '' })

/** The submit body, or the refusal. */
export function reportBody(d: ReportDraft, userName: string): { type: string; report_date: string; title: string; work_summary: string; content: string; plan: string; issues: string } | string {
  if (!text(d.type) || !text(d.report_date)) return '请选择报表类型和报表日期'
  const work = text(d.work_summary)
  if (!work) return '请输入工作内容'
  const type = reportType(d.type)
  return { type: type.value, report_date: text(d.report_date), title: text(d.title) || `${userName}${type.label}`, work_summary: work, content: work, plan: text(d.plan), issues: text(d.issues) }
}

export function reportFields(r: ReportRow) {
  return [
    ['type', '报表类型', reportType(r.type).label], ['report_date', '报表日期', r.report_date], ['owner', '提交人', r.owner], ['created_at', '提交时间', r.created_at],
    ['title', '标题', r.title], ['work_summary', '工作内容', r.work_summary], ['plan', '后续计划', r.plan], ['issues', '问题与建议', r.issues],
  ].map(([key = '', label = '', value = '']) => ({ key, label, value: value || '-' }))
}
