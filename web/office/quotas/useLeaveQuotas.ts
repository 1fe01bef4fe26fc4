// The leave-quota page: tabs, filters and pages (only the latest answer
// counts), the form in its window or dialog, one save at a time, deletes, and
// the window's two answers. Maintenance is for administrators.
import { errorText } from '../../core/utils/errorText'
import { computed, reactive, ref } from 'vue'
import { isAdmin } from '../../core/permissions'
import { useSessionStore } from '../../core/session/store'
import { askToConfirm } from '../../shell/confirm'
import { useModuleActionAnswerer } from '../../engine/moduleActionAnswerer'
import type { ModuleActionSubmission } from '../../engine/moduleActionBridge'
import { toast } from '../../shell/workbench/toast'
import { openWindowOrDialog } from '../../shell/windows/openDialogWindow'
import { leaveQuotasApi } from '../api'
import { usePagedList } from '../pagedList'
import {
  ADMIN_ONLY, batchMessage, quotaFormPayload, quotaQuery, quotaRow, quotaSaveRequest, quotaUserName, SAVE_BUSY, shanghaiYear, UNSUPPORTED,
  type QuotaDraft, type QuotaFilters, type QuotaFormPayload, type QuotaMode, type QuotaRow, type QuotaUser,
} from './rules'
import { limits } from '../../core/limits'

export const QUOTAS_PAGE_KEY = 'office-leave-quotas'
export const QUERY_USERS = '查询配额员工'
export const SAVE_QUOTA = '保存配额'
export const QUERY_USERS_TIMEOUT_MS = limits.quotaUsersLookupMs
export const SAVE_QUOTA_TIMEOUT_MS = 30000
export const QUOTA_WINDOW = { kind: 'leave-quota', width: 620, height: 680, minWidth: 520, minHeight: 560 } as const

type Row = Record<string, unknown>
const users = (page: unknown): { data: QuotaUser[]; total: number } => {
  const p = (page && typeof page === 'object' ? page : {}) as { data?: unknown; total?: unknown }
  const data = (Array.isArray(p.data) ? p.data : []).filter((u): u is QuotaUser => !!u && typeof (u as Row).user_id === 'string')
  return { data, total: Number(p.total) || data.length }
}

export function useLeaveQuotas() {
  const session = useSessionStore()
  const admin = computed(() => isAdmin(session.user))
  const me = computed(() => ({ user_id: String(session.user?.user_id ?? ''), real_name: quotaUserName({ real_name: session.user?.name }) }))
  const filters = reactive<QuotaFilters>({ tab: 'my', year: shanghaiYear(), type: '', userId: '' })
  const saving = ref(false)

  const { state, rows, load } = usePagedList((page, perPage) => leaveQuotasApi.listLeaveQuotas(quotaQuery(filters, admin.value, me.value.user_id, page, perPage)), (q) => quotaRow(q, me.value), '加载请假配额失败', 20)
  const fromFirst = () => {
    if (state.page !== 1) state.page = 1
    return load()
  }

  const searchUsers = async (keyword: string, page: number) =>
    users(await leaveQuotasApi.listQuotaUsers({ page: Number.isFinite(page) && page >= 1 ? page : 1, per_page: 20, ...(keyword.trim() ? { keyword: keyword.trim() } : {}), status: 'active' }))

  /** One save of the form; the message, or a thrown refusal. */
  async function save(mode: QuotaMode | string, draft: QuotaDraft): Promise<string> {
    if (!admin.value) throw new Error(ADMIN_ONLY)
    const request = quotaSaveRequest(mode, draft)
    let message: string
    if (request.kind === 'batch') message = batchMessage(await leaveQuotasApi.saveLeaveQuotaBatch(request.body))
    else if (request.kind === 'generate') {
      await leaveQuotasApi.generateLeaveQuotas(request.body)
      message = '缺少的请假配额已生成'
    } else {
      await leaveQuotasApi.saveLeaveQuota(request.body)
      message = '配额已保存'
    }
    state.page = 1
    void load()
    return message
  }

  // the in-page form
  const dialog = reactive<{ open: boolean; payload: QuotaFormPayload | null }>({ open: false, payload: null })
  async function openForm(mode: QuotaMode, quota?: QuotaRow): Promise<void> {
    if (!admin.value) return
    const payload = quotaFormPayload(mode, me.value, filters.year, quota)
    await openWindowOrDialog({ ...QUOTA_WINDOW, title: payload.title, payload }, (shown) => Object.assign(dialog, { open: true, payload: shown }))
  }
  async function submitDialog(draft: QuotaDraft): Promise<void> {
    if (saving.value || !dialog.payload) return
    saving.value = true
    try {
      const message = await save(dialog.payload.mode, draft)
      dialog.open = false
      toast('success', message)
    } catch (error) {
      toast('error', errorText(error, '保存配额失败'))
    } finally {
      saving.value = false
    }
  }

  async function remove(row: QuotaRow): Promise<void> {
    if (!admin.value) return
    const ok = await askToConfirm({ title: '删除配额', message: `确定删除 ${row.user_name} ${row.year} 年的${row.typeLabel}配额吗？`, confirmText: '删除', cancelText: '取消', danger: true })
    if (!ok) return
    try {
      await leaveQuotasApi.deleteLeaveQuota(row.quota_id)
      toast('success', '配额已删除')
      await load()
    } catch (error) {
      toast('error', errorText(error, '删除配额失败'))
    }
  }

  // the window's submissions; saves share the page's busy flag
  async function answer(s: ModuleActionSubmission) {
    const v = s.values as Row
    const label = s.dialog.actionLabel
    if (label === QUERY_USERS) {
      const page = await searchUsers(typeof v.keyword === 'string' ? v.keyword : '', Number(v.page))
      return { success: true, message: '', data: page }
    }
    if (label !== SAVE_QUOTA) return { success: false, message: UNSUPPORTED }
    if (saving.value) return { success: false, message: SAVE_BUSY }
    saving.value = true
    try {
      return { success: true, message: await save(String(v.mode ?? ''), (v.draft ?? {}) as QuotaDraft) }
    } catch (error) {
      return { success: false, message: errorText(error, '保存配额失败') }
    } finally {
      saving.value = false
    }
  }
  useModuleActionAnswerer({
    pageKey: QUOTAS_PAGE_KEY,
    from: ['leave-quota'],
    user: () => session.user,
    check: () => (admin.value ? null : ADMIN_ONLY),
    singleFlight: false,
    handle: answer,
  })

  return { admin, me, filters, state, rows, saving, dialog, load, fromFirst, searchUsers, openForm, submitDialog, remove }
}
