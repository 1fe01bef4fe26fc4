// The order list in the real program: its export is saved through the host's
// save dialog (scripted), as a real spreadsheet under the list's file name.
import assert from 'node:assert/strict'
import { existsSync } from 'node:fs'
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises'
import os from 'node:os'
import path from 'node:path'
import { after, before, describe, test } from 'node:test'
import { DEMO_PASSWORD as PASSWORD, standInAvailable, startStandIn } from '../../local-service/testing/start.mjs'
import { checkLayout } from '../layout/index.mjs'
import { e2eBinary, hangMs, pageHelpers, startDesktop, waitForBridge } from './harness.mjs'

// this file's own stand-in on a free port; the end-to-end program is pointed at it
const ready = existsSync(e2eBinary) && standInAvailable

describe('order export in the desktop program', { skip: ready ? false : 'program or stand-in not built' }, () => {
  let service, app, driver, fixture, ui

  before(async () => {
    fixture = await mkdtemp(path.join(os.tmpdir(), 'mirovel-orders-'))
    // the scripted dialog answers the path to save to
    await writeFile(path.join(fixture, 'answers.txt'), `${path.join(fixture, 'orders-export')}\n`)
    service = await startStandIn()
    app = await startDesktop({ standIn: service, env: { MIROVEL_TEST_SAVE_DIALOG: path.join(fixture, 'answers.txt') } })
    driver = app.driver
    ui = pageHelpers(driver, { timeout: hangMs(20000) })
    assert.equal(await waitForBridge(driver), 'main')
  })
  after(async () => {
    if (app) await app.stop()
    if (service) await service.stop()
    if (fixture) await rm(fixture, { recursive: true, force: true })
  })

  test('导出数据 saves the page through the save dialog as an XLSX file', async () => {
    const { css, byText, typeInto, waitForText } = ui
    await typeInto(await css('input[placeholder="用户名或手机号"]'), 'admin')
    await typeInto(await css('input[placeholder="登录密码"]'), PASSWORD)
    await (await byText('button', '登录')).click()
    await driver.wait(async () => (await driver.executeScript('return location.hash')) === '#/workbench/admin', 20000)
    await driver.executeScript("location.hash = '#/orders'")
    await css('.module-table .el-table__body-wrapper tbody tr')
    await checkLayout(driver, 'orders-desktop-list')

    await (await byText('button', '导出数据')).click()
    await waitForText('导出当前数据完成，共 10 条订单')
    const shown = (await readFile(path.join(fixture, 'answers.txt.shown'), 'utf8')).trim().split('\n').map((l) => JSON.parse(l))
    assert.match(shown[0].suggested_name, /^orders_\d{8}_\d{6}\.xlsx$/)
    assert.equal(shown[0].filter_pattern, '*.xlsx')
    const saved = await readFile(path.join(fixture, 'orders-export.xlsx'))
    // an XLSX file is a zip archive
    assert.deepEqual([...saved.subarray(0, 4)], [0x50, 0x4b, 0x03, 0x04])
    assert.ok(saved.includes(Buffer.from('xl/worksheets/sheet1.xml')))
  })
})
