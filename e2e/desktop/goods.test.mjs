// The goods window in the real program: it reads and writes only through the main window's
// dispatcher, asks through the confirmation window and tells main what to reload; a stock-in,
// a freeze and a transfer detail opened as a further window; batch maintenance at its size.
import assert from 'node:assert/strict'
import { existsSync } from 'node:fs'
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises'
import os from 'node:os'
import path from 'node:path'
import { after, before, describe, test } from 'node:test'
import { By, Key, until } from 'selenium-webdriver'
import { standInAvailable } from '../../local-service/testing/start.mjs'
import { checkLayout } from '../layout/index.mjs'
import { e2eBinary, invoke, signedInProgram, switchToLabel } from './harness.mjs'

const ready = existsSync(e2eBinary) && standInAvailable

describe('goods window', { skip: ready ? false : 'program or stand-in not built' }, () => {
  let program, service, driver, ui, bodyText, waitFor, fixture

  before(async () => {
    fixture = await mkdtemp(path.join(os.tmpdir(), 'mirovel-goods-'))
    // the scripted save dialog answers the path of the batch template
    await writeFile(path.join(fixture, 'answers.txt'), `${path.join(fixture, 'batch-template')}\n${path.join(fixture, 'change-record')}\n`)
    program = await signedInProgram({ username: 'admin', desktop: { env: { MIROVEL_TEST_SAVE_DIALOG: path.join(fixture, 'answers.txt') } } })
    ;({ service, driver, ui, bodyText, waitFor } = program)
  })
  after(async () => {
    if (program) await program.stop()
    if (fixture) await rm(fixture, { recursive: true, force: true })
  })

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
    const { css, byText } = ui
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

  test('stock-in through main, the lists reloading; a freeze asked in the confirmation window; a transfer detail in a further window', async () => {
    const { css, byText, typeInto } = ui
    const windows = async () => (await invoke(driver, 'plugin:window|get_all_windows')).value
    const opened = async (before) => {
      let label = ''
      await waitFor('a new window', async () => (label = (await windows()).find((l) => !before.includes(l) && l.startsWith('dialog-goods-')) ?? ''))
      await switchToLabel(driver, label)
      return label
    }
    const goodsRequests = async (method, path) => (await service.control.requests()).filter((r) => r.method === method && r.path === path)
    await switchToLabel(driver, 'main')
    await driver.executeScript("document.querySelector('.goods-fallback__close')?.click(); window.__goodsReloads = []; location.hash = '#/goods/purchases'")
    await waitFor('the purchases', async () => (await driver.findElements(By.css('.goods-centre__table tr.el-table__row'))).length > 0)

    // stock-in: the window asks main, which books it once and tells the pages to reload
    let before = await windows()
    await (await css('.goods-centre__stock-in')).click()
    const stockIn = await opened(before)
    assert.deepEqual((await invoke(driver, 'plugin:window|inner_size')).value, { width: 860, height: 760 })
    assert.equal((await invoke(driver, 'plugin:window|title')).value, '商品进销存')
    // the supplier options load after the select opens and may be drawn again under the click: the pick is done once it shows
    const supplierName = '云南山货供应链有限公司'
    await waitFor('the supplier shown', async () => {
      await program.choose('.goods-purchase__supplier', supplierName, { exact: true })
      return (await (await css('.goods-purchase__supplier')).getText()).includes(supplierName)
    })
    await typeInto(await css('input[placeholder="例如：旅行收纳包"]'), '登山杖')
    await typeInto(await css('input[placeholder="0.00"]'), '8.00')
    await waitFor('the review', async () => (await bodyText()).includes('1 件 / ￥8.00'))
    await checkLayout(driver, 'goods-window-stock-in')
    await (await css('.goods-window__confirm')).click()
    await waitFor('the result', async () => (await bodyText()).includes('商品入库已完成'), 20000)
    await waitFor('its movement', async () => (await bodyText()).includes('采购入库'))
    assert.equal((await driver.findElements(By.css('.goods-window__confirm'))).length, 0, 'no footer after the result')
    await checkLayout(driver, 'goods-window-stock-in-result')
    assert.equal((await goodsRequests('POST', '/api/goods-purchases/stock-in')).length, 1)
    await switchToLabel(driver, 'main')
    await invoke(driver, 'plugin:window|close', { label: stockIn })
    await waitFor('the reload notices', async () => (await driver.executeScript('return window.__goodsReloads.length')) >= 3)
    assert.deepEqual((await driver.executeScript('return window.__goodsReloads.map((r) => r.payload.scope)')).sort(), ['goods', 'inventory', 'purchases'])
    await waitFor('the reloaded purchases', async () => (await driver.findElement(By.css('.goods-centre__table')).getText()).includes('￥8.00'))

    // a freeze: the question in the confirmation window, the stock once
    await driver.executeScript("location.hash = '#/goods/inventory'")
    const keyword = await css('.goods-centre__keyword input')
    await waitFor('the stock', async () => (await driver.findElements(By.css('.goods-centre__table tr.el-table__row'))).length > 0)
    await typeInto(keyword, '登山杖')
    await keyword.sendKeys(Key.ENTER)
    const freezeButton = "//div[contains(@class,'el-table__fixed-right') or contains(@class,'el-table__body-wrapper')]//button[contains(@class,'goods-centre__action--freeze')]"
    await waitFor('one row', async () => (await driver.findElement(By.css('.goods-centre__table')).getText()).includes('登山杖') && (await driver.findElements(By.xpath(freezeButton))).length > 0)
    before = await windows()
    const buttons = await driver.findElements(By.xpath(freezeButton))
    for (const b of buttons) if (await b.isDisplayed()) { await b.click(); break }
    const freeze = await opened(before)
    await waitFor('the freeze form', async () => (await bodyText()).includes('冻结后会扣减可售库存'))
    await checkLayout(driver, 'goods-window-freeze')
    await (await css('.goods-window__confirm')).click()
    const confirmation = await ui.switchToPrefix('dialog-confirmation-')
    await waitFor('the question', async () => (await bodyText()).includes('冻结后将扣减可售库存，网络重试会复用本次幂等键'))
    await (await byText('button', '确认')).click()
    await switchToLabel(driver, 'main')
    await waitFor('the freeze window to close', async () => !(await windows()).includes(freeze) && !(await windows()).includes(confirmation), 20000)
    assert.equal((await goodsRequests('POST', '/api/goods-inventory/freeze')).length, 1)
    await waitFor('the frozen piece', async () => (await driver.executeScript(
      "return [...document.querySelectorAll('.goods-centre__table .el-table__body-wrapper tr.el-table__row')].map((r) => [...r.querySelectorAll('td')].slice(2, 6).map((c) => c.innerText.trim()).join('/'))",
    )).includes('1/0/1/0'))

    // a transfer draft of the seeded tea; its detail opens as a further window at its size
    const { send } = program
    const stores = await send('GET', 'stores')
    const tea = (await send('GET', 'goods-skus?keyword=普洱')).data[0]
    const storeOf = (name) => stores.find((s) => s.store_name === name).store_id
    await send('POST', 'goods-stock-transfers', { source_store_id: storeOf('朝阳总店'), destination_store_id: storeOf('海淀门店'), idempotency_key: 'desktop-transfer', items: [{ sku_id: tea.sku_id, qty: 2 }] })
    before = await windows()
    await (await css('.goods-centre__transfers')).click()
    await opened(before)
    assert.deepEqual((await invoke(driver, 'plugin:window|inner_size')).value, { width: 860, height: 760 })
    await waitFor('the draft', async () => (await bodyText()).includes('草稿'))
    await checkLayout(driver, 'goods-window-transfers')
    before = await windows()
    await (await css('.goods-transfers__detail')).click()
    await opened(before)
    assert.deepEqual((await invoke(driver, 'plugin:window|inner_size')).value, { width: 860, height: 760 })
    assert.equal((await invoke(driver, 'plugin:window|title')).value, '库存调拨单详情')
    await waitFor('the detail', async () => (await bodyText()).includes('当前为调拨草稿，确认时服务端会同时校验两个门店范围与可用库存。'))
    assert.ok((await bodyText()).includes('普洱茶礼盒'))
    await checkLayout(driver, 'goods-window-transfer-detail')
    const left = (await windows()).filter((l) => l.startsWith('dialog-goods-'))
    await switchToLabel(driver, 'main')
    for (const label of left) await invoke(driver, 'plugin:window|close', { label })
  })

  test('batch maintenance at its size: ticked goods previewed and applied through main, the template saved as CSV, the change record as JSON', async () => {
    const { css, byText } = ui
    await switchToLabel(driver, 'main')
    await driver.executeScript("window.__goodsReloads = []; location.hash = '#/goods/products'")
    await waitFor('the catalogue', async () => (await driver.findElements(By.css('.goods-centre__batch'))).length > 0)
    await (await css('.goods-centre__batch')).click()
    const label = await ui.switchToPrefix('dialog-goods-')
    assert.deepEqual((await invoke(driver, 'plugin:window|inner_size')).value, { width: 1120, height: 850 })
    assert.equal((await invoke(driver, 'plugin:window|title')).value, '商品批量维护与导入')
    const rows = '.goods-batch__list .el-table__body-wrapper tr.el-table__row'
    await waitFor('the goods', async () => (await driver.findElements(By.css(rows))).length >= 2)
    await checkLayout(driver, 'goods-window-batch')

    for (const r of (await driver.findElements(By.css(rows))).slice(0, 2)) await (await r.findElement(By.css('.el-checkbox'))).click()
    await waitFor('the count', async () => (await bodyText()).includes('已选 2 件'))
    await program.choose('.goods-batch__status', '下架', { exact: true })
    await (await css('.goods-batch__preview-button')).click()
    await waitFor('the preview', async () => (await bodyText()).includes('逐行预检 · 2 件'))
    await checkLayout(driver, 'goods-window-batch-preview')
    await (await css('.goods-batch__apply')).click()
    await waitFor('the result', async () => (await bodyText()).includes('批量维护已完成'))
    const trace = /追溯批次：(\S+)/.exec(await bodyText())?.[1]
    assert.ok(trace)
    await checkLayout(driver, 'goods-window-batch-result')
    const applies = (await service.control.requests()).filter((r) => r.path === '/api/goods/batch/apply')
    assert.equal(applies.length, 1)
    assert.deepEqual(applies[0].body.items.map((i) => i.status), ['inactive', 'inactive'])

    // the template goes through the host's save dialog as a CSV file, the change record as JSON
    await (await byText('button', '下载模板')).click()
    const saved = path.join(fixture, 'batch-template.csv')
    await waitFor('the template file', async () => existsSync(saved))
    const shown = (await readFile(path.join(fixture, 'answers.txt.shown'), 'utf8')).trim().split('\n').map((l) => JSON.parse(l))
    assert.equal(shown[0].suggested_name, '商品批量维护模板.csv')
    assert.equal(await readFile(saved, 'utf8'), '\ufeff系统SKU,商品名称,分类ID,封面地址,商品说明,条码,售价,积分价,最低现金,状态\n')
    await (await byText('button', '下载变更凭证')).click()
    const record = path.join(fixture, 'change-record.json')
    await waitFor('the change record file', async () => existsSync(record))
    assert.equal(JSON.parse(await readFile(record, 'utf8')).batch_id, trace)
    const offered = (await readFile(path.join(fixture, 'answers.txt.shown'), 'utf8')).trim().split('\n').map((l) => JSON.parse(l))
    assert.deepEqual([offered[1].suggested_name, offered[1].filter_label], [`商品维护-${trace}.json`, 'JSON 文件'])

    await switchToLabel(driver, 'main')
    await waitFor('the reload notice', async () => (await driver.executeScript('return window.__goodsReloads.length')) > 0)
    assert.deepEqual(await driver.executeScript('return window.__goodsReloads'), [{ payload: { scope: 'goods' }, source: label }])
    for (const { goods_id: id } of applies[0].body.items) assert.equal((await program.send('GET', `goods/${encodeURIComponent(id)}`)).status, 'inactive', id)
    await invoke(driver, 'plugin:window|close', { label })
  })
})
