// The approvals page's types: loading, the settings dialog or window, and the
// three window answers. The server checks the type setting right.
import { errorText } from '../../core/utils/errorText'
import { ref } from 'vue'
import { useSessionStore } from '../../core/session/store'
import { useModuleActionAnswerer } from '../../engine/moduleActionAnswerer'
import type { ModuleActionSubmission } from '../../engine/moduleActionBridge'
import { useShellPermissionFallback } from '../../shell/permissionFallback'
import { afterWriteNotice, readBack } from '../../core/utils/afterWrite'
import { approvalTypesApi } from '../api'
import { openWindowOrDialog } from '../../shell/windows/openDialogWindow'
import type { TypeStepResult } from '../components/ApprovalTypeSettingDialog.vue'
import {
  approvalTypeBody, approvalTypes, savedType, SYSTEM_TYPE_UNDELETABLE, TYPE_NOT_FOUND,
  type ApprovalType, type ApprovalTypeDraft,
} from './types'

export const APPROVALS_PAGE_KEY = 'office-approvals'
export const SAVE_TYPE = '保存审批类型'
export const TOGGLE_TYPE = '切换审批类型状态'
export const DELETE_TYPE = '删除审批类型'
export const TYPE_SETTINGS_WINDOW = { kind: 'office-approval', title: '审批类型设置', width: 980, height: 760, minWidth: 760, minHeight: 580 } as const

export function useApprovalTypes(options: { onRemoved?: (type: ApprovalType) => void } = {}) {
  const session = useSessionStore()
  const fallback = useShellPermissionFallback()
  const types = ref<ApprovalType[]>([])
  const settingsOpen = ref(false)

  async function load(): Promise<ApprovalType[]> {
    types.value = approvalTypes(await approvalTypesApi.listApprovalTypes())
    return types.value
  }

  async function save(draft: ApprovalTypeDraft, key: string): Promise<TypeStepResult & { created: boolean }> {
    const body = approvalTypeBody(draft)
    if (typeof body === 'string') throw new Error(body)
    if (draft.id) await approvalTypesApi.updateApprovalType(draft.id, body, key)
    else await approvalTypesApi.createApprovalType(body, key)
    const after = await reread(draft.id ? '审批类型已更新' : '审批类型已新建')
    return { ...after, type: savedType(after.types, draft.id, body), created: !draft.id }
  }
  async function toggle(type: ApprovalType): Promise<TypeStepResult> {
    await approvalTypesApi.updateApprovalType(type.id, { is_enabled: !type.enabled })
    const after = await reread('审批类型状态已更新')
    return { ...after, type: after.types.find((t) => t.id === type.id) }
  }
  async function remove(type: ApprovalType): Promise<TypeStepResult> {
    if (type.isSystem) throw new Error(SYSTEM_TYPE_UNDELETABLE)
    await approvalTypesApi.deleteApprovalType(type.id)
    options.onRemoved?.(type)
    return reread('审批类型已删除')
  }
  /** The list after a write that went through: a failed read says so, never that the write failed. */
  async function reread(done: string): Promise<TypeStepResult & { types: ApprovalType[] }> {
    const after = await readBack(load)
    return { message: afterWriteNotice(done, after, '审批类型列表').message, refreshed: after.refreshed, types: after.refreshed ? after.value : types.value }
  }
  const steps = { save, toggle, remove }

  async function openSettings(): Promise<void> {
    await openWindowOrDialog({ ...TYPE_SETTINGS_WINDOW, payload: { mode: 'type-settings', approvalTypes: types.value } }, () => (settingsOpen.value = true))
  }

  // the window's steps, answered while the page is shown
  const idOf = (s: ModuleActionSubmission) => {
    const v = s.values as Record<string, unknown>
    const fromValues = typeof v.typeID === 'string' ? v.typeID : ''
    return (typeof s.dialog.recordId === 'string' && s.dialog.recordId) || fromValues
  }
  const known = (s: ModuleActionSubmission) => types.value.find((t) => t.id === idOf(s))
  const FAILURES: Record<string, string> = { [SAVE_TYPE]: '保存审批类型失败', [TOGGLE_TYPE]: '更新审批类型状态失败', [DELETE_TYPE]: '删除审批类型失败' }
  async function answer(s: ModuleActionSubmission) {
    try {
      return await answerStep(s)
    } catch (error) {
      return { success: false, message: errorText(error, FAILURES[s.dialog.actionLabel] ?? '操作失败') }
    }
  }
  async function answerStep(s: ModuleActionSubmission) {
    const label = s.dialog.actionLabel
    if (label === SAVE_TYPE) {
      const raw = (s.values as Record<string, unknown>).type
      const t = (raw && typeof raw === 'object' ? raw : {}) as Partial<ApprovalTypeDraft>
      const key = typeof s.dialog.idempotencyKey === 'string' && s.dialog.idempotencyKey ? s.dialog.idempotencyKey : s.submissionId
      const result = await save({ id: idOf(s), name: String(t.name ?? ''), code: String(t.code ?? ''), sort: Number(t.sort), enabled: t.enabled !== false }, key)
      return { success: true, message: result.refreshed === false ? result.message : '审批类型已保存', ...(result.type ? { data: result.type } : {}) }
    }
    const type = known(s)
    if (!type) return { success: false, message: TYPE_NOT_FOUND }
    if (label === TOGGLE_TYPE) return { success: true, message: (await toggle(type)).message, data: types.value.find((t) => t.id === type.id) }
    if (type.isSystem) return { success: false, message: SYSTEM_TYPE_UNDELETABLE }
    return { success: true, message: (await remove(type)).message }
  }
  useModuleActionAnswerer({
    pageKey: APPROVALS_PAGE_KEY,
    from: ['office-approval'],
    actionLabels: [SAVE_TYPE, TOGGLE_TYPE, DELETE_TYPE],
    user: () => session.user,
    roleCodes: () => fallback.value,
    check: (s) => (s.dialog.actionLabel !== SAVE_TYPE && !known(s) ? TYPE_NOT_FOUND : null),
    handle: answer,
  })

  return { types, settingsOpen, steps, load, openSettings }
}
