// The attendance page's side of the settings: loading settings, fences and the
// user's stores, saving them (checked again here), the window's three answers,
// and the page's own dialogs when no window opens. Administrators only.
import { readCurrentStores } from '../../core/api/currentStores'
import { errorText } from '../../core/utils/errorText'
import { reactive, shallowRef, type ComputedRef } from 'vue'
import type { ActionDialogModel } from '../../engine/actionField'
import type { ModuleActionSubmission } from '../../engine/moduleActionBridge'
import { randomRequestId } from '../../shell/bridge/ids'
import { toast } from '../../shell/workbench/toast'
import { openWindowOrDialog } from '../../shell/windows/openDialogWindow'
import { askToConfirm } from '../../shell/confirm'
import { attendanceSettingsApi } from '../api'
import { ADMIN_ONLY, readPosition } from './rules'
import {
  COORD_TYPES, defaultSettings, fillFromPosition, fenceBody, fenceDraft, fenceProblem, normalizeGeofence, normalizeSettings, RADIUS_REFUSAL, settingsBody, settingsProblem, storeOptions,
  type AttendanceSettings, type FenceDraft, type Geofence, type StoreOption,
} from './settings'

export const SETTINGS_WINDOW = { kind: 'attendance-settings', width: 980, height: 780, minWidth: 760, minHeight: 600 } as const
export const FENCE_WINDOW = { kind: 'action', width: 680, height: 660, minWidth: 560, minHeight: 520 } as const
export const SAVE_SETTINGS = '保存考勤设置'
export const SAVE_FENCE = '保存电子围栏'
export const DELETE_FENCE = '删除电子围栏'

type Answer = { success: boolean; message: string; data?: unknown }
const copy = <T>(v: T): T => JSON.parse(JSON.stringify(v)) as T

export function fenceForm(fence: Geofence | undefined, stores: readonly StoreOption[], page: string): ActionDialogModel {
  const d = fenceDraft(fence)
  return {
    title: fence ? '编辑电子围栏' : '新增电子围栏', subtitle: '围栏会用于定位打卡校验。', width: '620px', primaryText: '保存',
    pageKey: page, actionLabel: SAVE_FENCE, actionKind: 'edit', ...(fence ? { recordId: fence.id } : {}), idempotencyKey: randomRequestId(),
    fields: [
      { key: 'name', label: '围栏名称', type: 'text', value: d.name },
      { key: 'store_id', label: '关联门店', type: 'select', value: d.store_id, placeholder: '全企业通用', options: [{ label: '全企业通用', value: '' }, ...stores.map((s) => ({ label: s.name, value: s.id }))] },
      { key: 'latitude', label: '纬度', type: 'text', value: d.latitude },
      { key: 'longitude', label: '经度', type: 'text', value: d.longitude },
      { key: 'radius_meters', label: '半径（米）', type: 'number', min: 50, max: 5000, step: 1, round: 0, unit: '米', message: RADIUS_REFUSAL, value: d.radius_meters },
      { key: 'coord_type', label: '坐标类型', type: 'select', value: d.coord_type, options: COORD_TYPES.map((c) => ({ label: c.label, value: c.value })) },
      { key: 'address', label: '地址', type: 'textarea', rows: 3, value: d.address },
      { key: 'is_enabled', label: '启用状态', type: 'switch', value: d.is_enabled },
    ],
  }
}

