// The roles page and its role-form window in the real program: a window saves
// the signed-in user's own role and the shell's menu follows at once; a
// window that cannot be created leaves the editor in the page.
import assert from 'node:assert/strict'
import { existsSync } from 'node:fs'
import { after, before, describe, test } from 'node:test'
import { By, until } from 'selenium-webdriver'
import { DEMO_PASSWORD as PASSWORD, standInAvailable } from '../../local-service/testing/start.mjs'
import { checkLayout } from '../layout/index.mjs'
import { e2eBinary, invoke, signedInProgram } from './harness.mjs'

const ready = existsSync(e2eBinary) && standInAvailable

describe('roles page and role-form window', { skip: ready ? false : 'program or stand-in not built' }, () => {
  let program, service, driver, mainHandle, ui, bodyText, windows, waitFor

  before(async () => {
    program = await signedInProgram({ username: 'hr' })
    ;({ service, driver, mainHandle, ui, bodyText, windows, waitFor } = program)
  })
  after(async () => {
    if (program) await program.stop()
  })

  const menuText = () => driver.executeScript("return document.querySelector('.sidebar-menu')?.textContent ?? ''")
  const rowButton = (roleName, label) => program.rowButton(roleName, label)

  test('a role-form window saves the own role and the menu changes without signing in again', async () => {
    const { css, switchToPrefix } = ui
    await waitFor('the shell', async () => (await driver.findElements(By.css('.sidebar-menu'))).length > 0, 20000)
    await driver.executeScript("location.hash = '#/enterprise/roles'")
    await waitFor('the roles list', async () => (await bodyText()).includes('维护员工、账号与角色'))
    // the page's menu group is open now, its entries drawn
    assert.match(await menuText(), /门店管理/)
    await checkLayout(driver, 'roles-page')

    await (await rowButton('人事专员', '编辑')).click()
    const label = await switchToPrefix('dialog-role-form-')
    await css('.role-form__groups', 20000)
    assert.deepEqual((await invoke(driver, 'plugin:window|inner_size')).value, { width: 980, height: 820 })
    assert.equal((await invoke(driver, 'plugin:window|title')).value, '编辑角色')
    await waitFor('the overview', async () => (await bodyText()).includes('覆盖 5 个菜单'))
    await checkLayout(driver, 'role-form-window')
    await (await driver.findElement(By.xpath("//button[contains(@class,'role-form__group')][.//span[normalize-space(.)='门店管理']]"))).click()
    await (await driver.findElement(By.xpath("//div[contains(@class,'role-form__grid')]//span[normalize-space(.)='查看']"))).click()
    await waitFor('the menu count', async () => (await bodyText()).includes('覆盖 4 个菜单'))
    await (await css('.role-form__confirm')).click()

    await driver.switchTo().window(mainHandle)
    await waitFor('the window to close', async () => !(await windows()).includes(label))
    await waitFor('the menu without stores', async () => !(await menuText()).includes('门店管理'))
    assert.match(await menuText(), /角色权限/)
    const stored = await fetch(`${service.url}/api/users/login`, {
      method: 'POST', headers: { 'content-type': 'application/json' },
      body: JSON.stringify({ username: 'hr', password: PASSWORD, client_type: 'enterprise_desktop' }),
    }).then((r) => r.json())
    assert.ok(!stored.data.user.permissions.includes('store.view'), 'the service holds the saved codes')
  })

  test('when the window cannot be created the editor opens in the page and creates the role', async () => {
    const { css, byText, typeInto, switchToPrefix } = ui
    await driver.switchTo().window(mainHandle)
    await (await byText('button', '新建角色')).click()
    const occupied = await switchToPrefix('dialog-role-form-')
    await driver.switchTo().window(mainHandle)
    const known = await windows()
    // the next window gets the label of the one still open, which the host refuses
    const [, ms, random] = /^dialog-role-form-(\d+)-(\d+)$/.exec(occupied)
    await driver.executeScript(
      `const [ms, random] = arguments
       const now = Date.now, rnd = Math.random
       Date.now = () => ms
       Math.random = () => random / 1000
       document.querySelector('.role-page__create').click()
       Date.now = now
       Math.random = rnd`,
      Number(ms),
      Number(random),
    )
    const name = await css('.role-form input[placeholder="请输入自定义角色名称"]', 15000)
    await driver.wait(until.elementIsVisible(name), 10000)
    assert.deepEqual((await windows()).sort(), known.sort())
    await typeInto(name, '页面内角色')
    await (await driver.findElement(By.xpath("//div[contains(@class,'role-form')]//button[contains(@class,'role-form__group')][.//span[normalize-space(.)='员工管理']]"))).click()
    await (await driver.findElement(By.xpath("//div[contains(@class,'role-form__grid')]//span[normalize-space(.)='查看']"))).click()
    await checkLayout(driver, 'role-form-in-page')
    await (await css('.role-form__confirm')).click()
    await waitFor('the new row', async () => (await bodyText()).includes('页面内角色'))
    await invoke(driver, 'plugin:window|close', { label: occupied })
  })
})
