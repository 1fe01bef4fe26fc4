// The goods window in the real program: it reads and writes only through the main window's
// dispatcher, asks through the confirmation window and tells main what to reload.
import assert from 'node:assert/strict'
import { existsSync } from 'node:fs'
import { after, before, describe, test } from 'node:test'
import { By, until } from 'selenium-webdriver'
import { DEMO_PASSWORD as PASSWORD, standInAvailable, startStandIn } from '../../local-service/testing/start.mjs'
import { checkLayout } from '../layout/index.mjs'
import { e2eBinary, invoke, pageHelpers, startDesktop, switchToLabel, waitForBridge } from './harness.mjs'

const ready = existsSync(e2eBinary) && standInAvailable

describe('goods window', { skip: ready ? false : 'program or stand-in not built' }, () => {
  let service, app, driver, ui

  before(async () => {
    service = await startStandIn()
    app = await startDesktop({ standIn: service })
    driver = app.driver
    ui = pageHelpers(driver)
    assert.equal(await waitForBridge(driver), 'main')
  })
  after(async () => {
    if (app) await app.stop()
    if (service) await service.stop()
  })

  const bodyText = () => driver.executeScript('return document.body.innerText')
  async function waitFor(what, check, timeout = 15000) {
    await driver.wait(async () => Boolean(await check().catch(() => false)), timeout, `timed out waiting for ${what}`)
  }
  /** From main, as a goods page opens it: kind goods with its payload and size. */
  async function openGoodsWindow(payload, size) {
    const label = `dialog-goods-${Date.now()}-1`
    const encoded = Buffer.from(JSON.stringify(payload)).toString('base64')
    await driver.executeScript(
      `const [label, encoded, size] = arguments
       return window.__hostBridge.invoke('plugin:webview|create_webview_window', { options: { label,
         url: '/#/desktop-dialog/goods?payload=' + encodeURIComponent(encoded),
         title: '商品分类管理', ...size, minWidth: 660, minHeight: 520, center: true, resizable: true, decorations: true, focus: true } })`,
      label,
      encoded,
      size,
    )
    return label
  }

  test('from the goods centre: category management at its size deletes through main after the confirmation window; the list reloads', async () => {
    const { css, byText, typeInto } = ui
    await typeInto(await css('input[placeholder="用户名或手机号"]'), 'admin')
    await typeInto(await css('input[placeholder="登录密码"]'), PASSWORD)
    await (await byText('button', '登录')).click()
    await waitFor('the shell', async () => (await driver.findElements(By.css('.sidebar-menu'))).length > 0, 20000)
    await driver.executeScript("location.hash = '#/goods/products'")
    const wifiRow = "//div[contains(@class,'el-table__body-wrapper')]//tr[contains(@class,'el-table__row')][.//span[contains(.,'境外随身 WiFi')]]"
    await waitFor('the catalogue', async () => (await driver.findElement(By.xpath(wifiRow)).getText()).includes('增值服务'))
    await checkLayout(driver, 'goods-products-desktop')
    await driver.executeScript(
      `window.__goodsReloads = []
       return window.__hostBridge.listen('larkspan:goods-dialog:reload', (e) => window.__goodsReloads.push({ payload: e.payload, source: e.source }))`,
    )

    await (await css('.goods-centre__categories')).click()
    const label = await ui.switchToPrefix('dialog-goods-')
    await waitFor('the categories', async () => (await bodyText()).includes('增值服务'))
    assert.deepEqual((await invoke(driver, 'plugin:window|inner_size')).value, { width: 760, height: 620 })
    assert.equal((await invoke(driver, 'plugin:window|title')).value, '商品分类管理')
    const text = await bodyText()
    for (const part of ['商品分类管理', '核对商品、库存与金额后继续办理。', '分类仅在当前企业内使用', '旅行用品', '地方特产']) assert.ok(text.includes(part), part)
    await checkLayout(driver, 'goods-window-categories')

    const row = await driver.wait(until.elementLocated(By.xpath("//tr[contains(@class,'el-table__row')][.//div[normalize-space(.)='增值服务']]")), 10000)
    await (await row.findElement(By.css('.goods-categories__delete'))).click()
    const confirmation = await ui.switchToPrefix('dialog-confirmation-')
    await waitFor('the question', async () => (await bodyText()).includes('删除“增值服务”后'))
    await (await byText('button', '删除分类')).click()

    await switchToLabel(driver, label)
    await waitFor('the row to go', async () => !(await bodyText()).includes('增值服务'))
    assert.ok((await bodyText()).includes('旅行用品'))
    const windows = (await invoke(driver, 'plugin:window|get_all_windows')).value
    assert.ok(!windows.includes(confirmation), 'the confirmation window closed')

    await switchToLabel(driver, 'main')
    await waitFor('the reload notice', async () => (await driver.executeScript('return window.__goodsReloads.length')) > 0)
    assert.deepEqual(await driver.executeScript('return window.__goodsReloads'), [{ payload: { scope: 'categories' }, source: label }])
    // the centre heard it too: the goods of the deleted category are uncategorised
    await waitFor('the reloaded catalogue', async () => (await driver.findElement(By.xpath(wifiRow)).getText()).includes('未分类'))

    // a window that cannot be created (its label is taken) leaves the mode in the page
    const known = (await invoke(driver, 'plugin:window|get_all_windows')).value
    const [, ms, random] = /^dialog-goods-(\d+)-(\d+)$/.exec(label)
    await driver.executeScript(
      `const [ms, random] = arguments
       const now = Date.now, rnd = Math.random
       Date.now = () => ms
       Math.random = () => random / 1000
       document.querySelector('.goods-centre__categories').click()
       Date.now = now
       Math.random = rnd`,
      Number(ms),
      Number(random),
    )
    await waitFor('the in-page categories', async () => (await driver.findElements(By.css('.goods-fallback'))).length > 0 && (await bodyText()).includes('共 2 条 · 第 1 页'))
    assert.deepEqual((await invoke(driver, 'plugin:window|get_all_windows')).value.sort(), known.sort())
    await checkLayout(driver, 'goods-categories-in-page-desktop')
    await invoke(driver, 'plugin:window|close', { label })
  })

  test('a window without a known mode shows the not-found text and no footer', async () => {
    const label = await openGoodsWindow({ mode: 'no-such-mode' }, { width: 860, height: 760 })
    await switchToLabel(driver, label)
    await waitFor('the not-found text', async () => (await bodyText()).includes('未找到可展示的业务数据'))
    assert.ok((await bodyText()).includes('请关闭窗口后重新从列表打开。'))
    assert.equal((await driver.findElements(By.css('.goods-window__confirm'))).length, 0)
    await checkLayout(driver, 'goods-window-not-found')
    // the window closes under the click, which may report its window gone
    await (await ui.byText('button', '关闭')).click().catch((error) => assert.equal(error.name, 'NoSuchWindowError'))
    await switchToLabel(driver, 'main')
    await waitFor('the window to close', async () => !(await invoke(driver, 'plugin:window|get_all_windows')).value.includes(label))
  })
})
