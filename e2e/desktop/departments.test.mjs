// The departments page's windows in the real program: the form window (680 x 680) saves a new
// department through main, and the record-detail window (820 x 680) lists the department's
// employees, asked from main through the catalogue look-up.
import assert from 'node:assert/strict'
import { existsSync } from 'node:fs'
import { after, before, describe, test } from 'node:test'
import { By } from 'selenium-webdriver'
import { DEMO_PASSWORD as PASSWORD, standInAvailable, startStandIn } from '../../local-service/testing/start.mjs'
import { checkLayout } from '../layout/index.mjs'
import { e2eBinary, invoke, pageHelpers, startDesktop, waitForBridge } from './harness.mjs'

const ready = existsSync(e2eBinary) && standInAvailable

describe('department windows', { skip: ready ? false : 'program or stand-in not built' }, () => {
  let service, app, driver, mainHandle, ui

  before(async () => {
    service = await startStandIn()
    app = await startDesktop({ standIn: service })
    driver = app.driver
    ui = pageHelpers(driver)
    assert.equal(await waitForBridge(driver), 'main')
    mainHandle = await driver.getWindowHandle()
  })
  after(async () => {
    if (app) await app.stop()
    if (service) await service.stop()
  })

  const bodyText = () => driver.executeScript('return document.body.innerText')
  async function waitFor(what, check, timeout = 15000) {
    await driver.wait(async () => Boolean(await check().catch(() => false)), timeout, `timed out waiting for ${what}`)
  }
  const windows = async () => (await invoke(driver, 'plugin:window|get_all_windows')).value
  /** The visible copy of a row's button (the fixed 操作 column draws its own copy). */
  async function visibleRowButton(name, label) {
    const xpath = `//tr[contains(@class,'el-table__row')][.//div[contains(@class,'department-page__title')][normalize-space(.)=${JSON.stringify(name)}]]//button[normalize-space(.)=${JSON.stringify(label)}]`
    let found
    await waitFor(`${label} on ${name}`, async () => {
      for (const b of await driver.findElements(By.xpath(xpath))) if (await b.isDisplayed()) found = b
      return found
    })
    return found
  }

  test('the form window saves through main; the detail window lists the employees', async () => {
    const { css, byText, typeInto, switchToPrefix } = ui
    await typeInto(await css('input[placeholder="用户名或手机号"]', 40000), 'admin')
    await typeInto(await css('input[placeholder="登录密码"]'), PASSWORD)
    await (await byText('button', '登录', 40000)).click()
    await waitFor('the shell', async () => (await driver.findElements(By.css('.sidebar-menu'))).length > 0, 20000)
    await driver.executeScript("location.hash = '#/enterprise/departments'")
    await waitFor('the tree', async () => (await bodyText()).includes('门店销售组'))
    await checkLayout(driver, 'departments-page')

    await (await css('.department-page__create')).click()
    const form = await switchToPrefix('dialog-action-')
    await css('.action-window__confirm', 20000)
    assert.deepEqual((await invoke(driver, 'plugin:window|inner_size')).value, { width: 680, height: 680 })
    assert.equal((await invoke(driver, 'plugin:window|title')).value, '新增部门')
    await typeInto(await css('[data-field-key="name"] input'), '窗口部门')
    await typeInto(await css('[data-field-key="description"] textarea'), '桌面窗口新增')
    await checkLayout(driver, 'department-form-window')
    await (await css('.action-window__confirm')).click()
    await driver.switchTo().window(mainHandle)
    await waitFor('the form window to close', async () => !(await windows()).includes(form), 30000)
    await waitFor('the new department in the tree', async () => (await bodyText()).includes('桌面窗口新增'), 20000)

    await (await visibleRowButton('门店销售组', '查看')).click()
    const detail = await switchToPrefix('dialog-module-detail-')
    await css('.department-employees', 20000)
    assert.deepEqual((await invoke(driver, 'plugin:window|inner_size')).value, { width: 820, height: 680 })
    assert.equal((await invoke(driver, 'plugin:window|title')).value, '门店销售组 · 部门详情')
    await waitFor('the employees from main', async () => (await bodyText()).includes('王海燕'), 30000)
    assert.match(await bodyText(), /部门资料[\s\S]*上级部门\s*销售部/)
    await checkLayout(driver, 'department-detail-window')
    await driver.switchTo().window(mainHandle)
    await invoke(driver, 'plugin:window|close', { label: detail })
    await waitFor('the detail window to close', async () => !(await windows()).includes(detail), 30000)
  })
})
