// Goods orders in the real program: an order-form window quotes and creates through the main
// window's dispatcher; its created panel opens the payment window and the form closes.
import assert from 'node:assert/strict'
import { existsSync } from 'node:fs'
import { after, before, describe, test } from 'node:test'
import { By, Key } from 'selenium-webdriver'
import { standInAvailable } from '../../local-service/testing/start.mjs'
import { checkLayout } from '../layout/index.mjs'
import { e2eBinary, signedInProgram, switchToLabel } from './harness.mjs'

const ready = existsSync(e2eBinary) && standInAvailable

describe('goods order windows', { skip: ready ? false : 'program or stand-in not built' }, () => {
  let program

  before(async () => {
    program = await signedInProgram({ username: 'admin' })
  })
  after(() => program?.stop())

  test('order-form: quote, create through main, then the payment window', async () => {
    const { driver, ui, go, openFromMain, closedWindow, sizeAndTitle, bodyText, windows, service } = program
    await go('#/goods/orders', '.goods-orders__table')
    await driver.executeScript(
      `window.__goodsReloads = []
       return window.__hostBridge.listen('larkspan:goods-dialog:reload', (e) => window.__goodsReloads.push(e.payload))`,
    )
    const form = await openFromMain(async () => (await ui.css('.goods-orders__new')).click(), '.goods-order-editor')
    assert.deepEqual(await sizeAndTitle(), [{ width: 860, height: 760 }, '商品订单'])

    await (await ui.css('.goods-order-editor__store')).click()
    await (await ui.byText('span', '朝阳总店')).click()
    const scan = await ui.css('input[placeholder="扫描条码或输入系统 SKU 后回车"]')
    await scan.sendKeys('SKU-TEA-357', Key.ENTER)
    await ui.typeInto(await ui.css('.goods-order-editor__name input'), '散客李')
    await ui.typeInto(await ui.css('.goods-order-editor__phone input'), '13900003333')
    await ui.typeInto(await ui.css('.goods-order-editor__card input'), '110101199303031234')
    await program.waitFor('the quote', async () => (await bodyText()).includes('¥168.50'))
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
})
