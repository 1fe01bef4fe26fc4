// The marketing events page in Chromium against the stand-in, as the
// administrator: an event with two routes whose change fails half-way and shows
// the true state; invitations, a walk-in, a check-in refused while upcoming
// and one on an ongoing event, a plan change, the export; on the coupons page
// a percentage batch made and handed out, a gift distribution failed once and
// repeated (one hand-out), a package issued and cancelled, the export; a
// distributor who is no administrator cannot hand out to every customer.
import { after, before, describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { readFile } from 'node:fs/promises'
import { checkLayout } from '../layout/index.mjs'
import { DEMO_PASSWORD, hangMs, optionsOf, pickOption, standInAvailable, startBrowserRun, toastShown } from './support.mjs'
import { agencyDate } from '../time.mjs'

describe('marketing events in Chromium', { skip: standInAvailable ? false : 'local-service is not in this checkout' }, () => {
  let run, context, page

  before(async () => {
    run = await startBrowserRun()
    ;({ context, page } = await run.freshPage(context, { viewport: { width: 1368, height: 824 }, acceptDownloads: true }))
    await page.goto(`${run.site.url}/#/`)
    await page.getByPlaceholder('用户名或手机号').fill('admin')
    await page.getByPlaceholder('登录密码').fill(DEMO_PASSWORD)
    await page.getByRole('button', { name: '登录' }).click()
    await page.waitForFunction(() => !location.hash.startsWith('#/login') && location.hash !== '#/', null, { timeout: hangMs(15000) })
  })
  after(() => run?.stop(context))

  const rows = () => page.locator('.activity-page__card .el-table__body-wrapper tbody tr')
  const drawer = () => page.locator('.activity-page__drawer')
  const dialog = (title) => page.locator('.el-dialog').filter({ has: page.locator('.el-dialog__title', { hasText: title }) }).last()
  const pick = (select, option) => pickOption(page, select, option)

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
    const first = await pick(productRows.nth(0), 0)
    await productRows.nth(0).getByPlaceholder('活动价').fill('1999')
    await form.getByRole('button', { name: '添加产品' }).click()
    const secondName = await pick(productRows.nth(1), 1)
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
    await pick(walkIn, 0)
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
    await pick(walkIn, 0)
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

  const couponRows = () => page.locator('.coupon-page__panel .el-table__body-wrapper tbody tr')
  const couponTab = async (label) => {
    await page.locator('.coupon-page__panel .el-tabs__item', { hasText: label }).click()
    await couponRows().first().waitFor()
  }
  const chooseCustomer = (scope, index = 0) => pickOption(page, scope.locator('.el-form-item', { hasText: '选择客户' }), index, { multiple: true })
  const fillDay = async (scope, label, day) => {
    const input = scope.locator('.el-form-item', { hasText: label }).locator('input')
    await input.fill(day)
    await input.press('Enter')
  }

  test('coupons: a percentage batch handed out, a gift repeated after a failure, a package issued and cancelled, the export', async () => {
    await page.goto(`${run.site.url}/#/customer-coupons`)
    await couponRows().first().waitFor()
    await checkLayout(page, 'coupons-page')

    await page.getByRole('button', { name: '新增优惠券' }).click()
    const form = dialog('新增优惠券')
    await form.getByPlaceholder('请输入优惠券名称').fill('夏季九折券')
    await pick(form.locator('.el-form-item', { hasText: '券类型' }).locator('.el-select'), '折扣券')
    await form.getByPlaceholder('例如 0.85（即 8.5 折）').fill('0.85')
    await form.locator('.el-form-item', { hasText: '创建数量' }).locator('input').fill('5')
    await fillDay(form, '生效日期', '2026-01-01')
    await fillDay(form, '失效日期', '2027-12-31')
    await checkLayout(page, 'coupon-batch-form')
    await form.getByRole('button', { name: '保存' }).click()
    await toastShown(page, '优惠券已创建')
    await page.getByPlaceholder('搜索名称、客户、订单或使用场景').fill('夏季九折券')
    const batch = couponRows().filter({ hasText: '夏季九折券' })
    await batch.waitFor()
    assert.match(await batch.innerText(), /折扣券[\s\S]*5/)

    // every customer is more than five coupons; one chosen customer is not
    await batch.getByRole('button', { name: '发放' }).click()
    const share = dialog('发放优惠券给客户')
    // the customer count answered, or what the dialog says instead
    const estimate = share.locator('.distribution-form__estimate')
    await estimate.filter({ hasNotText: '正在查询客户人数' }).waitFor()
    assert.match(await estimate.innerText(), /位客户，/)
    await share.getByRole('button', { name: '确认发放' }).click()
    await toastShown(page, '可发放数量不足，当前最多可发放 5张')
    await share.getByText('指定客户').click()
    await chooseCustomer(share)
    await checkLayout(page, 'coupon-distribution-dialog')
    await share.getByRole('button', { name: '确认发放' }).click()
    await toastShown(page, '发放成功')

    // a gift: the first try fails, the repeat carries the same key and hands out once
    await couponTab('礼品')
    const gift = couponRows().filter({ hasText: '定制保温杯' })
    await gift.getByRole('button', { name: '发放' }).click()
    const giftShare = dialog('发放礼品给客户')
    await giftShare.getByText('指定客户').click()
    await chooseCustomer(giftShare)
    await run.ctl.clearRequests()
    await run.ctl.rule({ method: 'POST', path: '/api/coupon-gifts/*', fail: { status: 503, body: { code: 503, message: '营销服务繁忙' } }, times: 1 })
    await giftShare.getByRole('button', { name: '确认发放' }).click()
    await toastShown(page, '营销服务繁忙')
    await giftShare.getByRole('button', { name: '确认发放' }).click()
    await toastShown(page, '发放成功')
    const keys = (await run.ctl.requests()).filter((r) => r.method === 'POST' && r.path.endsWith('/distribute')).map((r) => r.body.idempotency_key)
    assert.equal(keys.length, 2)
    assert.equal(keys[0], keys[1])
    await gift.filter({ hasText: '79' }).waitFor()

    // a package issued, then its issue cancelled
    await couponTab('券包')
    await couponRows().filter({ hasText: '新客见面礼包' }).getByRole('button', { name: '发放' }).click()
    const issue = dialog('发放券包')
    // the first customer holds this package already (one per customer)
    await chooseCustomer(issue, 1)
    await issue.locator('textarea').fill('会员日')
    await checkLayout(page, 'coupon-package-issue')
    await issue.getByRole('button', { name: '确认发放' }).click()
    await toastShown(page, '券包发放成功')
    await page.getByRole('button', { name: '新增券包' }).click()
    const pkg = dialog('新增券包')
    await pkg.getByRole('button', { name: '添加内容' }).click()
    await pkg.locator('.catalog-remote-select').click()
    await (await optionsOf(pkg.locator('.catalog-remote-select'))).first().waitFor()
    await checkLayout(page, 'coupon-package-form')
    await pkg.locator('.el-dialog__title').click()
    await pkg.getByRole('button', { name: '取消' }).click()

    await couponTab('发放记录')
    await couponRows().filter({ hasText: '新客见面礼包' }).first().getByRole('button', { name: '撤销' }).click()
    await toastShown(page, '发放记录已撤销')
    const download = page.waitForEvent('download')
    await page.getByRole('button', { name: '导出' }).click()
    const file = await download
    assert.equal(file.suggestedFilename(), `发放记录_${agencyDate()}.csv`)
    const csv = await readFile(await file.path(), 'utf8')
    assert.ok(csv.startsWith('\ufeff"名称","类型","客户","数量","状态","有效期/时间","负责人"\n'))
    assert.ok(!csv.includes('\r'))
    assert.match(csv, /"新客见面礼包","券包","[^"]+（1\d{10}）"/, 'the customer as the table shows it')
    await couponRows().first().getByRole('button', { name: '详情' }).click()
    await page.locator('.coupon-page__drawer').getByText('客户/范围').waitFor()
    await checkLayout(page, 'coupon-detail-drawer')
  })

  test('a distributor who is no administrator hands out to chosen customers only', async () => {
    const other = await run.browser.newContext({ locale: 'zh-CN', timezoneId: 'America/New_York', viewport: { width: 1368, height: 824 } })
    try {
      const p = await other.newPage()
      await p.goto(`${run.site.url}/#/`)
      await p.getByPlaceholder('用户名或手机号').fill('manager')
      await p.getByPlaceholder('登录密码').fill(DEMO_PASSWORD)
      await p.getByRole('button', { name: '登录' }).click()
      await p.waitForFunction(() => !location.hash.startsWith('#/login') && location.hash !== '#/', null, { timeout: hangMs(15000) })
      await p.goto(`${run.site.url}/#/customer-coupons`)
      await p.locator('.coupon-page__panel tbody tr').first().getByRole('button', { name: '发放' }).click()
      const share = p.locator('.el-dialog').filter({ hasText: '发放优惠券给客户' })
      await share.getByText('当前角色仅支持发放给指定客户').waitFor()
      assert.equal(await share.getByRole('radio', { name: '所有客户' }).isDisabled(), true)
      await checkLayout(p, 'coupon-distribution-specified-only')
    } finally {
      await other.close()
    }
  })
})
