// The stores page in Chromium (browser mode, so forms, the drawer and the dialogs are in the
// page): create a store, add a member in its drawer, appoint the member as manager, and
// transfer-delete the store to another enabled one; the primary store cannot be disabled. Then
// on the same sign-in: submit a support ticket, reply to it and rate it once the support side
// has resolved it; the operation log lists these writes, exports them and cleans up sign-ins.
import { after, before, describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { readFile } from 'node:fs/promises'
import { checkLayout } from '../layout/index.mjs'
import { DEMO_PASSWORD, pickOption, standInAvailable, startBrowserRun, toastShown } from './support.mjs'

describe('stores page in Chromium', { skip: standInAvailable ? false : 'local-service is not in this checkout' }, () => {
  let run, context, page

  before(async () => {
    run = await startBrowserRun()
    ;({ context, page } = await run.freshPage(undefined, { viewport: { width: 1368, height: 824 } }))
  })
  after(() => run?.stop(context))

  const row = (name) => page.locator('.store-page__table .el-table__body-wrapper tr.el-table__row').filter({ has: page.locator('.store-page__title', { hasText: new RegExp(`^${name}$`) }) })
  const visibleItem = (text) => page.locator('.el-dropdown-menu:visible .el-dropdown-menu__item', { hasText: text })

  test('create, add a member, appoint the manager, transfer-delete', async () => {
    await page.goto(`${run.site.url}/#/`)
    await page.getByPlaceholder('用户名或手机号').fill('admin')
    await page.getByPlaceholder('登录密码').fill(DEMO_PASSWORD)
    await page.getByRole('button', { name: '登录' }).click()
    await page.locator('.sidebar-menu').waitFor()
    await page.goto(`${run.site.url}/#/enterprise/stores`)
    await row('朝阳总店').waitFor()
    await page.getByText('主门店：朝阳总店').waitFor()
    await checkLayout(page, 'stores-page-browser')

    await row('朝阳总店').locator('.store-page__more').click()
    assert.equal(await visibleItem('停用门店').getAttribute('aria-disabled'), 'true')
    assert.equal(await visibleItem('设为主门店').count(), 0)
    await page.keyboard.press('Escape')

    await page.locator('.store-page__create').click()
    const editor = page.locator('.store-editor').first()
    await editor.waitFor()
    await editor.getByPlaceholder('例如：城东门店').fill('浏览器门店')
    await editor.getByPlaceholder('请输入门店电话').fill('010-66668888')
    await checkLayout(page, 'store-editor-browser')
    await editor.locator('.store-editor__confirm').click()
    await toastShown(page, '门店创建成功，请先添加成员后任命负责人')
    await row('浏览器门店').waitFor()

    await row('浏览器门店').locator('.store-page__view').click()
    const drawer = page.locator('.store-detail').first()
    await drawer.getByText('浏览器门店 · 门店详情').waitFor()
    await drawer.locator('.store-detail__state', { hasText: '待补负责人' }).waitFor()
    // the one pick of the suites: the option of the search's answer, the list closed after it
    await pickOption(page, drawer.locator('.store-detail__picker'), '张伟', { typed: '张伟' })
    await drawer.locator('.store-detail__join-button').click()
    await toastShown(page, '员工已加入门店，其他门店关系未受影响')
    await drawer.locator('.store-detail__members tr.el-table__row', { hasText: '张伟' }).waitFor()

    await drawer.locator('.store-detail__appoint').click()
    const appoint = page.locator('.store-appoint').first()
    await pickOption(page, appoint.locator('.store-appoint__choice'), '张伟')
    await appoint.locator('.store-appoint__confirm').click()
    await toastShown(page, '门店负责人已更新')
    await drawer.locator('.store-detail__state', { hasText: '有效成员' }).waitFor()
    assert.equal(await drawer.locator('.store-detail__members tr.el-table__row', { hasText: '张伟' }).locator('.store-detail__remove').isDisabled(), true, 'the manager stays')
    await checkLayout(page, 'store-detail-browser')
    await page.keyboard.press('Escape')
    await drawer.waitFor({ state: 'hidden' })

    await row('浏览器门店').locator('.store-page__more').click()
    await visibleItem('迁移并删除').click()
    const transfer = page.locator('.store-transfer').first()
    await transfer.getByText('删除“浏览器门店”前，需将员工成员关系 1 项迁移到其它启用门店。').waitFor()
    await pickOption(page, transfer.locator('.store-transfer__target'), '海淀门店')
    await checkLayout(page, 'store-transfer-browser')
    await transfer.locator('.store-transfer__confirm').click()
    const box = page.locator('.el-message-box')
    await box.getByText('删除后员工和客户归属会迁移到所选门店，确定继续吗？').waitFor()
    await box.getByRole('button', { name: '迁移并删除' }).click()
    await toastShown(page, '门店资产已迁移并删除')
    await row('浏览器门店').waitFor({ state: 'detached' })
  })

  test('a ticket submitted, answered, replied to and rated; the log lists and exports it', async () => {
    await page.goto(`${run.site.url}/#/enterprise/tickets`)
    const tickets = page.locator('.ticket-page__table .el-table__body-wrapper tr.el-table__row')
    await tickets.filter({ hasText: '员工账号无法登录' }).waitFor()
    await page.locator('.ticket-page__create').click()
    const form = page.locator('.ticket-submit').first()
    await form.getByPlaceholder('请简要描述问题').fill('门店迁移后看不到客户')
    await form.getByPlaceholder('请描述问题背景、影响范围和复现方式').fill('迁移删除门店后，海淀门店看不到迁入的客户。')
    await checkLayout(page, 'ticket-submit-browser')
    await form.locator('.ticket-submit__confirm').click()
    await toastShown(page, '工单提交成功')
    const mine = tickets.filter({ hasText: '门店迁移后看不到客户' })
    await mine.locator('.ticket-page__status', { hasText: '待处理' }).waitFor()
    const ticketId = (await mine.locator('td').first().innerText()).trim()
    assert.match(ticketId, /^TK\d{11}$/)
    await checkLayout(page, 'tickets-page-browser')

    await mine.locator('.ticket-page__view').click()
    const detail = page.locator('.ticket-detail').first()
    await detail.getByText('暂无回复记录').waitFor()
    assert.equal(await detail.locator('.ticket-detail__rate-submit').count(), 0, 'no rating before it is resolved')
    await detail.getByPlaceholder('请输入回复内容').fill('补充：客户归属仍显示原门店。')
    await detail.locator('.ticket-detail__send').click()
    await toastShown(page, '回复成功')
    await detail.locator('.ticket-replies__item', { hasText: '补充：客户归属仍显示原门店。' }).getByText('企业用户').waitFor()
    await page.keyboard.press('Escape')
    await detail.waitFor({ state: 'hidden' })

    await run.ctl.family('tickets', 'advance', { ticket_id: ticketId, status: 'resolved', content: '已修复客户归属，请刷新后查看。' })
    await mine.locator('.ticket-page__view').click()
    await detail.locator('.ticket-replies__item', { hasText: '已修复客户归属' }).getByText('平台管理员').waitFor()
    await detail.locator('.ticket-detail__status', { hasText: '已解决' }).waitFor()
    await detail.locator('.ticket-detail__rate .el-rate__item').nth(3).click()
    await detail.getByPlaceholder('请输入对本次支持处理的评价').fill('处理及时')
    await checkLayout(page, 'ticket-detail-browser')
    await detail.locator('.ticket-detail__rate-submit').click()
    await toastShown(page, '评价提交成功')
    await detail.locator('.ticket-detail__score', { hasText: '4 分' }).waitFor()
    await page.keyboard.press('Escape')
    await detail.waitFor({ state: 'hidden' })

    await page.goto(`${run.site.url}/#/enterprise/logs`)
    const logRows = page.locator('.log-page__table .el-table__body-wrapper tr.el-table__row')
    await logRows.filter({ hasText: `tickets / ${ticketId}` }).first().waitFor()
    for (const [type, content] of [['添加', 'stores / '], ['删除', 'stores / '], ['发送', `tickets / ${ticketId}`]]) {
      assert.ok(await logRows.filter({ hasText: type }).filter({ hasText: content }).count() > 0, `${type} ${content}`)
    }
    await checkLayout(page, 'operation-log-browser')
    const [download] = await Promise.all([page.waitForEvent('download'), page.locator('.log-page__export').click()])
    assert.match(download.suggestedFilename(), /^operation-logs-\d{4}-\d{2}-\d{2}\.csv$/)
    const csv = (await readFile(await download.path(), 'utf8')).replace(/^\ufeff/, '').split('\r\n')
    assert.equal(csv[0], '序号,操作用户,操作类型,操作内容,操作时间,IP 地址,操作结果')
    assert.match(csv[1], /^1,系统管理员,添加,tickets \/ TK\d+,\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2},/)
    assert.ok(csv.some((l) => /,登录,.*,失败$/.test(l)), 'the seeded failed sign-in')
    await toastShown(page, `导出成功，共 ${csv.length - 1} 条`)

    await pickOption(page, page.locator('.log-page__type'), '登录')
    await logRows.first().filter({ hasText: '登录' }).waitFor()
    await page.locator('.log-page__cleanup').click()
    const box = page.locator('.el-message-box')
    await box.getByText('将按当前筛选条件清理日志，操作后不可恢复，确定继续吗？').waitFor()
    await box.getByRole('button', { name: '确认清理' }).click()
    await toastShown(page, '清理成功，已删除')
    await page.locator('.log-page__table').getByText('暂无操作日志').waitFor()
  })
})
