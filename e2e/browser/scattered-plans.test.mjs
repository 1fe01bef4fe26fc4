// The scattered-tour plan page in Chromium against the stand-in, as the
// planner: a fully paid plan confirmed with its trip length, another rejected,
// an unpaid one that cannot be confirmed, and the export of the page.
import { after, before, describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { readFile } from 'node:fs/promises'
import { checkLayout } from '../layout/index.mjs'
import { DEMO_PASSWORD, hangMs, standInAvailable, startBrowserRun, toastShown } from './support.mjs'

describe('scattered-tour plans in Chromium', { skip: standInAvailable ? false : 'local-service is not in this checkout' }, () => {
  let run, context, page

  before(async () => {
    run = await startBrowserRun()
    ;({ context, page } = await run.freshPage(context, { viewport: { width: 1368, height: 824 }, acceptDownloads: true }))
    await page.goto(`${run.site.url}/#/`)
    await page.getByPlaceholder('用户名或手机号').fill('planner')
    await page.getByPlaceholder('登录密码').fill(DEMO_PASSWORD)
    await page.getByRole('button', { name: '登录' }).click()
    await page.waitForFunction(() => !location.hash.startsWith('#/login') && location.hash !== '#/', null, { timeout: hangMs(15000) })
  })
  after(() => run?.stop(context))

  const rows = () => page.locator('.scattered-plans__table .el-table__body-wrapper tbody tr')
  const pendingRows = () => rows().filter({ hasText: '待确认' })

  test('confirm a paid plan, reject another, no confirm for an unpaid one, export the page', async () => {
    await page.goto(`${run.site.url}/#/scattered-tour-plans`)
    await rows().first().waitFor()
    await checkLayout(page, 'scattered-plans-page')
    const unpaid = pendingRows().filter({ hasText: '未确认全款' }).first()
    assert.equal(await unpaid.locator('.scattered-plans__confirm').isDisabled(), true)

    const paid = pendingRows().filter({ hasText: '已确认全款' }).first()
    const orderNo = (await paid.locator('td').nth(1).innerText()).trim()
    await paid.locator('.scattered-plans__confirm').click()
    const dialog = page.locator('.el-dialog.scattered-plan, .scattered-plan.el-dialog').first()
    await dialog.getByText('报名人信息').waitFor()
    await checkLayout(page, 'scattered-plans-confirm')
    await dialog.locator('.scattered-decision__days input').fill('6')
    await dialog.locator('.scattered-decision__remark textarea').fill('核对无误')
    await dialog.locator('.scattered-plan__confirm').click()
    await toastShown(page, '散客计划已确认')
    await rows().filter({ hasText: orderNo }).filter({ hasText: '已确认' }).filter({ hasText: '钱立' }).first().waitFor()

    const other = pendingRows().first()
    const otherNo = (await other.locator('td').nth(1).innerText()).trim()
    await other.locator('.scattered-plans__reject').click()
    await dialog.getByText('驳回备注').waitFor()
    await dialog.locator('.scattered-decision__remark textarea').fill('证件不全')
    await dialog.locator('.scattered-plan__confirm').click()
    await toastShown(page, '散客计划已驳回')
    await rows().filter({ hasText: otherNo }).filter({ hasText: '已驳回' }).first().waitFor()

    const [download] = await Promise.all([page.waitForEvent('download'), page.locator('.scattered-plans__export').click()])
    assert.match(download.suggestedFilename(), /^散客计划-\d{4}-\d{2}-\d{2}\.csv$/)
    const csv = await readFile(await download.path(), 'utf8')
    assert.ok(csv.includes(orderNo) && csv.includes('核对无误') && csv.includes('证件不全'))
  })
})
