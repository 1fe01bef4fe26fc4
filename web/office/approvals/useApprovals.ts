// The approvals page: the list with tabs, filters, pages and ticks, the
// statistics (one read at a time), creation with uploaded attachments, the
// detail, decisions, the export, and the window's answers.
import { latestOnly } from '../../core/utils/latest'
import { errorText } from '../../core/utils/errorText'
import { readBackFailedText, thenReadBack } from '../../core/utils/afterWrite'
import { ElMessageBox } from 'element-plus'
import 'element-plus/es/components/message-box/style/css'
import { computed, reactive, ref, shallowRef, watch } from 'vue'
import { useRoute } from 'vue-router'
import { filesApi } from '../../core/api/files'
import { useSessionStore } from '../../core/session/store'
import { CSV_MIME } from '../../core/utils/csv'
import { saveExportFile } from '../../core/utils/exportFile'
import { useModuleActionAnswerer } from '../../engine/moduleActionAnswerer'
import type { ModuleActionSubmission } from '../../engine/moduleActionBridge'
import { randomRequestId } from '../../shell/bridge/ids'
import { toast } from '../../shell/workbench/toast'
import { openWindowOrDialog } from '../../shell/windows/openDialogWindow'
import { approvalRequestsApi } from '../api'
import {
  approvalCreateBody, approvalCsv, approvalQuery, approvalRecord, approvalStats, freshApprovalDraft, MAX_ATTACHMENT_BYTES, reimbursementSum,
  type ApprovalAttachment, type ApprovalDraft, type ApprovalFilters, type ApprovalRecord, type ApprovalStats,
} from './rules'
import { creatableTypes, type ApprovalType } from './types'
import { APPROVALS_PAGE_KEY, DELETE_TYPE, SAVE_TYPE, TOGGLE_TYPE, useApprovalTypes } from './useApprovalTypes'
import { businessDate } from '../../core/utils/dates'

const TYPE_LABELS: readonly string[] = [SAVE_TYPE, TOGGLE_TYPE, DELETE_TYPE]

export const SUBMIT = '提交审批'
export const APPROVE = '审批通过'
export const REJECT = '审批驳回'
export const WITHDRAW = '审批撤回'
export const UPLOAD = '上传审批附件'
export const UPLOAD_TIMEOUT_MS = 30000
export const REQUEST_WINDOW = { kind: 'office-approval', width: 900, height: 800, minWidth: 720, minHeight: 620 } as const
export const TOO_LARGE = '单个附件不能超过 10 MB'
export const REJECT_NEEDS_REMARK = '请填写驳回原因'

type Row = Record<string, unknown>
type Decision = typeof APPROVE | typeof REJECT

/** The prompt of a decision; the trimmed remark, or null when cancelled. */
export async function askDecision(kind: Decision): Promise<string | null> {
  const approve = kind === APPROVE
  try {
    const { value } = await ElMessageBox.prompt(approve ? '可填写审批意见（选填）' : '请填写驳回原因', kind, {
      confirmButtonText: approve ? '确认通过' : '确认驳回', cancelButtonText: '取消', inputPlaceholder: approve ? '请输入审批意见' : '请输入驳回原因',
      inputValidator: (v: string) => approve || (typeof v === 'string' && v.trim() !== '') || REJECT_NEEDS_REMARK,
    })
    return typeof value === 'string' ? value.trim() : ''
  } catch {
    return null
  }
}
export async function askWithdraw(): Promise<boolean> {
  try {
    await ElMessageBox.confirm('撤回后该审批将不再进入审批队列，确定撤回吗？', '撤回审批', { type: 'warning', confirmButtonText: '撤回', cancelButtonText: '取消' })
    return true
  } catch {
    return false
  }
}

