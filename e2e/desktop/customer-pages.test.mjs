// The pool and lead pages in the real program, one sign-in: both pages at the
// main window's size, the lead form window saved by the page in main (and
// timed out while that page is not shown), the lead detail window converting.
import assert from 'node:assert/strict'
import { existsSync } from 'node:fs'
import { after, before, describe, test } from 'node:test'
import { By, Key } from 'selenium-webdriver'
import { standInAvailable } from '../../local-service/testing/start.mjs'
import { checkLayout } from '../layout/index.mjs'
import { e2eBinary, invoke, signedInProgram } from './harness.mjs'

const ready = existsSync(e2eBinary) && standInAvailable

const LEAD_FORM_MS = 4000

describe('customer pages in the desktop program', { skip: ready ? false : 'program or stand-in not built' }, () => {
  let program, driver, mainHandle, ui, bodyText, windows, api, waitFor

  before(async () => {
    // the lead form's wait for its page, shortened from 10 s so its time-out test need not sit it out
    program = await signedInProgram({ username: 'admin', desktop: { limits: { intentCustomerFormMs: LEAD_FORM_MS } } })
    ;({ driver, mainHandle, ui, bodyText, windows, api, waitFor } = program)
  })
  after(async () => {
    if (program) await program.stop()
  })

  const leads = async (keyword) => (await api(`intent-customers?keyword=${encodeURIComponent(keyword)}`)).data
  async function visible(selector) {
    let found
    await waitFor(selector, async () => {
      for (const e of await driver.findElements(By.css(selector))) if (await e.isDisplayed()) found = e
      return found
    })
    return found
  }
  async function go(hash, text) {
    await driver.switchTo().window(mainHandle)
    await driver.executeScript(`location.hash = ${JSON.stringify(hash)}`)
    await waitFor(text, async () => (await bodyText()).includes(text))
  }
  async function fillLeadForm(name, phone) {
    await ui.typeInto(await ui.css('.lead-form-fields__name input', 20000), name)
    await ui.typeInto(await ui.css('.lead-form-fields__phone input'), phone)
  }

  test('the pool and lead pages at the main window size', async () => {
    await go('#/customer-pool', '公海客户')
    await waitFor('the pool rows', async () => (await driver.findElements(By.css('.customer-pool .el-table__body-wrapper tr'))).length > 0)
    await checkLayout(driver, 'customer-pool-desktop')
    await go('#/customer-leads', '意向客户列表')
    await waitFor('the lead rows', async () => (await driver.findElements(By.css('.lead-page__table .el-table__body-wrapper tr'))).length > 0)
    await checkLayout(driver, 'customer-leads-desktop')
  })

  test('the lead form window is saved by the page; while the page is not shown it ends at its limit', async () => {
    await go('#/customer-leads', '意向客户列表')
    await (await ui.css('.lead-page__create')).click()
    const label = await ui.switchToPrefix('dialog-intent-customer-form-')
    assert.deepEqual((await invoke(driver, 'plugin:window|inner_size')).value, { width: 760, height: 720 })
    assert.equal((await invoke(driver, 'plugin:window|title')).value, '登记意向客户')
    await fillLeadForm('桌面线索', '13700005555')
    await checkLayout(driver, 'lead-form-window')
    await (await ui.css('.lead-window__save')).click()
    await driver.switchTo().window(mainHandle)
    await waitFor('the form window to close', async () => !(await windows()).includes(label), 20000)
    const [saved] = await leads('13700005555')
    assert.deepEqual([saved?.customer_name, saved?.status], ['桌面线索', 'pending'])

    await (await ui.css('.lead-page__create')).click()
    const second = await ui.switchToPrefix('dialog-intent-customer-form-')
    await fillLeadForm('无人应答', '13700006666')
    await driver.switchTo().window(mainHandle)
    await go('#/customer-pool', '公海客户')
    await ui.switchToPrefix(second)
    await (await ui.css('.lead-window__save')).click()
    await waitFor('the time-out', async () => (await bodyText()).includes('主窗口未完成本次保存，请关闭后重新打开页面核对数据'), LEAD_FORM_MS + 20000)
    assert.ok((await windows()).includes(second), 'the window stays for a retry')
    assert.equal((await leads('13700006666')).length, 0)
    await invoke(driver, 'plugin:window|close', { label: second })
  })

  test('the lead detail window converts through the page', async () => {
    await go('#/customer-leads', '意向客户列表')
    await ui.typeInto(await ui.css('.lead-page__keyword input'), '13700005555')
    await (await ui.css('.lead-page__keyword input')).sendKeys(Key.ENTER)
    await waitFor('the one lead', async () => (await bodyText()).includes('显示 1-1 条，共 1 条'))
    await (await visible('.lead-page__detail')).click()
    const label = await ui.switchToPrefix('dialog-intent-customer-detail-')
    assert.deepEqual((await invoke(driver, 'plugin:window|inner_size')).value, { width: 760, height: 680 })
    await ui.waitForText('客户处理')
    await checkLayout(driver, 'lead-detail-window')
    await (await ui.css('.lead-window__convert')).click()
    // the question comes in its own window
    await ui.switchToPrefix('dialog-confirmation-')
    await ui.waitForText('确认将“桌面线索”转为正式客户吗？转化后仍可查看历史跟进记录。')
    await (await ui.byText('button', '确认转化')).click()
    await ui.switchToPrefix(label)
    // the answered lead replaces the shown one: converted, no processing, no follow form
    await waitFor('the converted lead', async () => !(await bodyText()).includes('客户处理') && (await bodyText()).includes('已转化'), 20000)
    assert.equal((await driver.findElements(By.css('.lead-window__follow'))).length, 0)
    const [lead] = await leads('13700005555')
    assert.equal(lead.status, 'converted')
    assert.ok(lead.converted_customer_id)
    await invoke(driver, 'plugin:window|close', { label })
  })
})
