// Goods orders in the real program: an order-form window quotes and creates through the main
// window's dispatcher; its created panel opens the payment window and the form closes; a window
// the host refuses leaves the order form in the page. Goods suppliers: a form window saves through
// the supplier page and closes; one sent while main shows another page keeps waiting.
import assert from 'node:assert/strict'
import { existsSync } from 'node:fs'
import { after, before, describe, test } from 'node:test'
import { By, Key } from 'selenium-webdriver'
import { standInAvailable } from '../../local-service/testing/start.mjs'
import { checkLayout } from '../layout/index.mjs'
import { e2eBinary, invoke as hostInvoke, signedInProgram, switchToLabel } from './harness.mjs'

const ready = existsSync(e2eBinary) && standInAvailable

describe('goods order windows', { skip: ready ? false : 'program or stand-in not built' }, () => {
  let program

  before(async () => {
    program = await signedInProgram({ username: 'admin' })
  })
  after(() => program?.stop())

  test('order-form: quote, create through main, then the payment window', async () => {
    const { driver, ui, go, openFromMain, closedWindow, sizeAndTitle, bodyText, windows, service } = program
    await go('#/goods/orders', '.goods-workbench')
    await driver.executeScript(
      `window.__goodsReloads = []
       return window.__hostBridge.listen('larkspan:goods-dialog:reload', (e) => window.__goodsReloads.push(e.payload))`,
    )
    const form = await openFromMain(async () => (await ui.css('.goods-orders__new')).click(), '.goods-order-editor')
    assert.deepEqual(await sizeAndTitle(), [{ width: 860, height: 760 }, '商品订单'])

    await program.choose('.goods-order-editor__store', '朝阳总店', { exact: true })
    const scan = await ui.css('input[placeholder="扫描条码或输入系统 SKU 后回车"]')
    await scan.sendKeys('SKU-TEA-357', Key.ENTER)
    await ui.typeInto(await ui.css('.goods-order-editor__name input'), '散客李')
    await ui.typeInto(await ui.css('.goods-order-editor__phone input'), '13900003333')
    await ui.typeInto(await ui.css('.goods-order-editor__card input'), '110101199303031234')
    await program.waitFor('the quote', async () => (await bodyText()).includes('￥168.50'))
    await program.waitFor('the button', async () => (await driver.findElement(By.css('.goods-window__confirm')).isEnabled()))
    await checkLayout(driver, 'goods-order-form-desktop')
    await (await ui.css('.goods-window__confirm')).click()
    await ui.waitForText('商品订单已创建')
    await checkLayout(driver, 'goods-order-created-desktop')
    const created = (await service.control.requests()).filter((r) => r.method === 'POST' && r.path === '/api/goods-orders')
    assert.equal(created.length, 1)
    assert.equal(created[0].body.customer_id, '')
    assert.ok(created[0].body.expected_quote_hash)

    // 继续收款 shows once the reservation is read back
    await (await ui.byText('button', '刷新订单状态')).click()
    const before = await windows()
    await (await ui.byText('button', '继续收款')).click()
    await closedWindow(form)
    const payment = await program.waitFor('the payment window', async () => (await windows()).find((l) => !before.includes(l) && l.startsWith('dialog-goods-')))
    await switchToLabel(driver, payment)
    await ui.css('.goods-order-payment')
    assert.deepEqual((await sizeAndTitle())[0], { width: 980, height: 760 })
    await ui.waitForText('可继续登记')
    await checkLayout(driver, 'goods-order-payment-desktop')

    await driver.switchTo().window(program.mainHandle)
    const reloads = await driver.executeScript('return window.__goodsReloads')
    assert.equal(reloads[0].scope, 'orders')
    assert.ok(reloads[0].createdOrderID)
  })
  test('order-form: a window the host refuses leaves the form in the page', async () => {
    const { driver, ui, go, openFromMain, windows } = program
    await go('#/goods/orders', '.goods-workbench')
    const open = await openFromMain(async () => (await ui.css('.goods-orders__new')).click(), '.goods-order-editor')
    await driver.switchTo().window(program.mainHandle)
    const known = await windows()
    const [, ms, random] = /^dialog-goods-(\d+)-(\d+)$/.exec(open)
    // the next window repeats the label of the open one, which the host refuses to create
    await driver.executeScript(
      `const [ms, random] = arguments
       const now = Date.now, rnd = Math.random
       Date.now = () => ms
       Math.random = () => random / 1000
       try { document.querySelector('.goods-orders__new').click() } finally { Date.now = now; Math.random = rnd }`,
      Number(ms),
      Number(random),
    )
    await program.waitFor('the in-page order form', async () => (await driver.findElements(By.css('.goods-fallback .goods-order-editor'))).length > 0)
    assert.deepEqual((await windows()).sort(), known.sort())
    await ui.waitForText('新建商品订单')
    await checkLayout(driver, 'goods-order-form-in-page-desktop')
    await hostInvoke(driver, 'plugin:window|close', { label: open })
    await driver.executeScript("document.querySelector('.goods-fallback__close')?.click()")
  })

  test('goods-supplier-form: saved through the page and closed; one sent while main shows another page keeps waiting', async () => {
    const { driver, ui, go, openFromMain, closedWindow, sizeAndTitle, bodyText, api, service, rowButton } = program
    const window = (label) => switchToLabel(driver, label)
    const fill = async (selector, text) => ui.typeInto(await ui.css(selector), text)
    const waiting = async () => (await driver.findElements(By.css('.goods-supplier-window__confirm.is-loading'))).length > 0
    await go('#/goods/suppliers', '.goods-suppliers__table tr.el-table__row')
    await checkLayout(driver, 'goods-suppliers-desktop')

    const created = await openFromMain(async () => (await ui.css('.goods-suppliers__create')).click(), '.goods-supplier-window')
    assert.deepEqual(await sizeAndTitle(), [{ width: 860, height: 760 }, '添加商品供应商'])
    await fill('.goods-supplier-form__name input', '桌面端供应商')
    await (await ui.css('.supplier-accounts__add')).click()
    await fill('.supplier-accounts__holder input', '桌面端供应商有限公司')
    await fill('.supplier-accounts__bank input', '中国农业银行')
    await fill('.supplier-accounts__number input', '6228 4800-1122 3344')
    await checkLayout(driver, 'goods-supplier-form-desktop')
    await (await ui.css('.goods-supplier-window__confirm')).click()
    await closedWindow(created)
    const [made] = (await api('goods-suppliers?keyword=桌面端供应商')).data
    const [account] = await api(`goods-suppliers/${made.supplier_id}/bank-accounts`)
    assert.deepEqual([account.account_alias, account.masked_account_no, account.is_default], ['账户1', '6228****3344', true])
    await program.waitFor('the reloaded list', async () => (await bodyText()).includes('桌面端供应商'))

    // an edit sent while main shows the orders page stays unanswered, also once the supplier page is back
    const edit = await openFromMain(async () => (await rowButton('桌面端供应商', '编辑')).click(), '.supplier-accounts__masked')
    assert.deepEqual(await sizeAndTitle(), [{ width: 860, height: 760 }, '编辑商品供应商'])
    assert.equal(await (await ui.css('.supplier-accounts__masked input')).getAttribute('value'), '6228****3344')
    await checkLayout(driver, 'goods-supplier-edit-desktop')
    await go('#/goods/orders', '.goods-workbench')
    await window(edit)
    await fill('.goods-supplier-form__remark textarea', '主窗口不在供应商页')
    await (await ui.css('.goods-supplier-window__confirm')).click()
    await program.waitFor('the window to wait', waiting)
    await go('#/goods/suppliers', '.goods-suppliers__table tr.el-table__row')
    // a later window is answered by the page, the earlier one still waits
    const later = await openFromMain(async () => (await ui.css('.goods-suppliers__create')).click(), '.goods-supplier-window')
    await fill('.goods-supplier-form__name input', '后来的供应商')
    await (await ui.css('.goods-supplier-window__confirm')).click()
    await closedWindow(later)
    await window(edit)
    assert.ok(await waiting(), 'the earlier submission is still waiting')
    const puts = (await service.control.requests()).filter((r) => r.method === 'PUT' && r.path.startsWith('/api/goods-suppliers/'))
    assert.deepEqual(puts, [])
    await (await ui.css('.goods-supplier-window__cancel')).click().catch((error) => assert.equal(error.name, 'NoSuchWindowError'))
    await closedWindow(edit)
  })
})
