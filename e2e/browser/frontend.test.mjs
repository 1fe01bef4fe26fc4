// The built front end in Chromium against the stand-in service: start-up
// page, guards, sign-in and sign-out, expired login.
import { after, afterEach, before, beforeEach, describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { checkLayout } from '../layout/index.mjs'
import { DEMO_PASSWORD, hangMs, loadsDone, productDist, standInAvailable, startBrowserRun, toastShown } from './support.mjs'

const SESSION_KEY = 'qvd.desktop.auth-session.v1'
const REMEMBERED_KEY = 'qvd.desktop.remembered-login.v1'

describe('front end in Chromium', { skip: standInAvailable ? false : 'local-service is not in this checkout' }, () => {
  let run, site, ctl
  let context, page

  before(async () => {
    run = await startBrowserRun()
    ;({ site, ctl } = run)
  })

  after(() => run?.stop(context))

  beforeEach(async () => {
    ;({ context, page } = await run.freshPage(context))
  })
  // every test ends on a page a person could look at: check it
  afterEach(async (t) => {
    if (!page.isClosed()) await checkLayout(page, `frontend-${t.name}`)
  })

  const at = (hash) => `${site.url}/#${hash}`
  const hashOf = () => new URL(page.url()).hash
  async function waitForHash(expected) {
    await page.waitForFunction((h) => location.hash === h, expected, { timeout: hangMs(10000) })
  }

  async function signInThroughForm(username, password = DEMO_PASSWORD) {
    await page.getByPlaceholder('用户名或手机号').fill(username)
    await page.getByPlaceholder('登录密码').fill(password)
    await page.getByRole('button', { name: '登录' }).click()
  }

  test('start-up page: texts, then the 15 s hint while the first navigation waits on a held request', async () => {
    // a stored session makes the first navigation wait for users/current
    await page.goto(at('/'))
    await page.getByPlaceholder('用户名或手机号').waitFor()
    await signInThroughForm('admin')
    await waitForHash('#/workbench/admin')
    await ctl.rule({ path: '/api/users/current', neverAnswer: true })
    // Paused, so a slow machine's real time cannot bring the hint forward.
    await page.clock.install()
    await page.clock.pauseAt(Date.now() + 1000)
    await page.reload({ waitUntil: 'domcontentloaded' })
    assert.equal(await page.locator('html').getAttribute('lang'), 'zh-CN')
    assert.equal(await page.title(), '青禾智能管理系统')
    const startup = page.locator('#app-startup')
    assert.equal(await startup.getAttribute('role'), 'status')
    assert.equal(await startup.getAttribute('aria-live'), 'polite')
    assert.equal(await page.locator('#app-startup h1').textContent(), '青禾智能管理系统 2.0')
    assert.equal(await page.locator('#app-startup-message').textContent(), '正在加载，请稍候…')
    assert.equal(await page.locator('#app-startup-retry').isVisible(), false)
    await page.clock.fastForward(14000)
    assert.equal(await page.locator('#app-startup-message').textContent(), '正在加载，请稍候…')
    await page.clock.fastForward(1100)
    assert.equal(await page.locator('#app-startup-message').textContent(), '加载时间较长，请检查网络连接，或重新加载页面。')
    const retry = page.locator('#app-startup-retry')
    assert.equal(await retry.isVisible(), true)
    assert.equal(await retry.textContent(), '重新加载')
    assert.equal(await retry.getAttribute('href'), '')
    // time runs again for the layout check's settling
    await page.clock.resume()
  })

  test('the start-up section goes once the app has mounted', async () => {
    await ctl.rule({ path: '/api/health', delayHeadersMs: 1 })
    await page.goto(at('/'))
    await page.getByPlaceholder('用户名或手机号').waitFor()
    assert.equal(await page.locator('#app-startup').count(), 0)
    assert.equal(await page.title(), '青禾智能管理系统 · 登录')
  })

  test('guards: signed out to the login view, window routes open without a session, legacy redirects', async () => {
    await page.goto(at('/orders'))
    await page.getByPlaceholder('用户名或手机号').waitFor()
    assert.equal(hashOf(), '#/')
    await page.goto(at('/desktop-dialog/confirmation'))
    await page.getByText('未找到待确认操作。').waitFor()
    assert.equal(await page.title(), '青禾智能管理系统 · 确认操作')
    assert.equal(await page.evaluate(() => document.documentElement.classList.contains('is-desktop-dialog-window')), true)
    assert.equal(await page.evaluate(() => document.documentElement.classList.contains('is-desktop-runtime')), false)

    await page.goto(at('/'))
    await signInThroughForm('admin')
    await waitForHash('#/workbench/admin')
    await page.getByRole('navigation', { name: '主菜单' }).waitFor()
    assert.equal(await page.title(), '青禾智能管理系统 · 管理员工作台')
    await page.goto(at('/workbench'))
    await waitForHash('#/workbench/admin')
    await page.goto(at('/tour/resources'))
    await waitForHash('#/ground-agents')
    await page.goto(at('/customer-balance'))
    await waitForHash('#/customers')
  })

  test('a staff member without dashboard.view lands on the first page the menu offers, and stays off closed pages', async () => {
    await page.goto(at('/'))
    await signInThroughForm('staff')
    await waitForHash('#/messages')
    await page.getByRole('navigation', { name: '主菜单' }).waitFor()
    await page.goto(at('/enterprise/logs'))
    await waitForHash('#/messages')
    await page.goto(at('/no-access'))
    await waitForHash('#/messages')
    // the landing page is built now: sign out through the account menu
    await page.getByRole('button', { name: '账号菜单' }).click()
    await page.getByRole('menuitem', { name: '退出登录' }).click()
    await waitForHash('#/')
  })

  test('sign-in with the box ticked stores the session and the user name only; reload restores; sign-out forgets the session', async () => {
    await page.goto(at('/'))
    await page.getByPlaceholder('用户名或手机号').waitFor()
    await signInThroughForm('admin', 'not-the-password')
    await page.getByRole('alert').waitFor()
    assert.match(await page.getByRole('alert').textContent(), /^用户名或密码错误/)

    await signInThroughForm('finance')
    await waitForHash('#/workbench/finance')
    const stored = await page.evaluate(([s, r]) => [localStorage.getItem(s), localStorage.getItem(r)], [SESSION_KEY, REMEMBERED_KEY])
    const session = JSON.parse(stored[0])
    assert.equal(session.v, 1)
    assert.ok(session.token)
    assert.equal(session.user.role, '财务')
    assert.deepEqual(JSON.parse(stored[1]), { v: 2, username: 'finance' })
    assert.ok(!stored.join('').includes(DEMO_PASSWORD))

    await page.reload()
    await page.getByRole('navigation', { name: '主菜单' }).waitFor()
    assert.equal(hashOf(), '#/workbench/finance')

    await page.getByRole('button', { name: '账号菜单' }).click()
    await page.getByRole('menuitem', { name: '退出登录' }).click()
    await waitForHash('#/')
    assert.equal(await page.getByPlaceholder('用户名或手机号').inputValue(), 'finance')
    assert.equal(await page.getByPlaceholder('登录密码').inputValue(), '')
    assert.equal(await page.evaluate((s) => localStorage.getItem(s), SESSION_KEY), null)
    const logged = await ctl.requests()
    assert.ok(logged.some((r) => r.path === '/api/users/logout' && r.hasAuthorization))
  })

  test('three parallel 401 answers raise one expiry and one toast, back at the login view', async () => {
    await page.goto(at('/'))
    await signInThroughForm('admin')
    await waitForHash('#/workbench/admin')
    // the landing page's own loads must be done: a 401 among them would cancel the calls below
    await loadsDone(page, async () =>
      (await page.getByRole('heading', { name: '管理员工作台' }).isVisible()) && !(await page.locator('.el-loading-mask:visible').count()))
    await page.evaluate(() => {
      window.__expired = 0
      window.addEventListener('qvd:authentication-expired', () => (window.__expired += 1))
    })
    // Only these three calls are refused: a late request of the page (a refresh
    // on focus, say) answered 401 first would cancel them before their answers.
    await ctl.rule({ method: 'GET', path: '/api/users/current', fail: { status: 401 }, times: 3 })
    const outcomes = await page.evaluate(async () => {
      const calls = [1, 2, 3].map(() => window.__qvdTest.api.currentUser().then(() => 'ok', (e) => `${e.status}`))
      return Promise.all(calls)
    })
    assert.ok(outcomes.includes('401'))
    await waitForHash('#/')
    const expiredToast = page.locator('.el-message').filter({ hasText: '登录状态已失效，请重新登录' })
    await expiredToast.first().waitFor()
    assert.equal(await page.evaluate(() => window.__expired), 1)
    assert.equal(await expiredToast.count(), 1)
    assert.equal((await expiredToast.textContent()).trim(), '登录状态已失效，请重新登录')
    assert.equal(await page.locator('.el-message .el-badge').count(), 0)
    assert.equal(await page.evaluate((s) => localStorage.getItem(s), SESSION_KEY), null)
  })
})

describe('the product front end in Chromium', { skip: standInAvailable ? false : 'local-service is not in this checkout' }, () => {
  let run, site

  before(async () => {
    // the test run's address handed to the product build, which must not take it
    run = await startBrowserRun({ dist: productDist })
    site = run.site
  })
  after(() => run?.stop())

  test('keeps its built-in service address when the page is handed another', async () => {
    const { context, page } = await run.freshPage()
    try {
      await page.goto(`${site.url}/#/`)
      // the address was handed
      assert.equal(await page.evaluate(() => typeof window.__mirovelE2eSettings?.apiBaseUrl), 'string')
      // whatever listens on the built-in address must not answer this test
      await page.route('http://127.0.0.1:8787/**', (route) => route.abort())
      const login = page.waitForRequest((r) => r.url().endsWith('/users/login') && r.method() === 'POST')
      await page.getByPlaceholder('用户名或手机号').fill('admin')
      await page.getByPlaceholder('登录密码').fill(DEMO_PASSWORD)
      await page.getByRole('button', { name: '登录' }).click()
      assert.equal((await login).url(), 'http://127.0.0.1:8787/api/users/login')
      await toastShown(page, '无法连接服务器，请检查网络连接后重试')
      assert.deepEqual((await run.ctl.requests()).map((r) => r.path), [])
    } finally {
      await context.close()
    }
  })
})