export function useApprovals() {
  const session = useSessionStore()
  const route = useRoute()
  const shown = ref<ApprovalRecord | null>(null)
  const createOpen = ref(false)
  const typeState = useApprovalTypes({ onRemoved: (t) => t.id === draft.value.typeId && (draft.value.typeId = '') })
  const { types } = typeState
  const offered = computed<ApprovalType[]>(() => creatableTypes(types.value))

  const filters = reactive<ApprovalFilters>({ tab: 'all', keyword: '', typeId: '', status: '' })
  const state = reactive({ page: 1, pageSize: 10, total: 0, loading: false, error: '' })
  const rows = shallowRef<ApprovalRecord[]>([])
  const selected = ref<ApprovalRecord[]>([])
  const stats = ref<ApprovalStats>({ pending: 0, approved: 0, rejected: 0, reimbursement: 0 })
  const listLatest = latestOnly()

  async function loadList(): Promise<void> {
    const mine = listLatest.begin()
    state.loading = true
    try {
      const answer = await approvalRequestsApi.listApprovalRequests(approvalQuery(filters, { page: state.page, perPage: state.pageSize }))
      if (!mine()) return
      state.total = Number(answer?.total) || 0
      const last = Math.max(1, Math.ceil(state.total / state.pageSize))
      if (state.page > last) {
        state.page = last
        return
      }
      rows.value = (Array.isArray(answer?.data) ? answer.data : []).map(approvalRecord)
      state.error = ''
    } catch (error) {
      if (!mine()) return
      rows.value = []
      state.total = 0
      state.error = errorText(error, '加载审批列表失败')
    } finally {
      if (mine()) state.loading = false
    }
  }

  // one statistics read at a time; a request meanwhile reads once more after it
  let statsRunning: Promise<void> | null = null
  let statsAgain = false
  async function readStats(): Promise<void> {
    const answer = approvalStats(await approvalRequestsApi.getApprovalStatistics())
    const reimbursement = answer.reimbursement ?? reimbursementSum(await approvalRequestsApi.exportApprovalRequests({}), types.value)
    stats.value = { ...answer, reimbursement }
  }
  function loadStats(): Promise<void> {
    if (statsRunning) {
      statsAgain = true
      return statsRunning
    }
    statsRunning = (async () => {
      try {
        do {
          statsAgain = false
          await readStats()
        } while (statsAgain)
      } catch (error) {
        toast('error', errorText(error, '加载审批统计失败'))
      } finally {
        statsRunning = null
      }
    })()
    return statsRunning
  }
  const reloadAll = () => Promise.all([loadList(), loadStats()])

  function fromRoute(): void {
    if (route?.query.workbench_context !== 'approvals') return
    filters.tab = 'all'
    filters.status = typeof route.query.status === 'string' && route.query.status ? route.query.status : 'pending'
  }
  async function start(): Promise<void> {
    fromRoute()
    try {
      await typeState.load()
    } catch (error) {
      toast('error', errorText(error, '加载审批数据失败'))
    }
    await reloadAll()
  }
  watch(() => (route ? [route.query.workbench_context, route.query.status] : []), fromRoute)
  function resetFilters(): void {
    Object.assign(filters, { tab: 'all', keyword: '', typeId: '', status: '' })
  }

  // creating
  const me = () => ({ id: String(session.user?.user_id ?? ''), name: String(session.user?.name ?? ''), phone: String(session.user?.phone ?? '') })
  const draft = ref<ApprovalDraft>(freshApprovalDraft('', ''))
  const formKey = ref('')
  const creating = ref(false)
  async function openCreate(): Promise<void> {
    draft.value = freshApprovalDraft(me().name, me().phone)
    formKey.value = randomRequestId()
    const payload = { mode: 'create', approvalTypes: offered.value, applicant: me().name, contactPhone: me().phone }
    await openWindowOrDialog({ ...REQUEST_WINDOW, title: '发起审批', payload }, () => (createOpen.value = true))
  }
  async function create(d: ApprovalDraft, key: string): Promise<ApprovalRecord> {
    const body = approvalCreateBody(d, offered.value, me().id)
    if (typeof body === 'string') throw new Error(body)
    const made = approvalRecord(await approvalRequestsApi.createApprovalRequest(body, key))
    void reloadAll()
    return made
  }
  async function submitDialog(d: ApprovalDraft): Promise<void> {
    if (creating.value) return
    creating.value = true
    try {
      await create(d, formKey.value)
      createOpen.value = false
      toast('success', '审批发起成功')
    } catch (error) {
      toast('error', errorText(error, '发起审批失败'))
    } finally {
      creating.value = false
    }
  }
  async function uploadAttachment(file: Blob & { name?: string }, name = file.name ?? ''): Promise<ApprovalAttachment> {
    if (file.size > MAX_ATTACHMENT_BYTES) throw new Error(TOO_LARGE)
    const up = await filesApi.uploadFile(file)
    const url = String(up?.url ?? up?.file_url ?? '')
    const fileId = typeof up?.file_id === 'string' ? up.file_id : ''
    return { name: name || '未命名附件', size: file.size, ...(fileId ? { file_id: fileId } : {}), ...(url ? { url } : {}) }
  }

  // the detail
  const detailOpen = ref(false)
  const acting = ref(false)
  async function openDetail(record: ApprovalRecord): Promise<void> {
    try {
      const fresh = approvalRecord(await approvalRequestsApi.getApprovalRequest(record.id))
      shown.value = fresh
      await openWindowOrDialog({ ...REQUEST_WINDOW, title: `审批详情 - ${fresh.requestNo}`, payload: { mode: 'detail', record: fresh } }, () => (detailOpen.value = true))
    } catch (error) {
      toast('error', errorText(error, '加载审批详情失败'))
    }
  }
  /** Runs one decision or withdrawal; the re-read record. */
  async function act(kind: Decision | typeof WITHDRAW, id: string, remark = ''): Promise<ApprovalRecord> {
    if (kind === REJECT && !remark.trim()) throw new Error(REJECT_NEEDS_REMARK)
    if (kind === APPROVE) await approvalRequestsApi.approveApprovalRequest(id, remark.trim())
    else if (kind === REJECT) await approvalRequestsApi.rejectApprovalRequest(id, remark.trim())
    else await approvalRequestsApi.withdrawApprovalRequest(id)
    void reloadAll()
    // made: a failed re-read says so (ReadBackFailed), never that the decision failed
    const fresh = approvalRecord(await thenReadBack(() => approvalRequestsApi.getApprovalRequest(id)))
    if (shown.value?.id === id) shown.value = fresh
    return fresh
  }
  async function decideInPage(kind: Decision | typeof WITHDRAW, record: ApprovalRecord): Promise<void> {
    if (acting.value || record.status !== 'pending') return
    const remark = kind === WITHDRAW ? ((await askWithdraw()) ? '' : null) : await askDecision(kind)
    if (remark === null) return
    acting.value = true
    try {
      await act(kind, record.id, remark)
      toast('success', kind === WITHDRAW ? '审批已撤回' : `${kind}成功`)
    } catch (error) {
      const notRead = readBackFailedText(error, kind === WITHDRAW ? '审批已撤回' : `${kind}成功`, '审批')
      if (notRead) toast('warning', notRead)
      else toast('error', errorText(error, kind === WITHDRAW ? '撤回审批失败' : '审批操作失败'))
    } finally {
      acting.value = false
    }
  }

  async function exportList(): Promise<void> {
    try {
      const all = (await approvalRequestsApi.exportApprovalRequests(approvalQuery(filters))).map(approvalRecord)
      const saved = await saveExportFile(new Blob([approvalCsv(all)], { type: CSV_MIME }), `审批列表-${businessDate()}.csv`)
      if (saved) toast('success', '审批列表已导出')
    } catch (error) {
      toast('error', errorText(error, '导出审批列表失败'))
    }
  }

  // the window's submissions
  async function answer(s: ModuleActionSubmission) {
    const v = s.values as Row
    const label = s.dialog.actionLabel
    try {
      if (label === SUBMIT) {
        const key = typeof s.dialog.idempotencyKey === 'string' && s.dialog.idempotencyKey ? s.dialog.idempotencyKey : s.submissionId
        const made = await create({ ...freshApprovalDraft('', ''), ...(v.form as Partial<ApprovalDraft>) }, key)
        return { success: true, message: '审批发起成功', data: made }
      }
      if (label === UPLOAD) {
        const bytes = typeof v.contentBase64 === 'string' ? Uint8Array.from(atob(v.contentBase64), (c) => c.charCodeAt(0)) : new Uint8Array()
        const file = new Blob([bytes], { type: typeof v.contentType === 'string' ? v.contentType : 'application/octet-stream' })
        return { success: true, message: '附件已上传', data: await uploadAttachment(file, typeof v.name === 'string' ? v.name : '') }
      }
      const id = (typeof s.dialog.recordId === 'string' && s.dialog.recordId) || (typeof v.recordID === 'string' ? v.recordID : '')
      if (label !== APPROVE && label !== REJECT && label !== WITHDRAW) return { success: false, message: '不支持的审批操作' }
      if (!id) return { success: false, message: '未找到审批记录' }
      const fresh = await act(label, id, typeof v.remark === 'string' ? v.remark : '').catch((error: unknown) => {
        const notRead = readBackFailedText(error, `${label}成功`, '审批')
        if (!notRead) throw error
        return notRead
      })
      // made but not read again: the window keeps what it shows and warns
      if (typeof fresh === 'string') return { success: true, message: fresh }
      return { success: true, message: `${label}成功`, data: fresh }
    } catch (error) {
      return { success: false, message: errorText(error, '审批操作失败') }
    }
  }
  useModuleActionAnswerer({
    pageKey: APPROVALS_PAGE_KEY,
    from: ['office-approval'],
    // the type labels are answered by the type half
    accepts: (s) => !TYPE_LABELS.includes(s.dialog.actionLabel),
    user: () => session.user,
    handle: answer,
  })

  return {
    ...typeState, offered, filters, state, rows, selected, stats, shown, createOpen, detailOpen, acting, draft, formKey, creating,
    start, loadList, loadStats, reloadAll, resetFilters, openCreate, submitDialog, uploadAttachment, openDetail, decideInPage, act, exportList,
  }
}
