// Where every seed user lands, at the main window's working sizes, in
// Chromium against the stand-in: the page must be one they can use, with
// every part reachable and nothing cut or overlapping (the layout check).
import { after, afterEach, before, beforeEach, describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { checkLayout } from '../layout/index.mjs'
import { DEMO_PASSWORD, hangMs, recordToasts, SEED_LANDINGS, standInAvailable, startBrowserRun, toastShown } from './support.mjs'

// the main window's working sizes
const SIZES = [
  { width: 1160, height: 638 },
  { width: 1368, height: 824 },
]

describe('landing pages in Chromium', { skip: standInAvailable ? false : 'local-service is not in this checkout' }, () => {
  let run, site, ctl, service
  let context, page

  before(async () => {
    run = await startBrowserRun()
    ;({ site, ctl, service } = run)
  })
  after(() => run?.stop(context))
  beforeEach(async () => {
    ;({ context, page } = await run.freshPage(context, { viewport: SIZES[1] }))
  })
  afterEach(async (t) => {
    if (!page.isClosed()) await checkLayout(page, `landing-${t.name}`)
  })

  const toast = (text) => page.locator('.el-message').filter({ hasText: text })
  async function signIn(username) {
    await page.goto(`${site.url}/#/`)
    await page.getByPlaceholder('用户名或手机号').fill(username)
    await page.getByPlaceholder('登录密码').fill(DEMO_PASSWORD)
    await page.getByRole('button', { name: '登录' }).click()
  }
  const waitForHash = (hash) => page.waitForFunction((h) => location.hash === h, hash, { timeout: hangMs(15000) })
  /** A page the signed-in user may open that is not built yet, other than the one shown; null once there is none. */
  const unbuiltPage = () =>
    page.evaluate(async () => (await window.__qvdTest.unbuiltPages()).find((path) => `#${path}` !== location.hash) ?? null)

  test('the login view at the sign-in size', async () => {
    await page.setViewportSize({ width: 1160, height: 638 })
    await page.goto(`${site.url}/#/`)
    await page.getByPlaceholder('用户名或手机号').waitFor()
    await checkLayout(page, 'login-1160x638')
  })

  test('every seed user lands on a page they can use, at both working sizes', async () => {
    for (const user of SEED_LANDINGS) {
      // signing in changes no data: a fresh context is enough between users
      await context.close()
      context = await run.browser.newContext({ locale: 'zh-CN', timezoneId: 'America/New_York', viewport: SIZES[1] })
      await recordToasts(context)
      page = await context.newPage()
      await signIn(user.username)
      await toastShown(page, '登录成功，进入工作台')
      await waitForHash(user.hash)
      await page.getByRole('navigation', { name: '主菜单' }).waitFor()
      await page.getByRole('heading', { name: user.heading }).first().waitFor({ timeout: hangMs(15000) })
      for (const size of [...SIZES].reverse()) {
        await page.setViewportSize(size)
        await checkLayout(page, `${user.username}-${size.width}x${size.height}`)
      }
    }
  })

  test('a page not open yet leads back to the workbench, or to the first page for a user without one', async (t) => {
    await signIn('admin')
    await waitForHash('#/workbench/admin')
    const unbuilt = await unbuiltPage()
    if (!unbuilt) return t.skip('every page is built')
    await page.goto(`${site.url}/#${unbuilt}`)
    await page.getByText('此页面尚未开放').waitFor()
    await page.getByRole('button', { name: '返回工作台' }).click()
    await waitForHash('#/workbench/admin')

    await page.goto(`${site.url}/#/`)
    await page.getByRole('button', { name: '账号菜单' }).click()
    await page.getByRole('menuitem', { name: '退出登录' }).click()
    await signIn('staff')
    await waitForHash('#/messages')
    // the landing page itself offers no way back to itself
    assert.equal(await page.getByRole('button', { name: /^返回/ }).count(), 0)
    const unbuiltForStaff = await unbuiltPage()
    if (!unbuiltForStaff) return t.diagnostic('staff may open no page that is not built')
    await page.goto(`${site.url}/#${unbuiltForStaff}`)
    await page.getByText('此页面尚未开放').waitFor()
    await page.getByRole('button', { name: '返回首页' }).click()
    await waitForHash('#/messages')
    // the workbench is closed to staff: asking for it lands on the same first page
    await page.goto(`${site.url}/#/workbench`)
    await waitForHash('#/messages')
  })

  test('pages without the shell (frame twins) scroll too and lead back', async () => {
    await signIn('admin')
    await waitForHash('#/workbench/admin')
    const unbuilt = await unbuiltPage()
    await page.goto(`${site.url}/#/frame/workbench/admin`)
    await page.getByRole('heading', { name: '管理员工作台' }).waitFor()
    await checkLayout(page, 'frame-workbench-admin')
    if (unbuilt) {
      await page.goto(`${site.url}/#/frame${unbuilt}`)
      await page.getByText('此页面尚未开放').waitFor()
      await checkLayout(page, 'frame-unbuilt-page')
      await page.getByRole('button', { name: '返回工作台' }).click()
      await waitForHash('#/workbench/admin')
    }
  })

  test('a user who may open no page sees the no-access view without the success toast', async () => {
    // the staff profile with a code that opens no page
    const login = await fetch(`${service.url}/api/users/login`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ username: 'staff', password: DEMO_PASSWORD, client_type: 'enterprise_desktop' }),
    }).then((r) => r.json())
    const current = await fetch(`${service.url}/api/users/current`, { headers: { Authorization: `Bearer ${login.data.token}` } }).then((r) => r.json())
    const profile = { ...current.data, permissions: ['message.read'], menus: [], role_data: { ...current.data.role_data, permissions: ['message.read'], menus: [] } }
    await ctl.rule({ method: 'GET', path: '/api/users/current', fail: { status: 200, body: { code: 0, message: 'success', data: profile, errors: null } } })
    await signIn('staff')
    await waitForHash('#/no-access')
    await page.getByText('当前账号没有可访问的页面').waitFor()
    // the landing is decided with the toast: once the page has drawn a frame after it, a toast would be there
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0))))
    assert.equal(await toast('登录成功，进入工作台').count(), 0)
    // nor was it shown and gone again
    assert.deepEqual(await page.evaluate(() => window.__e2eToasts.filter((t) => t.includes('登录成功'))), [])
    // the view is where this user stays: it is the one page with nothing but the way out
    await checkLayout(page, 'no-access', { allowDeadEnd: true })
    await page.getByRole('button', { name: '退出登录' }).click()
    await waitForHash('#/')
  })
})
