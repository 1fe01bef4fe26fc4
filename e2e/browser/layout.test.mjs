// The layout check itself, in Chromium: each fault page is caught with its
// kind, and the clean page passes; then every page of the administrator's
// menu passes it at the main window's sizes.
import { after, before, describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { FIXTURE_VIEWPORT, layoutFixtures } from '../layout/fixtures.mjs'
import { checkLayout, formatProblems, layoutProblems, saveScreenshot } from '../layout/index.mjs'
import { DEMO_PASSWORD, launchChromium, MAIN_WINDOW, SMALLEST_MAIN_WINDOW, standInAvailable, startBrowserRun } from './support.mjs'

describe('layout check in Chromium', () => {
  let browser, page
  before(async () => {
    browser = await launchChromium()
    page = await browser.newPage({ viewport: FIXTURE_VIEWPORT })
  })
  after(() => browser?.close())

  for (const fixture of layoutFixtures) {
    test(`${fixture.name}: ${fixture.expect ?? 'nothing found'}`, async () => {
      await page.setContent(fixture.html)
      if (fixture.setup) await page.evaluate(fixture.setup)
      await saveScreenshot(page, `layout-fixture-${fixture.name}`)
      const { problems } = await layoutProblems(page)
      const kinds = [...new Set(problems.map((p) => p.kind))]
      assert.deepEqual(kinds, fixture.expect ? [fixture.expect] : [], formatProblems(problems))
    })
  }
})

// Every page of the administrator's menu at the main window's working size and at its smallest.
describe('every menu page in Chromium', { skip: standInAvailable ? false : 'local-service is not in this checkout' }, () => {
  let run, context, page
  before(async () => {
    run = await startBrowserRun()
  })
  after(() => run?.stop(context))

  const group = (label) => page.locator('.menu-group', { has: page.locator('.menu-group__title', { hasText: label }) }).first()
  async function openGroup(label) {
    const el = group(label)
    if (!(await el.evaluate((e) => e.classList.contains('is-open')))) await el.locator('.menu-group__title').click()
  }

  for (const size of [MAIN_WINDOW, SMALLEST_MAIN_WINDOW]) {
    test(`the administrator's menu at ${size.width} × ${size.height}`, async () => {
      ;({ context, page } = await run.freshPage(context, { viewport: size }))
      await page.goto(`${run.site.url}/#/`)
      await page.locator('input[placeholder="用户名或手机号"]').fill('admin')
      await page.locator('input[placeholder="登录密码"]').fill(DEMO_PASSWORD)
      await page.getByRole('button', { name: '登录', exact: true }).click()
      await page.getByRole('heading', { name: '管理员工作台' }).waitFor()
      // the entries in the menu's order, each with its group (none for a top entry)
      const entries = (await page.locator('.menu-entry--top .menu-label').allTextContents()).map((label) => ({ label }))
      for (const g of await page.locator('.menu-group__title .menu-label').allTextContents()) {
        await openGroup(g)
        for (const label of await group(g).locator('.menu-group__entries .menu-label').allTextContents()) entries.push({ label, group: g })
      }
      assert.ok(entries.length > 20, `the menu: ${entries.map((e) => e.label).join(' ')}`)
      const failures = []
      for (const entry of entries) {
        if (entry.group) await openGroup(entry.group)
        await page.locator('.sidebar-menu .menu-entry', { hasText: entry.label }).first().click()
        // the entry marked as the current page (the first one already is: no change of address to wait for)
        await page.locator('.sidebar-menu .menu-entry[aria-current="page"]', { hasText: entry.label }).first().waitFor()
        try {
          await checkLayout(page, `menu-${size.width}x${size.height}-${entry.label}`)
        } catch (error) {
          failures.push(error.message)
        }
      }
      assert.deepEqual(failures, [])
    })
  }
})
