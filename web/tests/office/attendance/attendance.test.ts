// Attendance: rows, today's panel and button, the query, correction checks and
// the CSV as tables; the clock action against the stand-in with a stubbed
// position and clock (denied, a day change while waiting, a clock made
// elsewhere) and the correction answer.
import { flushPromises, mount } from '@vue/test-utils'
import { getActivePinia } from 'pinia'
import { afterEach, describe, expect, test, vi } from 'vitest'
import { defineComponent, h } from 'vue'
import { apiRequest, configureApiClient, jsonBody } from '../../../core/api/client'
import { csvText } from '../../../core/utils/csv'
import {
  attendanceQuery, attendanceRow, clockButton, clockText, correctionProblem, csvRows, emptyFilters, readPosition, statCards, todayPanelText,
} from '../../../office/attendance/rules'
import { expectConsole } from '../../helpers/console'
import { FakeHost, uninstallHost } from '../../helpers/fakeHost'
import { moduleActionAsker } from '../../helpers/moduleActions'
import { signInAs } from '../../helpers/signIn'
import { standIn, standInAvailable, useStandIn } from '../../helpers/standIn'
import { waitUntil } from '../../helpers/wait'

const toasts: Array<[string, string]> = []
vi.mock('../../../shell/workbench/toast', async (original) => ({
  ...(await original<typeof import('../../../shell/workbench/toast')>()),
  toast: (kind: string, message: string) => toasts.push([kind, message]),
}))
const { useAttendance, ATTENDANCE_PAGE_KEY, DATE_CHECK_MS } = await import('../../../office/attendance/useAttendance')

