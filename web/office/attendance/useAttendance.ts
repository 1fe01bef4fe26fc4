// The attendance page: today's record and the clock action (one at a time,
// re-read before acting), statistics, the records with their filters (only the
// latest answer counts), detail and correction in windows or dialogs, the
// export and the windows' answers. Maintenance is for administrators.
import { errorText } from '../../core/utils/errorText'
import { computed, onBeforeUnmount, reactive, ref, shallowRef } from 'vue'
import { isAdmin } from '../../core/permissions'
import { useSessionStore } from '../../core/session/store'
import { downloadCsv } from '../../core/utils/exportFile'
import type { ActionDialogModel } from '../../engine/actionField'
import { useModuleActionAnswerer } from '../../engine/moduleActionAnswerer'
import type { ModuleActionSubmission } from '../../engine/moduleActionBridge'
import type { ModuleDetailPayload } from '../../engine/moduleDetail'
import { openModuleDetail } from '../../engine/moduleDetailBridge'
import { enterpriseApi } from '../../enterprise/api'
import { toast } from '../../shell/workbench/toast'
import { openWindowOrDialog } from '../../shell/windows/openDialogWindow'
import { attendanceApi } from '../api'
import { usePagedList } from '../pagedList'
import { SAVE_FENCE, useAttendanceSettings } from './useAttendanceSettings'
import {
  ADMIN_ONLY, attendanceQuery, attendanceRow, clockButton, CORRECTION_STATUSES, correctionProblem, csvRows, emptyFilters, readPosition,
  shanghaiToday, statCards, statusCode, type AttendanceRow, type ClockPosition,
} from './rules'
import { limits } from '../../core/limits'
import { useAccess } from '../../shell/useAccess'

export const ATTENDANCE_PAGE_KEY = 'office-attendance'
export const SAVE_RECORD = '保存考勤记录'
export const SETTINGS_LABELS = ['保存考勤设置', '保存电子围栏', '删除电子围栏'] as const
export const DETAIL_WINDOW = { width: 860, height: 760, minWidth: 700, minHeight: 580 } as const
export const CORRECTION_WINDOW = { kind: 'action', width: 660, height: 600, minWidth: 540, minHeight: 480 } as const
export const DATE_CHECK_MS = limits.attendanceDateCheckMs

type Row = Record<string, unknown>

export interface AttendanceDeps {
  position?: () => Promise<ClockPosition>
  now?: () => number
}

export function correctionForm(row: AttendanceRow): ActionDialogModel {
  const status = CORRECTION_STATUSES.includes(row.status as never) ? row.status : '正常'
  return {
    title: '编辑考勤记录', subtitle: `员工：${row.title}`, width: '600px', primaryText: '保存',
    pageKey: ATTENDANCE_PAGE_KEY, actionLabel: SAVE_RECORD, actionKind: 'edit', recordId: row.id,
    fields: [
      { key: 'attendance_date', label: '考勤日期', type: 'date', value: row.date },
      { key: 'status', label: '考勤状态', type: 'select', value: status, options: CORRECTION_STATUSES.map((s) => ({ label: s, value: s })) },
      { key: 'clock_in', label: '上班打卡', type: 'text', placeholder: '例如 09:00', value: row.clockIn },
      { key: 'clock_out', label: '下班打卡', type: 'text', placeholder: '例如 18:00', value: row.clockOut },
      { key: 'remark', label: '备注', type: 'textarea', rows: 3, placeholder: '请输入修正原因或备注', value: row.remark },
    ],
  }
}

export function detailPayload(row: AttendanceRow): ModuleDetailPayload {
  const dash = (v: string) => v || '-'
  const tone = row.status_code === 'normal' ? 'success' : row.status_code === 'leave' ? 'info' : row.status_code === 'late' ? 'warning' : 'danger'
  return {
    pageKey: ATTENDANCE_PAGE_KEY, pageTitle: '考勤管理', actionLabel: '查看详情', recordId: row.id, title: '考勤记录详情', subtitle: row.title,
    tone, tags: [row.status], primaryText: '关闭', readOnly: true,
    sections: [{
      title: '考勤记录',
      fields: [['employee', '员工', row.title], ['department', '部门', row.department], ['date', '考勤日期', row.date], ['status', '状态', row.status],
        ['clock_in', '上班打卡', row.clockIn], ['clock_out', '下班打卡', row.clockOut], ['remark', '备注', row.remark]].map(([key = '', label = '', value = '']) => ({ key, label, value: dash(value) })),
    }],
  }
}

