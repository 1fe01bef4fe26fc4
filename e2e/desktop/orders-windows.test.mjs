// Composing an order in the real program: 新增订单 opens the order window at
// its size; it submits to the main window once (a double click and a press
// while it is under way are refused with their text), the list
// reloads, and an order with online collection opens the QR window, which
// reports the payment once after the stand-in moves the intent; the list's
// payment window submitting twice registers one payment; the refund window
// opens at its size and submits once, and without an order list page it
// reports its time-out; 批量下单 opens the batch window at its size and
// minimum, which imports a CSV with look-ups through the main window and
// submits its rows there; an order window that cannot open (its lists fail to
// load, or the host refuses the window) gives the in-page form.
import assert from 'node:assert/strict'
import { existsSync, mkdtempSync, writeFileSync } from 'node:fs'
import os from 'node:os'
import path from 'node:path'
import { after, before, describe, test } from 'node:test'
import { By, until } from 'selenium-webdriver'
import { standInAvailable } from '../../local-service/testing/start.mjs'
import { checkLayout } from '../layout/index.mjs'
import { beyondLimit, e2eBinary, invoke, productLimits, refuseNextWindow, signedInProgram, switchToLabel } from './harness.mjs'

const ready = existsSync(e2eBinary) && standInAvailable

const REFUND_MS = 4000

