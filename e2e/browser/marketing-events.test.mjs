// The marketing events page in Chromium against the stand-in, as the
// administrator: an event with two routes whose change fails half-way and shows
// the true state; invitations, a walk-in, a check-in refused while upcoming
// and one on an ongoing event, a plan change, the export.
import { after, before, describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { readFile } from 'node:fs/promises'
import { checkLayout } from '../layout/index.mjs'
import { DEMO_PASSWORD, standInAvailable, startBrowserRun, toastShown } from './support.mjs'

describe('marketing events in Chromium', { skip: standInAvailable ? false : 'local-service is not in this checkout' }, () => {
  let run, context, page

  before(async () => {
    run = await startBrowserRun()
    ;({ context, page } = await run.freshPage(context, { viewport: { width: 1368, height: 824 }, acceptDownloads: true }))
    await page.goto(`${run.site.url}/#/`)
    await page.getByPlaceholder('用户名或手机号').fill('admin')
    await page.getByPlaceholder('登录密码').fill(DEMO_PASSWORD)
    await page.getByRole('button', { name: '登录' }).click()
    await page.waitForFunction(() => !location.hash.startsWith('#/login') && location.hash !== '#/', null, { timeout: 15000 })
  })
  after(() => run?.stop(context))

  const rows = () => page.locator('.activity-page__card .el-table__body-wrapper tbody tr')
  const drawer = () => page.locator('.activity-page__drawer')
  const dialog = (title) => page.locator('.el-dialog').filter({ has: page.locator('.el-dialog__title', { hasText: title }) }).last()
  const pick = async (select, option) => {
    await select.click()
    await page.locator('.el-select-dropdown:visible .el-select-dropdown__item').filter({ hasText: option }).first().click()
  }

  test('an event with two routes, a failed product change, invitations and check-ins', async () => {
    await page.goto(`${run.site.url}/#/marketing/activities`)
    await rows().first().waitFor()
    await checkLayout(page, 'marketing-events-page')

    // a new event with two routes
    await page.locator('.activity-page__create').click()
    const form = dialog('新建活动')
    await form.getByPlaceholder('请输入活动名称').fill('夏日品鉴会')
    await form.getByPlaceholder('请输入活动地点').fill('朝阳总店')
    await form.getByPlaceholder('填写活动安排、邀约说明等').fill('现场讲解')
    const productRows = form.locator('.activity-page__product')
    const first = await (async () => {
      await productRows.nth(0).locator('.el-select').click()
      const item = page.locator('.el-select-dropdown:visible .el-select-dropdown__item').first()
      const name = (await item.innerText()).trim()
      await item.click()
      return name
    })()
    await productRows.nth(0).getByPlaceholder('活动价').fill('1999')
    await form.getByRole('button', { name: '添加产品' }).click()
    await productRows.nth(1).locator('.el-select').click()
    const second = page.locator('.el-select-dropdown:visible .el-select-dropdown__item').nth(1)
    const secondName = (await second.innerText()).trim()
    await second.click()
    await productRows.nth(1).getByPlaceholder('活动价').fill('2999')
    await checkLayout(page, 'marketing-event-form')
    await form.getByRole('button', { name: '保存' }).click()
    await toastShown(page, '活动已创建')
    await drawer().getByRole('tab', { name: '邀约客户列表' }).waitFor()

    // change the price of the second route with the add failing: the drawer shows what the server holds
    await run.ctl.rule({ method: 'POST', path: '/api/huixiao/events/*', fail: { status: 500, body: { code: 500, message: '线路保存失败' } }, times: 1 })
    await drawer().getByRole('button', { name: '编辑活动' }).click()
    const edit = dialog('编辑活动')
    await edit.locator('.activity-page__product').nth(1).getByPlaceholder('活动价').fill('2599')
    await edit.getByRole('button', { name: '保存' }).click()
    await toastShown(page, '线路保存失败')
    await toastShown(page, '活动产品未全部保存')
    await edit.getByRole('button', { name: '取消' }).click()
    await drawer().getByRole('tab', { name: '活动线路' }).click()
    await drawer().locator('.activity-card').first().waitFor()
    const cards = await drawer().locator('.activity-card h4').allInnerTexts()
    assert.deepEqual(cards, [first], 'the unchanged route stays; the failed one is not shown as saved')
    void secondName

    // a walk-in on an ongoing event, checked in at once; then the invitation list exported
    await drawer().getByRole('tab', { name: '邀约客户列表' }).click()
    await drawer().getByRole('button', { name: '临时邀约' }).click()
    const walkIn = dialog('临时邀约')
    await walkIn.getByPlaceholder('请输入客户姓名').fill('=现场客户')
    await walkIn.getByPlaceholder('请输入手机号').fill('13900002222')
    await walkIn.getByRole('button', { name: '确认临时邀约' }).click()
    await toastShown(page, '请选择归属门店')
    await walkIn.locator('.el-select').click()
    await page.locator('.el-select-dropdown:visible .el-select-dropdown__item').first().click()
    await checkLayout(page, 'marketing-temporary-dialog')
    await walkIn.getByRole('button', { name: '确认临时邀约' }).click()
    await toastShown(page, '临时邀约已添加')
    await drawer().locator('tr', { hasText: '=现场客户' }).getByText('已签到').waitFor()
    await checkLayout(page, 'marketing-event-drawer')
    const download = page.waitForEvent('download')
    await drawer().getByRole('button', { name: '导出' }).first().click()
    const file = await download
    assert.equal(file.suggestedFilename(), '夏日品鉴会-邀约客户.csv')
    const csv = await readFile(await file.path(), 'utf8')
    assert.match(csv, /'=现场客户/)
    await drawer().getByRole('button', { name: '关闭' }).click()
  })

  test('an upcoming event refuses check-in; an ongoing one takes it; a plan change', async () => {
    await page.goto(`${run.site.url}/#/marketing/activities`)
    await pick(page.locator('.activity-page__filters .el-select'), '即将开始')
    await rows().first().getByRole('button', { name: '详情' }).click()
    await drawer().getByRole('button', { name: '临时邀约' }).click()
    const walkIn = dialog('临时邀约')
    assert.equal(await walkIn.locator('.el-checkbox input').isDisabled(), true)
    await walkIn.getByPlaceholder('请输入客户姓名').fill('预约客户')
    await walkIn.getByPlaceholder('请输入手机号').fill('13900003333')
    await walkIn.locator('.el-select').click()
    await page.locator('.el-select-dropdown:visible .el-select-dropdown__item').first().click()
    await walkIn.getByRole('button', { name: '确认临时邀约' }).click()
    await toastShown(page, '临时邀约已添加')
    const row = drawer().locator('tr', { hasText: '预约客户' })
    assert.equal(await row.getByRole('button', { name: '签到' }).isDisabled(), true)
    await drawer().getByRole('button', { name: '关闭' }).click()

    await pick(page.locator('.activity-page__filters .el-select'), '进行中')
    await rows().filter({ hasText: '春季康养旅游品鉴会' }).getByRole('button', { name: '详情' }).click()
    const pending = drawer().locator('#pane-invitations tbody tr').filter({ hasText: '未签到' }).first()
    const name = (await pending.locator('td').nth(1).innerText()).trim()
    await pending.getByRole('button', { name: '签到' }).click()
    await toastShown(page, `${name}已签到`)
    await drawer().locator('#pane-invitations tbody tr').first().getByRole('button', { name: '修改' }).click()
    const plan = dialog('修改计划参加时间')
    await plan.getByText('下午').click()
    await plan.getByPlaceholder('请输入备注').fill('改到下午')
    await checkLayout(page, 'marketing-plan-dialog')
    await plan.getByRole('button', { name: '保存' }).click()
    await toastShown(page, '邀约信息已更新')
    await drawer().getByRole('button', { name: '添加邀约' }).click()
    const picker = dialog('添加邀约')
    await picker.locator('.el-table__body tbody tr').first().waitFor()
    await checkLayout(page, 'marketing-invite-dialog')
    await picker.locator('.el-table__body tbody tr').filter({ hasText: '未邀约' }).first().locator('.el-checkbox').click()
    await picker.getByRole('button', { name: '确认添加' }).click()
    await toastShown(page, '已向 1 位客户发出邀约')
    await drawer().getByRole('tab', { name: '已签到客户' }).click()
    await drawer().locator('.activity-group').first().waitFor()
    await checkLayout(page, 'marketing-checkins')
  })
})
