// Customers in the real program, signed in against the stand-in: an action
// window whose customer, product and employee pickers search through the main
// window (the window holds no token), and the balance adjustment — its window
// at its size, a double submission that adjusts once, and the in-page dialog
// when the window cannot be created. The panel and the relation dialog are
// mounted by the end-to-end hooks (window.__qvdTest.customers).
import assert from 'node:assert/strict'
import { existsSync } from 'node:fs'
import { after, before, describe, test } from 'node:test'
import { By, Key, until } from 'selenium-webdriver'
import { DEMO_PASSWORD as PASSWORD, standInAvailable, startStandIn } from '../../local-service/testing/start.mjs'
import { checkLayout } from '../layout/index.mjs'
import { e2eBinary, invoke, refuseNextWindow, startDesktop, switchToLabel, waitForBridge, waitFor as waitUntil } from './harness.mjs'

// this file's own stand-in on a free port; the end-to-end program is pointed at it
let SERVICE = ''
const ready = existsSync(e2eBinary) && standInAvailable

const control = async (method, what) => (await fetch(`${SERVICE}/__control/${what}`, { method })).json()
async function api(token, method, apiPath) {
  const res = await fetch(`${SERVICE}/api/${apiPath}`, { method, headers: { authorization: `Bearer ${token}` } })
  return (await res.json()).data
}

