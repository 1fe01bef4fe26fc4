// Office windows in the real program: the approval types window (980 x 760)
// saves a new type through the approvals page in main; the leave-quota window
// (620 x 680) searches users and saves a batch through the quota page; the
// request windows (900 x 800) create a request with an uploaded attachment and
// approve a pending leave through the approvals page; the attendance-settings
// window (980 x 780) fills a fence from the current position, saves it and the
// periods through the attendance page and the correction window opens at
// 660 x 600; a settings window the host refuses gives the page's dialog,
// whose new fence opens in a 680 x 660 action window; the attendance and
// work-report details open at 860 x 760; a clock-in sends that position. The
// host answers position requests with a fixed test position here (no position
// service is asked).
import assert from 'node:assert/strict'
import { existsSync } from 'node:fs'
import { after, before, beforeEach, describe, test } from 'node:test'
import { By } from 'selenium-webdriver'
import { standInAvailable } from '../../local-service/testing/start.mjs'
import { checkLayout } from '../layout/index.mjs'
import { clickWhenFree, e2eBinary, invoke, refuseNextWindow, signedInProgram } from './harness.mjs'

const ready = existsSync(e2eBinary) && standInAvailable
// inside the head office's fence (wgs84)
const POSITION = { latitude: 39.908692, longitude: 116.459652, accuracy_meters: 25 }

