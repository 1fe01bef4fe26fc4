// Approval requests: the record as the page reads it, amounts and sizes, the
// create form's checks and body, the statistics cards, the list query and the
// CSV export.
import { csvCell, type CsvValue } from '../../core/utils/csv'
import { businessDateTime } from '../../core/utils/dates'
import { formatYuan } from '../../core/utils/money'
import type { ApprovalType } from './types'
import { numberRefusal } from '../../core/ui/numberField'

export type ApprovalStatus = 'pending' | 'approved' | 'rejected' | 'cancelled'
export const APPROVAL_STATUSES: ReadonlyArray<{ value: ApprovalStatus; label: string; tag: 'warning' | 'success' | 'danger' | 'info' }> = [
  { value: 'pending', label: '待审批', tag: 'warning' },
  { value: 'approved', label: '已通过', tag: 'success' },
  { value: 'rejected', label: '已驳回', tag: 'danger' },
  { value: 'cancelled', label: '已撤回', tag: 'info' },
]
export const approvalStatus = (v: unknown): ApprovalStatus => (APPROVAL_STATUSES.some((s) => s.value === v) ? (v as ApprovalStatus) : 'pending')
export const statusInfo = (v: unknown) => APPROVAL_STATUSES.find((s) => s.value === approvalStatus(v))!

export const LEAVE_KINDS = ['年假', '事假', '病假', '婚假', '其他'] as const
export const DEPARTMENTS = ['运营部', '销售部', '计调部', '财务部', '综合部'] as const
export const APPROVERS = ['部门经理', '财务组', '企业管理员'] as const
export const MAX_ATTACHMENT_BYTES = 10 * 1024 * 1024

type Row = Record<string, unknown>
const text = (v: unknown): string => (typeof v === 'string' ? v.trim() : typeof v === 'number' && Number.isFinite(v) ? String(v) : '')
const positive = (v: unknown): number | undefined => {
  const n = typeof v === 'number' ? v : text(v) ? Number(v) : NaN
  return Number.isFinite(n) && n > 0 ? n : undefined
}
/** An object, or the object its JSON text holds. */
function objectOf(v: unknown): Row {
  if (typeof v === 'string') {
    try {
      return objectOf(JSON.parse(v))
    } catch {
      return {}
    }
  }
  return v && typeof v === 'object' && !Array.isArray(v) ? (v as Row) : {}
}
function listOf(v: unknown): Row[] {
  if (typeof v === 'string') {
    try {
      return listOf(JSON.parse(v))
    } catch {
      return []
    }
  }
  return Array.isArray(v) ? v.filter((x): x is Row => !!x && typeof x === 'object') : []
}

/**
 * Asia/Shanghai `YYYY-MM-DD HH:mm` of a zoned instant; any other text (a zone-less
 * time is already Shanghai's) with "T" read as a space and its fraction and zone
 * removed; "-" when empty.
 */
export function approvalTime(v: unknown): string {
  const raw = text(v)
  if (!raw) return '-'
  const shown = businessDateTime(raw, { other: '' })
  if (shown) return /^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}$/.test(shown) ? shown.slice(0, 16) : shown
  const plain = raw.replace('T', ' ').replace(/\.\d+/, '').replace(/(Z|[+-]\d{2}:?\d{2})$/i, '')
  return /^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}$/.test(plain) ? plain.slice(0, 16) : plain
}

/** Whole days from start to end, both counted; 0 when either is missing or the end comes first. */
export function leaveDaysBetween(start: unknown, end: unknown): number {
  const s = Date.parse(`${text(start).slice(0, 10)}T00:00:00Z`)
  const e = Date.parse(`${text(end).slice(0, 10)}T00:00:00Z`)
  if (!Number.isFinite(s) || !Number.isFinite(e) || e < s) return 0
  return Math.round((e - s) / 86400000) + 1
}

export function fileSizeText(bytes: number): string {
  const n = Math.max(0, Number(bytes) || 0)
  if (n < 1024) return `${n} B`
  if (n < 1048576) return `${(n / 1024).toFixed(1)} KB`
  return `${(n / 1048576).toFixed(1)} MB`
}