describe('attendance rules', () => {
  test('rows: clock times in Shanghai time in any zone, texts kept, names and stamps', () => {
    const r = attendanceRow({ id: 'a', employee_name: '李四', department: '计调部', attendance_date: '2026-03-01', clock_in: '2026-03-01T00:58:00Z', clock_out: '18:05', status: 'odd', created_at: '2026-03-01T00:58:31Z' })
    expect([r.id, r.title, r.department, r.date, r.clockIn, r.clockOut, r.status, r.status_code, r.created_at]).toEqual(['a', '李四', '计调部', '2026-03-01', '08:58', '18:05', 'odd', 'odd', '2026-03-01 08:58:00'])
    expect(attendanceRow({ record_id: 'b', id: 'x' })).toMatchObject({ id: 'b', title: '未命名员工', status: '正常', status_code: 'normal', clockIn: '' })
    expect([clockText('补卡'), clockText(''), clockText('2026-03-01T15:59:00-08:00')]).toEqual(['补卡', '', '07:59'])
  })

  test.each<[string, Parameters<typeof todayPanelText>[2], boolean, string, string, boolean]>([
    ['not loaded', { loaded: false, loading: false, record: null }, false, '今日考勤未就绪，请刷新后打卡', '等待今日考勤', true],
    ['no record', { loaded: true, loading: false, record: null }, false, '2026-03-02 · 张伟 · 上班：未打卡\u3000下班：未打卡', '上班打卡', false],
    ['clocked in, busy', { loaded: true, loading: false, record: attendanceRow({ date: '2026-03-02', clock_in: '09:01' }) }, true, '2026-03-02 · 张伟 · 上班：09:01\u3000下班：未打卡', '下班打卡', true],
    ['overnight shift', { loaded: true, loading: false, record: attendanceRow({ date: '2026-03-01', clock_in: '21:00' }) }, false, '2026-03-02 · 张伟 · 上班：21:00\u3000下班：未打卡 · 跨日班次：2026-03-01', '下班打卡', false],
    ['done', { loaded: true, loading: false, record: attendanceRow({ date: '2026-03-02', clock_in: '09:00', clock_out: '18:00' }) }, false, '2026-03-02 · 张伟 · 上班：09:00\u3000下班：18:00', '今日已完成', true],
  ])('today: %s', (_name, state, busy, line, text, disabled) => {
    expect(todayPanelText('2026-03-02', '张伟', state)).toBe(line)
    expect(clockButton(state, busy)).toEqual({ text, disabled })
  })

  test('query by tab and status, administrators only by name and department; corrections; cards; export', () => {
    const f = { ...emptyFilters(), tab: 'exception' as const, keyword: ' 张 ', departmentId: 'd1', month: '2026-03' }
    expect(attendanceQuery(f, true, 2, 10)).toEqual({ page: 2, per_page: 10, keyword: '张', department_id: 'd1', month: '2026-03', status: 'exception' })
    expect(attendanceQuery({ ...f, status: 'late' }, false, 1, 20)).toEqual({ page: 1, per_page: 20, month: '2026-03', status: 'late' })
    expect(attendanceQuery(emptyFilters(), true, 1, 10)).toEqual({ page: 1, per_page: 10 })
    expect([['9:00', ''], ['09:00', '08:30'], ['', '24:00'], ['09:00', '18:00'], ['', '']].map(([a, b]) => correctionProblem(a!, b!)))
      .toEqual(['上班时间格式错误，应为 HH:mm', '下班时间必须晚于上班时间', '下班时间格式错误，应为 HH:mm', null, null])
    expect(statCards({ normal: 3, late: 1, early: 2, leave: 1 }).map((c) => c.value)).toEqual([6, 3, 1, 0])
    const rows = [attendanceRow({ date: '2026-03-01', username: '=张伟', clock_in: '09:00', status: 'late', remark: '堵车,晚到' })]
    expect(csvText(csvRows(rows))).toBe('考勤日期,员工姓名,部门,上班打卡,下班打卡,考勤状态,备注\r\n2026-03-01,\'=张伟,,09:00,,迟到,"堵车,晚到"')
  })

  test('the position: high accuracy, 10 s, no cache; a failure or no service gives {}', async () => {
    const options: PositionOptions[] = []
    const geo = (ok: boolean) => ({
      getCurrentPosition: (yes: PositionCallback, no: PositionErrorCallback, o: PositionOptions) => {
        options.push(o)
        if (ok) yes({ coords: { latitude: 39.9, longitude: 116.4, accuracy: 12 } } as GeolocationPosition)
        else no({ code: 1 } as GeolocationPositionError)
      },
    }) as unknown as Geolocation
    expect(await readPosition(geo(true))).toEqual({ latitude: 39.9, longitude: 116.4, accuracy_meters: 12, coord_type: 'wgs84' })
    expect(await readPosition(geo(false))).toEqual({})
    expect(await readPosition(undefined)).toEqual({})
    expect(options[0]).toEqual({ enableHighAccuracy: true, timeout: 10000, maximumAge: 0 })
  })
})