export function useAttendanceSettings(admin: ComputedRef<boolean>, pageKey: string, answers: Map<string, (s: ModuleActionSubmission) => Promise<Answer>>) {
  const settings = shallowRef<AttendanceSettings>(defaultSettings())
  const geofences = shallowRef<Geofence[]>([])
  const stores = shallowRef<StoreOption[]>([])

  async function load(): Promise<void> {
    if (!admin.value) return
    try {
      const [s, g, st] = await Promise.all([attendanceSettingsApi.getAttendanceSettings(), attendanceSettingsApi.listGeofences(), readCurrentStores<Record<string, unknown>>()])
      stores.value = storeOptions(st)
      settings.value = normalizeSettings(s)
      geofences.value = (Array.isArray(g) ? g : []).map((f) => normalizeGeofence(f, stores.value)).filter((f) => f.id)
    } catch (error) {
      toast('error', errorText(error, '加载考勤设置失败'))
    }
  }

  async function saveSettings(next: unknown): Promise<AttendanceSettings> {
    if (!admin.value) throw new Error(ADMIN_ONLY)
    const problem = settingsProblem(next)
    if (problem) throw new Error(problem)
    settings.value = normalizeSettings(await attendanceSettingsApi.saveAttendanceSettings(settingsBody(next as AttendanceSettings)))
    return settings.value
  }
  /** `key`: one per opened form, so a repeat after a time-out saves once. */
  async function saveFence(id: string, draft: FenceDraft, key?: string): Promise<{ message: string; fence: Geofence }> {
    if (!admin.value) throw new Error(ADMIN_ONLY)
    const problem = fenceProblem(draft)
    if (problem) throw new Error(problem)
    const body = fenceBody(draft)
    const saved = id ? await attendanceSettingsApi.updateGeofence(id, body, key) : await attendanceSettingsApi.createGeofence(body, key)
    await load()
    return { message: id ? '电子围栏已更新' : '电子围栏已创建', fence: normalizeGeofence(saved, stores.value) }
  }
  async function deleteFence(id: string): Promise<void> {
    if (!admin.value) throw new Error(ADMIN_ONLY)
    if (!id) throw new Error('未找到电子围栏')
    await attendanceSettingsApi.deleteGeofence(id)
    await load()
  }

  const values = (s: ModuleActionSubmission) => (s.values ?? {}) as Record<string, unknown>
  answers.set(SAVE_SETTINGS, async (s) => {
    try {
      return { success: true, message: '考勤设置已保存', data: await saveSettings(values(s).settings) }
    } catch (error) {
      return { success: false, message: errorText(error, '保存考勤设置失败') }
    }
  })
  answers.set(SAVE_FENCE, async (s) => {
    try {
      const v = values(s)
      const key = typeof s.dialog.idempotencyKey === 'string' && s.dialog.idempotencyKey ? s.dialog.idempotencyKey : s.submissionId
      const { message, fence } = await saveFence(String(s.dialog.recordId ?? ''), { ...(v as unknown as FenceDraft), is_enabled: v.is_enabled === true }, key)
      return { success: true, message, data: fence }
    } catch (error) {
      return { success: false, message: errorText(error, '保存电子围栏失败') }
    }
  })
  answers.set(DELETE_FENCE, async (s) => {
    try {
      await deleteFence(String(values(s).geofenceID ?? s.dialog.recordId ?? ''))
      return { success: true, message: '电子围栏已删除' }
    } catch (error) {
      return { success: false, message: errorText(error, '删除电子围栏失败') }
    }
  })

  // the page's own dialogs
  const dialog = reactive<{ open: boolean; settings: AttendanceSettings; saving: boolean }>({ open: false, settings: defaultSettings(), saving: false })
  const fenceDialog = reactive<{ open: boolean; id: string; key: string; draft: FenceDraft; saving: boolean }>({ open: false, id: '', key: '', draft: fenceDraft(), saving: false })

  async function openSettings(): Promise<void> {
    if (!admin.value) return
    const payload = { settings: copy(settings.value), geofences: copy(geofences.value), storeOptions: copy(stores.value) }
    await openWindowOrDialog({ ...SETTINGS_WINDOW, title: '考勤设置', payload }, () => Object.assign(dialog, { open: true, settings: copy(settings.value) }))
  }
  async function submitSettings(): Promise<void> {
    if (dialog.saving) return
    dialog.saving = true
    try {
      await saveSettings(dialog.settings)
      toast('success', '打卡时段设置成功')
      dialog.open = false
    } catch (error) {
      toast('error', errorText(error, '保存考勤设置失败'))
    } finally {
      dialog.saving = false
    }
  }
  async function openFence(fence?: Geofence): Promise<void> {
    if (!admin.value) return
    const form = fenceForm(fence, stores.value, pageKey)
    // the page's dialog saves with the key the form was opened with
    await openWindowOrDialog({ ...FENCE_WINDOW, title: form.title, payload: form }, (shown) =>
      Object.assign(fenceDialog, { open: true, id: fence?.id ?? '', key: String(shown.idempotencyKey), draft: fenceDraft(fence) }),
    )
  }
  async function submitFence(): Promise<void> {
    if (fenceDialog.saving) return
    fenceDialog.saving = true
    try {
      toast('success', (await saveFence(fenceDialog.id, fenceDialog.draft, fenceDialog.key)).message)
      fenceDialog.open = false
    } catch (error) {
      toast('error', errorText(error, '保存电子围栏失败'))
    } finally {
      fenceDialog.saving = false
    }
  }
  async function locate(): Promise<void> {
    const [kind, message] = await fillFromPosition(fenceDialog.draft, true, readPosition)
    toast(kind, message)
  }
  async function removeFence(fence: Geofence): Promise<void> {
    const ok = await askToConfirm({ title: '确认删除', message: `确定删除电子围栏“${fence.name}”吗？`, confirmText: '删除', cancelText: '取消', danger: true })
    if (!ok) return
    try {
      await deleteFence(fence.id)
      toast('success', '电子围栏已删除')
    } catch (error) {
      toast('error', errorText(error, '删除电子围栏失败'))
    }
  }

  return { settings, geofences, stores, load, saveSettings, saveFence, deleteFence, dialog, fenceDialog, openSettings, submitSettings, openFence, submitFence, removeFence, locate }
}
