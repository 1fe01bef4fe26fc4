// The work-report page: the submit form, the list with its filters, the detail
// (window or dialog) and deletes.
import { errorText } from '../../core/utils/errorText'
import { computed, reactive, ref } from 'vue'
import { isAdmin } from '../../core/permissions'
import { useSessionStore } from '../../core/session/store'
import { businessDate } from '../../core/utils/dates'
import type { ModuleDetailPayload } from '../../engine/moduleDetail'
import { openModuleDetail } from '../../engine/moduleDetailBridge'
import { newFormKey } from '../../engine/moduleActionBridge'
import { askToConfirm } from '../../shell/confirm'
import { toast } from '../../shell/workbench/toast'
import { workReportsApi } from '../api'
import { usePagedList } from '../pagedList'
import { freshDraft, reportBody, reportFields, reportRow, reportType, type ReportRow } from './rules'
import { useAccess } from '../../shell/useAccess'

export const REPORT_DETAIL_WINDOW = { width: 860, height: 760, minWidth: 700, minHeight: 580 } as const

export function reportDetailPayload(r: ReportRow): ModuleDetailPayload {
  return {
    pageKey: 'office-reports', pageTitle: '工作报表', actionLabel: '查看详情', recordId: r.id, title: '工作报表详情',
    subtitle: r.title || r.work_summary || '工作报表', tone: 'success', tags: [reportType(r.type).label], primaryText: '关闭', readOnly: true,
    sections: [{ title: '报表信息', fields: reportFields(r) }],
  }
}

export function useWorkReports() {
  const session = useSessionStore()
  const { can } = useAccess()
  const admin = computed(() => isAdmin(session.user))
  const mayDelete = computed(() => can('work_report.delete'))
  const draft = reactive(freshDraft(businessDate()))
  // one per draft: a retry after a lost answer repeats it, a new draft gets another
  let draftKey = newFormKey('work-report')
  const submitting = ref(false)
  const filters = reactive({ type: '', startDate: '', endDate: '' })
  const query = (page: number, perPage: number) => {
    const q: Record<string, string | number> = { page, per_page: perPage }
    if (filters.type) q.type = filters.type
    if (filters.startDate) q.start_date = filters.startDate
    if (filters.endDate) q.end_date = filters.endDate
    return q
  }
  const { state, rows, load } = usePagedList((page, perPage) => workReportsApi.listWorkReports(query(page, perPage)), reportRow, '加载工作报表失败', 10, true)
  const fromFirst = () => {
    if (state.page !== 1) state.page = 1
    else void load()
  }

  const resetDraft = () => {
    Object.assign(draft, freshDraft(businessDate()))
    draftKey = newFormKey('work-report')
  }
  async function submit(): Promise<void> {
    if (submitting.value) return
    const body = reportBody(draft, String(session.user?.name ?? ''))
    if (typeof body === 'string') return void toast('warning', body)
    submitting.value = true
    try {
      await workReportsApi.createWorkReport(body, draftKey)
      resetDraft()
      fromFirst()
      toast('success', '工作报表已提交')
    } catch (error) {
      toast('error', errorText(error, '提交工作报表失败'))
    } finally {
      submitting.value = false
    }
  }

  const detail = reactive<{ open: boolean; row: ReportRow | null }>({ open: false, row: null })
  async function openDetail(row: ReportRow): Promise<void> {
    Object.assign(detail, { open: true, row })
    try {
      const fresh = reportRow(await workReportsApi.getWorkReport(row.id))
      if (detail.row?.id === row.id) detail.row = fresh
      // the page already shows it: a window replaces it
      if (await openModuleDetail(reportDetailPayload(fresh), () => undefined, REPORT_DETAIL_WINDOW)) detail.open = false
    } catch (error) {
      toast('error', errorText(error, '加载工作报表详情失败'))
    }
  }

  async function remove(row: ReportRow): Promise<void> {
    if (!mayDelete.value) return void toast('warning', '当前账号暂无删除工作报表权限')
    const ok = await askToConfirm({ title: '确认删除', message: `确定删除工作报表“${row.title}”吗？`, confirmText: '删除', cancelText: '取消', danger: true })
    if (!ok) return
    try {
      await workReportsApi.deleteWorkReport(row.id)
      if (rows.value.length === 1 && state.page > 1) state.page -= 1
      else await load()
      toast('success', '工作报表已删除')
    } catch (error) {
      toast('error', errorText(error, '删除工作报表失败'))
    }
  }

  const refresh = () => {
    Object.assign(filters, { type: '', startDate: '', endDate: '' })
    fromFirst()
  }

  return { admin, mayDelete, draft, submitting, filters, state, rows, detail, load, fromFirst, resetDraft, submit, openDetail, remove, refresh }
}