describe.skipIf(!standInAvailable)('the attendance page against the stand-in', () => {
  useStandIn((url) => configureApiClient({ baseUrl: `${url}/api`, origin: url }))
  const WINDOW = 'dialog-action-1700000000000-3'
  const AT = Date.parse('2026-03-02T09:30:00+08:00')
  let host: FakeHost
  let wrapper: ReturnType<typeof mount> | null = null
  let page!: ReturnType<typeof useAttendance>
  let clockMs = AT
  let position: () => Promise<object> = async () => ({})

  async function open(user: string) {
    wrapper?.unmount()
    uninstallHost()
    await standIn.reset()
    await standIn.family('attendance', 'clock', { at: new Date(AT).toISOString() })
    clockMs = AT
    toasts.length = 0
    await signInAs(user)
    host = new FakeHost()
    host.install('main')
    wrapper = mount(defineComponent({ setup: () => ((page = useAttendance({ now: () => clockMs, position: () => position() })), () => h('div')) }), { global: { plugins: [getActivePinia()!] } })
    await page.start()
    await flushPromises()
  }
  afterEach(() => {
    vi.useRealTimers()
    wrapper?.unmount()
    wrapper = null
    uninstallHost()
  })
  const { ask } = moduleActionAsker(() => host, WINDOW, ATTENDANCE_PAGE_KEY)
  const fences = (mode: string) => ({ work_periods: [{ name: '全天', start_time: '09:00', end_time: '18:00' }], geofence_enabled: true, geofence_failure_mode: mode, max_location_accuracy_meters: 100 })

  test('a denied position sends {}: refused with fences in reject mode, recorded in allow mode; a day change while waiting and a clock made elsewhere stop', async () => {
    // the page's date check runs on this clock; the stand-in's answers come as they come
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval'] })
    await open('admin')
    position = async () => ({})
    await apiRequest('attendance/settings', { method: 'PUT', body: jsonBody(fences('reject')) })
    await standIn.clearRequests()
    expectConsole('error', /clock-in 400/)
    await page.clock()
    expect(toasts.at(-1)).toEqual(['error', '未获取到定位信息，无法校验考勤范围'])
    expect((await standIn.requests()).find((r) => r.path === '/api/attendance/clock-in')?.body).toEqual({})
    await apiRequest('attendance/settings', { method: 'PUT', body: jsonBody(fences('allow')) })
    await page.clock()
    expect(toasts.at(-1)).toEqual(['success', '上班打卡成功'])
    await waitUntil('the clock-out button', () => expect(page.button.value.text).toBe('下班打卡'))
    // the date check at a new day forgets today's record and reads it again
    clockMs = Date.parse('2026-03-03T08:00:00+08:00')
    await standIn.family('attendance', 'clock', { at: new Date(clockMs).toISOString() })
    await vi.advanceTimersByTimeAsync(DATE_CHECK_MS)
    expect([page.today.value, page.todayState.loaded]).toEqual(['2026-03-03', false])
    await waitUntil('the clock-out button', () => expect(page.button.value.text).toBe('下班打卡'))
    expect(page.todayState.record?.date, "yesterday's open shift").toBe('2026-03-02')

    // the day changes while the position is read
    await open('staff')
    position = async () => {
      clockMs = Date.parse('2026-03-03T00:00:01+08:00')
      return {}
    }
    await page.clock()
    expect(toasts.at(-1)).toEqual(['info', '打卡日期已变化，请确认后重试'])
    expect(page.today.value).toBe('2026-03-03')

    // another device clocked in meanwhile
    await open('staff')
    await standIn.family('attendance', 'open-shift', { username: 'staff' })
    position = async () => ({})
    await page.clock()
    expect(toasts.at(-1)).toEqual(['info', '打卡状态已更新，请确认后重试'])
    expect(page.todayState.record?.date).toBe('2026-03-01')
  })

  test('corrections answer the window, checked, for administrators only', async () => {
    await open('admin')
    const row = page.rows.value[0]!
    expect(await ask('保存考勤记录', { attendance_date: row.date, status: '迟到', clock_in: '9:00', clock_out: '', remark: '' }, { recordId: row.id })).toMatchObject({ success: false, message: '上班时间格式错误，应为 HH:mm' })
    expect(await ask('保存考勤记录', { attendance_date: row.date, status: '迟到', clock_in: ' 09:20 ', clock_out: '18:00', remark: '补登' }, { recordId: row.id })).toMatchObject({ success: true, message: '考勤记录更新成功' })
    await waitUntil('the corrected row', () => expect(page.rows.value.find((r) => r.id === row.id)).toMatchObject({ clockIn: '09:20', status: '迟到', remark: '补登' }))
    expect(await ask('保存电子围栏', {})).toMatchObject({ success: false })

    await open('staff')
    expect(await ask('保存考勤记录', { attendance_date: row.date, status: '正常' }, { recordId: row.id })).toMatchObject({ success: false, message: '当前账号暂无编辑考勤权限' })
    expect(page.admin.value).toBe(false)
  })
})
