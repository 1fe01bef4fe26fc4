// The login view and the shell in Chromium (browser mode) against the stand-in.
import { after, afterEach, before, beforeEach, describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { checkLayout } from '../layout/index.mjs'
import { DEMO_PASSWORD, hangMs, settled, standInAvailable, startBrowserRun, toastShown } from './support.mjs'

const REMEMBERED_KEY = 'qvd.desktop.remembered-login.v1'

describe('login view and shell in Chromium', { skip: standInAvailable ? false : 'local-service is not in this checkout' }, () => {
  let run, site, ctl
  let context, page

  before(async () => {
    run = await startBrowserRun()
    ;({ site, ctl } = run)
  })

  after(() => run?.stop(context))

  beforeEach(async () => {
    ;({ context, page } = await run.freshPage(context, { viewport: { width: 1368, height: 824 } }))
  })
  afterEach(async (t) => {
    if (!page.isClosed()) await checkLayout(page, `shell-${t.name}`)
  })

  const at = (hash) => `${site.url}/#${hash}`
  const waitForHash = (expected) => page.waitForFunction((h) => location.hash === h, expected, { timeout: hangMs(10000) })
  const user = () => page.getByPlaceholder('用户名或手机号')
  const password = () => page.getByPlaceholder('登录密码')
  const toast = (text) => page.locator('.el-message').filter({ hasText: text })
  const loginRequests = async () => (await ctl.requests()).filter((r) => r.path === '/api/users/login')

  async function signIn(name) {
    await page.goto(at('/'))
    await user().fill(name)
    await password().fill(DEMO_PASSWORD)
    await page.getByRole('button', { name: '登录' }).click()
  }

  async function signOut() {
    await page.getByRole('button', { name: '账号菜单' }).click()
    await page.getByRole('menuitem', { name: '退出登录' }).click()
    await waitForHash('#/')
  }

  test('wrong password, then sign-in with "记住账号": the store manager\'s menu; the name is remembered', async () => {
    await page.goto(at('/'))
    await user().waitFor()
    const remember = page.getByRole('checkbox', { name: '记住账号' })
    assert.equal(await remember.isChecked(), true)
    assert.equal(await page.title(), '青禾智能管理系统 · 登录')

    await user().fill('   ')
    await password().fill('x')
    await page.getByRole('button', { name: '登录' }).click()
    await toast('请输入用户名或手机号和密码').waitFor()
    assert.equal((await loginRequests()).length, 0)

    await user().fill('  manager ')
    await password().fill('wrong-password')
    await page.getByRole('button', { name: '登录' }).click()
    await toast('用户名或密码错误').waitFor()
    assert.equal(await page.evaluate(() => location.hash), '#/')
    assert.equal(await user().inputValue(), '  manager ')

    await password().fill(DEMO_PASSWORD)
    await page.getByRole('button', { name: '登录' }).click()
    await toastShown(page, '登录成功，进入工作台')
    await waitForHash('#/workbench/store')
    const nav = page.getByRole('navigation', { name: '主菜单' })
    await nav.waitFor()
    assert.ok(await nav.getByRole('button', { name: '本店工作台' }).isVisible())
    assert.ok(await nav.getByRole('button', { name: '本店管理' }).isVisible())
    assert.equal(await nav.getByRole('button', { name: '财务中心' }).count(), 0)
    assert.equal(await page.locator('html').getAttribute('data-window-profile'), 'main')

    // a group opens on navigation and stays open
    await nav.getByRole('button', { name: '订单管理' }).click()
    await nav.getByRole('button', { name: '旅游订单' }).click()
    await waitForHash('#/orders')
    assert.equal(await nav.getByRole('button', { name: '旅游订单' }).getAttribute('aria-current'), 'page')

    await signOut()
    assert.deepEqual(JSON.parse(await page.evaluate((k) => localStorage.getItem(k), REMEMBERED_KEY)), { v: 2, username: 'manager' })
    assert.equal(await user().inputValue(), 'manager')
    assert.equal(await password().inputValue(), '')
  })

  test('Enter pressed twice sends one sign-in', async () => {
    // the first sign-in is held at the stand-in, so the second press meets it under way
    await ctl.rule({ path: '/api/users/login', holdUntilReleased: true, times: 1 })
    await page.goto(at('/'))
    await user().fill('admin')
    await password().fill(DEMO_PASSWORD)
    await password().press('Enter')
    await password().press('Enter')
    await settled('the held sign-in', async () => assert.equal((await ctl.held()).waiting, 1))
    await ctl.release()
    await waitForHash('#/workbench/admin')
    // the landing's loads go out after both presses: once one has arrived, a second sign-in would be in the log
    const logins = await settled('a load of the landing page', async () => {
      const log = await ctl.requests()
      assert.ok(log.some((r) => r.path !== '/api/users/login'), 'no request after the sign-in yet')
      return log.filter((r) => r.path === '/api/users/login')
    })
    assert.equal(logins.length, 1)
  })

  test('the bell shows 99+ for 150 unread and leads to the messages', async () => {
    await ctl.rule({
      method: 'GET',
      path: '/api/messages/unread-count',
      fail: { status: 200, body: { code: 0, message: 'success', data: { count: 150 }, errors: null } },
    })
    await signIn('admin')
    const badge = page.getByTestId('unread-badge')
    await badge.waitFor()
    assert.equal(await badge.textContent(), '99+')
    await page.locator('.notification-bell').click()
    await waitForHash('#/messages')
  })

  test('sign-out with a failing users/logout still returns to the login view', async () => {
    await signIn('finance')
    await waitForHash('#/workbench/finance')
    await ctl.rule({ path: '/api/users/logout', fail: { status: 500 } })
    await signOut()
    await user().waitFor()
    assert.equal(await page.evaluate(() => localStorage.getItem('qvd.desktop.auth-session.v1')), null)
    assert.ok((await ctl.requests()).some((r) => r.path === '/api/users/logout'))
  })
})