export interface ApprovalAttachment {
  name: string
  size: number
  file_id?: string
  url?: string
}
export interface ApprovalHistoryEntry {
  id: string
  actor: string
  action: string
  time: string
  remark: string
}
export interface ApprovalRecord {
  id: string
  requestNo: string
  title: string
  typeId: string
  typeName: string
  applicant: string
  department: string
  amount?: number
  leaveDays?: number
  status: ApprovalStatus
  approver: string
  description: string
  createdAt: string
  updatedAt: string
  remark?: string
  attachments: ApprovalAttachment[]
  history: ApprovalHistoryEntry[]
}

export function approvalRecord(raw: Row): ApprovalRecord {
  const content = objectOf(raw.content)
  const status = approvalStatus(raw.status)
  const applicant = text(raw.applicant_name) || text(content.applicant_name) || '未命名申请人'
  const approver = text(raw.approver_name) || text(content.approver_name) || '待分配'
  const remark = text(raw.approval_remark) || text(raw.remark)
  const amount = [raw.amount, content.amount, content.approval_amount, content.refund_amount].map(positive).find((n) => n !== undefined)
  const days = positive(content.leave_days) ?? (leaveDaysBetween(content.start_date, content.end_date) || undefined)
  const history = listOf(raw.history).map((h, i) => ({
    id: text(h.id) || `history-${i + 1}`,
    actor: text(h.actor) || text(h.operator_name) || text(h.approver_name) || applicant,
    action: text(h.action) || '审批流转',
    time: approvalTime(h.time),
    remark: text(h.remark),
  }))
  if (!history.length) {
    const submitter = text(raw.applicant_name) || text(content.applicant_name) || '申请人'
    history.push({ id: 'history-1', actor: submitter, action: '提交审批申请', time: approvalTime(raw.created_at), remark: '' })
    if (status !== 'pending') {
      const step = status === 'approved' ? '审批通过' : status === 'rejected' ? '审批驳回' : '撤回审批'
      const actor = status === 'cancelled' ? submitter : text(raw.approver_name) || text(content.approver_name) || '审批人'
      history.push({ id: 'history-2', actor, action: step, time: approvalTime(raw.approved_at || raw.updated_at), remark })
    }
  }
  return {
    id: text(raw.request_id) || text(raw.id),
    requestNo: text(raw.request_no) || '-',
    title: text(raw.title) || '未命名审批',
    typeId: text(raw.type_id),
    typeName: text(raw.type_name) || '审批',
    applicant,
    department: text(content.department) || '未分配部门',
    ...(amount !== undefined ? { amount } : {}),
    ...(days !== undefined ? { leaveDays: days } : {}),
    status,
    approver,
    description: text(raw.description) || text(content.description) || '-',
    createdAt: approvalTime(raw.created_at),
    updatedAt: approvalTime(raw.updated_at),
    ...(remark ? { remark } : {}),
    attachments: listOf(raw.attachments).map((a) => ({
      name: text(a.name) || text(a.original_name) || text(a.url) || '未命名附件',
      size: Math.max(0, Number(a.size) || 0),
      ...(text(a.file_id) ? { file_id: text(a.file_id) } : {}),
      ...(text(a.url) ? { url: text(a.url) } : {}),
    })),
    history,
  }
}

/** "￥1,280.50", else "<n> 天", else "-". */
export function amountText(r: Pick<ApprovalRecord, 'amount' | 'leaveDays'>): string {
  if (r.amount !== undefined) return formatYuan(r.amount)
  if (r.leaveDays !== undefined) return `${r.leaveDays} 天`
  return '-'
}

// ---- the create form ----

export interface ApprovalDraft {
  typeId: string
  applicant: string
  department: string
  approver: string
  title: string
  leaveType: string
  startDate: string
  endDate: string
  handover: string
  contactPhone: string
  amount: number | null
  description: string
  attachments: ApprovalAttachment[]
}
export const freshApprovalDraft = (applicant: string, phone: string): ApprovalDraft => ({
  typeId: '', applicant, department: '', approver: '', title: '', leaveType: '年假', startDate: '', endDate: '', handover: '', contactPhone: phone,
  amount: null, description: '', attachments: [],
})
export const isLeaveType = (type: Pick<ApprovalType, 'code'> | undefined) => type?.code === 'leave'

