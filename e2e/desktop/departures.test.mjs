// Departures in the real program, as the planner: the departure page opens
// each departure window at its mode's size, the window's work goes through
// the page in the main window (the roster export saved through the host's
// save dialog, an edit saved), and a tourist saved in the small window shows
// in the departure window that opened it. A scattered-tour plan window
// confirms its plan through the plan page.
import assert from 'node:assert/strict'
import { existsSync } from 'node:fs'
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises'
import os from 'node:os'
import path from 'node:path'
import { after, before, describe, test } from 'node:test'
import { standInAvailable } from '../../local-service/testing/start.mjs'
import { checkLayout } from '../layout/index.mjs'
import { e2eBinary, invoke, signedInProgram, switchToLabel } from './harness.mjs'

const ready = existsSync(e2eBinary) && standInAvailable

describe('departure windows in the desktop program', { skip: ready ? false : 'program or stand-in not built' }, () => {
  let program, driver, mainHandle, fixture, ui, windows, bodyText, api, waitFor, openFromMain, closedWindow, sizeAndTitle

  async function firstRowAction(selector) {
    const button = await ui.css(`.departure-plan__table tbody tr:first-child ${selector}`)
    await driver.executeScript('arguments[0].click()', button)
  }
  async function moreAction(text) {
    await firstRowAction('.departure-plan__more')
    await program.menuItem(text)
  }
  /** A click that closes its window: the click happens after the script has answered. */
  const clickAndLeave = (selector) => driver.executeScript('const at = arguments[0]; setTimeout(() => document.querySelector(at).click(), 0)', selector)

  before(async () => {
    fixture = await mkdtemp(path.join(os.tmpdir(), 'mirovel-departures-'))
    await writeFile(path.join(fixture, 'answers.txt'), `${path.join(fixture, 'roster')}\n`)
    program = await signedInProgram({ username: 'planner', desktop: { env: { MIROVEL_TEST_SAVE_DIALOG: path.join(fixture, 'answers.txt') } } })
    ;({ driver, mainHandle, ui, windows, bodyText, api, waitFor, openFromMain, closedWindow, sizeAndTitle } = program)
    await program.go('#/tour/departures', '.departure-plan__table tbody tr')
  })
  after(async () => {
    if (program) await program.stop()
    if (fixture) await rm(fixture, { recursive: true, force: true })
  })

  test('edit: a tourist saved in the small window shows in its departure window; the edit saves through main', async () => {
    const label = await openFromMain(() => moreAction('编辑团期'), '.departure-record__form')
    assert.deepEqual(await sizeAndTitle(), [{ width: 1160, height: 800 }, '编辑团期'])
    await checkLayout(driver, 'departures-edit-window')
    const remark = `窗口编辑 ${Date.now()}`
    await ui.typeInto(await ui.css('.departure-record__wide textarea'), remark)

    await (await ui.byText('div', '已报名游客信息')).click()
    await (await ui.css('.departure-record__add-tourist')).click()
    const small = await waitFor('the tourist window', async () => (await windows()).find((l) => l.startsWith('dialog-tour-departure-secondary-')), 30000)
    await switchToLabel(driver, small)
    await ui.css('.departure-tourist__name input')
    assert.deepEqual(await sizeAndTitle(), [{ width: 700, height: 700 }, '添加游客'])
    await checkLayout(driver, 'departures-tourist-window')
    await (await ui.css('.departure-tourist__confirm')).click()
    await ui.waitForText('请输入游客姓名')
    await ui.typeInto(await ui.css('.departure-tourist__name input'), '窗口游客')
    await ui.typeInto(await ui.css('.departure-tourist__phone input'), '13900003333')
    await clickAndLeave('.departure-tourist__confirm')
    await driver.switchTo().window(mainHandle)
    await waitFor('the tourist window to close', async () => !(await windows()).includes(small))

    await switchToLabel(driver, label)
    await waitFor('the tourist in the departure window', async () => (await bodyText()).includes('窗口游客'))
    // the edit made before the tab change is still there
    await (await ui.byText('div', '团期基本信息')).click()
    assert.equal(await (await ui.css('.departure-record__wide textarea')).getAttribute('value'), remark)
    await clickAndLeave('.departure-record__confirm')
    await closedWindow(label)
    const list = await api('tour-departures?per_page=100')
    const edited = list.data.find((d) => d.internal_remark === remark)
    assert.ok(edited, 'the remark was saved')
    const roster = await api(`tour-departures/${edited.departure_id ?? edited.id}/roster`)
    assert.ok(roster.tourists.some((t) => t.name === '窗口游客' && t.phone === '13900003333'))
  })

  test('the roster window (with the tourist just added) at its size exports through main; a detail tab change resizes it', async () => {
    const label = await openFromMain(() => firstRowAction('.departure-plan__roster'), '.departure-record__tabs')
    assert.deepEqual(await sizeAndTitle(), [{ width: 1160, height: 800 }, '团期详情'])
    await checkLayout(driver, 'departures-roster-window')
    await (await ui.css('.departure-record__export')).click()
    await waitFor('the export', async () => /已导出 \d+ 位游客信息/.test(await bodyText()))
    const shown = (await readFile(path.join(fixture, 'answers.txt.shown'), 'utf8')).trim().split('\n').map((l) => JSON.parse(l))
    assert.match(shown[0].suggested_name, /\.xlsx$/)
    const saved = await readFile(path.join(fixture, 'roster.xlsx'))
    assert.deepEqual([...saved.subarray(0, 2)], [0x50, 0x4b])

    await (await ui.byText('div', '团期基本信息')).click()
    await waitFor('the basic size', async () => (await sizeAndTitle())[0].height === 500)
    assert.deepEqual((await sizeAndTitle())[0], { width: 1160, height: 500 })
    await checkLayout(driver, 'departures-detail-window')
    await clickAndLeave('.departure-record__cancel')
    await closedWindow(label)
  })

  test('ledger, capacity and calendar windows open at their sizes', async () => {
    for (const [open, ready, size, title, shot, close] of [
      [() => moreAction('经营账'), '.departure-ledger__product', { width: 1200, height: 820 }, '团期经营账', 'departures-ledger-window', '.departure-ledger__cancel'],
      [() => moreAction('容量确认'), '.departure-capacity__tabs', { width: 1040, height: 720 }, '容量确认', 'departures-capacity-window', '.departure-capacity__cancel'],
      [() => driver.executeScript("document.querySelector('.departure-plan__calendar').click()"), '.departure-calendar', { width: 1120, height: 800 }, '团期日历', 'departures-calendar-window', ''],
    ]) {
      const label = await openFromMain(open, ready)
      assert.deepEqual(await sizeAndTitle(), [size, title])
      // the ledger is loaded through main once the window listens
      if (ready === '.departure-ledger__product') await ui.css('.departure-ledger__cards')
      await checkLayout(driver, shot)
      if (close) await clickAndLeave(close)
      else await invoke(driver, 'plugin:window|close').catch(() => undefined)
      await closedWindow(label)
    }
  })

  test('a scattered-tour plan window at its size confirms through the plan page', async () => {
    await driver.switchTo().window(mainHandle)
    await driver.executeScript("location.hash = '#/scattered-tour-plans'")
    await ui.css('.scattered-plans__table tbody tr')
    // a pending, fully paid plan: its confirm button is enabled
    const orderNo = await waitFor('a plan to confirm', () => driver.executeScript(`
      for (const row of document.querySelectorAll('.scattered-plans__table .el-table__body-wrapper tbody tr')) {
        const button = row.querySelector('.scattered-plans__confirm')
        if (button && !button.disabled) return row.querySelectorAll('td')[1].innerText.trim()
      }
      return ''`))
    const label = await openFromMain(() => driver.executeScript(`
      for (const row of document.querySelectorAll('.scattered-plans__table .el-table__body-wrapper tbody tr')) {
        if (row.querySelectorAll('td')[1].innerText.trim() === arguments[0]) row.querySelector('.scattered-plans__confirm').click()
      }`, orderNo), '.scattered-decision__days input')
    assert.deepEqual(await sizeAndTitle(), [{ width: 1080, height: 760 }, `确认客户信息 · ${orderNo}`])
    await checkLayout(driver, 'scattered-plan-window')
    const days = await ui.css('.scattered-decision__days input')
    await ui.typeInto(days, '7')
    await ui.typeInto(await ui.css('.scattered-decision__remark textarea'), '窗口确认')
    await clickAndLeave('.scattered-plan-window__confirm')
    await closedWindow(label)
    const plans = await api(`orders/scattered-tour-plans?per_page=500&keyword=${encodeURIComponent(orderNo)}`)
    const confirmed = plans.data.find((p) => p.order_no === orderNo)
    assert.equal(confirmed.scattered_plan_status, 'confirmed')
    assert.equal(confirmed.travel_days, 7)
    assert.equal(confirmed.scattered_plan_confirm_remark, '窗口确认')
    // the page reloads once the window's decision is answered
    await waitFor('the confirmed row', () => driver.executeScript(`
      return [...document.querySelectorAll('.scattered-plans__table .el-table__body-wrapper tbody tr')]
        .some((row) => row.innerText.includes(arguments[0]) && row.innerText.includes('已确认') && !row.innerText.includes('待确认'))`, orderNo))
  })
})
