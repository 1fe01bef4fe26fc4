// Payment connections in the real program, as the administrator: 新增支付接入 opens the
// connection window at its size, a partial credential set is refused there and the window
// stays, the whole set saves through the configuration page in the main window (one
// connection) and closes it; 回调地址 opens its window, which loads the address through the page.
// Then, as finance on the merchant onboarding page: two second-confirmation windows at their size,
// each answered on its own; a wrong password keeps one open, the right one closes it and the page
// shows the preview.
import assert from 'node:assert/strict'
import { existsSync } from 'node:fs'
import { after, before, describe, test } from 'node:test'
import { DEMO_PASSWORD as PASSWORD, standInAvailable } from '../../local-service/testing/start.mjs'
import { checkLayout } from '../layout/index.mjs'
import { e2eBinary, invoke, signedInProgram, switchToLabel } from './harness.mjs'

const ready = existsSync(e2eBinary) && standInAvailable

describe('payment connections in the desktop program', { skip: ready ? false : 'program or stand-in not built' }, () => {
  let program, service, driver, mainHandle, ui, token, windows, bodyText, waitFor, newWindow, click

  const type = async (selector, text) => ui.typeInto(await ui.css(selector), text)
  const applications = async () => (await program.api('payments/tenant/payment-channel-applications?page_size=100')).items

  before(async () => {
    program = await signedInProgram({ username: 'admin' })
    ;({ service, driver, mainHandle, ui, token, windows, bodyText, waitFor, newWindow, click } = program)
    await driver.executeScript("location.hash = '#/finance/payment-configurations'")
    await ui.css('.payment-channels__table tbody tr')
  })
  after(async () => {
    if (program) await program.stop()
  })

  test('the connection window refuses a partial set, saves the whole one once through the page and closes', async () => {
    const before = (await applications()).length
    const known = await windows()
    await waitFor('新增支付接入 enabled', async () => driver.executeScript('const b = document.querySelector(".payment-channels__create"); return b && !b.disabled'))
    await click('.payment-channels__create')
    const label = await newWindow(known, 'dialog-payment-integration-')
    await ui.waitForText('企业商户资料与支付凭据')
    assert.deepEqual((await invoke(driver, 'plugin:window|inner_size')).value, { width: 920, height: 900 })
    await type('.integration-form__name input', '门店微信收款')
    await type('.integration-form__merchant input', '1900066601')
    await type('.integration-form__app input', 'wx0066')
    await type('.integration-form__serial input', 'SERIAL66')
    await type('.integration-form__v3 input', 'v'.repeat(32))
    await type('.integration-form__cert textarea', '-----BEGIN CERTIFICATE-----abc')
    await checkLayout(driver, 'payment-integration-window')
    await click('.integration-form__submit')
    await ui.waitForText('请完整填写微信支付的 API v3 密钥、商户私钥和商户证书')
    assert.ok((await windows()).includes(label))
    await type('.integration-form__key textarea', '-----BEGIN PRIVATE KEY-----def')
    await click('.integration-form__submit')
    // the window closes itself on success; watch it from the main window
    await driver.switchTo().window(mainHandle)
    await waitFor('the window to close', async () => !(await windows()).includes(label), 30000)
    await ui.waitForText('门店微信收款')
    const after = await applications()
    assert.equal(after.length, before + 1)
    assert.ok(!JSON.stringify(after).includes('BEGIN PRIVATE KEY'))
  })

  test('回调地址 opens its window, which loads the address through the page', async () => {
    const known = await windows()
    await driver.executeScript(`
      const row = [...document.querySelectorAll('.payment-channels__table tbody tr')].find((r) => r.textContent.includes('总部微信收款'))
      ;[...row.querySelectorAll('button')].find((b) => b.textContent.trim() === '回调地址').click()`)
    await newWindow(known, 'dialog-payment-callback-url-')
    assert.deepEqual((await invoke(driver, 'plugin:window|inner_size')).value, { width: 760, height: 460 })
    await waitFor('the address', async () => driver.executeScript('const i = document.querySelector(".callback-url__field input"); return i && /\\/api\\/payments\\/callbacks\\/wechatpay\\//.test(i.value)'))
    assert.match(await bodyText(), /总部微信收款[\s\S]*已启用/)
    await checkLayout(driver, 'payment-callback-url-window')
    await click('.callback-window__close')
    await driver.switchTo().window(mainHandle)
    await waitFor('the callback window to close', async () => !(await windows()).some((l) => l.startsWith('dialog-payment-callback-url-')))
  })
  test('two second-confirmation windows each get their own answer; the page shows the preview', async () => {
    // the tenant's application with one material, waiting for signing
    const headers = { authorization: `Bearer ${token}`, 'content-type': 'application/json' }
    const base = `${service.url}/api/payments/tenant/wechat-merchant-applications`
    const app = (await (await fetch(base, { method: 'POST', headers, body: JSON.stringify({ payload: { merchant_shortname: '青禾' }, version: 0 }) })).json()).data
    const form = new FormData()
    form.append('revision_id', app.revision.id)
    form.append('version', String(app.version))
    form.append('field_path', 'identity_info.license_copy')
    form.append('file', new Blob([Buffer.from('89504e470d0a1a0a', 'hex'), Buffer.alloc(64, 7)], { type: 'image/png' }), '执照.png')
    assert.equal((await fetch(`${base}/${app.id}/files`, { method: 'POST', headers: { authorization: `Bearer ${token}`, 'if-match': String(app.version) }, body: form })).status, 200)
    await service.control.family('wechat-merchant', 'move', { status: 'wechat_to_be_signed', sign_url: 'https://mp.weixin.qq.com/cgi-bin/showqrcode?ticket=T1' })

    // finance, who may look but is no administrator
    await driver.switchTo().window(mainHandle)
    await driver.executeScript('document.querySelector(\'button[aria-label="账号菜单"]\').click()')
    await waitFor('the sign-out item', async () =>
      driver.executeScript(`const item = [...document.querySelectorAll('.el-dropdown-menu__item')].find((el) => el.textContent.trim() === '退出登录')
        if (item && item.getClientRects().length) { item.click(); return true }
        return false`))
    await waitFor('the login view', async () => (await driver.executeScript('return location.hash')) === '#/')
    await ui.typeInto(await ui.css('input[placeholder="用户名或手机号"]'), 'finance')
    await ui.typeInto(await ui.css('input[placeholder="登录密码"]'), PASSWORD)
    await (await ui.byText('button', '登录')).click()
    await waitFor('the shell', async () => !(await driver.executeScript('return location.hash')).startsWith('#/login') && (await driver.executeScript('return location.hash')) !== '#/')
    await driver.executeScript("location.hash = '#/finance/wechat-merchant'")
    await ui.css('.merchant-materials__preview')

    let known = await windows()
    await click('.merchant-materials__preview')
    const preview = await newWindow(known, 'dialog-merchant-sensitive-access-')
    assert.deepEqual((await invoke(driver, 'plugin:window|inner_size')).value, { width: 600, height: 460 })
    await ui.waitForText('授权仅用于当前操作')
    await checkLayout(driver, 'merchant-sensitive-access-window')
    await driver.switchTo().window(mainHandle)
    known = await windows()
    await click('.merchant-onboarding__qr')
    const signing = await newWindow(known, 'dialog-merchant-sensitive-access-')

    // the signing window: a wrong password answers only it, and it stays
    await type('.sensitive-access-window__password input', 'wrong-password')
    await type('.sensitive-access-window__reason textarea', '扫码签约')
    await click('.sensitive-access-window__confirm')
    await ui.waitForText('登录密码不正确')
    assert.equal(await driver.executeScript('return document.querySelector(".sensitive-access-window__password input").value'), '')
    assert.ok((await windows()).includes(preview) && (await windows()).includes(signing))

    // the preview window: the right password closes it, and the page shows the material
    await switchToLabel(driver, preview)
    await type('.sensitive-access-window__password input', PASSWORD)
    await type('.sensitive-access-window__reason textarea', '核对营业执照')
    await click('.sensitive-access-window__confirm')
    await driver.switchTo().window(mainHandle)
    await waitFor('the preview window to close', async () => !(await windows()).includes(preview), 30000)
    await waitFor('the preview in the page', async () => driver.executeScript('return !!document.querySelector(".merchant-preview-dialog img[src^=\\"blob:\\"]")'))
    assert.ok((await windows()).includes(signing))
    await switchToLabel(driver, signing)
    await click('.sensitive-access-window__cancel')
    await driver.switchTo().window(mainHandle)
    await waitFor('the signing window to close', async () => !(await windows()).includes(signing))
  })
})