export function useAttendance(deps: AttendanceDeps = {}) {
  const now = deps.now ?? Date.now
  const position = deps.position ?? (() => readPosition())
  const session = useSessionStore()
  const { can } = useAccess()
  const admin = computed(() => isAdmin(session.user))
  const mayClock = computed(() => can('attendance.create'))
  const userName = computed(() => String(session.user?.name ?? ''))

  const today = ref(shanghaiToday(now()))
  const todayState = reactive<{ loaded: boolean; loading: boolean; record: AttendanceRow | null }>({ loaded: false, loading: false, record: null })
  const busy = ref(false)
  const button = computed(() => clockButton(todayState, busy.value))
  const stats = shallowRef<Row | null>(null)
  const cards = computed(() => statCards(stats.value))
  const filters = reactive(emptyFilters())
  const departments = shallowRef<{ id: string; name: string }[]>([])

  async function loadToday(): Promise<boolean> {
    todayState.loading = true
    try {
      const r = await attendanceApi.getTodayAttendance()
      todayState.record = r && typeof r === 'object' ? attendanceRow(r) : null
      todayState.loaded = true
      return true
    } catch (error) {
      todayState.loaded = false
      toast('error', errorText(error, '加载今日考勤失败'))
      return false
    } finally {
      todayState.loading = false
    }
  }

  async function loadStats(): Promise<void> {
    try {
      stats.value = await attendanceApi.getAttendanceStatistics(today.value)
    } catch (error) {
      toast('error', errorText(error, '加载考勤统计失败'))
    }
  }

  const { state, rows, load: loadList } = usePagedList((page, perPage) => attendanceApi.listAttendance(attendanceQuery(filters, admin.value, page, perPage)), attendanceRow, '加载考勤记录失败', 10)
  const fromFirst = () => {
    if (state.page !== 1) state.page = 1
    else void loadList()
  }

  async function loadDepartments(): Promise<void> {
    try {
      departments.value = (await enterpriseApi.listDepartments())
        .map((d) => ({ id: String((d as Row).department_id ?? (d as Row).id ?? ''), name: String((d as Row).name ?? (d as Row).department_name ?? '') }))
        .filter((d) => d.id)
    } catch (error) {
      toast('error', errorText(error, '加载部门失败'))
    }
  }

  /** The date check: a new day forgets today's record and reads it again. */
  function checkDate(): void {
    const day = shanghaiToday(now())
    if (day === today.value) return
    today.value = day
    todayState.loaded = false
    todayState.record = null
    void loadToday()
    void loadStats()
  }
  const timer = setInterval(checkDate, DATE_CHECK_MS)
  onBeforeUnmount(() => clearInterval(timer))

  function start(): Promise<unknown> {
    const jobs: Promise<unknown>[] = [loadList(), loadToday(), loadStats()]
    if (admin.value) jobs.push(loadDepartments(), settings.load())
    return Promise.all(jobs)
  }

  async function clock(): Promise<void> {
    if (busy.value || !mayClock.value) return
    const had = Boolean(todayState.record?.clockIn)
    const id = todayState.record?.id ?? ''
    const day = today.value
    busy.value = true
    try {
      if (!(await loadToday())) return
      const r = todayState.record
      if (r?.clockIn && r.clockOut) return void toast('info', '今日上下班打卡已完成')
      if (Boolean(r?.clockIn) !== had || (had && r?.id !== id)) return void toast('info', '打卡状态已更新，请确认后重试')
      const out = Boolean(r?.clockIn && !r.clockOut)
      const body = await position()
      if (!out && shanghaiToday(now()) !== day) {
        checkDate()
        await loadToday()
        return void toast('info', '打卡日期已变化，请确认后重试')
      }
      const answer = out ? await attendanceApi.clockOut(body) : await attendanceApi.clockIn(body)
      todayState.record = attendanceRow(answer ?? {})
      void loadList()
      void loadStats()
      void loadToday()
      toast('success', out ? '下班打卡成功' : '上班打卡成功')
    } catch (error) {
      toast('error', errorText(error, '打卡失败'))
    } finally {
      busy.value = false
    }
  }

  // detail and correction
  const detail = reactive<{ open: boolean; row: AttendanceRow | null }>({ open: false, row: null })
  async function openDetail(row: AttendanceRow): Promise<void> {
    await openModuleDetail(detailPayload(row), () => Object.assign(detail, { open: true, row }), DETAIL_WINDOW)
  }
  const correction = reactive<{ open: boolean; form: ActionDialogModel | null; values: Record<string, unknown> }>({ open: false, form: null, values: {} })
  const saving = ref(false)
  async function openCorrection(row: AttendanceRow): Promise<void> {
    if (!admin.value) return
    const form = correctionForm(row)
    await openWindowOrDialog({ ...CORRECTION_WINDOW, title: form.title, payload: form }, (shown) =>
      Object.assign(correction, { open: true, form: shown, values: Object.fromEntries(shown.fields.map((f) => [f.key, f.value])) }),
    )
  }
  /** One correction; the message, or a thrown refusal. */
  async function correct(id: string, v: Row): Promise<string> {
    if (!admin.value) throw new Error(ADMIN_ONLY)
    const s = (k: string) => (typeof v[k] === 'string' ? (v[k] as string).trim() : '')
    const problem = correctionProblem(s('clock_in'), s('clock_out'))
    if (problem) throw new Error(problem)
    if (!id) throw new Error('未找到考勤记录')
    await attendanceApi.correctAttendance(id, { date: s('attendance_date'), clock_in: s('clock_in'), clock_out: s('clock_out'), status: statusCode(s('status')), remark: s('remark') })
    void loadList()
    void loadToday()
    void loadStats()
    return '考勤记录更新成功'
  }
  async function submitCorrection(): Promise<void> {
    if (saving.value || !correction.form) return
    saving.value = true
    try {
      toast('success', await correct(String(correction.form.recordId ?? ''), correction.values))
      correction.open = false
    } catch (error) {
      toast('error', errorText(error, '更新考勤记录失败'))
    } finally {
      saving.value = false
    }
  }

  async function exportPage(): Promise<void> {
    try {
      if (await downloadCsv(`考勤记录-${today.value}.csv`, csvRows(rows.value))) toast('success', `考勤记录已导出，共 ${rows.value.length} 条`)
    } catch {
      toast('error', '导出考勤记录失败')
    }
  }

  const extraAnswers = new Map<string, (s: ModuleActionSubmission) => Promise<{ success: boolean; message: string; data?: unknown }>>()
  useModuleActionAnswerer({
    pageKey: ATTENDANCE_PAGE_KEY,
    // a record's correction and a fence form come from action windows, the settings from their own window
    from: (s) => (s.dialog.actionLabel === SAVE_RECORD ? ['action'] : s.dialog.actionLabel === SAVE_FENCE ? ['action', 'attendance-settings'] : ['attendance-settings']),
    actionLabels: [SAVE_RECORD, ...SETTINGS_LABELS],
    user: () => session.user,
    check: () => (admin.value ? null : ADMIN_ONLY),
    busy: saving,
    // a fence form repeated after a time-out gets the first answer
    handle: async (s) => {
      const own = extraAnswers.get(s.dialog.actionLabel)
      if (own) return own(s)
      if (s.dialog.actionLabel !== SAVE_RECORD) return { success: false, message: '当前页面无法处理该操作' }
      try {
        return { success: true, message: await correct(String(s.dialog.recordId ?? ''), s.values as Row) }
      } catch (error) {
        return { success: false, message: errorText(error, '更新考勤记录失败') }
      }
    },
  })

  const resetFilters = () => Object.assign(filters, emptyFilters())
  const settings = useAttendanceSettings(admin, ATTENDANCE_PAGE_KEY, extraAnswers)

  return {
    settings, admin, mayClock, userName, today, todayState, busy, button, cards, filters, state, rows, departments, detail, correction, saving, extraAnswers,
    start, loadToday, loadStats, loadList, fromFirst, checkDate, clock, openDetail, openCorrection, submitCorrection, exportPage, resetFilters,
  }
}
