// The finance windows in the real program: a payable paid from its action window with an
// uploaded voucher (every call through main), a ledger record from the new-record window with
// the page reloading, a record's detail window, an order correction, a salary edited in the action
// window and read in the record-detail window, and the in-page dialog when a window cannot be made.
import assert from 'node:assert/strict'
import { existsSync } from 'node:fs'
import { mkdtemp, rm, writeFile } from 'node:fs/promises'
import os from 'node:os'
import path from 'node:path'
import { after, before, describe, test } from 'node:test'
import { By, until } from 'selenium-webdriver'
import { standInAvailable } from '../../local-service/testing/start.mjs'
import { checkLayout } from '../layout/index.mjs'
import { clickWhenFree, e2eBinary, invoke, refuseNextWindow, signedInProgram } from './harness.mjs'

const ready = existsSync(e2eBinary) && standInAvailable
const SUPPLIER = '云南山货供应链有限公司'

describe('finance windows in the desktop program', { skip: ready ? false : 'program or stand-in not built' }, () => {
  let program, driver, mainHandle, ui, api, bodyText, windows, waitFor, newWindow, click, choose, scratch

  before(async () => {
    scratch = await mkdtemp(path.join(os.tmpdir(), 'finance-windows-'))
    program = await signedInProgram({ username: 'finance', standIn: { args: ['--scan-delay-ms', '300'] } })
    ;({ driver, mainHandle, ui, api, bodyText, windows, waitFor, newWindow, click, choose } = program)
  })
  after(async () => {
    if (program) await program.stop()
    if (scratch) await rm(scratch, { recursive: true, force: true })
  })

  const size = async () => (await invoke(driver, 'plugin:window|inner_size')).value
  /** The visible one of the buttons matching `selector` in rows holding `text` (the fixed column draws a copy). */
  async function visibleIn(text, selector) {
    return waitFor(`${selector} in ${text}`, async () => {
      for (const tr of await driver.findElements(By.xpath(`//tr[contains(@class,'el-table__row')][contains(normalize-space(.), ${JSON.stringify(text)})]`))) {
        for (const b of await tr.findElements(By.css(selector))) if (await b.isDisplayed()) return b
      }
      return false
    })
  }

  test('a payable paid from its window with a voucher; a ledger record, its detail, a correction and a salary in their windows; the in-page dialog when no window opens', async () => {
    const { css, typeInto } = ui

    // 确认付款 on a goods-purchase payable: the supplier and its default account come preselected
    const bills = (await api('payable-bills?per_page=100&source_type=goods_purchase')).data
    const bill = bills.find((b) => b.counterparty_name === SUPPLIER && b.status !== 'paid')
    assert.ok(bill, 'a goods payable to pay')
    await driver.executeScript("location.hash = '#/finance/payables'")
    await waitFor('the payables', async () => (await bodyText()).includes(SUPPLIER))
    let known = await windows()
    await clickWhenFree('the payable\'s payment button', () => visibleIn(SUPPLIER, '.finance-center__payable-payment'))
    const payWindow = await newWindow(known, 'dialog-finance-action-')
    await css('.finance-action__confirm', 20000)
    assert.deepEqual(await size(), { width: 720, height: 760 })
    assert.equal((await invoke(driver, 'plugin:window|title')).value, '确认应付付款')
    await waitFor('the supplier preselected', async () => (await driver.findElement(By.css('.finance-action__payee')).getText()).includes(SUPPLIER))
    await waitFor('its default account', async () => (await driver.findElement(By.css('.finance-action__payee-account')).getText()).includes('中国建设银行'))
    await choose('.finance-action__account', '企业基本户')
    await typeInto(await css('.finance-action__receipt input'), 'HD20261201')
    const voucher = path.join(scratch, '付款回单.pdf')
    await writeFile(voucher, '%PDF-1.4\n% payment receipt\n')
    await driver.findElement(By.css('.finance-action__file')).sendKeys(voucher)
    await waitFor('the chosen file', async () => (await driver.findElement(By.css('.finance-action__file-name')).getText()) === '付款回单.pdf')
    await checkLayout(driver, 'finance-action-window')
    await (await css('.finance-action__confirm')).click()
    await driver.switchTo().window(mainHandle)
    await waitFor('the action window to close', async () => !(await windows()).includes(payWindow), 40000)
    const paid = (await api('payable-bills?per_page=100&source_type=goods_purchase')).data.find((b) => b.bill_id === bill.bill_id)
    assert.equal(paid.status, 'paid')
    assert.equal(paid.payments.at(-1).voucher_attachments[0].file_name, '付款回单.pdf')
    assert.equal(paid.payments.at(-1).payment_reference, 'HD20261201')

    // 新增收支 in its window: saved through main, the ledger reloads with it
    await driver.executeScript("location.hash = '#/finance/records'")
    await css('.finance-center__create', 20000)
    known = await windows()
    await (await css('.finance-center__create')).click()
    const createWindow = await newWindow(known, 'dialog-finance-create-')
    await css('.finance-record-create__confirm', 20000)
    assert.deepEqual(await size(), { width: 760, height: 720 })
    await typeInto(await css('.finance-record-create__category input'), '其他收入')
    await typeInto(await css('.finance-record-create__amount input'), '321.5')
    await typeInto(await css('.finance-record-create__summary textarea'), '窗口登记的场地退款')
    await checkLayout(driver, 'finance-create-window')
    await (await css('.finance-record-create__confirm')).click()
    await driver.switchTo().window(mainHandle)
    await waitFor('the create window to close', async () => !(await windows()).includes(createWindow), 40000)
    await waitFor('the new record in the page', async () => (await bodyText()).includes('窗口登记的场地退款'), 20000)
    const records = (await api('financial-records?per_page=50&keyword=' + encodeURIComponent('窗口登记的场地退款'))).data
    assert.equal(records.length, 1)
    assert.deepEqual([records[0].amount, records[0].status, records[0].store_name_snapshot !== ''], [321.5, 'pending', true])

    // 详情 of that record: its window reads the full record through main and shows the voucher
    known = await windows()
    await clickWhenFree('the new record\'s detail button', () => visibleIn('窗口登记的场地退款', '.finance-center__detail'))
    const detailWindow = await newWindow(known, 'dialog-finance-detail-')
    await css('.finance-voucher', 20000)
    assert.deepEqual(await size(), { width: 980, height: 780 })
    const voucherText = await driver.findElement(By.css('.finance-voucher')).getText()
    assert.match(voucherText, new RegExp(`凭证编号：${records[0].record_id}`))
    assert.match(voucherText, /\+￥321\.50/)
    assert.equal(await driver.findElement(By.css('.finance-detail__print')).isEnabled(), true)
    await checkLayout(driver, 'finance-detail-window')
    await invoke(driver, 'plugin:window|close', { label: detailWindow })
    await driver.switchTo().window(mainHandle)

    // 修正订单 from reconciliation: only the remark changes, with its reason
    await driver.executeScript("location.hash = '#/finance/reconciliation'")
    const receipt = await waitFor('a receipt to correct', async () => {
      for (const b of await driver.findElements(By.css('.finance-center__order-correction'))) if (await b.isDisplayed()) return b
      return false
    }, 20000)
    known = await windows()
    await click(receipt)
    const correctionWindow = await newWindow(known, 'dialog-finance-order-correction-')
    await css('.finance-correction__reason textarea', 20000)
    assert.deepEqual(await size(), { width: 860, height: 800 })
    const orderNo = (await driver.findElement(By.css('.finance-correction__notice')).getText()).split(' · ')[0].trim()
    await typeInto(await css('.finance-correction__remark textarea'), '财务核对后补充的备注')
    await typeInto(await css('.finance-correction__reason textarea'), '销售漏填备注')
    await checkLayout(driver, 'finance-correction-window')
    await (await css('.finance-correction__confirm')).click()
    await driver.switchTo().window(mainHandle)
    await waitFor('the correction window to close', async () => !(await windows()).includes(correctionWindow), 40000)
    const corrected = (await api(`orders?per_page=5&keyword=${encodeURIComponent(orderNo)}`)).data.find((o) => o.order_no === orderNo)
    assert.equal(corrected.remark, '财务核对后补充的备注')
    assert.deepEqual(corrected.finance_corrections.at(-1).fields, ['remark'])
    // 薪资管理: 编辑 in the action window saves through main, the list reloads; 详情 in its window
    await driver.executeScript("location.hash = '#/finance/salaries'")
    await css('.payroll__table .el-table__body-wrapper tr.el-table__row', 20000)
    const employee = await driver.executeScript("return document.querySelector('.payroll__table .el-table__body-wrapper tr.el-table__row td:nth-child(2)').innerText.trim()")
    known = await windows()
    await (await visibleIn(employee, '.payroll__edit')).click()
    const salaryWindow = await newWindow(known, 'dialog-action-')
    await css('.action-window__confirm', 20000)
    assert.deepEqual(await size(), { width: 820, height: 780 })
    assert.equal((await invoke(driver, 'plugin:window|title')).value, `编辑薪资明细：${employee}`)
    await typeInto(await css('[data-field-key="performance_salary"] input'), '2345.6')
    await typeInto(await css('[data-field-key="remark"] textarea'), '窗口调整绩效')
    await checkLayout(driver, 'finance-salary-window')
    await (await css('.action-window__confirm')).click()
    await driver.switchTo().window(mainHandle)
    await waitFor('the salary window to close', async () => !(await windows()).includes(salaryWindow), 40000)
    await waitFor('the reloaded salary row', async () => (await bodyText()).includes('窗口调整绩效'), 20000)
    const edited = (await api(`salaries?per_page=100&keyword=${encodeURIComponent('窗口调整绩效')}`)).data
    assert.equal(edited.length, 1)
    assert.deepEqual([edited[0].employee_name, edited[0].performance_salary, edited[0].status], [employee, 2345.6, 'pending'])
    known = await windows()
    await (await visibleIn('窗口调整绩效', '.payroll__detail')).click()
    const salaryDetail = await newWindow(known, 'dialog-module-detail-')
    await waitFor('the salary detail', async () => /薪资构成[\s\S]*绩效奖金\s*￥2,345\.60/.test(await bodyText()), 20000)
    assert.deepEqual(await size(), { width: 760, height: 700 })
    await checkLayout(driver, 'finance-salary-detail-window')
    await driver.switchTo().window(mainHandle)
    await invoke(driver, 'plugin:window|close', { label: salaryDetail })
    await waitFor('the salary detail to close', async () => !(await windows()).includes(salaryDetail), 30000)
    await driver.executeScript("location.hash = '#/finance/records'")
    await css('.finance-center__create', 20000)

    // a window that cannot be made: the same form opens in the page
    known = await windows()
    await (await css('.finance-center__create')).click()
    const open = await newWindow(known, 'dialog-finance-create-')
    await driver.switchTo().window(mainHandle)
    await refuseNextWindow(driver, open)
    await (await css('.finance-center__create')).click()
    const inPage = await css('.finance-record-create__confirm', 20000)
    await driver.wait(until.elementIsVisible(inPage), 10000)
    assert.deepEqual((await windows()).sort(), [...known, open].sort())
    await checkLayout(driver, 'finance-create-in-page')
    await invoke(driver, 'plugin:window|close', { label: open })
  })
})