describe('order windows in the desktop program', { skip: ready ? false : 'program or stand-in not built' }, () => {
  let program, service, driver, mainHandle, windows, waitFor, choose, css, typeInto

  const api = (method, path, body) => program.send(method, path, body)
  const control = (path, body) => fetch(`${service.url}/__control/${path}`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(body) })
  const newWindow = (known) => program.newWindow(known, '', 60000)
  const size = () => driver.executeScript('return [window.innerWidth, window.innerHeight]')

  before(async () => {
    // the refund window's wait for the list page, shortened from 8 s so its time-out test need not sit it out
    program = await signedInProgram({ username: 'admin', desktop: { limits: { orderRefundMs: REFUND_MS } } })
    ;({ service, driver, mainHandle, windows, waitFor, choose } = program)
    ;({ css, typeInto } = program.ui)
  })
  after(async () => {
    if (program) await program.stop()
  })

  async function openOrderWindow() {
    await driver.switchTo().window(mainHandle)
    await driver.executeScript("location.hash = '#/orders'")
    await css('.module-table .el-table__body-wrapper tbody tr')
    const known = await windows()
    await (await css('.module-page__create-order')).click()
    const label = await newWindow(known)
    await css('.order-create-dialog__confirm')
    return label
  }

  async function fillNewCustomer(name, phone) {
    await (await driver.wait(until.elementLocated(By.xpath('//label[contains(@class,"el-radio-button")][normalize-space(.)="新客户"]')), 15000)).click()
    await typeInto(await css('.order-create__new-name input'), name)
    await typeInto(await css('.order-create__phone input'), phone)
    await typeInto(await css('.order-create__id-card input'), '110101199003071234')
    await choose('.order-create__route')
    await choose('.order-create__departure')
  }

  test('the order window opens at 1160 x 840, a double click submits once, the list reloads', async () => {
    const label = await openOrderWindow()
    assert.match(label, /^dialog-order-create-\d+-\d+$/)
    const [w, h] = await size()
    assert.ok(Math.abs(w - 1160) <= 2 && Math.abs(h - 840) <= 40, `window ${w} x ${h}`)
    await fillNewCustomer('窗口新客', '13900001111')
    await checkLayout(driver, 'order-create-window')
    const confirm = await css('.order-create-dialog__confirm')
    // the order is held at the stand-in, so the second press meets the submission under way
    await control('rules', { method: 'POST', path: '/api/orders', holdUntilReleased: true, times: 1 })
    try {
      await driver.executeScript('arguments[0].click(); arguments[0].click()', confirm)
      await waitFor('the refusal of the second press', async () => (await driver.executeScript('return document.body.innerText')).includes('订单正在提交，请稍后重试'))
      await confirm.click()
      const held = async () => (await (await fetch(`${service.url}/__control/requests`)).json()).some((r) => r.method === 'POST' && r.path === '/api/orders')
      await waitFor('the held order', held)
    } finally {
      await control('release', {})
    }
    // the window closes itself: the windows are listed from main
    await driver.switchTo().window(mainHandle)
    await waitFor('the window to close', async () => !(await windows()).includes(label), beyondLimit(productLimits.orderCreateMs))
    const found = await api('GET', 'orders?keyword=窗口新客&per_page=10')
    assert.equal(found.total, 1)
    await waitFor('the list to show it', async () => (await driver.executeScript('return document.body.innerText')).includes('窗口新客'))
  })

  test('online collection opens the QR window at 720 x 700, which reports the payment once', async () => {
    const label = await openOrderWindow()
    await fillNewCustomer('扫码新客', '13900002222')
    await choose('.order-payment__status', '已登记全款')
    await choose('.order-payment__method', '总部微信收款')
    const known = await windows()
    await (await css('.order-create-dialog__confirm')).click()
    await driver.switchTo().window(mainHandle)
    await waitFor('the order window to close', async () => !(await windows()).includes(label), beyondLimit(productLimits.orderCreateMs))
    const qr = await newWindow(known.filter((l) => l !== label))
    assert.match(qr, /^dialog-order-payment-qr-/)
    const [w, h] = await size()
    assert.ok(Math.abs(w - 720) <= 2 && Math.abs(h - 700) <= 40, `QR window ${w} x ${h}`)
    await css('.online-payment__image img[alt="订单收款二维码"]', 30000)
    await checkLayout(driver, 'order-payment-qr-window')
    const order = (await api('GET', 'orders?keyword=扫码新客&per_page=10')).data[0]
    const intents = await waitFor('the payment order on the stand-in', async () => {
      const found = (await api('GET', 'payments/tenant/payment-transactions?page_size=100')).items.filter((t) => t.business_no === order.order_no)
      return found.length ? found : null
    })
    assert.equal(intents.length, 1)
    // every paid notice shown from now on is counted (a notice fades after a few seconds)
    await driver.executeScript(`window.__paidNotices = 0
      new MutationObserver((changes) => {
        for (const change of changes) for (const node of change.addedNodes) {
          if (node.nodeType === 1 && node.matches('.el-message') && node.textContent.includes('线上支付已完成')) window.__paidNotices += 1
        }
      }).observe(document.body, { childList: true, subtree: true })`)
    await control('payments/intent-state', { payment_order_id: intents[0].payment_order_id, status: 'succeeded' })
    // the paid view comes with the end of polling, so no later answer can notify again
    await waitFor('the paid view', async () => (await driver.executeScript('return document.body.innerText')).includes('订单收款已到账，可关闭此窗口继续处理订单。'), 20000)
    await waitFor('the paid notice', () => driver.executeScript('return window.__paidNotices > 0'))
    const notices = await driver.executeScript('return window.__paidNotices')
    assert.equal(notices, 1)
    const paid = await api('GET', `orders/${order.order_id}`)
    assert.deepEqual(paid.payments.map((p) => p.payment_method), ['online_qr'])
  })
  async function visibleElement(selector) {
    return waitFor(`a shown ${selector}`, async () => {
      for (const element of await driver.findElements(By.css(selector))) if (await element.isDisplayed()) return element
      return null
    })
  }
  const bodyText = () => driver.executeScript('return document.body.innerText')

  async function paidOrder(name, phone) {
    const products = (await api('GET', 'products?status=active&per_page=50')).data
    for (const product of products) {
      const departure = (await api('GET', `tour-departures?product_id=${product.product_id}&per_page=100`)).data.find((d) => d.status === 'recruiting')
      if (!departure) continue
      const order = await api('POST', 'orders', {
        customer_name: name, contact_phone: phone, auto_create_customer: true, product_id: product.product_id, departure_id: departure.departure_id,
        total_amount: 3000, order_type: 'confirmed', idempotency_key: `e2e-${phone}`,
        tourists: [{ name, tourist_type: 'adult', tourist_price: 2000 }, { name: '随行家属', tourist_type: 'child', tourist_price: 1000 }],
      })
      await api('POST', `orders/${order.order_id}/payments`, { amount: 1000, payment_method: 'cash', idempotency_key: `e2e-pay-${phone}` })
      await control('orders/confirm-payments', { order_id: order.order_id })
      return order
    }
    throw new Error('no recruiting departure')
  }

  async function rowAction(orderNo, key) {
    await driver.switchTo().window(mainHandle)
    const known = await windows()
    await (await visibleElement('.module-row-actions__more')).click()
    await program.menuItem('', `.el-dropdown-menu__item.module-row-actions__${key}`)
    return newWindow(known)
  }

  test('the payment window submitting twice registers one payment; the refund window opens at 900 x 760 and submits once', async () => {
    const order = await paidOrder('行操作窗口客', '13900003333')
    await driver.switchTo().window(mainHandle)
    await driver.executeScript("location.hash = '#/orders'")
    await typeInto(await css('input[placeholder="请输入订单编号或客户姓名"]'), order.order_no)
    await waitFor('the row', async () => (await driver.findElements(By.css('.module-table .el-table__body-wrapper tbody tr'))).length === 1 && (await bodyText()).includes(order.order_no))

    const pay = await rowAction(order.order_no, 'payment_order')
    assert.match(pay, /^dialog-action-/)
    assert.deepEqual((await invoke(driver, 'plugin:window|inner_size')).value, { width: 840, height: 720 })
    const amount = await css('[data-field-key="amount"] input')
    assert.equal(Number(await amount.getAttribute('value')), 2000)
    await checkLayout(driver, 'order-payment-action-window')
    await driver.actions().doubleClick(await css('.action-window__confirm')).perform()
    await driver.switchTo().window(mainHandle)
    await waitFor('the payment window to close', async () => !(await windows()).includes(pay), 30000)
    const payments = await api('GET', `orders/${order.order_id}/payments`)
    assert.deepEqual(payments.map((p) => p.amount).sort((a, b) => a - b), [1000, 2000])
    // the payment reloads the list: a click on the row being replaced is lost
    await waitFor('the list reloaded', () => driver.executeScript(
      "const rows = document.querySelectorAll('.module-table .el-table__body-wrapper tbody tr');" +
      " return rows.length === 1 && ![...document.querySelectorAll('.module-table .el-loading-mask')].some((m) => getComputedStyle(m).display !== 'none')"))

    const refund = await rowAction(order.order_no, 'refund_order')
    assert.match(refund, /^dialog-order-refund-/)
    assert.deepEqual((await invoke(driver, 'plugin:window|inner_size')).value, { width: 900, height: 760 })
    assert.equal((await invoke(driver, 'plugin:window|title')).value, '发起退款申请')
    await waitFor('the amounts', async () => /当前可退：￥1,000\.00/.test(await bodyText()))
    await (await driver.wait(until.elementLocated(By.xpath('//*[contains(@class,"order-refund__tourist")][contains(., "随行家属")]//label[contains(@class,"el-checkbox")]')), 10000)).click()
    await typeInto(await css('textarea[placeholder="请输入退款原因"]'), '窗口退款')
    await checkLayout(driver, 'order-refund-window')
    await driver.actions().doubleClick(await css('.order-refund__confirm')).perform()
    await driver.switchTo().window(mainHandle)
    await waitFor('the refund window to close', async () => !(await windows()).includes(refund), 30000)
    const refunds = await api('GET', `orders/${order.order_id}/refunds`)
    assert.equal(refunds.length, 1)
    assert.equal(refunds[0].reason, '窗口退款')
  })

  test('a refund window without an order list page reports its time-out', async () => {
    await driver.switchTo().window(mainHandle)
    await driver.executeScript("location.hash = '#/workbench'")
    await waitFor('the workbench', async () => !(await driver.findElements(By.css('.module-table'))).length)
    const known = await windows()
    const label = `dialog-order-refund-${Date.now()}-7`
    const payload = {
      orderId: '0f3a5c2e-1b2d-4c3e-8f9a-0a1b2c3d4e5f', orderNo: 'TO-NOPAGE',
      eligibility: { available_refund_amount: 100, paid_amount: 100, processing_amount: 0, pending_review_amount: 0, tourists: [] },
      packages: [],
    }
    const url = await driver.executeScript(
      "return '/#/desktop-dialog/order-refund?payload=' + encodeURIComponent(btoa(String.fromCharCode(...new TextEncoder().encode(JSON.stringify(arguments[0])))))",
      payload,
    )
    await invoke(driver, 'plugin:webview|create_webview_window', { options: { label, url, title: '发起退款申请', width: 900, height: 760, minWidth: 720, minHeight: 620, center: true, resizable: true, decorations: true, focus: true } })
    assert.equal(await newWindow(known), label)
    await waitFor('the whole-order form', async () => (await bodyText()).includes('整单退款'))
    await typeInto(await css('textarea[placeholder="请输入退款原因"]'), '没有列表页')
    await (await css('.order-refund__confirm')).click()
    await waitFor('the time-out', async () => (await bodyText()).includes('主窗口未完成退款提交，请关闭后重新打开页面核对数据'), REFUND_MS + 20000)
    // the window may be gone before the click's answer comes back
    await (await css('.order-refund__cancel')).click().catch((error) => {
      if (error?.name !== 'NoSuchWindowError') throw error
    })
    await driver.switchTo().window(mainHandle)
    await waitFor('the window to close', async () => !(await windows()).includes(label))
  })

  test('批量下单 opens the batch window at 1480 x 900 (at least 1080 x 720); a CSV row is matched and submitted through the main window', async () => {
    await driver.switchTo().window(mainHandle)
    await driver.executeScript("location.hash = '#/orders'")
    await css('.module-table .el-table__body-wrapper tbody tr')
    const known = await windows()
    await (await css('.module-page__action-batch_order')).click()
    const label = await newWindow(known)
    assert.match(label, /^dialog-order-batch-create-\d+-\d+$/)
    await css('.order-batch-dialog__confirm')
    const [w, h] = await size()
    assert.ok(Math.abs(w - 1480) <= 2 && Math.abs(h - 900) <= 40, `window ${w} x ${h}`)
    await checkLayout(driver, 'order-batch-window')

    const folder = mkdtempSync(path.join(os.tmpdir(), 'batch-csv-'))
    const file = path.join(folder, '名单.csv')
    writeFileSync(file, '姓名,证件号,联系电话\r\n窗口批量客户,110101199204051234,13900002222\r\n')
    await (await driver.findElement(By.css('.order-batch__file'))).sendKeys(file)
    await waitFor('the import summary', async () => (await driver.executeScript('return document.body.innerText')).includes('已填入 1 行'))
    await choose('.order-batch__route')
    await choose('.order-batch__departure')
    await (await css('.order-batch-dialog__confirm')).click()
    await waitFor('the row result', async () => /第 1 行：成功，订单号：/.test(await driver.executeScript('return document.body.innerText')), 30000)
    await checkLayout(driver, 'order-batch-window-result')
    const found = await api('GET', 'orders?keyword=窗口批量客户&per_page=10')
    assert.equal(found.total, 1)

    await invoke(driver, 'plugin:window|set_size', { width: 900, height: 600 })
    const smallest = await waitFor('the smaller window', async () => {
      const [sw, sh] = await size()
      return sw < 1480 ? [sw, sh] : null
    })
    assert.ok(smallest[0] >= 1078 && smallest[1] >= 680, `smallest ${smallest.join(' x ')}`)
    await checkLayout(driver, 'order-batch-window-smallest')
    await (await css('.order-batch-dialog__cancel')).click().catch((error) => {
      if (error?.name !== 'NoSuchWindowError') throw error
    })
    await driver.switchTo().window(mainHandle)
    await waitFor('the window to close', async () => !(await windows()).includes(label))
    await waitFor('the list to show it', async () => (await driver.executeScript('return document.body.innerText')).includes('窗口批量客户'))
  })

  test('an order window that cannot open (its lists fail to load, or the host refuses it) gives the in-page form', async () => {
    await driver.switchTo().window(mainHandle)
    await driver.executeScript("location.hash = '#/orders'")
    await css('.module-page__create-order')
    await fetch(`${service.url}/__control/rules`, {
      method: 'POST', headers: { 'content-type': 'application/json' },
      body: JSON.stringify({ method: 'GET', path: '/api/products', times: 1, fail: { status: 500, body: { code: 500, message: '线路暂不可用', data: null, errors: null } } }),
    })
    const known = await windows()
    await (await css('.module-page__create-order')).click()
    await css('.order-create-dialog .order-create', 20000)
    assert.deepEqual(await windows(), known)
    await checkLayout(driver, 'order-create-in-page-fallback')
    await (await visibleElement('.order-create-dialog__cancel')).click()

    // the lists load, but the window takes the label of one still open, which the host refuses
    const open = await openOrderWindow()
    await driver.switchTo().window(mainHandle)
    await refuseNextWindow(driver, open)
    const before = await windows()
    await waitFor('the form to close', async () => !(await driver.executeScript("return !!document.querySelector('.order-create-dialog .order-create')")))
    await (await css('.module-page__create-order')).click()
    await css('.order-create-dialog .order-create', 20000)
    assert.deepEqual((await windows()).sort(), [...before].sort())
    await (await visibleElement('.order-create-dialog__cancel')).click()
    await switchToLabel(driver, open)
    await (await css('.order-create-dialog__cancel')).click().catch((error) => {
      if (error?.name !== 'NoSuchWindowError') throw error
    })
    await driver.switchTo().window(mainHandle)
    await waitFor('the window to close', async () => !(await windows()).includes(open))
  })
})