export interface ApprovalCreateBody {
  type_id: string
  title: string
  content: Row
  attachments: ApprovalAttachment[]
}
/** The request body, or the refusal text. */
export function approvalCreateBody(d: ApprovalDraft, types: readonly ApprovalType[], applicantId: string): ApprovalCreateBody | string {
  const type = types.find((t) => t.id === d.typeId)
  if (!type || !d.title.trim() || !d.applicant.trim() || !d.description.trim()) return '请完整填写审批信息'
  const content: Row = {
    ...(applicantId ? { applicant_id: applicantId } : {}),
    applicant_name: d.applicant.trim(), department: d.department.trim(), description: d.description.trim(), approver_name: d.approver.trim(),
  }
  if (isLeaveType(type)) {
    const days = leaveDaysBetween(d.startDate, d.endDate)
    if (!d.startDate || !d.endDate || !d.handover.trim() || days < 1) return '请完整填写请假日期和工作交接人'
    Object.assign(content, { leave_type: d.leaveType, start_date: d.startDate, end_date: d.endDate, leave_days: days, handover_user_name: d.handover.trim(), contact_phone: d.contactPhone.trim() })
  } else {
    if (typeof d.amount !== 'number' || !Number.isFinite(d.amount) || d.amount <= 0) return '请填写大于 0 的申请金额'
    const cents = numberRefusal(d.amount, { label: '申请金额', decimals: 2 })
    if (cents) return cents
    content.amount = d.amount
  }
  return { type_id: type.id, title: d.title.trim(), content, attachments: d.attachments.map((a) => ({ ...a })) }
}

// ---- list, statistics, export ----

export interface ApprovalFilters {
  tab: 'all' | 'pending' | 'approved'
  keyword: string
  typeId: string
  status: string
}
export function approvalQuery(f: ApprovalFilters, page?: { page: number; perPage: number }): Record<string, string | number> {
  const q: Record<string, string | number> = page ? { page: page.page, per_page: page.perPage } : {}
  if (f.keyword.trim()) q.keyword = f.keyword.trim()
  if (f.typeId) q.type_id = f.typeId
  const status = f.status || (f.tab === 'all' ? '' : f.tab)
  if (status) q.status = status
  if (f.tab === 'pending') q.view = 'pending_me'
  return q
}

export function isReimbursementType(r: Row, types: readonly ApprovalType[]): boolean {
  const type = types.find((t) => t.id === text(r.type_id))
  const code = (type?.code || text(r.type_code)).toLowerCase()
  return code === 'reimbursement' || code === 'expense' || (type?.name || text(r.type_name)).includes('报销')
}
/** The reimbursement sum of exported requests neither rejected nor withdrawn. */
export function reimbursementSum(rows: readonly Row[], types: readonly ApprovalType[]): number {
  return rows
    .filter((r) => !['rejected', 'cancelled'].includes(approvalStatus(r.status)) && isReimbursementType(r, types))
    .reduce((sum, r) => sum + (approvalRecord(r).amount ?? 0), 0)
}

export interface ApprovalStats {
  pending: number
  approved: number
  rejected: number
  reimbursement?: number
}
export function approvalStats(raw: unknown): ApprovalStats {
  const r = objectOf(raw)
  const n = (v: unknown) => (Number.isFinite(Number(v)) ? Number(v) : 0)
  const amount = Number(r.reimbursement_amount)
  return {
    pending: n(r.pending ?? r.submitted), approved: n(r.approved), rejected: n(r.rejected),
    ...(r.reimbursement_amount !== undefined && r.reimbursement_amount !== null && Number.isFinite(amount) ? { reimbursement: amount } : {}),
  }
}

export const EXPORT_HEADER = ['审批编号', '审批标题', '审批类型', '申请人', '部门', '申请金额/天数', '状态', '当前审批人', '创建时间']
const quoteCell = (cell: string) => (/[",\r\n]/.test(cell) ? `"${cell.replace(/"/g, '""')}"` : cell)
/** The CSV text: a byte-order mark, the header, one line per request, rows joined by LF. */
export function approvalCsv(rows: readonly ApprovalRecord[]): string {
  const lines: CsvValue[][] = [EXPORT_HEADER, ...rows.map((r) => [r.requestNo, r.title, r.typeName, r.applicant, r.department, amountText(r), statusInfo(r.status).label, r.approver, r.createdAt])]
  return '\ufeff' + lines.map((line) => line.map((v) => quoteCell(csvCell(v))).join(',')).join('\n')
}
