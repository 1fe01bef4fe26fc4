// The stores page's windows in the real program: the store form (700 x 640) creates a store
// through main; the detail window (1040 x 820) hands its actions to main, which opens the member
// form (620 x 520, a post changed) and the transfer-delete form (640 x 520, the store removed).
import assert from 'node:assert/strict'
import { existsSync } from 'node:fs'
import { after, before, describe, test } from 'node:test'
import { By } from 'selenium-webdriver'
import { DEMO_PASSWORD as PASSWORD, standInAvailable, startStandIn } from '../../local-service/testing/start.mjs'
import { checkLayout } from '../layout/index.mjs'
import { e2eBinary, invoke, pageHelpers, startDesktop, switchToLabel, waitForBridge } from './harness.mjs'

const ready = existsSync(e2eBinary) && standInAvailable

describe('store windows', { skip: ready ? false : 'program or stand-in not built' }, () => {
  let service, app, driver, mainHandle, ui, token

  before(async () => {
    service = await startStandIn()
    app = await startDesktop({ standIn: service })
    driver = app.driver
    ui = pageHelpers(driver)
    assert.equal(await waitForBridge(driver), 'main')
    mainHandle = await driver.getWindowHandle()
    const login = await fetch(`${service.url}/api/users/login`, {
      method: 'POST', headers: { 'content-type': 'application/json' },
      body: JSON.stringify({ username: 'admin', password: PASSWORD, client_type: 'enterprise_desktop' }),
    })
    token = (await login.json()).data.token
  })
  after(async () => {
    if (app) await app.stop()
    if (service) await service.stop()
  })

  const api = (path) => fetch(`${service.url}/api/${path}`, { headers: { authorization: `Bearer ${token}` } }).then((r) => r.json()).then((j) => j.data)
  const bodyText = () => driver.executeScript('return document.body.innerText')
  async function waitFor(what, check, timeout = 15000) {
    await driver.wait(async () => Boolean(await check().catch(() => false)), timeout, `timed out waiting for ${what}`)
  }
  const windows = async () => (await invoke(driver, 'plugin:window|get_all_windows')).value
  async function newWindow(known, prefix, what) {
    await driver.switchTo().window(mainHandle)
    let opened
    await waitFor(what, async () => (opened = (await windows()).find((l) => !known.includes(l) && l.startsWith(prefix))), 30000)
    await switchToLabel(driver, opened)
    return opened
  }
  const closed = async (label) => {
    await driver.switchTo().window(mainHandle)
    await waitFor(`${label} to close`, async () => !(await windows()).includes(label), 30000)
  }
  async function visibleRowButton(name, label) {
    const xpath = `//tr[contains(@class,'el-table__row')][.//div[contains(@class,'store-page__title')][normalize-space(.)=${JSON.stringify(name)}]]//button[normalize-space(.)=${JSON.stringify(label)}]`
    let found
    await waitFor(`${label} on ${name}`, async () => {
      for (const b of await driver.findElements(By.xpath(xpath))) if (await b.isDisplayed()) found = b
      return found
    })
    return found
  }
  async function choose(key, text) {
    await (await ui.css(`[data-field-key="${key}"] .el-select__wrapper`)).click()
    let item
    await waitFor(`the option ${text}`, async () => {
      for (const li of await driver.findElements(By.css('.el-select-dropdown__item'))) if ((await li.isDisplayed()) && (await li.getText()).trim() === text) item = li
      return item
    })
    await item.click()
  }
  /** Opens the store's detail window and hands one of its actions to main; resolves with the window main opens. */
  async function detailAction(store, label, size) {
    await driver.switchTo().window(mainHandle)
    const before = await windows()
    await (await visibleRowButton(store, '查看')).click()
    const detail = await newWindow(before, 'dialog-module-detail-', `the detail of ${store}`)
    await ui.byText('button', label, 20000)
    const known = await windows()
    await (await ui.byText('button', label)).click()
    const opened = await newWindow(known, 'dialog-action-', `the window for ${label}`)
    await ui.css('.action-window__confirm', 20000)
    assert.deepEqual((await invoke(driver, 'plugin:window|inner_size')).value, size)
    await closed(detail).catch(() => undefined)
    await switchToLabel(driver, opened)
    return opened
  }

  test('store form, member post and transfer-delete through main', async () => {
    const { css, byText, typeInto } = ui
    await typeInto(await css('input[placeholder="用户名或手机号"]', 40000), 'admin')
    await typeInto(await css('input[placeholder="登录密码"]'), PASSWORD)
    await (await byText('button', '登录', 40000)).click()
    await waitFor('the shell', async () => (await driver.findElements(By.css('.sidebar-menu'))).length > 0, 20000)
    await driver.executeScript("location.hash = '#/enterprise/stores'")
    await waitFor('the list', async () => (await bodyText()).includes('海淀门店'))
    await checkLayout(driver, 'stores-page')

    let known = await windows()
    await (await css('.store-page__create')).click()
    const form = await newWindow(known, 'dialog-action-', 'the store form')
    await css('.action-window__confirm', 20000)
    assert.deepEqual((await invoke(driver, 'plugin:window|inner_size')).value, { width: 700, height: 640 })
    assert.equal((await invoke(driver, 'plugin:window|title')).value, '创建门店')
    await typeInto(await css('[data-field-key="name"] input'), '窗口门店')
    await checkLayout(driver, 'store-form-window')
    await (await css('.action-window__confirm')).click()
    await closed(form)
    await waitFor('the new store', async () => (await bodyText()).includes('窗口门店'), 20000)

    // the detail window of 海淀门店, then its member form
    await driver.switchTo().window(mainHandle)
    known = await windows()
    await (await visibleRowButton('海淀门店', '查看')).click()
    const detail = await newWindow(known, 'dialog-module-detail-', 'the detail window')
    assert.deepEqual((await invoke(driver, 'plugin:window|inner_size')).value, { width: 1040, height: 820 })
    await waitFor('the team snapshot', async () => /成员列表[\s\S]*张伟/.test(await bodyText()), 20000)
    await checkLayout(driver, 'store-detail-window')
    await driver.switchTo().window(mainHandle)
    await invoke(driver, 'plugin:window|close', { label: detail })
    await closed(detail)

    const post = await detailAction('海淀门店', '调整成员岗位', { width: 620, height: 520 })
    // a member whose primary store this is carries the mark
    await choose('employee_id', '张伟（主门店）')
    await choose('role_in_store', '客服')
    await checkLayout(driver, 'store-member-window')
    await (await css('.action-window__confirm')).click()
    await closed(post)
    const haidian = (await api('stores')).find((s) => s.store_name === '海淀门店')
    const staff = (await api('employees?name=' + encodeURIComponent('张伟'))).data[0]
    const member = (await api(`stores/${haidian.store_id}/members`)).find((m) => m.employee_id === staff.employee_id)
    assert.equal(member.role_in_store, 'customer_service')

    const removal = await detailAction('窗口门店', '迁移并删除', { width: 640, height: 520 })
    await choose('target_store_id', '海淀门店')
    await checkLayout(driver, 'store-transfer-window')
    await (await css('.action-window__confirm')).click()
    await closed(removal)
    assert.equal((await api('stores')).some((s) => s.store_name === '窗口门店'), false)
  })
})
