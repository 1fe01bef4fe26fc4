// The layout check itself, in Chromium: each fault page is caught with its
// kind, and the clean page passes.
import { after, before, describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { FIXTURE_VIEWPORT, layoutFixtures } from '../layout/fixtures.mjs'
import { formatProblems, layoutProblems, saveScreenshot } from '../layout/index.mjs'
import { launchChromium } from './support.mjs'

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
      await saveScreenshot(page, `layout-fixture-${fixture.name}`)
      const { problems } = await layoutProblems(page)
      const kinds = [...new Set(problems.map((p) => p.kind))]
      assert.deepEqual(kinds, fixture.expect ? [fixture.expect] : [], formatProblems(problems))
    })
  }
})
