// What a person sees in the real program: every seed user's landing page at
// the main window's working sizes, the login view, and the layout check
// itself on its fault pages, in the host's own web view.
import assert from 'node:assert/strict'
import { after, before, describe, test } from 'node:test'
import { By, until } from 'selenium-webdriver'
import { DEMO_PASSWORD, standInAvailable, startStandIn } from '../../local-service/testing/start.mjs'
import { SEED_LANDINGS } from '../browser/support.mjs'
import { layoutFixtures } from '../layout/fixtures.mjs'
import { checkLayout, formatProblems, layoutProblems, saveScreenshot } from '../layout/index.mjs'
import { installToastRecorder } from '../toasts.mjs'
import { invoke, startDesktop, waitFor, waitForBridge } from './harness.mjs'


describe('what the desktop program shows', { skip: standInAvailable ? false : 'local-service is not in this checkout' }, () => {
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
  const size = async () => (await invoke(driver, 'plugin:window|inner_size')).value
  const loginField = (placeholder) => driver.wait(until.elementLocated(By.css(`input[placeholder="${placeholder}"]`)), 15000)
  const pageHas = (text) => driver.executeScript('return document.body.innerText.includes(arguments[0])', text)
  const toastShown = (text) => driver.executeScript('return window.__e2eToasts.some((t) => t.includes(arguments[0]))', text)

  // the fields may hold the remembered sign-in: set them as typing would
  const type = (field, text) =>
    driver.executeScript('arguments[0].value = arguments[1]; arguments[0].dispatchEvent(new Event("input", { bubbles: true }))', field, text)

  async function signIn(username) {
    await type(await loginField('用户名或手机号'), username)
    await type(await loginField('登录密码'), DEMO_PASSWORD)
    // this sign-in's toasts only: the document lives on across sign-ins
    await driver.executeScript(`(${installToastRecorder})(); window.__e2eToasts.length = 0`)
    await driver.findElement(By.css('button[type="submit"]')).click()
  }

  async function signOut() {
    await driver.executeScript('document.querySelector(\'button[aria-label="账号菜单"]\').click()')
    await waitFor('the sign-out item', () =>
        driver.executeScript(`const item = [...document.querySelectorAll('.el-dropdown-menu__item')].find((el) => el.textContent.trim() === '退出登录')
          if (item && item.getClientRects().length) { item.click(); return true }
          return false`),
    )
    await waitFor('the login view', async () => (await hash()) === '#/')
    await loginField('用户名或手机号')
  }

  test('the login view at 1160 × 638', async () => {
    await loginField('用户名或手机号')
    assert.deepEqual(await size(), { width: 1160, height: 638 })
    await checkLayout(driver, 'login-1160x638')
  })

  test('every seed user lands on a page they can use, at 1368 × 824 and at the smallest main window', async () => {
    for (const user of SEED_LANDINGS) {
      await signIn(user.username)
      await waitFor('the success toast', () => toastShown('登录成功，进入工作台'))
      await waitFor(`${user.username} on ${user.hash}`, async () => (await hash()) === user.hash)
      await waitFor(`the heading ${user.heading}`, () => pageHas(user.heading))
      await waitFor('the main window size', async () => (await size()).width === 1368)
      await checkLayout(driver, `${user.username}-1368x824`)
      // the main window cannot be made smaller than its minimum (1180 × 720)
      await invoke(driver, 'plugin:window|set_size', { width: 1160, height: 638 })
      const smallest = await waitFor('the smaller window', async () => {
        const now = await size()
        return now.width < 1368 ? now : null
      })
      await checkLayout(driver, `${user.username}-${smallest.width}x${smallest.height}`)
      await signOut()
    }
  })

  test('the layout check catches each fault in the host\'s web view, and passes the clean pages', async () => {
    for (const fixture of layoutFixtures) {
      await driver.executeScript('document.open(); document.write(arguments[0]); document.close()', fixture.html)
      if (fixture.setup) await driver.executeScript(fixture.setup)
      // the fixture drawn with its fonts, not a pause that a busy machine outlasts
      await driver.executeAsyncScript('const done = arguments[arguments.length - 1]; document.fonts.ready.then(() => requestAnimationFrame(() => requestAnimationFrame(() => done())))')
      await saveScreenshot(driver, `layout-fixture-${fixture.name}`)
      const { problems } = await layoutProblems(driver)
      const kinds = [...new Set(problems.map((p) => p.kind))]
      assert.deepEqual(kinds, fixture.expect ? [fixture.expect] : [], `${fixture.name}:\n${formatProblems(problems)}`)
    }
  })
})
