// Main answers a window only on the topics its kind serves: a confirmation
// window asking for another window's work (a customer's balance adjustment,
// the account settings' profile save, an order's online payment set-up) gets
// no answer, and nothing reaches the stand-in. A request main does answer a
// confirmation window, sent after them, is the marker: main handles one
// window's events in the order they were sent.
import assert from 'node:assert/strict'
import { existsSync } from 'node:fs'
import { after, before, describe, test } from 'node:test'
import { standInAvailable } from '../../local-service/testing/start.mjs'
import { checkLayout } from '../layout/index.mjs'
import { e2eBinary, hangMs, invoke, signedInProgram, switchToLabel, waitForBridge } from './harness.mjs'

const ready = existsSync(e2eBinary) && standInAvailable

describe('window kinds and the topics main answers', { skip: ready ? false : 'program or stand-in not built' }, () => {
  let program

  before(async () => {
    program = await signedInProgram({ username: 'admin' })
  })
  after(async () => {
    if (program) await program.stop()
  })

  test('a confirmation window cannot adjust a balance, rename the user or read a payment set-up', async () => {
    const { driver, ui, api, service, mainHandle, waitFor } = program
    const customer = (await api('customers?per_page=1')).data[0]
    const order = (await api('orders?per_page=1')).data[0]
    assert.ok(customer?.customer_id && order?.order_id, 'a customer and an order to name')

    // a confirmation window, opened from main as the confirmation helper opens it
    await driver.switchTo().window(mainHandle)
    const label = `dialog-confirmation-${Date.now()}-1`
    const payload = Buffer.from(JSON.stringify({ title: '确认操作', message: '确认继续？', confirmText: '确认', cancelText: '取消', requestID: 'e2e-kinds' })).toString('base64')
    await invoke(driver, 'plugin:webview|create_webview_window', {
      options: { label, url: `/#/desktop-dialog/confirmation?payload=${encodeURIComponent(payload)}`, title: '确认操作', width: 520, height: 330, minWidth: 420, minHeight: 280, center: true, resizable: true, decorations: true, focus: true },
    })
    await waitFor('the confirmation window', async () => (await program.windows()).includes(label))
    await switchToLabel(driver, label)
    await waitForBridge(driver)
    await ui.css('.confirmation-window__message')
    await checkLayout(driver, 'window-kinds-confirmation')

    await service.control.clearRequests()
    const heard = await driver.executeAsyncScript(
      `const [customerID, orderID, limit, done] = arguments
       const b = window.__hostBridge, own = b.label, heard = []
       const events = ['customer:balance:adjust', 'account-settings', 'order-online-payment', 'session-profile']
       Promise.all(events.map((t) => b.listen('larkspan:' + t + ':result', (e) => {
         heard.push({ topic: t, requestID: e.payload && e.payload.requestID })
         if (t === 'session-profile') done(heard)
       }))).then(async () => {
         await b.emitTo('main', 'larkspan:customer:balance:adjust:request', { requestID: 'adjust-1', replyTo: own, customerID, direction: 'increase',
           amount: '88.00', reason: '窗口外调整', clientRequestID: 'kinds-adjust-1' })
         await b.emitTo('main', 'larkspan:account-settings:request', { action: 'update-profile', requestID: 'profile-1', replyTo: own, realName: '改名者' })
         await b.emitTo('main', 'larkspan:order-online-payment:request', { action: 'load', requestID: 'payment-1', replyTo: own, orderID })
         await b.emitTo('main', 'larkspan:session-profile:request', { requestID: 'marker-1', replyTo: own })
       })
       setTimeout(() => done(heard), limit)`,
      customer.customer_id, order.order_id, hangMs(15000),
    )
    assert.deepEqual(heard, [{ topic: 'session-profile', requestID: 'marker-1' }])

    // nothing of the three reached the service: no adjustment, no profile save, no read of the order
    const touched = (await service.control.requests()).filter(
      (r) => r.path.includes(customer.customer_id) || r.path.includes(order.order_id) || r.path === '/api/users/profile',
    )
    assert.deepEqual(touched, [])

    await invoke(driver, 'plugin:window|close', { label })
    await driver.switchTo().window(mainHandle)
    await waitFor('the confirmation window to close', async () => !(await program.windows()).includes(label))
  })
})
