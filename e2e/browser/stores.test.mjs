// The stores page in Chromium (browser mode, so forms, the drawer and the dialogs are in the
// page): create a store, add a member in its drawer, appoint the member as manager, and
// transfer-delete the store to another enabled one; the primary store cannot be disabled.
import { after, before, describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { checkLayout } from '../layout/index.mjs'
import { DEMO_PASSWORD, standInAvailable, startBrowserRun, toastShown } from './support.mjs'

describe('stores page in Chromium', { skip: standInAvailable ? false : 'local-service is not in this checkout' }, () => {
  let run, context, page

  before(async () => {
    run = await startBrowserRun()
    ;({ context, page } = await run.freshPage(undefined, { viewport: { width: 1368, height: 824 } }))
  })
  after(() => run?.stop(context))

  const row = (name) => page.locator('.store-page__table .el-table__body-wrapper tr.el-table__row').filter({ has: page.locator('.store-page__title', { hasText: new RegExp(`^${name}$`) }) })
  const visibleItem = (text) => page.locator('.el-dropdown-menu:visible .el-dropdown-menu__item', { hasText: text })
  const option = (text) => page.locator('.el-popper[aria-hidden="false"] .el-select-dropdown__item', { hasText: text }).first()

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
    await drawer.locator('.store-detail__picker .el-select__wrapper').click()
    await page.keyboard.type('张伟')
    await option('张伟').click()
    await drawer.locator('.store-detail__join-button').click()
    await toastShown(page, '员工已加入门店，其他门店关系未受影响')
    await drawer.locator('.store-detail__members tr.el-table__row', { hasText: '张伟' }).waitFor()

    await drawer.locator('.store-detail__appoint').click()
    const appoint = page.locator('.store-appoint').first()
    await appoint.locator('.store-appoint__choice .el-select__wrapper').click()
    await option('张伟').click()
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
    await transfer.locator('.store-transfer__target .el-select__wrapper').click()
    await option('海淀门店').click()
    await checkLayout(page, 'store-transfer-browser')
    await transfer.locator('.store-transfer__confirm').click()
    const box = page.locator('.el-message-box')
    await box.getByText('删除后员工和客户归属会迁移到所选门店，确定继续吗？').waitFor()
    await box.getByRole('button', { name: '迁移并删除' }).click()
    await toastShown(page, '门店资产已迁移并删除')
    await row('浏览器门店').waitFor({ state: 'detached' })
  })
})
