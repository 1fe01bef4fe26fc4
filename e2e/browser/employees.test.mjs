// The employees page in Chromium (browser mode, so every form is in the page): add an
// employee with a custom role, open the account (the initial password shown once), reset the
// password and sign in with it, seeing only the role's menus, move the employee to another store through the organisation confirmation,
// export the list, import a workbook in the in-page dialog and delete the employee; the detail
// drawer with its orders, customers and sales tasks (publish, edit, delete).
import { after, before, describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { createRequire } from 'node:module'
import { checkLayout } from '../layout/index.mjs'
import { DEMO_PASSWORD, hangMs, pickOption, standInAvailable, startBrowserRun, toastShown } from './support.mjs'

describe('employees page in Chromium', { skip: standInAvailable ? false : 'local-service is not in this checkout' }, () => {
  let run, context, page

  before(async () => {
    run = await startBrowserRun()
    ;({ context, page } = await run.freshPage(undefined, { viewport: { width: 1368, height: 824 }, acceptDownloads: true }))
  })
  after(() => run?.stop(context))

  const row = (name) => page.locator('.employee-page__table .el-table__body-wrapper tr.el-table__row').filter({ hasText: name })
  const editor = () => page.locator('.employee-editor').first()
  const choose = (item, optionText, { multiple = false } = {}) => pickOption(page, item, optionText, { multiple })
  async function more(name, item) {
    await row(name).locator('.employee-page__more').click()
    await page.locator('.el-dropdown-menu:visible .el-dropdown-menu__item', { hasText: item }).click()
  }
  const field = (label) => editor().locator('.el-form-item').filter({ has: page.locator('label', { hasText: new RegExp(`^${label}$`) }) })
  const signIn = async (username, password) => {
    const res = await fetch(`${run.service.url}/api/users/login`, {
      method: 'POST',
      headers: { 'content-type': 'application/json' },
      body: JSON.stringify({ username, password, client_type: 'enterprise_desktop' }),
    })
    return res.status
  }

  async function signInPage(target, username, password) {
    await target.goto(`${run.site.url}/#/`)
    await target.getByPlaceholder('用户名或手机号').fill(username)
    await target.getByPlaceholder('登录密码').fill(password)
    await target.getByRole('button', { name: '登录' }).click()
    await target.locator('.sidebar-menu').waitFor()
  }

  test('add, open the account, reset the password, move stores, export and delete', async () => {
    await signInPage(page, 'admin', DEMO_PASSWORD)
    // a custom role with customers and messages only
    const adminLogin = await fetch(`${run.service.url}/api/users/login`, {
      method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ username: 'admin', password: DEMO_PASSWORD, client_type: 'enterprise_desktop' }),
    })
    const adminToken = (await adminLogin.json()).data.token
    const role = await fetch(`${run.service.url}/api/roles`, {
      method: 'POST',
      headers: { 'content-type': 'application/json', authorization: `Bearer ${adminToken}` },
      body: JSON.stringify({ name: '浏览器角色', description: '', permissions: ['customer.view', 'message.view'], menus: ['/messages', '/customers', '/dashboard'], sort: 0, status: 'active' }),
    })
    assert.equal(role.status, 200, await role.text())
    await page.goto(`${run.site.url}/#/enterprise/employees`)
    await row('王海燕').waitFor()
    await checkLayout(page, 'employees-page-browser')

    await page.locator('.employee-page__create').click()
    await editor().waitFor()
    await field('姓名').locator('input').fill('浏览器员工')
    await field('电话').locator('input').fill('13955550001')
    // The ID card fills the birthday and the gender (17th digit 3: male).
    await field('身份证号').locator('input').fill('11010519900307123x')
    await field('姓名').locator('input').click()
    assert.equal(await field('身份证号').locator('input').inputValue(), '11010519900307123X')
    assert.equal(await field('出生日期').locator('input').inputValue(), '1990-03-07')
    await choose(field('部门'), '销售部')
    await choose(field('所属门店'), '海淀', { multiple: true })
    await choose(field('角色'), '浏览器角色')
    await editor().getByText('门店成员关系：').waitFor()
    await checkLayout(page, 'employee-editor-browser')
    await editor().locator('.employee-editor__confirm').click()
    await toastShown(page, '员工创建成功')
    await page.getByPlaceholder('请输入员工姓名').fill('浏览器员工')
    await page.getByPlaceholder('请输入员工姓名').press('Enter')
    await row('浏览器员工').waitFor()
    assert.match(await row('浏览器员工').innerText(), /男[\s\S]*13955550001[\s\S]*未开通/)

    await more('浏览器员工', '开通账号')
    const account = page.locator('.employee-account').first()
    await account.getByText('初始密码仅在本次操作中展示，请妥善交付员工。').waitFor()
    const username = (await account.locator('.employee-account__username').innerText()).trim()
    const initial = (await account.locator('.employee-account__password').innerText()).trim()
    assert.equal(await signIn(username, initial), 200)
    await checkLayout(page, 'employee-account-browser')
    await account.locator('.employee-account__confirm').click()
    await toastShown(page, '员工账号已开通')
    await row('浏览器员工').filter({ hasText: '已激活' }).waitFor()

    await more('浏览器员工', '重置密码')
    const reset = page.locator('.employee-reset').first()
    const inputs = reset.locator('input')
    await inputs.nth(0).fill('Browser2026')
    await inputs.nth(1).fill('Browser2027')
    await reset.locator('.employee-reset__confirm').click()
    await toastShown(page, '两次输入的密码不一致')
    await inputs.nth(1).fill('Browser2026')
    await checkLayout(page, 'employee-reset-browser')
    await reset.locator('.employee-reset__confirm').click()
    await toastShown(page, '密码已重置')
    assert.equal(await signIn(username, initial), 401)
    assert.equal(await signIn(username, 'Browser2026'), 200)
    const log = JSON.stringify(await run.ctl.requests())
    assert.ok(!log.includes('Browser2026') && !log.includes(initial), 'no password in the request log')
    // the employee signs in and sees only the role's menus
    const theirs = await run.browser.newContext({ locale: 'zh-CN', timezoneId: 'America/New_York', viewport: { width: 1368, height: 824 } })
    const their = await theirs.newPage()
    await signInPage(their, username, 'Browser2026')
    const menu = await their.locator('.sidebar-menu').innerText()
    assert.match(menu, /客户中心/)
    assert.match(menu, /消息通知/)
    for (const other of ['订单管理', '财务中心', '总部组织管理', '旅游业务']) assert.ok(!menu.includes(other), `no ${other}`)
    await theirs.close()

    await row('浏览器员工').getByRole('button', { name: '编辑' }).click()
    await editor().waitFor()
    await choose(field('所属门店'), '朝阳', { multiple: true })
    await choose(field('主门店'), '朝阳')
    await editor().getByText(/主门店：.*海淀.* -> .*朝阳/).waitFor()
    await editor().locator('.employee-editor__confirm').click()
    const box = page.locator('.el-message-box')
    await box.getByText('确认组织关系变更').waitFor()
    await box.getByRole('button', { name: '确认保存' }).click()
    await toastShown(page, '员工信息更新成功')
    await row('浏览器员工').filter({ hasText: '朝阳' }).waitFor()

    const [download] = await Promise.all([page.waitForEvent('download'), page.locator('.employee-page__export').click()])
    assert.match(download.suggestedFilename(), /^员工列表-\d{4}-\d{2}-\d{2}\.xlsx$/)
    await toastShown(page, '员工列表导出成功')

    // the stand-in's own workbook library makes the import file
    const ExcelJS = createRequire(new URL('../../local-service/package.json', import.meta.url))('exceljs')
    const book = new ExcelJS.Workbook()
    const sheet = book.addWorksheet('员工')
    sheet.addRow(['工号', '姓名', '性别', '手机号', '部门', '主门店', '角色'])
    sheet.addRow(['', '页面导入员工', '女', '13912380001', '销售部', '', '员工'])
    const workbook = Buffer.from(await book.xlsx.writeBuffer())
    const headcount = async () => Number(await page.locator('.summary-card__value').first().textContent())
    const before = await headcount()
    await page.locator('.employee-page__import').click()
    const dialog = page.locator('.employee-import-dialog').first()
    await dialog.locator('.employee-import__store .el-select__selected-item', { hasText: '朝阳总店' }).first().waitFor()
    const input = dialog.locator('[data-testid="employee-import-file"]')
    await input.setInputFiles({ name: '员工.csv', mimeType: 'text/csv', buffer: Buffer.from('a,b') })
    await toastShown(page, '员工导入仅支持后端模板生成的 XLSX 文件')
    await input.setInputFiles({ name: '员工导入.xlsx', mimeType: 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet', buffer: workbook })
    await dialog.getByText('已选择：员工导入.xlsx').waitFor()
    await dialog.locator('.employee-import-dialog__preview').click()
    await toastShown(page, '预校验通过，共 1 条员工记录')
    await dialog.getByText('未填写门店，使用默认门店“朝阳总店”').waitFor()
    await checkLayout(page, 'employee-import-browser')
    await dialog.locator('.employee-import-dialog__import').click()
    await toastShown(page, '员工导入完成，共 1 条')
    await dialog.getByText('导入完成：1 条').waitFor()
    await dialog.locator('.employee-import-dialog__cancel').click()
    // the page reloaded after the import
    await page.waitForFunction((n) => Number(document.querySelector('.summary-card__value')?.textContent) === n, before + 1, { timeout: hangMs(15000) })

    await more('浏览器员工', '删除员工')
    await box.getByText('确定删除员工“浏览器员工”吗？').waitFor()
    await box.getByRole('button', { name: '删除' }).click()
    await toastShown(page, '员工已删除')
    await row('浏览器员工').waitFor({ state: 'detached' })
    // 重置 after the name search lists everyone again
    await page.locator('.employee-page__filters').getByRole('button', { name: '重置', exact: true }).click()
    assert.equal(await page.getByPlaceholder('请输入员工姓名').inputValue(), '')
    await row('王海燕').waitFor()
  })

  test('detail drawer: file, orders, customers, and a sales task published, edited and deleted', async () => {
    // signed in (when run alone), and the list without the name filter the first test left
    await page.goto(`${run.site.url}/#/`)
    await page.reload()
    const login = page.getByPlaceholder('用户名或手机号')
    await Promise.race([login.waitFor(), page.locator('.sidebar-menu').waitFor()])
    if (await login.isVisible()) {
      await login.fill('admin')
      await page.getByPlaceholder('登录密码').fill(DEMO_PASSWORD)
      await page.getByRole('button', { name: '登录' }).click()
      await page.locator('.sidebar-menu').waitFor()
    }
    await page.goto(`${run.site.url}/#/enterprise/employees`)
    await row('王海燕').waitFor()
    await row('王海燕').locator('.employee-page__detail').click()
    const drawer = page.locator('.employee-detail').first()
    await drawer.getByText('王海燕 · 员工详情').waitFor()
    for (const tab of ['基础信息', '工作内容统计', '跟进统计', '任务分配']) await drawer.getByRole('tab', { name: tab }).waitFor()
    await drawer.getByText('13800138002').waitFor()
    await checkLayout(page, 'employee-detail-drawer-browser')

    await drawer.getByRole('tab', { name: '工作内容统计' }).click()
    await drawer.locator('.employee-detail__orders .employee-detail__card', { hasText: '订单金额' }).getByText(/^￥/).waitFor()
    await checkLayout(page, 'employee-detail-orders-browser')
    await drawer.getByRole('tab', { name: '跟进统计' }).click()
    await drawer.locator('.employee-detail__customers .employee-detail__card', { hasText: '负责客户' }).waitFor()

    await drawer.getByRole('tab', { name: '任务分配' }).click()
    await drawer.getByText('暂无销售任务').waitFor()
    await drawer.locator('.employee-detail__new-task').click()
    const form = page.locator('.sales-task').first()
    const item = (label) => form.locator('.el-form-item').filter({ has: page.locator('label', { hasText: new RegExp(`^${label}$`) }) })
    await form.locator('.sales-task__confirm').click()
    await toastShown(page, '请填写任务目标')
    await item('目标值').locator('input').fill('1000')
    await item('任务名称').locator('input').fill('十二月销售额')
    await item('开始日期').locator('input').fill('2020-01-01')
    await item('开始日期').locator('input').press('Enter')
    await item('结束日期').locator('input').fill('2030-12-31')
    await item('结束日期').locator('input').press('Enter')
    await checkLayout(page, 'sales-task-dialog-browser')
    await form.locator('.sales-task__confirm').click()
    await toastShown(page, '销售任务发布成功')
    const taskRow = drawer.locator('.employee-detail__tasks tr.el-table__row', { hasText: '十二月销售额' })
    await taskRow.getByText('销售额 ￥1,000.00').waitFor()
    await taskRow.getByText(/^￥[\d,.]+ \/ ￥1,000\.00$/).waitFor()
    await page.locator('.summary-card', { hasText: '当前详情员工' }).locator('.summary-card__value', { hasText: '1' }).waitFor()

    // edited to a product target: the product is required
    await taskRow.getByRole('button', { name: '编辑' }).click()
    await form.getByText('编辑销售任务').waitFor()
    await item('考核方式').getByText('指定线路订单数').click()
    await item('目标值').locator('input').fill('100')
    await form.locator('.sales-task__confirm').click()
    await toastShown(page, '请选择指定线路')
    await choose(item('指定线路'), '')
    await form.locator('.sales-task__confirm').click()
    await toastShown(page, '销售任务更新成功')
    await taskRow.getByText(/^\d+ \/ 100 单$/).waitFor()

    await taskRow.getByRole('button', { name: '删除' }).click()
    const box = page.locator('.el-message-box')
    await box.getByText('确定删除任务“十二月销售额”吗？').waitFor()
    await box.getByRole('button', { name: '删除' }).click()
    await toastShown(page, '销售任务已删除')
    await drawer.getByText('暂无销售任务').waitFor()
  })
})
