// The login view, the shell and secondary windows in the real program
// (its end-to-end build), against a stand-in of its own on a free port.
import assert from 'node:assert/strict'
import { after, before, describe, test } from 'node:test'
import { By, until } from 'selenium-webdriver'
import { DEMO_PASSWORD, standInAvailable, startStandIn } from '../../local-service/testing/start.mjs'
import { checkLayout } from '../layout/index.mjs'
import { hangMs, invoke, startDesktop, switchToLabel, waitFor, waitForBridge } from './harness.mjs'

const CONFIRM_RESULT = 'larkspan:desktop-confirm:result'


describe('shell in the desktop program', { skip: standInAvailable ? false : 'local-service is not in this checkout' }, () => {
  let service, app, driver

  before(async () => {
    service = await startStandIn()
    app = await startDesktop({ standIn: service })
    driver = app.driver
    assert.equal(await waitForBridge(driver), 'main')
  })
  after(async () => {
    if (app) await app.stop()
    await service?.stop()
  })

  const hash = () => driver.executeScript('return location.hash')
  const size = async (label) => (await invoke(driver, 'plugin:window|inner_size', label ? { label } : undefined)).value
  const resizable = async () => (await invoke(driver, 'plugin:window|is_resizable')).value
  const windows = async () => (await invoke(driver, 'plugin:window|get_all_windows')).value
  const field = (placeholder) => driver.findElement(By.css(`input[placeholder="${placeholder}"]`))
  /** The visible element whose own text is `text`, found in the page (driver XPath is avoided for CJK text). */
  const byText = (text) =>
    waitFor(`the text ${text}`, () =>
      driver.executeScript(
        `const want = arguments[0]
         for (const el of document.querySelectorAll('body *')) {
           const own = [...el.childNodes].filter((n) => n.nodeType === 3).map((n) => n.textContent).join('').trim()
           if (own === want && el.getClientRects().length > 0) return el
         }
         return null`,
        text,
      ),
    )
  const clickText = async (text) => driver.executeScript('arguments[0].click()', await byText(text))
  const clickCss = async (selector) =>
    driver.executeScript('arguments[0].click()', await driver.wait(until.elementLocated(By.css(selector)), 10000))
  const pageText = (selector) => driver.executeScript('return document.querySelector(arguments[0])?.innerText ?? ""', selector)

  /** In the current window: listens for `event`, runs `send`, resolves with the first payload the filter keeps. */
  const listenWhile = (event, filterSource, sendScript, timeoutMs) =>
    driver.executeAsyncScript(
      `const [event, filter, send, limit, done] = arguments
       const keep = new Function('p', 'source', filter)
       window.__hostBridge.listen(event, (e) => { if (keep(e.payload, e.source)) { stop(); done({ payload: e.payload, source: e.source }) } })
         .then((u) => { window.__stop = u; return new Function(send)() })
       const stop = () => window.__stop && window.__stop()
       setTimeout(() => { stop(); done(null) }, limit)`,
      event,
      filterSource,
      sendScript,
      timeoutMs,
    )

  test('start: the login view at 1160 × 638, not resizable; remembered credentials are filled in', async () => {
    await driver.wait(until.elementLocated(By.css('input[placeholder="用户名或手机号"]')), 15000)
    assert.deepEqual(await size(), { width: 1160, height: 638 })
    assert.equal(await resizable(), false)
    assert.equal(await driver.executeScript('return document.documentElement.classList.contains("is-desktop-shell")'), true)

    const saved = await invoke(driver, 'save_remembered_login_credentials', { username: 'admin', password: DEMO_PASSWORD })
    assert.equal(saved.ok, true)
    await driver.navigate().refresh()
    await driver.wait(until.elementLocated(By.css('input[placeholder="用户名或手机号"]')), 15000)
    await waitFor('the remembered user name', async () => (await field('用户名或手机号').getAttribute('value')) === 'admin')
    assert.equal(await field('登录密码').getAttribute('value'), DEMO_PASSWORD)
    assert.ok(await byText('记住账号和密码'))
    await checkLayout(driver, 'shell-login')
  })

  test('sign in: 1368 × 824 and resizable, the administrator\'s menu', async () => {
    // the size the page itself has as the shell first appears
    await driver.executeScript(`new MutationObserver((_, observer) => {
      if (!document.querySelector('.app-shell')) return
      window.__shellViewport = [innerWidth, innerHeight]
      observer.disconnect()
    }).observe(document.body, { childList: true, subtree: true })`)
    await driver.findElement(By.css('button[type="submit"]')).click()
    await waitFor('the admin workbench', async () => (await hash()) === '#/workbench/admin')
    assert.deepEqual(await size(), { width: 1368, height: 824 })
    assert.deepEqual(await driver.executeScript('return window.__shellViewport'), [1368, 824])
    assert.equal(await resizable(), true)
    await driver.wait(until.elementLocated(By.css('nav[aria-label="主菜单"]')), 10000)
    const text = await pageText('nav[aria-label="主菜单"]')
    for (const label of ['工作台', '客户中心', '财务中心', '总部组织管理']) assert.ok(text.includes(label), label)
    await checkLayout(driver, 'shell-admin-workbench')
  })

  test('a secondary window opened from the account menu gets the session profile from main, and only for itself', async () => {
    await clickCss('button[aria-label="账号菜单"]')
    await clickText('账号设置')
    const label = await waitFor('the window', async () => (await windows()).find((l) => /^dialog-account-settings-\d+-\d+$/.test(l)))
    assert.deepEqual(await size(label), { width: 680, height: 590 })
    await switchToLabel(driver, label)
    await waitForBridge(driver)
    await driver.wait(until.elementLocated(By.css('input[placeholder="请输入姓名"]')), 15000)
    await checkLayout(driver, 'shell-account-settings-window')
    const asked = await listenWhile(
      'larkspan:session-profile:result',
      `return p && p.requestID === 'e2e-1'`,
      `return window.__hostBridge.emitTo('main', 'larkspan:session-profile:request', { requestID: 'e2e-1', replyTo: window.__hostBridge.label })`,
      hangMs(8000),
    )
    assert.equal(asked.source, 'main')
    assert.equal(asked.payload.profile.name, '系统管理员')
    assert.equal(asked.payload.profile.role, '管理员')
    assert.equal(JSON.stringify(asked.payload).includes('token'), false)
    // a request naming another window as its address is not answered: main
    // answers in order, so the answer to a request sent after it is the marker
    const heard = await driver.executeAsyncScript(
      `const [limit, done] = arguments
       const b = window.__hostBridge, ids = []
       b.listen('larkspan:session-profile:result', (e) => {
         ids.push(e.payload && e.payload.requestID)
         if (ids.includes('e2e-3')) done(ids)
       }).then(async () => {
         await b.emitTo('main', 'larkspan:session-profile:request', { requestID: 'e2e-2', replyTo: 'dialog-other-1-1' })
         await b.emitTo('main', 'larkspan:session-profile:request', { requestID: 'e2e-3', replyTo: b.label })
       })
       setTimeout(() => done(ids), limit)`,
      hangMs(8000),
    )
    assert.deepEqual(heard, ['e2e-3'])
    await switchToLabel(driver, 'main')
  })

  const confirmationPayload = (requestID) =>
    Buffer.from(JSON.stringify({ title: '删除客户', message: '第一行\n第二行', confirmText: '删除', cancelText: '取消', danger: true, requestID })).toString('base64')

  let mainHandle
  /** From main: opens a confirmation window as the helper does; resolves with its label. */
  async function openConfirmation(requestID) {
    const label = `dialog-confirmation-${Date.now()}-1`
    mainHandle = await switchToLabel(driver, 'main')
    const created = await listenWhile(
      'host://window-created',
      `return p && p.label === ${JSON.stringify(label)}`,
      `return window.__hostBridge.invoke('plugin:webview|create_webview_window', { options: { label: ${JSON.stringify(label)},
         url: '/#/desktop-dialog/confirmation?payload=' + encodeURIComponent(${JSON.stringify(confirmationPayload(requestID))}),
         title: '删除客户', width: 520, height: 330, minWidth: 420, minHeight: 280, center: true, resizable: true, decorations: true, focus: true } })`,
      hangMs(5000),
    )
    assert.ok(created, 'window created')
    // main listens for the answer from now on
    await driver.executeScript(
      `window.__answers = []
       window.__hostBridge.listen(arguments[0], (e) => window.__answers.push({ payload: e.payload, source: e.source }))`,
      CONFIRM_RESULT,
    )
    return label
  }

  test('a confirmation window answers once and closes itself', async () => {
    const label = await openConfirmation('confirm-e2e-1')
    assert.deepEqual(await size(label), { width: 520, height: 330 })
    await switchToLabel(driver, label)
    await driver.wait(until.elementLocated(By.css('.confirmation-window__message')), 10000)
    await checkLayout(driver, 'shell-confirmation-window')
    // the question is text, its line breaks kept by the style
    const shown = await driver.executeScript(
      'const p = document.querySelector(".confirmation-window__message"); return [getComputedStyle(p).whiteSpace, p.textContent, p.children.length]',
    )
    assert.deepEqual(shown, ['pre-line', '第一行\n第二行', 0])
    await clickText('删除')
    await driver.switchTo().window(mainHandle)
    await waitFor('the window to close', async () => !(await windows()).includes(label))
    const answers = await driver.executeScript('return window.__answers')
    assert.deepEqual(answers, [{ payload: { requestID: 'confirm-e2e-1', confirmed: true }, source: label }])
  })

  test('a confirmation window closed without an answer goes away and gives no confirmation', async () => {
    const label = await openConfirmation('confirm-e2e-2')
    await switchToLabel(driver, label)
    await driver.wait(until.elementLocated(By.css('.confirmation-window__message')), 10000)
    await driver.close()
    await driver.switchTo().window(mainHandle)
    // the helper in main counts a window gone from the list as "not confirmed"
    await waitFor('the window to go', async () => !(await windows()).includes(label), 3000)
    const answers = await driver.executeScript('return window.__answers')
    assert.ok(answers.every((a) => a.payload.confirmed === false), JSON.stringify(answers))
  })

  test('sign-out closes the secondary windows and returns to the login view', async () => {
    await driver.switchTo().window(mainHandle)
    assert.ok((await windows()).some((l) => l.startsWith('dialog-account-settings-')))
    await clickCss('button[aria-label="账号菜单"]')
    await clickText('退出登录')
    await waitFor('the login view', async () => (await hash()) === '#/')
    await driver.wait(until.elementLocated(By.css('input[placeholder="用户名或手机号"]')), 10000)
    await waitFor('only the main window', async () => JSON.stringify(await windows()) === '["main"]')
    await waitFor('the login size', async () => (await size()).width === 1160)
    assert.deepEqual(await size(), { width: 1160, height: 638 })
    assert.equal(await resizable(), false)
    await checkLayout(driver, 'shell-login-after-sign-out')
  })
})
