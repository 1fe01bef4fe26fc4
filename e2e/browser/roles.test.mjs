// The roles page in Chromium (browser mode, so the editor and the delete
// confirmation are in the page): create a custom role, see it listed with its
// derived menus, look at the administrator role, delete the custom role.
import { after, before, describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { checkLayout } from '../layout/index.mjs'
import { DEMO_PASSWORD, standInAvailable, startBrowserRun, toastShown } from './support.mjs'

describe('roles page in Chromium', { skip: standInAvailable ? false : 'local-service is not in this checkout' }, () => {
  let run, context, page

  before(async () => {
    run = await startBrowserRun()
    ;({ context, page } = await run.freshPage(undefined, { viewport: { width: 1368, height: 824 } }))
  })
  after(() => run?.stop(context))

  const row = (name) => page.locator('.role-page__table .el-table__body-wrapper tr.el-table__row').filter({ hasText: name })

  test('create, list, inspect the administrator role and delete', async () => {
    await page.goto(`${run.site.url}/#/`)
    await page.getByPlaceholder('用户名或手机号').fill('admin')
    await page.getByPlaceholder('登录密码').fill(DEMO_PASSWORD)
    await page.getByRole('button', { name: '登录' }).click()
    await page.locator('.sidebar-menu').waitFor()
    await page.goto(`${run.site.url}/#/enterprise/roles`)
    await row('人事专员').waitFor()
    assert.equal(await row('店长').getByRole('button', { name: '删除' }).count(), 0, 'no delete for a system role')
    await checkLayout(page, 'roles-page-browser')

    await page.getByRole('button', { name: '新建角色' }).click()
    const dialog = page.locator('.role-form.el-dialog, .el-dialog.role-form').first()
    await dialog.waitFor()
    await dialog.getByPlaceholder('请输入自定义角色名称').fill('浏览器角色')
    await dialog.locator('.role-form__group', { hasText: '订单管理' }).click()
    await dialog.locator('.role-form__grid').getByText('创建', { exact: true }).click()
    await dialog.getByText('已选择 3 项权限').waitFor()
    await dialog.getByText('覆盖 2 个菜单').waitFor()
    await checkLayout(page, 'role-form-browser')
    await dialog.locator('.role-form__confirm').click()
    await toastShown(page, '角色创建成功')
    await row('浏览器角色').waitFor()
    assert.match(await row('浏览器角色').innerText(), /自定义角色[\s\S]*2 \/ 3/)
    const created = (await run.ctl.requests()).find((r) => r.method === 'POST' && r.path === '/api/roles')
    assert.deepEqual(created.body.menus, ['/dashboard', '/orders'])

    await row('管理员').getByRole('button', { name: '编辑' }).click()
    await page.getByText('管理员默认拥有全部权限，无需单独勾选。').waitFor()
    await page.getByText('全部菜单可访问').waitFor()
    await checkLayout(page, 'role-form-admin-browser')
    await page.locator('.role-form__cancel').click()

    await row('浏览器角色').getByRole('button', { name: '删除' }).click()
    const confirm = page.locator('.role-delete')
    await confirm.getByText('确定删除角色“浏览器角色”吗？删除后不可恢复。').waitFor()
    await confirm.locator('.role-delete__confirm').click()
    await toastShown(page, '角色删除成功')
    await row('浏览器角色').waitFor({ state: 'detached' })
  })
})
