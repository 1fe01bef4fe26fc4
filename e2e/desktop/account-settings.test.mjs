// Account settings in their own window of the real program: the window sends
// its changes to the main window, which saves them through the stand-in; the
// shell's account card shows the new name and the new password works.
import assert from 'node:assert/strict'
import { existsSync } from 'node:fs'
import { after, before, describe, test } from 'node:test'
import { By } from 'selenium-webdriver'
import { DEMO_PASSWORD as PASSWORD, standInAvailable } from '../../local-service/testing/start.mjs'
import { checkLayout } from '../layout/index.mjs'
import { beyondLimit, e2eBinary, hangMs, productLimits, signedInProgram } from './harness.mjs'

const ready = existsSync(e2eBinary) && standInAvailable

async function signInStatus(service, username, password) {
  const res = await fetch(`${service.url}/api/users/login`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ username, password, client_type: 'enterprise_desktop' }),
  })
  return res.status
}

describe('account settings window', { skip: ready ? false : 'program or stand-in not built' }, () => {
  let program, service, driver, ui

  before(async () => {
    program = await signedInProgram({ username: 'manager' })
    ;({ service, driver, ui } = program)
  })
  after(async () => {
    if (program) await program.stop()
  })

  test('saves the profile and changes the password from the window; the account card shows the new name', async () => {
    const { css, byText, typeInto, waitForText, switchToPrefix } = ui
    const mainHandle = await driver.getWindowHandle()
    await driver.wait(async () => (await driver.executeScript('return location.hash')) === '#/workbench/store', hangMs(20000))
    await checkLayout(driver, 'account-settings-main')

    await (await css('button[aria-label="账号菜单"]')).click()
    // by script: a pointer click on the menu while it still slides in can land beside it
    await program.click(await byText('li', '账号设置'))
    // the opener has the window or has given up on it within its limit
    const windowHandle = await switchToPrefix('dialog-account-settings-', beyondLimit(productLimits.windowOpenMs))

    const name = await css('input[placeholder="请输入姓名"]', 20000)
    await driver.wait(async () => (await name.getAttribute('value')) === '王海燕', hangMs(15000))
    await checkLayout(driver, 'account-settings-window-profile')
    await typeInto(name, '王海燕（桌面）')
    await (await byText('button', '保存资料')).click()
    await waitForText('账号资料已保存')

    await (await byText('div', '修改密码')).click()
    const fields = await driver.findElements(By.css('input[type="password"]'))
    assert.equal(fields.length, 3)
    await checkLayout(driver, 'account-settings-window-password')
    await typeInto(fields[0], PASSWORD)
    await typeInto(fields[1], 'Desktop2027x')
    await typeInto(fields[2], 'Desktop2027x')
    await (await byText('button', '更新密码')).click()
    await waitForText('密码修改成功')
    const values = await driver.executeScript("return [...document.querySelectorAll('input[type=password], .account-settings-form input[aria-label]')].map((i) => i.value)")
    assert.ok(values.every((v) => v === ''), 'the password fields are empty')

    assert.equal(await signInStatus(service, 'manager', 'Desktop2027x'), 200)
    assert.notEqual(await signInStatus(service, 'manager', PASSWORD), 200)

    await driver.switchTo().window(mainHandle)
    await driver.wait(
      async () => (await driver.executeScript("return document.querySelector('.account-card__name')?.textContent")) === '王海燕（桌面）',
      hangMs(10000),
    )
    assert.ok(windowHandle)
  })
})
