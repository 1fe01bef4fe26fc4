// The finance centre in Chromium, signed in as finance: the ledger's filters and export, the
// reconciliation page's batch receipt confirmation with one row failing, the workbench's refund
// link, the payables and invoices pages, a payable paid with a clean voucher, receiving accounts,
// and a salary entered, paid and found in the ledger.
import { after, before, describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { readFile } from 'node:fs/promises'
import { checkLayout } from '../layout/index.mjs'
import { DEMO_PASSWORD, listsClosed, optionsOf, pickOption, settled, standInAvailable, startBrowserRun, toastShown } from './support.mjs'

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

    // the ticks are the page's selection: none left after the batch, none kept across pages,
    // and the next batch sends only what is ticked now
    const ticked = () => page.locator('.finance-center__table .el-table__body-wrapper .el-checkbox.is-checked')
    await waitForRows()
    await settled('no row ticked after the batch', async () => assert.equal(await ticked().count(), 0))
    assert.equal(await page.locator('.finance-center__batch').isDisabled(), true)
    await checkboxes.nth(0).click()
    await settled('one row ticked', async () => assert.equal(await ticked().count(), 1))
    const pager = page.locator('.finance-center__panel .el-pagination')
    await pager.locator('.btn-next').click()
    await page.waitForFunction(() => document.querySelector('.finance-center__list-line')?.textContent?.includes('11-'))
    await pager.locator('.btn-prev').click()
    await page.waitForFunction(() => document.querySelector('.finance-center__list-line')?.textContent?.includes('1-10'))
    await waitForRows()
    await settled('no tick back on page 1', async () => assert.equal(await ticked().count(), 0))
    assert.equal(await page.locator('.finance-center__batch').isDisabled(), true)
    await checkboxes.nth(0).click()
    await run.ctl.clearRequests()
    await page.locator('.finance-center__batch').click()
    await page.waitForFunction(() => window.__e2eToasts.filter((t) => t.includes('已批量确认 1 笔收款')).length === 2)
    const confirms = (await run.ctl.requests()).filter((r) => r.method === 'POST' && /^\/api\/financial-records\/[^/]+\/confirm$/.test(r.path))
    assert.equal(confirms.length, 1, confirms.map((r) => r.path).join(' '))

    // 刷新 whose reload fails says so, and nothing else
    await waitForRows()
    await run.ctl.rule({ method: 'GET', path: '/api/financial-records', fail: { status: 500, body: { code: 500, message: '对账服务维护中', data: null } }, times: 1 })
    await page.locator('.finance-center__refresh').click()
    await toastShown(page, '对账服务维护中')
    // the next refresh, answered, is the barrier: only its success may be said
    await run.ctl.clearRequests()
    await page.locator('.finance-center__refresh').click()
    await toastShown(page, '对账数据已从后端刷新')
    assert.equal((await page.evaluate(() => window.__e2eToasts)).filter((t) => t.includes('对账数据已从后端刷新')).length, 1)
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

  test('a payable paid with a clean voucher; an invoice created and issued in the page; a receiving account created and suspended', async () => {
    // 确认付款 on a goods-purchase payable in the page: transfer to the supplier's default account, a voucher scanned clean
    const supplier = '云南山货供应链有限公司'
    await page.goto(`${run.site.url}/#/finance/payables`)
    await waitForRows()
    await page.locator('.finance-center__table tr.el-table__row', { hasText: supplier }).locator('.finance-center__payable-payment:visible').first().click()
    const pay = page.locator('.finance-action')
    await pay.locator('.finance-action__confirm').waitFor()
    await pay.locator('.finance-action__payee-account', { hasText: '中国建设银行' }).waitFor()
    await pickOption(page, pay.locator('.finance-action__account'), '企业基本户')
    await pay.locator('.finance-action__receipt input').fill('HD-BROWSER-1')
    await pay.locator('.finance-action__file').setInputFiles({ name: '付款回单.pdf', mimeType: 'application/pdf', buffer: Buffer.from('%PDF-1.4\n% receipt\n') })
    await pay.locator('.finance-action__file-name', { hasText: '付款回单.pdf' }).waitFor()
    await checkLayout(page, 'finance-payable-payment-browser')
    await pay.locator('.finance-action__confirm').click()
    await toastShown(page, '确认应付付款已提交', 45000)
    const payments = (await run.ctl.requests()).filter((r) => r.method === 'POST' && /^\/api\/payable-bills\/[^/]+\/payments$/.test(r.path))
    assert.equal(payments.length, 1)
    assert.deepEqual([payments[0].body.payment_reference, payments[0].body.voucher_attachments[0].file_name], ['HD-BROWSER-1', '付款回单.pdf'])

    // 新增应付: the newest departures offered, any other found by its name at the service
    await page.locator('.finance-center__payable-create').click()
    const payable = page.locator('.finance-action')
    await payable.locator('.finance-action__confirm').waitFor()
    const departureSelect = payable.locator('.finance-action__departure')
    await departureSelect.locator('.el-select__wrapper').click()
    const offered = await optionsOf(departureSelect)
    await offered.first().waitFor()
    const wanted = (await offered.last().innerText()).trim()
    const name = wanted.split(' · ')[0]
    await listsClosed(page)
    await run.ctl.clearRequests()
    await pickOption(page, departureSelect, wanted, { typed: name })
    assert.ok((await run.ctl.requests()).some((r) => r.path === '/api/tour-departures' && r.query.keyword === name), 'searched at the service')
    await checkLayout(page, 'finance-payable-create-browser')
    await page.locator('.el-dialog:visible').getByRole('button', { name: '取消' }).click()
    await payable.waitFor({ state: 'detached' })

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
    // 余额概览: its four figures one line each
    await page.locator('.receiving-accounts__balance:visible').first().click()
    const overview = page.locator('.receiving-account-balance .el-message-box__message')
    await overview.getByText('待处理流水', { exact: false }).waitFor()
    const lineTops = await overview.evaluate((box) => {
      const walker = document.createTreeWalker(box, NodeFilter.SHOW_TEXT)
      const tops = new Set()
      for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        const range = document.createRange()
        range.selectNodeContents(node)
        for (const r of range.getClientRects()) tops.add(Math.round(r.top))
      }
      return tops.size
    })
    assert.equal(lineTops, 4, await overview.innerText())
    await checkLayout(page, 'finance-receiving-account-balance-browser')
    await page.locator('.receiving-account-balance').getByRole('button', { name: '关闭', exact: true }).click()
    await page.locator('.receiving-account-balance').waitFor({ state: 'hidden' })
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

  test('a salary entered in the page, paid, shown in detail, exported and found in the ledger', async () => {
    const rowsOf = () => page.locator('.payroll__table .el-table__body-wrapper tr.el-table__row')
    await page.goto(`${run.site.url}/#/finance/salaries`)
    await rowsOf().first().waitFor()
    await checkLayout(page, 'finance-salaries-browser')

    // a minimum above the maximum warns and loads nothing
    await run.ctl.clearRequests()
    await page.locator('.payroll__min input').fill('5000')
    await page.locator('.payroll__max input').fill('3000')
    await page.locator('.payroll__apply').click()
    await toastShown(page, '最低薪资不能大于最高薪资')
    assert.deepEqual((await run.ctl.requests()).filter((r) => r.path === '/api/salaries'), [])
    await page.locator('.payroll__reset').click()
    await page.waitForFunction(() => !document.querySelector('.payroll__table .el-loading-mask') && document.querySelector('.payroll__min input')?.value === '')

    // 新增薪资 in the page: someone without a salary this month, the estimate follows the parts
    const listed = await rowsOf().evaluateAll((rows) => rows.map((r) => r.children[1]?.textContent?.trim() ?? ''))
    await page.locator('.payroll__create').click()
    const form = page.locator('.payroll-form')
    await form.locator('.payroll-form__save').waitFor()
    await form.locator('.payroll-form__employee .el-select__wrapper').click()
    const options = await optionsOf(form.locator('.payroll-form__employee'))
    await options.first().waitFor()
    const names = await options.allInnerTexts()
    const name = names.map((n) => n.trim()).find((n) => !listed.includes(n))
    assert.ok(name, 'an employee without a salary this month')
    await pickOption(page, form.locator('.payroll-form__employee'), name)
    await form.locator('.payroll-form__base_salary input').fill('6000')
    await form.locator('.payroll-form__social_security input').fill('800.5')
    await form.locator('.payroll-form__remark textarea').click()
    await page.waitForFunction(() => document.querySelector('.payroll-form__estimate')?.textContent?.includes('￥5,199.50'))
    await checkLayout(page, 'finance-salary-form-browser')
    await form.locator('.payroll-form__save').click()
    await toastShown(page, '薪资明细已保存')
    const created = (await run.ctl.requests()).filter((r) => r.method === 'POST' && r.path === '/api/salaries')
    assert.deepEqual([created.length, created[0].body.employee_name, created[0].body.actual_amount, created[0].body.status], [1, name, 5199.5, 'pending'])

    // 确认发放 asks first, then books the expense; the row is read-only afterwards
    const row = rowsOf().filter({ hasText: name })
    await row.locator('.payroll__pay').waitFor()
    await row.locator('.payroll__pay').click()
    const box = page.locator('.el-message-box')
    await box.getByText('确认后将同步一笔薪资支出记录').waitFor()
    await box.getByRole('button', { name: '确认已发放' }).click()
    await toastShown(page, '薪资已标记为已发放，并同步至收支明细')
    await row.getByText('已发放').waitFor()
    assert.equal(await row.locator('.payroll__edit, .payroll__pay, .payroll__delete').count(), 0)

    await row.locator('.payroll__detail').click()
    const detail = page.locator('.module-detail-dialog')
    await detail.getByText('薪资构成').waitFor()
    assert.match(await detail.innerText(), /￥5,199\.50/)
    await checkLayout(page, 'finance-salary-detail-browser')
    await page.keyboard.press('Escape')
    await detail.waitFor({ state: 'hidden' })

    const [download] = await Promise.all([page.waitForEvent('download'), page.locator('.payroll__export').click()])
    assert.match(download.suggestedFilename(), /^薪资明细-\d{4}-\d{2}\.csv$/)
    assert.ok((await readFile(await download.path(), 'utf8')).includes(name))
    await toastShown(page, '条薪资记录')

    // the ledger has the salary as a confirmed expense
    await page.goto(`${run.site.url}/#/finance/records`)
    await waitForRows()
    await page.locator('.finance-center__keyword input').fill(`薪资发放：${name}`)
    await page.waitForFunction((n) => {
      const rows = [...document.querySelectorAll('.finance-center__table .el-table__body-wrapper tr.el-table__row')]
      return rows.length === 1 && rows[0].textContent.includes(n) && rows[0].textContent.includes('5,199.50')
    }, name)
  })
})
