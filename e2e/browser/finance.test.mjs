// The finance centre in Chromium, signed in as finance: the ledger's filters and export, the
// reconciliation page's batch receipt confirmation with one row failing, the workbench's refund
// link, and the payables and invoices pages.
import { after, before, describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { readFile } from 'node:fs/promises'
import { checkLayout } from '../layout/index.mjs'
import { DEMO_PASSWORD, standInAvailable, startBrowserRun, toastShown } from './support.mjs'

describe('finance centre in Chromium', { skip: standInAvailable ? false : 'local-service is not in this checkout' }, () => {
  let run, context, page

  before(async () => {
    run = await startBrowserRun()
    ;({ context, page } = await run.freshPage(undefined, { viewport: { width: 1368, height: 824 }, acceptDownloads: true }))
  })
  after(() => run?.stop(context))

  const bodyRows = () => page.locator('.finance-center__table .el-table__body-wrapper tr.el-table__row')
  const tabButton = (label) => page.locator('.finance-center__tabs').getByText(label, { exact: true })
  const headingLine = () => page.locator('.finance-center__list-line')
  async function rowTexts() {
    return bodyRows().evaluateAll((rows) => rows.map((r) => r.innerText))
  }
  async function waitForRows() {
    await page.waitForFunction(() => !document.querySelector('.finance-center__table .el-loading-mask') && document.querySelectorAll('.finance-center__table .el-table__body-wrapper tr.el-table__row').length > 0)
  }

  test('ledger, reconciliation, workbench link, payables and invoices', async () => {
    await page.goto(`${run.site.url}/#/`)
    await page.getByPlaceholder('用户名或手机号').fill('finance')
    await page.getByPlaceholder('登录密码').fill(DEMO_PASSWORD)
    await page.getByRole('button', { name: '登录' }).click()
    await page.locator('.sidebar-menu').waitFor()

    // the ledger: ten rows a page, the pending tab filters, the export is the server's CSV
    await page.goto(`${run.site.url}/#/finance/records`)
    await waitForRows()
    assert.equal(await bodyRows().count(), 10)
    assert.match(await headingLine().innerText(), /^共 \d+ 条记录 ，当前显示 1-10 条$/)
    await checkLayout(page, 'finance-records-browser')
    await tabButton('待确认').click()
    await page.waitForFunction(() => [...document.querySelectorAll('.finance-center__table .el-table__body-wrapper tr.el-table__row')].every((r) => r.innerText.includes('待确认')))
    await waitForRows()
    for (const text of await rowTexts()) assert.match(text, /待确认/)
    const [download] = await Promise.all([page.waitForEvent('download'), page.locator('.finance-center__export').click()])
    assert.match(download.suggestedFilename(), /^财务账簿-\d{4}-\d{2}-\d{2}\.csv$/)
    const csv = await readFile(await download.path(), 'utf8')
    assert.ok(csv.startsWith('\ufeff'))
    await toastShown(page, '财务账簿已导出')

    // 新增收支 in the page: checked, saved with its key, the list back on page 1
    await page.locator('.finance-center__create').click()
    const dialog = page.locator('.finance-record-create')
    await dialog.locator('.finance-record-create__confirm').waitFor()
    await checkLayout(page, 'finance-record-create-browser')
    await dialog.locator('.finance-record-create__confirm').click()
    await toastShown(page, '请填写类型、分类、金额和账目摘要')
    await dialog.locator('.finance-record-create__category input').fill('地接费用')
    await dialog.locator('.finance-record-create__amount input').fill('860.5')
    await dialog.locator('.finance-record-create__summary textarea').fill('浏览器登记的地接尾款')
    await dialog.locator('.finance-record-create__confirm').click()
    await toastShown(page, '收支已登记')
    const created = (await run.ctl.requests()).filter((r) => r.method === 'POST' && r.path === '/api/financial-records')
    assert.equal(created.length, 1)
    assert.match(created[0].body.idempotency_key, /^desktop-financial-record:[0-9a-f-]{36}$/)
    assert.deepEqual([created[0].body.description, created[0].body.amount, created[0].body.source_service], ['地接费用：浏览器登记的地接尾款', 860.5, 'enterprise-desktop-2.0'])

    // reconciliation starts on 待财务处理; a batch of two with one refused confirms one
    await page.goto(`${run.site.url}/#/finance/reconciliation`)
    await waitForRows()
    assert.equal((await page.locator('.finance-center__tabs .module-tab.is-active').innerText()).trim(), '待财务处理')
    await checkLayout(page, 'finance-reconciliation-browser')
    const checkboxes = page.locator('.finance-center__table .el-table__body-wrapper .el-checkbox')
    const before = await headingLine().innerText()
    const firstOrder = (await bodyRows().nth(0).locator('td').nth(1).innerText()).trim()
    await checkboxes.nth(0).click()
    await checkboxes.nth(1).click()
    // the first selected row's confirmation is refused once by the service
    await run.ctl.rule({ method: 'POST', path: '/api/financial-records/*', fail: { status: 409, body: { code: 409, message: '记录已被其他人处理', data: null } }, times: 1 })
    await page.locator('.finance-center__batch').click()
    await toastShown(page, `${firstOrder}：记录已被其他人处理`)
    await toastShown(page, '已批量确认 1 笔收款')
    await page.waitForFunction((t) => document.querySelector('.finance-center__list-line')?.textContent !== t, before)
    await run.ctl.clearRules()

    // the workbench's refund link opens the refunds tab on 待处理与异常
    await page.goto(`${run.site.url}/#/finance/reconciliation?workbench_context=refunds`)
    await page.locator('.finance-center__kinds .is-active', { hasText: '退款对账' }).waitFor()
    assert.equal((await page.locator('.finance-center__tabs .module-tab.is-active').innerText()).trim(), '待处理与异常')
    await page.locator('.finance-center__table').waitFor()
    await checkLayout(page, 'finance-reconciliation-refunds-browser')

    for (const [path, name] of [['payables', 'finance-payables-browser'], ['invoices', 'finance-invoices-browser'], ['payment-plans', 'finance-payment-plans-browser']]) {
      await page.goto(`${run.site.url}/#/finance/${path}`)
      await waitForRows()
      await checkLayout(page, name)
    }
  })

  test('an invoice created and issued in the page; a receiving account created and suspended', async () => {
    // 新建开票: the in-page dialog approves at creation; 完成开票 issues it
    await page.goto(`${run.site.url}/#/finance/invoices`)
    await waitForRows()
    await page.locator('.finance-center__invoice-create').click()
    const create = page.locator('.finance-action')
    await create.locator('.finance-action__confirm').waitFor()
    await create.locator('.finance-action__buyer input').fill('北京浏览器测试有限公司')
    await create.locator('.finance-action__amount input').fill('1888')
    await checkLayout(page, 'finance-invoice-create-browser')
    await create.locator('.finance-action__confirm').click()
    await toastShown(page, '新建开票申请已提交')
    const created = (await run.ctl.requests()).filter((r) => r.method === 'POST' && r.path === '/api/invoice-applications')
    assert.equal(created.length, 1)
    assert.deepEqual([created[0].body.auto_approve, created[0].body.title, created[0].body.amount], [true, '北京浏览器测试有限公司', 1888])
    // the newest application comes first, its type by its label
    await page.waitForFunction(() => document.querySelector('.finance-center__table .el-table__body-wrapper tr.el-table__row')?.textContent?.includes('￥1,888.00'))
    assert.match(await bodyRows().first().innerText(), /普通发票/)
    await page.locator('.finance-center__table tr.el-table__row:first-child .finance-center__invoice-issue:visible').first().click()
    const issue = page.locator('.finance-action')
    await issue.locator('.finance-action__invoice-no input').fill('FP-BROWSER-1')
    await issue.locator('.finance-action__confirm').click()
    await toastShown(page, '开具发票已提交')
    const issued = (await run.ctl.requests()).filter((r) => r.path.endsWith('/issue'))
    assert.equal(issued.at(-1).body.invoice_no, 'FP-BROWSER-1')
    assert.match(issued.at(-1).body.issue_date, /^\d{4}-\d{2}-\d{2}T00:00:00\+08:00$/)

    // 收款账户: a new account in the page dialog, then suspended with a reason
    await page.goto(`${run.site.url}/#/finance/receiving-accounts`)
    await page.locator('.receiving-accounts__table tr.el-table__row').first().waitFor()
    await checkLayout(page, 'finance-receiving-accounts-browser')
    await page.locator('.receiving-accounts__create').click()
    const form = page.locator('.receiving-account-form')
    await form.locator('.receiving-account-form__alias input').fill('浏览器测试户')
    await form.locator('.receiving-account-form__bank input').fill('招商银行')
    await form.locator('.receiving-account-form__holder input').fill('北京青禾国际旅行社有限公司')
    await form.locator('.receiving-account-form__number input').fill('6225880000004321')
    await checkLayout(page, 'finance-receiving-account-form-browser')
    await form.locator('.receiving-account-form__save').click()
    await toastShown(page, '收款账户已创建')
    const account = page.locator('.receiving-accounts__table .el-table__body-wrapper tr.el-table__row', { hasText: '浏览器测试户' })
    await account.waitFor()
    assert.match(await account.innerText(), /\*{4} \*{4} 4321/)
    assert.ok(!(await page.locator('body').innerText()).includes('6225880000004321'), 'the number is never shown')
    await page.locator('.receiving-accounts__table tr', { hasText: '浏览器测试户' }).locator('.receiving-accounts__suspend:visible').first().click()
    await page.locator('.el-message-box input').fill('暂停使用')
    await page.locator('.el-message-box').getByRole('button', { name: '确认' }).click()
    await toastShown(page, '账户已停用')
    await page.locator('.receiving-accounts__table .el-table__body-wrapper tr.el-table__row', { hasText: '浏览器测试户' }).getByText('已停用').waitFor()
    const suspended = (await run.ctl.requests()).filter((r) => r.path.endsWith('/suspend'))
    assert.equal(suspended.at(-1).body.reason, '暂停使用')
  })
})
