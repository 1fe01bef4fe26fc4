// The employees page's windows in the real program: the employee form saves a change through
// main, the reset-password window sets a password the account then signs in with, and the
// import window previews and imports a workbook through main, and the detail window's
// sub-table loads the employee's orders through main; its task actions publish, edit (through
// the choice window) and delete a sales task, each window answered by main.
import assert from 'node:assert/strict'
import { existsSync } from 'node:fs'
import { mkdtemp, rm, writeFile } from 'node:fs/promises'
import { createRequire } from 'node:module'
import os from 'node:os'
import path from 'node:path'
import { after, before, describe, test } from 'node:test'
import { By } from 'selenium-webdriver'
import { DEMO_PASSWORD as PASSWORD, standInAvailable } from '../../local-service/testing/start.mjs'
import { checkLayout } from '../layout/index.mjs'
import { e2eBinary, invoke, signedInProgram, switchToLabel } from './harness.mjs'
import { agencyDate } from '../time.mjs'

const ready = existsSync(e2eBinary) && standInAvailable

describe('employee action windows', { skip: ready ? false : 'program or stand-in not built' }, () => {
  let program, service, driver, mainHandle, ui, bodyText, windows, waitFor, fixture

  before(async () => {
    program = await signedInProgram({ username: 'admin' })
    ;({ service, driver, mainHandle, ui, bodyText, windows, waitFor } = program)
    fixture = await mkdtemp(path.join(os.tmpdir(), 'mirovel-employee-import-'))
  })
  after(async () => {
    if (program) await program.stop()
    if (fixture) await rm(fixture, { recursive: true, force: true })
  })

  const signIn = (username, password) =>
    fetch(`${service.url}/api/users/login`, {
      method: 'POST', headers: { 'content-type': 'application/json' },
      body: JSON.stringify({ username, password, client_type: 'enterprise_desktop' }),
    }).then(async (r) => ({ status: r.status, body: await r.json() }))
  const visibleRowButton = (name, label) => program.rowButton(name, label)

  test('the employee form saves through main; the reset window sets the password', async () => {
    const { css, typeInto, switchToPrefix } = ui
    await driver.executeScript("location.hash = '#/enterprise/employees'")
    await waitFor('the list', async () => (await bodyText()).includes('王海燕'))
    await checkLayout(driver, 'employees-page')

    await (await visibleRowButton('王海燕', '编辑')).click()
    const form = await switchToPrefix('dialog-action-')
    await css('.action-window__confirm', 20000)
    assert.deepEqual((await invoke(driver, 'plugin:window|inner_size')).value, { width: 980, height: 840 })
    assert.equal((await invoke(driver, 'plugin:window|title')).value, '编辑员工')
    await waitFor('the fields', async () => (await bodyText()).includes('可访问门店') && (await bodyText()).includes('登录账号'))
    await typeInto(await css('[data-field-key="emergency_contact"] input'), '王父')
    await checkLayout(driver, 'employee-form-window')
    await (await css('.action-window__confirm')).click()
    await driver.switchTo().window(mainHandle)
    await waitFor('the form window to close', async () => !(await windows()).includes(form), 30000)
    const token = (await signIn('admin', PASSWORD)).body.data.token
    const list = await fetch(`${service.url}/api/employees?name=${encodeURIComponent('王海燕')}`, { headers: { authorization: `Bearer ${token}` } }).then((r) => r.json())
    assert.equal(list.data.data[0].emergency_contact, '王父')
    assert.equal(list.data.data[0].username, 'manager', 'the account stays')

    await (await visibleRowButton('王海燕', '更多')).click()
    // every row draws its own menu; the open one is the visible item
    let item
    await waitFor('the open menu', async () => {
      for (const li of await driver.findElements(By.xpath("//li[contains(@class,'el-dropdown-menu__item')][normalize-space(.)='重置密码']"))) if (await li.isDisplayed()) item = li
      return item
    })
    await item.click()
    const reset = await switchToPrefix('dialog-action-')
    await css('.action-window__confirm', 20000)
    assert.deepEqual((await invoke(driver, 'plugin:window|inner_size')).value, { width: 520, height: 430 })
    await typeInto(await css('[data-field-key="password"] input'), 'Window2026')
    await typeInto(await css('[data-field-key="confirm_password"] input'), 'Window2026')
    await checkLayout(driver, 'employee-reset-window')
    await (await css('.action-window__confirm')).click()
    await driver.switchTo().window(mainHandle)
    await waitFor('the reset window to close', async () => !(await windows()).includes(reset), 30000)
    assert.equal((await signIn('manager', PASSWORD)).status, 401)
    assert.equal((await signIn('manager', 'Window2026')).status, 200)
  })

  test('the import window previews and imports a workbook through main', async () => {
    const { css, byText, switchToPrefix } = ui
    // the stand-in's own workbook library makes the fixture
    const ExcelJS = createRequire(new URL('../../local-service/package.json', import.meta.url))('exceljs')
    const book = new ExcelJS.Workbook()
    const sheet = book.addWorksheet('员工')
    sheet.addRow(['工号', '姓名', '性别', '手机号', '部门', '主门店', '角色', '入职日期'])
    sheet.addRow(['', '窗口导入甲', '男', '13912370001', '销售部', '', '员工', '2024-05-06'])
    sheet.addRow(['', '窗口导入乙', '女', '13912370002', '计调部', '海淀门店', '员工', ''])
    const file = path.join(fixture, '员工导入.XLSX')
    await writeFile(file, Buffer.from(await book.xlsx.writeBuffer()))

    await driver.switchTo().window(mainHandle)
    const headcount = async () => Number(await (await css('.summary-card__value')).getText())
    const before = await headcount()
    await (await byText('button', '导入员工')).click()
    const win = await switchToPrefix('dialog-employee-import-')
    await css('.employee-import-window__preview', 20000)
    assert.deepEqual((await invoke(driver, 'plugin:window|inner_size')).value, { width: 980, height: 760 })
    assert.equal((await invoke(driver, 'plugin:window|title')).value, '导入员工')
    await (await css('[data-testid="employee-import-file"]')).sendKeys(file)
    await waitFor('the chosen file', async () => (await bodyText()).includes('已选择：员工导入.XLSX'))
    // 开始导入 before any preview runs the preview
    await (await css('.employee-import-window__import')).click()
    await waitFor('the preview', async () => (await bodyText()).includes('预校验：共 2 行，有效 2 行，错误 0 行'), 30000)
    assert.match(await bodyText(), /未填写门店，使用默认门店“朝阳总店”/)
    await checkLayout(driver, 'employee-import-window')
    await (await css('.employee-import-window__import')).click()
    await waitFor('the import', async () => (await bodyText()).includes('员工导入完成，共 2 条'), 30000)
    // the window may be gone before the click is answered
    await (await css('.employee-import-window__close')).click().catch((error) => {
      if (error?.name !== 'NoSuchWindowError') throw error
    })
    await driver.switchTo().window(mainHandle)
    await waitFor('the import window to close', async () => !(await windows()).includes(win), 30000)
    // the page reloads after the import
    await waitFor('the reloaded list', async () => (await headcount()) === before + 2, 20000)
  })

  test("the detail window's orders tab loads through main", async () => {
    const { css } = ui
    await driver.switchTo().window(mainHandle)
    await (await visibleRowButton('王海燕', '详情')).click()
    const win = await ui.switchToPrefix('dialog-module-detail-')
    await css('.employee-detail-table', 20000)
    assert.deepEqual((await invoke(driver, 'plugin:window|inner_size')).value, { width: 980, height: 820 })
    assert.equal((await invoke(driver, 'plugin:window|title')).value, '王海燕 · 员工详情')
    await waitFor('the summary from main', async () => /订单数[\s\S]*订单金额[\s\S]*已登记收款/.test(await bodyText()), 30000)
    assert.match(await bodyText(), /基础资料[\s\S]*登录账号\s*manager/)
    await waitFor('rows or the empty text', async () => (await driver.findElements(By.css('.employee-detail-table__rows .el-table__row'))).length > 0 || (await bodyText()).includes('当前范围暂无数据'))
    await checkLayout(driver, 'employee-detail-window')

    const token = (await signIn('admin', PASSWORD)).body.data.token
    const employeeId = (await fetch(`${service.url}/api/employees?name=${encodeURIComponent('王海燕')}`, { headers: { authorization: `Bearer ${token}` } }).then((r) => r.json())).data.data[0].employee_id
    const tasks = async () => (await fetch(`${service.url}/api/employees/${employeeId}/sales-tasks`, { headers: { authorization: `Bearer ${token}` } }).then((r) => r.json())).data
    /** A detail-window action: the window main opens for it, at its size. */
    async function newActionWindow(known, what) {
      await driver.switchTo().window(mainHandle)
      let opened
      await waitFor(what, async () => (opened = (await windows()).find((l) => !known.includes(l) && l.startsWith('dialog-action-'))), 30000)
      await switchToLabel(driver, opened)
      return opened
    }
    async function detailAction(label, size) {
      await driver.switchTo().window(mainHandle)
      await (await visibleRowButton('王海燕', '详情')).click()
      await ui.switchToPrefix('dialog-module-detail-')
      await ui.byText('button', label, 20000)
      const known = await windows()
      await (await ui.byText('button', label)).click()
      // the detail window closes itself once it handed the action to main
      const opened = await newActionWindow(known, `the window for ${label}`)
      await css('.action-window__confirm', 20000)
      assert.deepEqual((await invoke(driver, 'plugin:window|inner_size')).value, size)
      return opened
    }
    const chooseTask = (text) => program.choose('[data-field-key="task_id"]', text, { exact: true })
    const closed = async (label) => {
      await driver.switchTo().window(mainHandle)
      await waitFor(`${label} to close`, async () => !(await windows()).includes(label), 30000)
    }
    await invoke(driver, 'plugin:window|close', { label: win })
    await closed(win)

    const form = await detailAction('发布销售任务', { width: 700, height: 620 })
    assert.equal((await invoke(driver, 'plugin:window|title')).value, '发布销售任务')
    await ui.typeInto(await css('[data-field-key="task_name"] input'), '窗口任务')
    await ui.typeInto(await css('[data-field-key="target_value"] input'), '5000')
    await checkLayout(driver, 'sales-task-form-window')
    await (await css('.action-window__confirm')).click()
    await closed(form)
    const today = agencyDate()
    assert.deepEqual((await tasks()).map((t) => [t.task_name, t.target_type, Number(t.target_amount), t.start_date, t.end_date]), [['窗口任务', 'amount', 5000, today, today]])

    const choice = await detailAction('编辑销售任务', { width: 580, height: 420 })
    await chooseTask(`窗口任务（截止 ${today}）`)
    await checkLayout(driver, 'sales-task-choice-window')
    const before = await windows()
    await (await css('.action-window__confirm')).click()
    const edit = await newActionWindow(before, 'the task form for the chosen task')
    await closed(choice)
    await switchToLabel(driver, edit)
    await waitFor('the task in the form', async () => (await (await css('[data-field-key="task_name"] input', 20000)).getAttribute('value')) === '窗口任务')
    assert.equal((await invoke(driver, 'plugin:window|title')).value, '编辑销售任务')
    await ui.typeInto(await css('[data-field-key="task_name"] input'), '窗口任务二')
    await (await css('.action-window__confirm')).click()
    await closed(edit)
    assert.deepEqual((await tasks()).map((t) => t.task_name), ['窗口任务二'])

    const removal = await detailAction('删除销售任务', { width: 580, height: 420 })
    await (await css('.action-window__confirm')).click()
    await waitFor('the refusal without a choice', async () => (await bodyText()).includes('请选择需要删除的销售任务'), 20000)
    await checkLayout(driver, 'sales-task-delete-window')
    await chooseTask(`窗口任务二（截止 ${today}）`)
    await (await css('.action-window__confirm')).click()
    await closed(removal)
    assert.deepEqual(await tasks(), [])
  })
})
