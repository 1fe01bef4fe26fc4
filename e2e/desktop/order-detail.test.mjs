// An order's detail in the real program: the order list opens a module-detail window at its
// size, whose panel reads the order through the main window; 小票打印 writes the tenant's
// layout with its options to the fixture printer and says it was sent; the settlement tab
// prechecks through the main window; a settled order's revision goes into a settlement-revision
// window whose submission the panel that opened it answers, and into the in-page dialog when
// the window cannot be created.
import assert from 'node:assert/strict'
import { existsSync } from 'node:fs'
import { mkdtemp, readFile, rm } from 'node:fs/promises'
import os from 'node:os'
import path from 'node:path'
import { after, before, describe, test } from 'node:test'
import { By, until } from 'selenium-webdriver'
import { standInAvailable } from '../../local-service/testing/start.mjs'
import { checkLayout } from '../layout/index.mjs'
import { e2eBinary, invoke, printerFixture, refuseNextWindow, signedInProgram, switchToLabel } from './harness.mjs'

const ready = existsSync(e2eBinary) && standInAvailable

describe('order detail in the desktop program', { skip: ready ? false : 'program or stand-in not built' }, () => {
  let program, driver, mainHandle, windows, waitFor, fixture
  let css, typeInto, switchToPrefix
  const api = (method, apiPath, body) => program.send(method, apiPath, body)
  const toastText = () => driver.executeScript("return [...document.querySelectorAll('.el-message')].map((m) => m.textContent.trim()).join('|')")

  before(async () => {
    fixture = await mkdtemp(path.join(os.tmpdir(), 'mirovel-order-detail-'))
    await printerFixture(fixture)
    program = await signedInProgram({
      username: 'admin',
      // the receipt settings the printed bytes follow, set before the program reads them
      prepare: async ({ send }) => {
        const info = await send('GET', 'enterprises/info')
        await send('PUT', 'enterprises/info', { receipt_print_settings: { ...info.receipt_print_settings, title: 'QH RECEIPT', copies: 2, cut_paper: true } })
      },
      desktop: { env: { MIROVEL_USB_SYSFS_ROOT: path.join(fixture, 'sys'), MIROVEL_USB_DEV_ROOT: path.join(fixture, 'dev') } },
    })
    ;({ driver, mainHandle, windows, waitFor } = program)
    ;({ css, typeInto, switchToPrefix } = program.ui)
  })
  after(async () => {
    if (program) await program.stop()
    if (fixture) await rm(fixture, { recursive: true, force: true })
  })

  test('the window reads through main, prints the layout with its options, prechecks the settlement', async () => {
    await driver.executeScript("location.hash = '#/orders'")
    const cell = await css('.module-table .el-table__body-wrapper tbody tr td:nth-child(3) .cell')
    const known = await windows()
    await driver.executeScript('arguments[0].click()', cell)
    const label = await waitFor('the detail window', async () => (await windows()).find((l) => !known.includes(l)), 30000)
    assert.match(label, /^dialog-module-detail-\d+-\d+$/)
    assert.deepEqual((await invoke(driver, 'plugin:window|inner_size', { label })).value, { width: 1080, height: 860 })
    await switchToLabel(driver, label)
    const orderNo = await (await css('[data-testid="order-detail-panel"] [data-field="order_no"] dd', 30000)).getText()
    assert.match(orderNo, /^TO\d+$/)
    await checkLayout(driver, 'order-detail-window')

    await (await css('.order-action-print')).click()
    await waitFor('the sent message', async () => (await toastText()).includes('小票已发送至 YiDa YD583 打印机'))
    const job = await readFile(path.join(fixture, 'dev/usb/lp0'))
    // two copies of the layout: the title in bold markers, the order number, a cut after each
    assert.equal(job.toString('latin1').split('QH RECEIPT').length - 1, 2)
    assert.equal(job.toString('latin1').split(orderNo).length - 1, 2)
    assert.ok(job.includes(Buffer.from('\u001bE\u0001')), 'bold on')
    assert.ok(job.includes(Buffer.from([0x1d, 0x56])), 'the cut command')

    await (await css('.order-action-settlement')).click()
    const precheck = await css('[data-testid="order-settlement-panel"]')
    const button = await precheck.findElement(By.xpath('.//button[normalize-space(.)="执行预检"]'))
    await driver.executeScript('arguments[0].click()', button)
    await css('[data-testid="settlement-precheck-items"] .el-table__row', 20000)
    await checkLayout(driver, 'order-detail-window-settlement')
    await driver.switchTo().window(mainHandle)
  })

  test('a revision in its own window, answered by the panel that opened it; the in-page dialog when the window fails', async () => {
    const [order] = (await api('GET', `statistics/order-operating-report?settlement_status=${encodeURIComponent('已最终结算')}`)).data
    const versions = async () => (await api('GET', `order-settlements/orders/${order.order_id}`)).map((v) => [v.settlement_version, v.status])
    const before = await versions()
    await driver.switchTo().window(mainHandle)
    await driver.executeScript("location.hash = '#/orders'")
    const keyword = await css('.module-filter input')
    await typeInto(keyword, order.order_no)
    await keyword.sendKeys('\uE007')
    const cell = await waitFor('the order row', async () => {
      for (const row of await driver.findElements(By.css('.module-table .el-table__body-wrapper tbody tr'))) {
        if ((await row.getText()).includes(order.order_no)) return row.findElement(By.css('td:nth-child(3) .cell'))
      }
    })
    const known = await windows()
    await driver.executeScript('arguments[0].click()', cell)
    const detail = await waitFor('the detail window', async () => (await windows()).find((l) => !known.includes(l) && l.startsWith('dialog-module-detail-')), 30000)
    await switchToLabel(driver, detail)
    await (await css('.order-action-settlement', 30000)).click()
    const revise = await driver.wait(until.elementLocated(By.xpath('//*[@data-testid="order-settlement-panel"]//button[normalize-space(.)="创建修订"]')), 20000)
    const beforeRevision = await windows()
    await driver.executeScript('arguments[0].click()', revise)
    const label = await waitFor('the revision window', async () => (await windows()).find((l) => !beforeRevision.includes(l) && l.startsWith('dialog-settlement-revision-')), 30000)
    await driver.switchTo().window(mainHandle)
    // asked from the main window: a secondary window's bridge answers for itself
    assert.deepEqual((await invoke(driver, 'plugin:window|inner_size', { label })).value, { width: 620, height: 500 })
    await switchToPrefix(label)
    await typeInto(await css('input[data-testid="revision-window-reason"]'), '补开地接发票')
    await checkLayout(driver, 'settlement-revision-window')
    await (await driver.wait(until.elementLocated(By.xpath('//button[normalize-space(.)="提交修订"]')), 10000)).click()
    // the success closes the window: watched from the main window
    await driver.switchTo().window(mainHandle)
    await waitFor('the revision window to close', async () => !(await windows()).includes(label), 30000)
    const next = before[0][0] + 1
    assert.deepEqual((await versions()).slice(0, 2), [[next, 'settled'], [before[0][0], 'revised']])
    await switchToLabel(driver, detail)
    await waitFor('the new version in the panel', async () => (await (await css('[data-testid="settlement-current"]')).getText()).includes(`V${next}`))

    // a second revision window stays open; the next one repeats its label, which the host refuses: the dialog opens in the page
    const createRevision = async () =>
      driver.executeScript('arguments[0].click()', await driver.findElement(By.xpath('//*[@data-testid="order-settlement-panel"]//button[normalize-space(.)="创建修订"]')))
    const beforeSecond = await windows()
    await createRevision()
    const second = await waitFor('the second revision window', async () => (await windows()).find((l) => !beforeSecond.includes(l) && l.startsWith('dialog-settlement-revision-')), 30000)
    await refuseNextWindow(driver, second)
    const open = await windows()
    await createRevision()
    const reason = await css('input[data-testid="revision-reason"]')
    await driver.wait(until.elementIsVisible(reason), 10000)
    assert.deepEqual((await windows()).sort(), [...open].sort())
    await typeInto(reason, '页面内修订')
    await driver.executeScript('arguments[0].click()', await driver.findElement(By.xpath('//button[normalize-space(.)="提交修订"]')))
    await waitFor('the in-page revision', async () => (await versions())[0][0] === next + 1)
    await driver.switchTo().window(mainHandle)
    await invoke(driver, 'plugin:window|close', { label: second })
    await waitFor('the second revision window to close', async () => !(await windows()).includes(second), 30000)
  })

  test('the receipt-print tab and the operating report in the main window', async () => {
    await driver.switchTo().window(mainHandle)
    await driver.executeScript("location.hash = '#/enterprise/settings'")
    const tab = await driver.wait(until.elementLocated(By.xpath('//*[@role="tab" and normalize-space(.)="小票打印设置"]')), 20000)
    await driver.executeScript('arguments[0].click()', tab)
    await css('[data-testid="receipt-preview"] [data-field="order_no"]')
    await checkLayout(driver, 'enterprise-settings-receipt')
    await driver.executeScript("location.hash = '#/finance/operating-report'")
    await css('[data-testid="operating-report-table"] .el-table__body-wrapper .report-pill', 20000)
    await checkLayout(driver, 'operating-report')
  })
})