describe('office windows', { skip: ready ? false : 'program or stand-in not built' }, () => {
  let program, driver, mainHandle, ui, api, bodyText, windows, waitFor, choose

  before(async () => {
    program = await signedInProgram({
      username: 'admin',
      desktop: { env: { MIROVEL_TEST_GEOLOCATION: `${POSITION.latitude},${POSITION.longitude},${POSITION.accuracy_meters}` } },
    })
    ;({ driver, mainHandle, ui, api, bodyText, windows, waitFor, choose } = program)
  })
  beforeEach(async () => {
    if (program) await program.backToMain()
  })
  after(async () => {
    if (program) await program.stop()
  })

  test('the approval types window saves a type through main', async () => {
    const { css, typeInto, switchToPrefix } = ui
    await driver.executeScript("location.hash = '#/office/approvals'")
    await (await css('.approvals__type-settings', 20000)).click()
    const label = await switchToPrefix('dialog-office-approval-')
    await css('.approval-types__save', 20000)
    assert.deepEqual((await invoke(driver, 'plugin:window|inner_size')).value, { width: 980, height: 760 })
    assert.equal((await invoke(driver, 'plugin:window|title')).value, '审批类型设置')
    await waitFor('the types from the payload', async () => (await bodyText()).includes('reimbursement'))
    // system types and switched-off ones arrive as they are
    assert.equal(await driver.executeScript("return [...document.querySelectorAll('.approval-types__table tbody tr')].filter((r) => r.textContent.includes('系统')).length"), 2)
    assert.equal(await driver.executeScript("return document.querySelectorAll('.approval-types__table tbody .el-switch.is-checked').length"), 4)
    await typeInto(await css('.approval-types__name input'), '窗口类型')
    await typeInto(await css('.approval-types__code input'), 'Window_Type')
    await checkLayout(driver, 'office-approval-types-window')
    await (await css('.approval-types__save')).click()
    await waitFor('the saved type in the window', async () => (await bodyText()).includes('window_type'), 20000)
    const saved = (await api('approval-types')).filter((t) => t.name === '窗口类型')
    assert.deepEqual(saved.map((t) => t.code), ['window_type'])
    await driver.switchTo().window(mainHandle)
    await invoke(driver, 'plugin:window|close', { label })
    await waitFor('the window to close', async () => !(await windows()).includes(label), 30000)
  })

  test('the leave-quota window searches users and saves through main', async () => {
    const { css, typeInto, switchToPrefix } = ui
    await driver.executeScript("location.hash = '#/office/leave-quotas'")
    await (await css('.leave-quotas__batch', 20000)).click()
    const label = await switchToPrefix('dialog-leave-quota-')
    await css('.leave-quota-form__save', 20000)
    assert.deepEqual((await invoke(driver, 'plugin:window|inner_size')).value, { width: 620, height: 680 })
    assert.equal((await invoke(driver, 'plugin:window|title')).value, '批量设置')
    // the options come from the users main found for the typed name
    await choose('.quota-user-picker', '张伟', { exact: true, keyword: '张', multiple: true })
    const total = await css('.leave-quota-form__total input')
    await total.clear()
    await typeInto(total, '12')
    await clickWhenFree('the year field', () => css('.leave-quota-form__year input'))
    await checkLayout(driver, 'office-leave-quota-window')
    await clickWhenFree('the save button', () => css('.leave-quota-form__save'))
    await driver.switchTo().window(mainHandle)
    await waitFor('the window to close after the save', async () => !(await windows()).includes(label), 30000)
    const users = (await api('users?per_page=100')).data
    const staff = users.find((u) => u.username === 'staff')
    const quota = (await api(`leave-quotas?user_id=${staff.user_id}&type=annual`)).data[0]
    assert.equal(quota.total_days, 12)
    await waitFor('the list reloaded', async () => (await bodyText()).includes('请假配额'))
  })

  test('the request windows create with an attachment and decide through main', async () => {
    const { css, typeInto, switchToPrefix } = ui
    const visibleText = async (selector, text, limit = 20000) => {
      let found
      await waitFor(`${text} in ${selector}`, async () => {
        for (const e of await driver.findElements(By.css(selector))) if ((await e.isDisplayed()) && (await e.getText()).trim() === text) found = e
        return found
      }, limit)
      return found
    }
    await driver.executeScript("location.hash = '#/office/approvals'")
    await (await css('.approvals__create', 20000)).click()
    const form = await switchToPrefix('dialog-office-approval-')
    await css('.approval-create__confirm', 20000)
    assert.deepEqual((await invoke(driver, 'plugin:window|inner_size')).value, { width: 900, height: 800 })
    assert.equal((await invoke(driver, 'plugin:window|title')).value, '发起审批')
    await program.choose('.approval-create__type', '采购申请')
    await typeInto(await css('.approval-create__title input'), '窗口采购')
    await typeInto(await css('.approval-create__amount input'), '1500')
    await typeInto(await css('.approval-create__description textarea'), '窗口发起')
    await driver.executeScript(`
      const input = document.querySelector('.approval-create__file')
      const files = new DataTransfer()
      files.items.add(new File(['a'.repeat(2048)], '报价单.txt', { type: 'text/plain' }))
      input.files = files.files
      input.dispatchEvent(new Event('change'))`)
    await waitFor('the uploaded attachment', async () => (await bodyText()).includes('报价单.txt（2.0 KB）'), 30000)
    await checkLayout(driver, 'office-approval-create-window')
    await (await css('.approval-create__confirm')).click()
    await driver.switchTo().window(mainHandle)
    await waitFor('the create window to close', async () => !(await windows()).includes(form), 30000)
    const made = (await api(`approval-requests?keyword=${encodeURIComponent('窗口采购')}`)).data
    assert.equal(made.length, 1)
    assert.deepEqual(made[0].attachments.map((a) => [a.name, a.size, typeof a.file_id]), [['报价单.txt', 2048, 'string']])

    await waitFor('the leave in the list', async () => (await bodyText()).includes('年假申请'))
    await clickWhenFree('the leave\'s detail button', () => driver.findElement(By.xpath("//tr[contains(@class,'el-table__row')][.//*[normalize-space(.)='年假申请']]//button[normalize-space(.)='审批详情']")))
    const detail = await switchToPrefix('dialog-office-approval-')
    await css('.approval-detail__approve', 20000)
    assert.deepEqual((await invoke(driver, 'plugin:window|inner_size')).value, { width: 900, height: 800 })
    assert.match((await invoke(driver, 'plugin:window|title')).value, /^审批详情 - SP/)
    await checkLayout(driver, 'office-approval-detail-window')
    await (await css('.approval-detail__approve')).click()
    await (await visibleText('.el-message-box button', '确认通过')).click()
    await waitFor('the answered record', async () => (await bodyText()).includes('已通过'), 30000)
    const leave = (await api(`approval-requests?keyword=${encodeURIComponent('年假申请')}`)).data[0]
    assert.equal(leave.status, 'approved')
    await driver.switchTo().window(mainHandle)
    await invoke(driver, 'plugin:window|close', { label: detail })
    await waitFor('the detail window to close', async () => !(await windows()).includes(detail), 30000)
  })

  test('the attendance-settings window saves a fence and the periods through main; the correction window', async () => {
    const { css, typeInto, switchToPrefix } = ui
    await driver.executeScript("location.hash = '#/office/attendance'")
    await (await css('.attendance__settings', 20000)).click()
    const label = await switchToPrefix('dialog-attendance-settings-')
    await css('.attendance-settings-window__save', 20000)
    assert.deepEqual((await invoke(driver, 'plugin:window|inner_size')).value, { width: 980, height: 780 })
    assert.equal((await invoke(driver, 'plugin:window|title')).value, '考勤设置')
    await waitFor('the fences from the payload', async () => (await bodyText()).includes('海淀门店 · 200 米'))
    await checkLayout(driver, 'office-attendance-settings-window')
    await (await css('.attendance-settings-panel__add-fence')).click()
    await typeInto(await css('.geofence-form__name input', 10000), '窗口围栏')
    await (await css('.geofence-form__locate')).click()
    const centre = () => driver.executeScript("return ['latitude', 'longitude'].map((k) => document.querySelector(`.geofence-form__${k} input`).value)")
    await waitFor('the centre from the current position', async () => (await centre()).join() === '39.908692,116.459652', 20000)
    await waitFor('the position message', async () => (await bodyText()).includes('已填入当前位置'))
    await checkLayout(driver, 'office-attendance-fence-window')
    await (await css('.attendance-settings-window__save-fence')).click()
    await waitFor('the saved fence in the list', async () => (await bodyText()).includes('窗口围栏'), 20000)
    const fences = (await api('attendance/geofences')).filter((g) => g.name === '窗口围栏')
    assert.deepEqual(fences.map((g) => [g.latitude, g.longitude, g.coord_type]), [[POSITION.latitude, POSITION.longitude, 'wgs84']])
    const name = await css('.attendance-settings-panel__period-name input')
    await name.clear()
    await typeInto(name, '早班')
    await (await css('.attendance-settings-window__save')).click()
    await driver.switchTo().window(mainHandle)
    await waitFor('the window to close after the save', async () => !(await windows()).includes(label), 30000)
    assert.equal((await api('attendance/settings')).work_periods[0].name, '早班')

    await (await css('.attendance__edit', 20000)).click()
    const correction = await switchToPrefix('dialog-action-')
    await waitFor('the correction form', async () => (await bodyText()).includes('编辑考勤记录'))
    assert.deepEqual((await invoke(driver, 'plugin:window|inner_size')).value, { width: 660, height: 600 })
    await checkLayout(driver, 'office-attendance-correction-window')
    await driver.switchTo().window(mainHandle)
    await invoke(driver, 'plugin:window|close', { label: correction })
    await waitFor('the correction window to close', async () => !(await windows()).includes(correction), 30000)
  })

  test('a settings window the host refuses gives the page dialog, whose new fence opens in an action window that refuses a radius out of range as typed; both detail windows', async () => {
    const { css, typeInto, switchToPrefix } = ui
    const closeWindow = async (label) => {
      await driver.switchTo().window(mainHandle)
      await invoke(driver, 'plugin:window|close', { label })
      await waitFor(`${label} to close`, async () => !(await windows()).includes(label), 30000)
    }
    await driver.switchTo().window(mainHandle)
    await driver.executeScript("location.hash = '#/office/attendance'")
    await (await css('.attendance__settings', 20000)).click()
    const open = await switchToPrefix('dialog-attendance-settings-')
    await css('.attendance-settings-window__save', 20000)
    await driver.switchTo().window(mainHandle)
    // the next settings window takes the label of the one still open, which the host refuses
    await refuseNextWindow(driver, open)
    const known = await windows()
    await (await css('.attendance__settings')).click()
    await css('.attendance__settings-dialog .attendance-settings-panel', 20000)
    assert.deepEqual((await windows()).sort(), [...known].sort())
    await checkLayout(driver, 'office-attendance-settings-in-page')
    await (await css('.attendance__settings-dialog .attendance-settings-panel__add-fence')).click()
    const fence = await switchToPrefix('dialog-action-', 20000)
    await waitFor('the fence form', async () => (await bodyText()).includes('围栏会用于定位打卡校验。'), 20000)
    assert.deepEqual((await invoke(driver, 'plugin:window|inner_size')).value, { width: 680, height: 660 })
    assert.equal((await invoke(driver, 'plugin:window|title')).value, '新增电子围栏')
    await checkLayout(driver, 'office-attendance-fence-action-window')
    // a radius typed outside 50..5000 is refused in the window as typed; the save after it is the only one
    await typeInto(await css('[data-field-key="name"] input'), '半径围栏')
    await typeInto(await css('[data-field-key="latitude"] input'), '39.95')
    await typeInto(await css('[data-field-key="longitude"] input'), '116.3')
    const radius = await css('[data-field-key="radius_meters"] input')
    for (const typed of ['49.6', '5000.4']) {
      await radius.clear()
      await typeInto(radius, typed)
      await (await css('.action-window__confirm')).click()
      await waitFor(`the refusal of ${typed}`, async () => (await driver.executeScript("return [...document.querySelectorAll('.el-message')].map((m) => m.textContent).join()")).includes('半径必须在 50 到 5000 米之间'))
      assert.equal(await radius.getAttribute('value'), typed)
      await waitFor('the refusal to go', async () => !(await driver.executeScript("return !!document.querySelector('.el-message')")), 20000)
    }
    await radius.clear()
    await typeInto(radius, '200.4')
    await waitFor('the rounding shown', async () => (await bodyText()).includes('将按 200 米保存'))
    await (await css('.action-window__confirm')).click()
    await driver.switchTo().window(mainHandle)
    await waitFor('the fence window to close after the save', async () => !(await windows()).includes(fence), 30000)
    assert.deepEqual((await api('attendance/geofences')).filter((g) => g.name === '半径围栏').map((g) => g.radius_meters), [200])
    // the settings window closes itself from its header
    await switchToPrefix('dialog-attendance-settings-')
    await (await css('.attendance-settings-window__close')).click().catch((error) => {
      if (error?.name !== 'NoSuchWindowError') throw error
    })
    await driver.switchTo().window(mainHandle)
    await waitFor('the settings window to close', async () => !(await windows()).includes(open), 30000)
    await (await css('.attendance__settings-dialog .el-dialog__headerbtn')).click()
    await waitFor('the settings dialog to close', async () => !(await driver.executeScript("return !!document.querySelector('.attendance__settings-dialog .attendance-settings-panel')")))

    const detailWindow = async (button, shot, text) => {
      await css(button, 20000)
      await clickWhenFree(`the first ${button}`, () => css(button))
      // the work report's window opens once the fresh record is read, and boots slowly on a busy machine
      const label = await switchToPrefix('dialog-module-detail-', 45000)
      await waitFor(`the detail ${text}`, async () => (await bodyText()).includes(text), 20000)
      assert.deepEqual((await invoke(driver, 'plugin:window|inner_size')).value, { width: 860, height: 760 })
      await checkLayout(driver, shot)
      await closeWindow(label)
    }
    await detailWindow('.attendance__detail', 'office-attendance-detail-window', '考勤日期')
    await driver.executeScript("location.hash = '#/office/reports'")
    await detailWindow('.work-reports__detail', 'office-work-report-detail-window', '问题与建议')
  })

  test('a clock-in sends the position to the server, which finds it inside a fence', async () => {
    const { service, send } = program
    const { work_start_time, work_end_time, work_periods, max_location_accuracy_meters } = await api('attendance/settings')
    await send('PUT', 'attendance/settings', { work_start_time, work_end_time, work_periods, max_location_accuracy_meters, geofence_enabled: true, geofence_failure_mode: 'reject' })
    await driver.switchTo().window(mainHandle)
    await driver.executeScript("location.hash = '#/office/attendance'")
    const button = () => driver.executeScript("const b = document.querySelector('.attendance__clock'); return b && !b.disabled ? b.innerText.trim() : ''")
    await waitFor('the clock button', async () => (await button()) === '上班打卡', 20000)
    await (await ui.css('.attendance__clock')).click()
    await waitFor('the clock-in', async () => (await bodyText()).includes('上班打卡成功'), 30000)
    const sent = (await service.control.requests()).filter((r) => r.method === 'POST' && r.path === '/api/attendance/clock-in')
    assert.deepEqual(sent.map((r) => r.body), [{ ...POSITION, coord_type: 'wgs84' }])
    const today = await api('attendance/today')
    assert.equal(today.location_exception, false)
    await waitFor('the clock-out step', async () => (await button()) === '下班打卡')
    await checkLayout(driver, 'office-attendance-clocked-in')
  })
})
