// The departments page in Chromium (browser mode, so the form and the detail are in the page):
// the tree read flat and as a tree, the local filter keeping ancestors, a department created
// under a parent (a negative sort saved as 0), shown with its employees, edited and deleted,
// and a department with members refused.
import { after, before, describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { checkLayout } from '../layout/index.mjs'
import { DEMO_PASSWORD, standInAvailable, startBrowserRun, toastShown } from './support.mjs'

describe('departments page in Chromium', { skip: standInAvailable ? false : 'local-service is not in this checkout' }, () => {
  let run, context, page

  before(async () => {
    run = await startBrowserRun()
    ;({ context, page } = await run.freshPage(undefined, { viewport: { width: 1368, height: 824 } }))
  })
  after(() => run?.stop(context))

  const rows = () => page.locator('.department-page__table .el-table__body-wrapper tr.el-table__row')
  const row = (name) => rows().filter({ has: page.locator('.department-page__title', { hasText: new RegExp(`^${name}$`) }) })
  const shownNames = () => page.locator('.department-page__table .el-table__body-wrapper .department-page__title').allInnerTexts()
  const editor = () => page.locator('.department-editor').first()
  const item = (label) => editor().locator('.el-form-item').filter({ has: page.locator('label', { hasText: new RegExp(`^${label}$`) }) })

  test('tree, filter, create under a parent, detail with employees, edit, refused and done deletions', async () => {
    await run.ctl.family('enterprise', 'departments-tree', { on: true })
    await page.goto(`${run.site.url}/#/`)
    await page.getByPlaceholder('用户名或手机号').fill('admin')
    await page.getByPlaceholder('登录密码').fill(DEMO_PASSWORD)
    await page.getByRole('button', { name: '登录' }).click()
    await page.locator('.sidebar-menu').waitFor()
    await page.goto(`${run.site.url}/#/enterprise/departments`)
    await row('门店销售组').waitFor()
    const fromTree = await shownNames()
    await checkLayout(page, 'departments-page-browser')
    await run.ctl.family('enterprise', 'departments-tree', { on: false })
    await page.reload()
    await row('门店销售组').waitFor()
    assert.deepEqual(await shownNames(), fromTree, 'a flat answer shows the same tree')
    assert.match(await row('门店销售组').innerText(), /销售部/)

    await page.getByPlaceholder('请输入部门名称').fill('门店')
    await page.waitForFunction(() => document.querySelectorAll('.department-page__table .el-table__body-wrapper tr.el-table__row').length === 2)
    assert.deepEqual(await shownNames(), ['销售部', '门店销售组'])
    await page.getByText('显示 1 个匹配部门，共').waitFor()
    await page.getByRole('button', { name: '重置' }).click()
    await page.waitForFunction((n) => document.querySelectorAll('.department-page__table .el-table__body-wrapper tr.el-table__row').length === n, fromTree.length)

    await page.locator('.department-page__create').click()
    await editor().waitFor()
    await editor().locator('.department-editor__confirm').click()
    await toastShown(page, '请输入部门名称')
    await item('部门名称').locator('input').fill('浏览器部门')
    await item('上级部门').locator('.el-select__wrapper').click()
    await page.locator('.el-tree-select__popper:visible').getByText('销售部', { exact: true }).click()
    await item('部门描述').locator('textarea').fill('浏览器测试部门')
    // a sort below zero is refused as typed, not saved as 0
    await item('排序').locator('input').fill('-5')
    await editor().locator('.department-editor__confirm').click()
    await toastShown(page, '排序不能小于 0')
    await item('排序').locator('input').fill('0')
    await checkLayout(page, 'department-editor-browser')
    await editor().locator('.department-editor__confirm').click()
    await toastShown(page, '部门创建成功')
    await row('浏览器部门').waitFor()
    assert.match(await row('浏览器部门').innerText(), /浏览器测试部门[\s\S]*销售部[\s\S]*-[\s\S]*0/)

    await row('门店销售组').locator('.department-page__view').click()
    const drawer = page.locator('.department-detail').first()
    await drawer.getByText('门店销售组 · 部门详情').waitFor()
    await drawer.locator('.department-employees__rows tr.el-table__row', { hasText: '王海燕' }).waitFor()
    await drawer.getByText(/\d+ 家门店/).first().waitFor()
    await checkLayout(page, 'department-detail-browser')
    await page.keyboard.press('Escape')
    await drawer.waitFor({ state: 'hidden' })

    await row('浏览器部门').locator('.department-page__edit').click()
    await editor().waitFor()
    assert.equal(await item('部门名称').locator('input').inputValue(), '浏览器部门')
    await item('部门名称').locator('input').fill('浏览器部门二')
    await editor().locator('.department-editor__confirm').click()
    await toastShown(page, '部门更新成功')
    await row('浏览器部门二').waitFor()

    // the box of one question, as the previous one may still be fading out
    const box = (name) => page.locator('.el-message-box').filter({ hasText: `确定删除部门“${name}”吗？` })
    await row('门店销售组').locator('.department-page__delete').click()
    await box('门店销售组').getByText('确定删除部门“门店销售组”吗？有子部门或员工归属时无法删除。').waitFor()
    await box('门店销售组').getByRole('button', { name: '确定' }).click()
    await toastShown(page, '该部门下仍有员工，请先调整员工部门后再删除')
    await row('浏览器部门二').locator('.department-page__delete').click()
    await box('浏览器部门二').getByRole('button', { name: '确定' }).click()
    await toastShown(page, '删除成功')
    await row('浏览器部门二').waitFor({ state: 'detached' })
  })
})
