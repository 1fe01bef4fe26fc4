// Attendance settings and fences: normalisers, period and fence checks, the
// bodies and 获取当前位置 as tables; the page answering the settings window
// against the stand-in.
import { flushPromises, mount } from '@vue/test-utils'
import { getActivePinia } from 'pinia'
import { afterEach, describe, expect, test } from 'vitest'
import { defineComponent, h } from 'vue'
import { configureApiClient } from '../../../core/api/client'
import {
  fenceBody, fenceDraft, fenceProblem, fillFromPosition, nextPeriod, normalizeGeofence, normalizeSettings, settingsProblem, type WorkPeriod,
} from '../../../office/attendance/settings'
import { ATTENDANCE_PAGE_KEY, useAttendance } from '../../../office/attendance/useAttendance'
import { WINDOW_ERROR_EVENT } from '../../../core/desktop/windows'
import { decodeDialogPayload } from '../../../shell/windows/payload'
import { FakeHost, uninstallHost } from '../../helpers/fakeHost'
import { moduleActionAsker } from '../../helpers/moduleActions'
import { signInAs } from '../../helpers/signIn'
import { standInAvailable, standIn, useStandIn } from '../../helpers/standIn'

const p = (start_time: string, end_time: string, name = '班次'): WorkPeriod => ({ name, start_time, end_time })
const settings = (work_periods: WorkPeriod[], accuracy = 100) => ({ work_periods, geofence_enabled: true, geofence_failure_mode: 'reject' as const, max_location_accuracy_meters: accuracy })

describe('attendance settings rules', () => {
  test('normalisers: periods, the fallback period, modes, fences and their store names', () => {
    expect(normalizeSettings({ work_start_time: '08:30', geofence_enabled: 'yes', geofence_failure_mode: 'ALLOW' })).toEqual({ work_periods: [p('08:30', '18:00', '常规班次')], geofence_enabled: false, geofence_failure_mode: 'reject', max_location_accuracy_meters: 100 })
    expect(normalizeSettings({ work_periods: [{ start_time: '09:00' }, { start_time: '13:00', end_time: '18:00' }], geofence_failure_mode: 'allow', max_location_accuracy_meters: '50' }))
      .toMatchObject({ work_periods: [p('13:00', '18:00', '第1时段')], geofence_failure_mode: 'allow', max_location_accuracy_meters: 50 })
    const stores = [{ id: 's1', name: '海淀门店' }]
    expect([normalizeGeofence({ id: 'g', store_id: '' }, stores), normalizeGeofence({ geofence_id: 'h', store_id: 's1', coord_type: 'gcj02' }, stores), normalizeGeofence({ id: 'i', store_id: 's9' }, stores)]
      .map((g) => [g.id, g.store_name, g.radius_meters, g.coord_type, g.latitude])).toEqual([['g', '全企业通用', 200, 'wgs84', 0], ['h', '海淀门店', 200, 'gcj02', 0], ['i', 's9', 200, 'wgs84', 0]])
  })

  test.each<[string, unknown, string | null]>([
    ['touching periods', settings([p('09:00', '12:00'), p('12:00', '18:00')]), null],
    ['overlapping periods', settings([p('09:00', '12:30'), p('12:00', '18:00')]), '第 2 个时段不能与上一时段重叠'],
    ['a fresh period', settings([p('09:00', '18:00'), nextPeriod([p('09:00', '18:00')])!]), '第 2 个时段下班时间必须晚于上班时间'],
    ['a blank name', settings([p('09:00', '18:00', ' ')]), '请完整填写第 1 个打卡时段'],
    ['a bad time', settings([p('9:00', '18:00')]), '请完整填写第 1 个打卡时段'],
    ['accuracy 0', settings([p('09:00', '18:00')], 0), '定位精度阈值必须在 1 到 5000 米之间'],
    ['not an object', 'x', '考勤设置数据无效'],
  ])('settings: %s', (_n, s, problem) => {
    expect(settingsProblem(s)).toBe(problem)
  })

  test('periods stop at six; fences: checks, rounding, the store only when chosen', async () => {
    const six = Array.from({ length: 6 }, (_, i) => p(`${String(8 + i).padStart(2, '0')}:00`, `${String(9 + i).padStart(2, '0')}:00`))
    expect([nextPeriod(six), nextPeriod([]), nextPeriod([p('09:00', '12:00')])]).toEqual([null, p('09:00', '18:00', '第1时段'), p('12:00', '12:00', '第2时段')])
    const d = { ...fenceDraft(), name: ' 总部 ', latitude: '39.9', longitude: '116.4' }
    expect([{ ...d, name: ' ' }, { ...d, latitude: '91' }, { ...d, longitude: 'x' }, { ...d, radius_meters: 49.6 }, { ...d, radius_meters: 50.4 }].map(fenceProblem))
      .toEqual(['请填写围栏名称', '纬度必须在 -90 到 90 之间', '经度必须在 -180 到 180 之间', '半径必须在 50 到 5000 米之间', null])
    expect(fenceBody({ ...d, radius_meters: 50.4 })).toEqual({ name: '总部', address: '', latitude: 39.9, longitude: 116.4, radius_meters: 50, coord_type: 'wgs84', is_enabled: true })
    expect(fenceBody({ ...d, store_id: 's1', is_enabled: 'true' as never })).toMatchObject({ store_id: 's1', is_enabled: false })

    const read = async () => ({ latitude: 39.1234567, longitude: 116.7654321, accuracy_meters: 12.6 })
    const page = fenceDraft()
    expect(await fillFromPosition(page, true, read, {} as Geolocation)).toEqual(['success', '已采集当前位置'])
    expect([page.latitude, page.longitude, page.name, page.address]).toEqual(['39.123457', '116.765432', '当前位置围栏', '本机定位采集，精度约 13 米'])
    expect(await fillFromPosition(fenceDraft(), false, async () => ({}), {} as Geolocation)).toEqual(['warning', '未能获取当前位置，请检查定位权限'])
    expect(await fillFromPosition(fenceDraft(), true, read, undefined)).toEqual(['warning', '当前环境不支持定位，请手动填写经纬度'])
  })
})

