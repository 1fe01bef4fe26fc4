// An event's windows in the real program: 详情 opens the event in a module-detail
// window at its size, whose panel reads through the main window (the window
// holds no token) and checks a guest in; its invitation window searches
// through main and hands a selection back that the panel creates; the walk-in
// and plan windows submit; a notice from a window the panel did not open is
// ignored; 下单 on a checked-in guest opens the order window, and once the
// order is saved the panel shows the guest as 已签约. The event form window
// creates one event across a repeat; a refused window gives the page dialog.
// On the coupons page the batch form, distribution, delete and detail windows
// are answered by the page.
import assert from 'node:assert/strict'
import { existsSync } from 'node:fs'
import { after, before, describe, test } from 'node:test'
import { By, Key } from 'selenium-webdriver'
import { standInAvailable } from '../../local-service/testing/start.mjs'
import { checkLayout } from '../layout/index.mjs'
import { beyondLimit, e2eBinary, invoke, productLimits, refuseNextWindow, signedInProgram, switchToLabel } from './harness.mjs'

const ready = existsSync(e2eBinary) && standInAvailable

describe('marketing event windows in the desktop program', { skip: ready ? false : 'program or stand-in not built' }, () => {
  let program, service, driver, mainHandle, css, typeInto, windows, waitFor, bodyText

  const toastText = () => driver.executeScript("return [...document.querySelectorAll('.el-message')].map((m) => m.textContent.trim()).join('|')")
  const toastShown = (text) => waitFor(`the message ${text}`, async () => (await toastText()).includes(text), 30000)
  // asked from main: a secondary window's bridge answers for itself
  const sizeOf = async (label) => {
    await driver.switchTo().window(mainHandle)
    return (await invoke(driver, 'plugin:window|inner_size', { label })).value
  }
  async function newWindow(known, prefix) {
    const label = await waitFor(`a ${prefix} window`, async () => (await windows()).find((l) => !known.includes(l) && l.startsWith(prefix)), 30000)
    return label
  }
  /** The first visible element matching the XPath. */
  const visible = (xpath, what = xpath) => waitFor(what, async () => {
    for (const e of await driver.findElements(By.xpath(xpath))) if (await e.isDisplayed()) return e
    return null
  })
  const click = async (element) => driver.executeScript('arguments[0].click()', element)
  /** Picks the first shown option of a select inside `scope` (an XPath), or the one containing `text`. */
  const tab = (name) => visible(`//*[@role='tab'][normalize-space(.)='${name}']`, `the tab ${name}`)
  const invitationRow = (text) => `//*[@id='pane-invitations']//tr[contains(@class,'el-table__row')][.//*[contains(normalize-space(.),'${text}')]]`

  before(async () => {
    program = await signedInProgram({ username: 'admin' })
    ;({ service, driver, mainHandle, windows, waitFor, bodyText } = program)
    ;({ css, typeInto } = program.ui)
    await waitFor('the shell', async () => (await driver.findElements(By.css('.sidebar-menu'))).length > 0)
  })
  after(async () => {
    if (program) await program.stop()
  })

  test('the detail window, its invitation windows, a stray notice and the event order', async () => {
    await driver.executeScript("location.hash = '#/marketing/activities'")
    const row = await visible("//tr[contains(@class,'el-table__row')][.//*[normalize-space(.)='春季康养旅游品鉴会']]//button[normalize-space(.)='详情']", 'the ongoing event')
    const events = await driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1]
       window.__qvdTest.api.listHuixiaoEvents({ page: 1, per_page: 50 }).then((p) => done(p.data), (e) => done(String(e)))`,
    )
    const spring = events.find((e) => e.name === '春季康养旅游品鉴会')
    const products = await driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1]
       window.__qvdTest.api.listHuixiaoEventProducts(arguments[0]).then((p) => done(p.data ?? p), (e) => done(String(e)))`,
      spring.event_id,
    )
    const customers = await driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1]
       window.__qvdTest.api.listCustomers({ page: 1, per_page: 50 }).then((p) => done(p.data), (e) => done(String(e)))`,
    )
    await service.control.clearRequests()
    const known = await windows()
    await click(row)
    const detail = await newWindow(known, 'dialog-module-detail-')
    assert.deepEqual(await sizeOf(detail), { width: 1120, height: 860 })
    await switchToLabel(driver, detail)
    const pending = await visible(`${invitationRow('未签到')}`, 'a guest not checked in')
    const guest = (await driver.executeScript("return arguments[0].cells[1].querySelector('span').textContent", pending)).trim()
    await checkLayout(driver, 'marketing-event-window')

    // check-in through main
    await click(await pending.findElement(By.xpath(".//button[normalize-space(.)='签到']")))
    await toastShown(`${guest}已签到`)
    const logged = await service.control.requests()
    assert.ok(logged.some((r) => r.method === 'PUT' && r.path.startsWith('/api/huixiao/invitations/') && r.body?.checkin_status === 'checked_in'), 'the check-in reached the stand-in')
    assert.deepEqual(logged.filter((r) => r.path.startsWith('/api/') && !r.hasAuthorization).map((r) => r.path), [], 'every request carries the token of main')

    // 添加邀约: the picker searches through main, the panel creates the selection
    let open = await windows()
    await click(await visible("//button[normalize-space(.)='添加邀约']"))
    const picker = await newWindow(open, 'dialog-activity-invitations-')
    assert.deepEqual(await sizeOf(picker), { width: 980, height: 780 })
    await switchToLabel(driver, picker)
    const candidate = await visible("//tr[contains(@class,'el-table__row')][.//*[normalize-space(.)='未邀约']]", 'a customer not invited yet')
    const invited = (await driver.executeScript('return arguments[0].cells[1].textContent', candidate)).trim()
    assert.ok(invited, 'the candidate has a name')
    await checkLayout(driver, 'marketing-invitation-window')
    await click(await candidate.findElement(By.css('.el-checkbox')))
    // a selection sent from main while the picker is open, which the panel did
    // not open, is ignored; the picker's own selection after it is the marker
    const stray = customers.find((c) => c.customer_id && c.name !== invited)?.customer_id
    assert.ok(stray, 'another customer')
    // cleared before the stray selection: a creation it made would be in the log however soon it came
    await service.control.clearRequests()
    await driver.switchTo().window(mainHandle)
    await driver.executeScript(
      "return window.__hostBridge.emitTo(arguments[0], 'larkspan:activity:invitation-selection', { recordId: arguments[1], customerIDs: [arguments[2]], attendanceDate: '', attendancePeriod: 'morning', replyTo: arguments[0] })",
      detail, spring.event_id, stray,
    )
    await switchToLabel(driver, picker)
    await click(await visible("//button[normalize-space(.)='确认添加']"))
    await driver.switchTo().window(mainHandle)
    await waitFor('the picker to close', async () => !(await windows()).includes(picker), 30000)
    await switchToLabel(driver, detail)
    await toastShown('已向 1 位客户发出邀约')
    await visible(invitationRow(invited), `the invitation of ${invited}`)
    const invitations = (await service.control.requests()).filter((r) => r.method === 'POST' && r.path.endsWith('/invitations'))
    assert.equal(invitations.length, 1, 'only the picker\'s selection was created')
    assert.ok(!JSON.stringify(invitations[0].body).includes(stray), 'not the stray customer')

    // 临时邀约 in its window
    open = await windows()
    await click(await visible("//button[normalize-space(.)='临时邀约']"))
    const walkIn = await newWindow(open, 'dialog-activity-temporary-invitation-')
    assert.deepEqual(await sizeOf(walkIn), { width: 560, height: 720 })
    await switchToLabel(driver, walkIn)
    await typeInto(await css('input[placeholder="请输入客户姓名"]'), '窗口临时客')
    await typeInto(await css('input[placeholder="请输入手机号"]'), '13900005555')
    await program.choose('.activity-temporary-window')
    await checkLayout(driver, 'marketing-temporary-window')
    await click(await visible("//button[normalize-space(.)='确认临时邀约']"))
    await driver.switchTo().window(mainHandle)
    await waitFor('the walk-in window to close', async () => !(await windows()).includes(walkIn), 30000)
    await switchToLabel(driver, detail)
    await toastShown('临时邀约已添加')
    await visible(invitationRow('窗口临时客'), 'the walk-in row')

    // 修改 in its window: the plan moves to the afternoon
    open = await windows()
    await click(await visible(`${invitationRow('窗口临时客')}//button[normalize-space(.)='修改']`, '修改 on the walk-in'))
    const plan = await newWindow(open, 'dialog-activity-invitation-edit-')
    assert.deepEqual(await sizeOf(plan), { width: 560, height: 560 })
    await switchToLabel(driver, plan)
    await click(await visible("//label[.//*[normalize-space(.)='下午']]", '下午'))
    await typeInto(await css('textarea[placeholder="请输入备注"], input[placeholder="请输入备注"]'), '改到下午')
    await checkLayout(driver, 'marketing-plan-window')
    await click(await visible("//button[normalize-space(.)='保存']"))
    await driver.switchTo().window(mainHandle)
    await waitFor('the plan window to close', async () => !(await windows()).includes(plan), 30000)
    await switchToLabel(driver, detail)
    await toastShown('邀约信息已更新')
    await visible(`${invitationRow('窗口临时客')}[.//*[normalize-space(.)='下午']]`, 'the afternoon plan')

    // 下单 on the checked-in guest: the order window, then 已签约 in the panel
    await switchToLabel(driver, detail)
    await click(await tab('已签到客户'))
    const signedRow = `//*[@id='pane-checkins']//tr[contains(@class,'el-table__row')][.//*[normalize-space(.)='${guest}']]`
    open = await windows()
    await click(await visible(`${signedRow}//button[normalize-space(.)='下单']`, `下单 on ${guest}`))
    const orderWindow = await newWindow(open, 'dialog-order-create-')
    await switchToLabel(driver, orderWindow)
    await css('.order-create-dialog__confirm', 30000)
    await waitFor('the guest in the form', async () => (await bodyText()).includes(guest))
    await program.choose('.order-create__route')
    await program.choose('.order-create__departure')
    const idCard = await driver.findElements(By.css('.order-create__id-card input'))
    if (idCard.length && !(await idCard[0].getAttribute('value'))) await typeInto(idCard[0], '110101199003071234')
    await checkLayout(driver, 'marketing-order-window')
    await service.control.clearRequests()
    await click(await css('.order-create-dialog__confirm'))
    await driver.switchTo().window(mainHandle)
    // main saves the order within the order topic's limit, or the window says why not
    await waitFor('the order window to close', async () => !(await windows()).includes(orderWindow), beyondLimit(productLimits.orderCreateMs))
    await switchToLabel(driver, detail)
    await visible(`${signedRow}[.//*[normalize-space(.)='已签约']]`, `${guest} signed`)
    // one order, of the event, for one of its routes
    const saved = (await service.control.requests()).filter((r) => r.method === 'POST' && r.path === '/api/orders')
    assert.equal(saved.length, 1)
    assert.equal(saved[0].body.activity_id, spring.event_id)
    assert.ok(products.some((p) => p.product_id === saved[0].body.product_id), 'a route of the event')
    await checkLayout(driver, 'marketing-event-window-signed')
    await driver.switchTo().window(mainHandle)
  })

  test('the event form window creates one event across a repeat after a failed route', async () => {
    await driver.switchTo().window(mainHandle)
    await driver.executeScript("location.hash = '#/marketing/activities'")
    const open = await windows()
    await click(await visible("//button[normalize-space(.)='新建活动']"))
    const form = await newWindow(open, 'dialog-action-')
    assert.deepEqual(await sizeOf(form), { width: 820, height: 760 })
    // a window the host refuses (its label is taken) gives the page dialog
    await refuseNextWindow(driver, form)
    const before = await windows()
    await click(await visible("//button[normalize-space(.)='新建活动']"))
    const dialog = await visible("//div[contains(@class,'el-dialog')][.//*[normalize-space(.)='新建活动']]", 'the page dialog')
    assert.deepEqual((await windows()).sort(), [...before].sort())
    await click(await dialog.findElement(By.xpath(".//button[normalize-space(.)='取消']")))
    await switchToLabel(driver, form)
    await typeInto(await css('[data-field-key="name"] input'), '窗口创建品鉴会')
    await typeInto(await css('[data-field-key="location"] input'), '海淀分店')
    // a multiple choice stays open after a pick; it is opened again only when it closed
    const unpicked = async () => {
      for (const item of await driver.findElements(By.css('.el-select-dropdown__item:not(.is-selected)'))) if (await item.isDisplayed()) return item
      return null
    }
    for (let n = 0; n < 2; n++) {
      const option = await waitFor('a route', async () => {
        const item = await unpicked()
        if (!item) await click(await css('[data-field-key="product_ids"] .el-select__wrapper'))
        return item
      })
      await click(option)
      await waitFor('the pick', async () => (await driver.findElements(By.css('[data-field-key="product_ids"] .el-tag'))).length > 0)
    }
    await driver.executeScript('document.activeElement && document.activeElement.blur()')
    await checkLayout(driver, 'marketing-event-form-window')
    await service.control.rule({ method: 'POST', path: '/api/huixiao/events/*', fail: { status: 500, body: { code: 500, message: '线路保存失败' } }, times: 1 })
    await service.control.clearRequests()
    await click(await css('.action-window__confirm'))
    await toastShown('线路保存失败')
    await click(await css('.action-window__confirm'))
    await driver.switchTo().window(mainHandle)
    await waitFor('the form window to close', async () => !(await windows()).includes(form), 30000)
    const logged = await service.control.requests()
    const creations = logged.filter((r) => r.method === 'POST' && r.path === '/api/huixiao/events')
    assert.equal(creations.length, 1, 'the repeat continued with the event it made')
    const events = await driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1]
       window.__qvdTest.api.listHuixiaoEvents({ page: 1, per_page: 50, keyword: '窗口创建品鉴会' }).then((p) => done(p.data), (e) => done(String(e)))`,
    )
    assert.equal(events.length, 1)
    const products = await driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1]
       window.__qvdTest.api.listHuixiaoEventProducts(arguments[0]).then((p) => done(p.data ?? p), (e) => done(String(e)))`,
      events[0].event_id,
    )
    assert.deepEqual(products.map((p) => p.sort).sort(), [0, 1])
    await visible("//tr[contains(@class,'el-table__row')][.//*[normalize-space(.)='窗口创建品鉴会']]", 'the new event in the list')
  })

  /** Opens a window from a button of main, checks its size and switches to it. */
  async function windowFrom(button, what, prefix, size) {
    const open = await windows()
    await click(await visible(button, what))
    const label = await newWindow(open, prefix)
    assert.deepEqual(await sizeOf(label), size)
    await switchToLabel(driver, label)
    return label
  }
  const closed = async (label, what) => {
    await driver.switchTo().window(mainHandle)
    await waitFor(`${what} to close`, async () => !(await windows()).includes(label), 30000)
  }

  test('coupon windows: the batch form, its distribution, its detail and its deletion', async () => {
    await driver.switchTo().window(mainHandle)
    await driver.executeScript("location.hash = '#/customer-coupons'")
    await visible("//tr[contains(@class,'el-table__row')]", 'the batches')
    const form = await windowFrom("//button[normalize-space(.)='新增优惠券']", '新增优惠券', 'dialog-action-', { width: 860, height: 800 })
    await typeInto(await css('[data-field-key="name"] input'), '窗口满减券')
    await typeInto(await css('[data-field-key="fixed_min_order_amount"] input'), '300')
    await typeInto(await css('[data-field-key="fixed_discount_value"] input'), '30')
    await typeInto(await css('[data-field-key="stock"] input'), '3')
    for (const [key, day] of [['start_date', '2026-01-01'], ['end_date', '2027-12-31']]) {
      const input = await css(`[data-field-key="${key}"] input`)
      await typeInto(input, day)
      await input.sendKeys(Key.ENTER)
    }
    await driver.executeScript('document.activeElement && document.activeElement.blur()')
    await checkLayout(driver, 'coupon-batch-form-window')
    await service.control.rule({ method: 'POST', path: '/api/coupon-batches', fail: { status: 500, body: { code: 500, message: '营销服务繁忙' } }, times: 1 })
    await click(await css('.action-window__confirm'))
    await toastShown('营销服务繁忙')
    await click(await css('.action-window__confirm'))
    await closed(form, 'the form window')
    const made = await driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1]
       window.__qvdTest.api.listCouponBatches({ page: 1, per_page: 50, keyword: '窗口满减券' }).then((p) => done(p.data), (e) => done(String(e)))`,
    )
    assert.equal(made.length, 1)
    assert.deepEqual([made[0].type, made[0].discount_value, made[0].min_order_amount, made[0].total_count], ['fixed', 30, 300, 3])
    const row = `//tr[contains(@class,'el-table__row')][.//*[normalize-space(.)='窗口满减券']]`

    // every customer is more than three coupons: the server refuses, the window stays; one chosen customer is handed one
    const share = await windowFrom(`${row}//button[normalize-space(.)='发放']`, '发放 on the new batch', 'dialog-action-', { width: 700, height: 620 })
    await click(await css('.action-window__confirm'))
    await waitFor('the refusal', async () => /剩余|不足|超出/.test(await toastText()), 30000)
    await program.choose("[data-field-key='scope']", '指定客户')
    await program.choose("[data-field-key='customer_ids']", '', { multiple: true })
    await waitFor('the chosen customer', async () => (await driver.findElements(By.css("[data-field-key='customer_ids'] .el-tag"))).length > 0)
    await driver.executeScript('document.activeElement && document.activeElement.blur()')
    await checkLayout(driver, 'coupon-distribution-window')
    await click(await css('.action-window__confirm'))
    await closed(share, 'the distribution window')
    await visible(`${row}[.//td[normalize-space(.)='2']]`, 'two coupons left')

    const detail = await windowFrom(`${row}//button[normalize-space(.)='详情']`, '详情 on the new batch', 'dialog-module-detail-', { width: 860, height: 720 })
    await waitFor('the rule', async () => (await bodyText()).includes('￥30.00'))
    await checkLayout(driver, 'coupon-detail-window')
    await click(await visible("//button[normalize-space(.)='关闭']"))
    await closed(detail, 'the detail window')

    const remove = await windowFrom(`${row}//button[normalize-space(.)='删除']`, '删除 on the new batch', 'dialog-action-', { width: 560, height: 360 })
    await waitFor('the question', async () => (await bodyText()).includes('确认删除「窗口满减券」吗？删除后不可恢复。'))
    await checkLayout(driver, 'coupon-delete-window')
    await click(await css('.action-window__confirm'))
    await closed(remove, 'the delete window')
    await waitFor('the row gone', async () => (await driver.findElements(By.xpath(row))).length === 0)
  })
})