describe('customers in the desktop program', { skip: ready ? false : 'e2e program or stand-in not built' }, () => {
  let service, app, driver, mainHandle, token, customerId

  async function hook(group, name, ...args) {
    const answer = await driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1]
       Promise.resolve().then(() => window.__qvdTest[arguments[0]][arguments[1]](...arguments[2]))
         .then((value) => done({ ok: true, value: value === undefined ? null : value }), (error) => done({ ok: false, error: String(error) }))`,
      group,
      name,
      args,
    )
    assert.equal(answer.ok, true, answer.error)
    return answer.value
  }
  const windows = async () => (await invoke(driver, 'plugin:window|get_all_windows')).value
  const bodyText = () => driver.executeScript('return document.body.innerText')
  const css = (selector, timeout = 15000) => driver.wait(until.elementLocated(By.css(selector)), timeout)
  const waitFor = (what, check, timeoutMs = 15000) => waitUntil(what, check, timeoutMs)
  async function typeInto(element, text) {
    await element.sendKeys(Key.chord(Key.CONTROL, 'a'), Key.BACK_SPACE)
    await element.sendKeys(text)
  }
  /** Opens a window from main and switches to it; gives its label. */
  async function openWindow(open) {
    const known = await windows()
    await open()
    const label = await waitFor('the new window', async () => (await windows()).find((l) => !known.includes(l)))
    await switchToLabel(driver, label)
    await waitFor('the form', async () => (await driver.findElements(By.css('.action-window__confirm'))).length > 0)
    return label
  }
  /** Types into a picker and chooses the first visible option containing `text`; gives the option's label. */
  async function pick(block, keyword, text, servicePath) {
    await (await css(`${block} .el-select__wrapper`)).click()
    const input = await css(`${block} input`)
    await input.sendKeys(keyword)
    // the typed keyword's search has reached the service (through the main window)
    await waitFor(`the search for ${keyword}`, async () =>
      (await control('GET', 'requests')).some((r) => r.path === servicePath && r.query.keyword === keyword),
    )
    const option = await waitFor(`an option with ${text}`, async () => {
      const items = await driver.findElements(By.css('.el-select-dropdown__item'))
      for (const item of items) {
        if ((await item.isDisplayed()) && (await item.getText()).includes(text)) return item
      }
      return null
    })
    const label = await option.getText()
    // the drop-down may still be fading in; the option takes the click itself
    await driver.executeScript('arguments[0].click()', option)
    // a multiple choice keeps its drop-down open: a press outside closes it before the next picker
    await driver.executeScript(`const at = document.querySelector('.action-window__title')
      for (const type of ['pointerdown', 'mousedown', 'pointerup', 'mouseup', 'click']) at.dispatchEvent(new MouseEvent(type, { bubbles: true }))`)
    await waitFor('the drop-down to close', () =>
      driver.executeScript("return [...document.querySelectorAll('.el-select__popper')].every((p) => getComputedStyle(p).display === 'none')"),
    )
    return label
  }

  before(async () => {
    service = await startStandIn()
    SERVICE = service.url
    const login = await fetch(`${SERVICE}/api/users/login`, {
      method: 'POST',
      headers: { 'content-type': 'application/json' },
      body: JSON.stringify({ username: 'admin', password: PASSWORD, client_type: 'enterprise_desktop' }),
    })
    token = (await login.json()).data.token
    customerId = (await api(token, 'GET', 'customers?per_page=1')).data[0].customer_id
    app = await startDesktop({ standIn: service })
    driver = app.driver
    await driver.manage().setTimeouts({ script: 60000 })
    mainHandle = await driver.getWindowHandle()
    assert.equal(await waitForBridge(driver), 'main')
    await typeInto(await css('input[placeholder="用户名或手机号"]'), 'admin')
    await typeInto(await css('input[placeholder="登录密码"]'), PASSWORD)
    await (await driver.wait(until.elementLocated(By.xpath('//button[normalize-space(.)="登录"]')), 15000)).click()
    await waitFor('the shell', async () => (await driver.executeScript('return location.hash')).startsWith('#/workbench'), 20000)
    await waitFor('the test hooks', () => driver.executeScript('return !!(window.__qvdTest && window.__qvdTest.customers)'))
  })
  after(async () => {
    if (app) await app.stop()
    if (service) await service.stop()
  })

  test("an action window's customer, product and employee pickers search through the main window", async () => {
    await driver.switchTo().window(mainHandle)
    await hook('engine', 'answerModuleActions', { message: '已选择' })
    const model = {
      title: '选择对象',
      subtitle: '客户、线路与员工均经主窗口查询',
      width: '620px',
      primaryText: '确定',
      pageKey: 'e2e-engine',
      actionLabel: '选择对象',
      fields: [
        { key: 'customer_ids', label: '客户', type: 'multi-select', remoteSource: 'customers' },
        { key: 'product_ids', label: '线路', type: 'multi-select', remoteSource: 'products' },
        { key: 'employee_id', label: '负责员工', type: 'select', remoteSource: 'employees' },
      ],
    }
    const label = await openWindow(() => hook('engine', 'openActionWindow', model))
    await control('DELETE', 'requests')
    const customer = await pick('.customer-remote-multi-select', '王', '王', '/api/customers')
    const product = await pick('[data-field-key="product_ids"]', '三亚', '三亚', '/api/products')
    const employee = await pick('[data-field-key="employee_id"]', '王', '王海燕', '/api/employees')
    await checkLayout(driver, 'customers-pickers-window')

    const log = await control('GET', 'requests')
    const lookups = log.filter((r) => r.path === '/api/customers' && r.query.keyword === '王')
    assert.ok(lookups.length > 0, 'the customer look-up reached the service')
    assert.ok(lookups.every((r) => r.hasAuthorization && r.query.per_page === '20'), 'asked by the main window with its token')
    assert.ok(log.some((r) => r.path === '/api/products' && r.query.keyword === '三亚'))
    assert.ok(log.some((r) => r.path === '/api/employees' && r.query.keyword === '王'))

    await (await css('.action-window__confirm')).click()
    await waitFor('the answer', async () => (await bodyText()).includes('已选择'))
    await driver.switchTo().window(mainHandle)
    await waitFor('the window to close', async () => !(await windows()).includes(label))
    const [received] = await hook('engine', 'received')
    assert.equal(received.values.customer_ids.length, 1)
    assert.equal(received.values.product_ids.length, 1)
    assert.match(received.values.employee_id, /^[0-9a-f-]{36}$/)
    assert.ok(customer.includes('（1'), `customer option shows the phone: ${customer}`)
    assert.ok(product && employee)
  })

  test('the adjustment window opens at 520 × 520; a double submission adjusts once', async () => {
    await driver.switchTo().window(mainHandle)
    await hook('customers', 'mountBalancePanel', customerId)
    await waitFor('the ledger', async () => (await driver.findElements(By.css('#e2e-balance-panel .el-table__row'))).length > 0)
    await checkLayout(driver, 'customers-balance-panel')
    const before = await api(token, 'GET', `customer-balances/${customerId}`)
    const linesBefore = (await api(token, 'GET', `customer-balances/${customerId}/ledgers?per_page=1`)).total

    const label = await openWindow(() => hook('customers', 'openAdjustment'))
    assert.deepEqual((await invoke(driver, 'plugin:window|inner_size')).value, { width: 520, height: 520 })
    assert.equal((await invoke(driver, 'plugin:window|title')).value, '调整余额')
    assert.match(await bodyText(), /仅手工调账，不登记收款方式，也不生成待确认收入。/)
    await typeInto(await css('[data-field-key="amount"] input'), '66.60')
    await typeInto(await css('[data-field-key="reason"] textarea'), '桌面端调账')
    await checkLayout(driver, 'customers-adjust-window')
    await driver.actions().doubleClick(await css('.action-window__confirm')).perform()
    await waitFor('the answer in the window', async () => (await bodyText()).includes('已调整'))

    await driver.switchTo().window(mainHandle)
    await waitFor('the window to close', async () => !(await windows()).includes(label))
    const afterBalance = await api(token, 'GET', `customer-balances/${customerId}`)
    assert.equal(afterBalance.available_cents - before.available_cents, 6660)
    const ledger = await api(token, 'GET', `customer-balances/${customerId}/ledgers?per_page=5`)
    assert.equal(ledger.total, linesBefore + 1)
    assert.equal(ledger.data[0].reason, '桌面端调账')
    assert.deepEqual(await hook('customers', 'balanceChanges'), [afterBalance.available])
    await waitFor('the panel to show the new line', async () => (await driver.executeScript("return document.getElementById('e2e-balance-panel').textContent")).includes('桌面端调账')).catch(async (error) => {
      console.log(await driver.executeScript("return document.getElementById('e2e-balance-panel').textContent"))
      throw error
    })
  })

  test('a failed window creation falls back to the in-page dialog, which adjusts too', async () => {
    await driver.switchTo().window(mainHandle)
    const other = await openWindow(() =>
      hook('engine', 'openActionWindow', { title: '占用窗口', pageKey: 'e2e-engine', actionLabel: '占用', fields: [{ key: 'note', label: '备注', type: 'text' }] }),
    )
    await driver.switchTo().window(mainHandle)
    const known = await windows()
    await refuseNextWindow(driver, other)
    await hook('customers', 'openAdjustment')
    const confirm = await css('.customer-balance-adjust__confirm')
    await driver.wait(until.elementIsVisible(confirm), 10000)
    assert.deepEqual((await windows()).sort(), known.sort())
    const dialogText = await driver.findElement(By.css('.customer-balance-adjust')).getText()
    assert.match(dialogText, /调整余额/)
    assert.match(dialogText, /仅手工调账/)
    await typeInto(await css('.customer-balance-adjust [data-field-key="amount"] input'), '1.20')
    await typeInto(await css('.customer-balance-adjust [data-field-key="reason"] textarea'), '页面内调账')
    await checkLayout(driver, 'customers-adjust-in-page')
    const before = await api(token, 'GET', `customer-balances/${customerId}`)
    await confirm.click()
    await waitFor('the dialog to close', async () => (await driver.findElements(By.css('.customer-balance-adjust__confirm'))).length === 0)
    const afterBalance = await api(token, 'GET', `customer-balances/${customerId}`)
    assert.equal(afterBalance.available_cents - before.available_cents, 120)
    await invoke(driver, 'plugin:window|close', { label: other })
    await hook('customers', 'unmountBalancePanel')
  })

  test('the relation dialog in the page', async () => {
    await driver.switchTo().window(mainHandle)
    const relatives = await api(token, 'GET', `customers/${customerId}/relatives`)
    await hook('customers', 'showRelationDialog', { customer_id: customerId, customer_name: '王芳', relatives }, relatives[0]?.relative_id ?? '')
    const confirm = await css('.customer-relation-dialog__confirm')
    await driver.wait(until.elementIsVisible(confirm), 10000)
    assert.match(await driver.findElement(By.css('.customer-relation-dialog')).getText(), /当前主客户：王芳/)
    await checkLayout(driver, 'customers-relation-dialog')
    await confirm.click()
    await waitFor('the saved relative', async () => (await hook('customers', 'savedRelatives')).length === 1)
    await hook('customers', 'closeRelationDialog')
  })
  test('the detail window at 980 × 780: associations, a follow-up and a recording through main; a merge through its small window', async () => {
    await driver.switchTo().window(mainHandle)
    const [, duplicate] = (await api(token, 'GET', 'customers?per_page=2')).data
    await control('DELETE', 'requests')
    const known = await windows()
    assert.equal(await hook('customers', 'openDetailWindow', customerId), true)
    const label = await waitFor('the detail window', async () => (await windows()).find((l) => !known.includes(l)))
    await switchToLabel(driver, label)
    await css('.customer-detail-cards')
    assert.deepEqual((await invoke(driver, 'plugin:window|inner_size')).value, { width: 980, height: 780 })
    // the associations came through main, with its token
    // the window asks for its associations one after another: wait for all of them, not the first
    const associations = async () => (await control('GET', 'requests')).filter((r) => r.path.startsWith(`/api/customers/${customerId}/`) || r.path.startsWith('/api/coupon-records/'))
    const loads = await waitFor('the associations', async () => { const found = await associations(); return found.length >= 5 && found })
    assert.ok(loads.every((r) => r.hasAuthorization), JSON.stringify(loads.map((r) => r.path)))
    await checkLayout(driver, 'customer-detail-window')

    await (await driver.findElement(By.xpath('//*[contains(@class,"el-tabs__item") and normalize-space(.)="动态"]'))).click()
    // found afresh each time: publishing a follow-up redraws the time line
    const recordedCall = async () => {
      for (const item of await driver.findElements(By.css('.customer-activity__item'))) if ((await item.getText()).includes('电话沟通暑期亲子线路')) return item
      return null
    }
    await waitFor('the recorded call', recordedCall)
    const followsBefore = (await api(token, 'GET', `customers/${customerId}/follow-ups?per_page=100`)).total
    await typeInto(await css('.customer-activity__text textarea'), '窗口内发表的跟进')
    await (await css('.customer-activity__publish')).click()
    await waitFor('the follow-up toast', async () => (await bodyText()).includes('的跟进已保存'))
    assert.equal((await api(token, 'GET', `customers/${customerId}/follow-ups?per_page=100`)).total, followsBefore + 1)

    await waitFor('the new follow-up in the time line', async () => (await bodyText()).includes('窗口内发表的跟进'))
    await control('DELETE', 'requests')
    await (await (await waitFor('the recorded call', recordedCall)).findElement(By.css('.customer-activity__play'))).click()
    await waitFor('the player', async () => (await (await recordedCall())?.getText())?.includes('/ 3 段'))
    // the player is drawn as the first segment's fetch goes out: that fetch may still be on its way
    const log = await waitFor('the first segment at the stand-in', async () => {
      const found = await control('GET', 'requests')
      return found.some((r) => r.path.includes('/segments/')) && found
    })
    assert.ok(log.some((r) => r.path.endsWith('/playback') && r.hasAuthorization), 'the playback list came through main')
    const segments = log.filter((r) => r.path.includes('/segments/'))
    assert.equal(segments[0]?.path.split('/').pop(), '1.wav')
    assert.ok(segments.every((r) => !r.hasAuthorization), 'segments without the token')
    await checkLayout(driver, 'customer-detail-window-player')

    // merge through the small window
    const before = await windows()
    await (await css('.customer-detail__merge')).click()
    const small = await waitFor('the small window', async () => (await windows()).find((l) => !before.includes(l)))
    await switchToLabel(driver, small)
    await css('.customer-merge-dialog')
    assert.deepEqual((await invoke(driver, 'plugin:window|inner_size')).value, { width: 560, height: 520 })
    await (await css('.customer-remote-select .el-select__wrapper')).click()
    await (await css('.customer-remote-select input')).sendKeys(duplicate.phone)
    const option = await waitFor('the duplicate', async () => {
      for (const item of await driver.findElements(By.css('.el-select-dropdown__item'))) if ((await item.isDisplayed()) && (await item.getText()).includes(duplicate.customer_name)) return item
      return null
    })
    await driver.executeScript('arguments[0].click()', option)
    await checkLayout(driver, 'customer-secondary-merge')
    await (await css('.customer-merge-dialog__confirm')).click()
    await switchToLabel(driver, label)
    await waitFor('the small window to close', async () => !(await windows()).includes(small))
    await waitFor('the merge toast in the detail window', async () => (await bodyText()).includes('客户已合并'))
    const gone = await fetch(`${SERVICE}/api/customers/${duplicate.customer_id}`, { headers: { authorization: `Bearer ${token}` } })
    assert.equal(gone.status, 404)
    await invoke(driver, 'plugin:window|close', { label })
    await driver.switchTo().window(mainHandle)
  })
})