describe.skipIf(!standInAvailable)('the attendance page answering the settings window', () => {
  useStandIn((url) => configureApiClient({ baseUrl: `${url}/api`, origin: url }))
  let host: FakeHost
  let wrapper: ReturnType<typeof mount> | null = null
  let page!: ReturnType<typeof useAttendance>
  afterEach(() => {
    wrapper?.unmount()
    uninstallHost()
  })
  const { ask } = moduleActionAsker(() => host, 'dialog-attendance-settings-1700000000000-1', ATTENDANCE_PAGE_KEY)

  test('settings and fences saved, checked again and refused for others', async () => {
    await standIn.reset()
    await signInAs('admin')
    host = new FakeHost()
    host.install('main')
    wrapper = mount(defineComponent({ setup: () => ((page = useAttendance()), () => h('div')) }), { global: { plugins: [getActivePinia()!] } })
    await page.start()
    await flushPromises()
    expect(page.settings.geofences.value.map((g) => g.store_name).sort()).toEqual(['全企业通用', '海淀门店'])
    expect(await ask('保存考勤设置', { settings: settings([p('09:00', '12:30'), p('12:00', '18:00')]) })).toMatchObject({ success: false, message: '第 2 个时段不能与上一时段重叠' })
    expect(await ask('保存考勤设置', { settings: settings([p('08:30', '12:00', '上午'), p('12:00', '17:30', '下午')]) }))
      .toMatchObject({ success: true, message: '考勤设置已保存', data: { work_periods: [p('08:30', '12:00', '上午'), p('12:00', '17:30', '下午')], geofence_enabled: true } })
    const draft = { ...fenceDraft(), name: '仓库', latitude: '39.95', longitude: '116.40', radius_meters: 120.4 }
    expect(await ask('保存电子围栏', { ...draft, radius_meters: 40 })).toMatchObject({ success: false, message: '半径必须在 50 到 5000 米之间' })
    const made = await ask('保存电子围栏', draft, { idempotencyKey: 'fence-form-1' })
    expect(made).toMatchObject({ success: true, message: '电子围栏已创建', data: { name: '仓库', radius_meters: 120, store_name: '全企业通用' } })
    const again = await ask('保存电子围栏', draft, { idempotencyKey: 'fence-form-1' })
    expect(again, 'a repeat of the same form after a time-out').toEqual({ ...made, submissionId: again.submissionId })
    expect(page.settings.geofences.value.filter((g) => g.name === '仓库')).toHaveLength(1)
    const id = (made.data as { id: string }).id
    expect(await ask('保存电子围栏', { ...draft, is_enabled: false }, { recordId: id })).toMatchObject({ success: true, message: '电子围栏已更新', data: { id, is_enabled: false } })
    expect(await ask('删除电子围栏', { geofenceID: id }, { recordId: id })).toMatchObject({ success: true, message: '电子围栏已删除' })
    expect(page.settings.geofences.value.some((g) => g.id === id)).toBe(false)
    expect(await ask('删除电子围栏', {})).toMatchObject({ success: false, message: '未找到电子围栏' })
    wrapper.unmount()
    uninstallHost()

    await signInAs('staff')
    host = new FakeHost()
    host.install('main')
    wrapper = mount(defineComponent({ setup: () => ((page = useAttendance()), () => h('div')) }), { global: { plugins: [getActivePinia()!] } })
    expect(await ask('保存考勤设置', { settings: settings([p('09:00', '18:00')]) })).toMatchObject({ success: false, message: '当前账号暂无编辑考勤权限' })
  })

  test('a fence window the host refuses: the page dialog saves with the key the form was opened with', async () => {
    await standIn.reset()
    await signInAs('admin')
    host = new FakeHost()
    host.on('plugin:webview|create_webview_window', (args) => {
      const label = (args?.options as { label: string }).label
      queueMicrotask(() => host.deliver(WINDOW_ERROR_EVENT, { label, error: '窗口已存在' }, 'host'))
      return null
    })
    host.install('main')
    wrapper = mount(defineComponent({ setup: () => ((page = useAttendance()), () => h('div')) }), { global: { plugins: [getActivePinia()!] } })
    await page.start()
    await page.settings.openFence()
    const url = String((host.calls.find((c) => c.cmd === 'plugin:webview|create_webview_window')!.args as { options: { url: string } }).options.url)
    const sent = decodeDialogPayload(decodeURIComponent(url.split('payload=')[1]!)) as { idempotencyKey: string }
    expect(page.settings.fenceDialog.open).toBe(true)
    expect(sent.idempotencyKey).toMatch(/\S/)
    expect(page.settings.fenceDialog.key).toBe(sent.idempotencyKey)
  })
})
