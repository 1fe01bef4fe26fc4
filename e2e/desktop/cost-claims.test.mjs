// Departure cost claims in the real program, as the planner: the ledger window opens the
// cost-claim window at its size, which lists through the departure page in the main window,
// uploads a voucher through main, submits once, and the ledger that opened it refreshes; the
// scattered-tour claim window, opened from a plan window, submits through the plan page.
import assert from 'node:assert/strict'
import { existsSync } from 'node:fs'
import { after, before, describe, test } from 'node:test'
import { control, standInAvailable } from '../../local-service/testing/start.mjs'
import { checkLayout } from '../layout/index.mjs'
import { e2eBinary, invoke, signedInProgram, switchToLabel } from './harness.mjs'

const ready = existsSync(e2eBinary) && standInAvailable

describe('departure cost claims in the desktop program', { skip: ready ? false : 'program or stand-in not built' }, () => {
  let program, service, driver, mainHandle, ui, windows, bodyText, api, waitFor, newWindow, click, choose, menuItem

  before(async () => {
    program = await signedInProgram({ username: 'planner' })
    ;({ service, driver, mainHandle, ui, windows, bodyText, api, waitFor, newWindow, click, choose, menuItem } = program)
    await driver.executeScript("location.hash = '#/tour/departures'")
    await ui.css('.departure-plan__table tbody tr')
  })
  after(async () => {
    if (program) await program.stop()
  })

  test('from a ledger window: the claim window lists, uploads through main, submits once and the ledger refreshes', async () => {
    let known = await windows()
    await driver.executeScript('document.querySelector(".departure-plan__table tbody tr:first-child .departure-plan__more").click()')
    await menuItem('经营账')
    const ledger = await newWindow(known, 'dialog-tour-departure-')
    await ui.css('.departure-ledger__claims')
    known = await windows()
    await click('.departure-ledger__claims')
    const claimWindow = await newWindow(known, 'dialog-tour-cost-claim-')
    await ui.waitForText('暂无成本报账记录')
    assert.deepEqual((await invoke(driver, 'plugin:window|inner_size')).value, { width: 1180, height: 820 })
    await checkLayout(driver, 'cost-claim-list-window')

    await click('.cost-claim-window__create')
    await ui.css('.cost-claim-window__supplier')
    const agents = await api('ground-agents?per_page=1')
    await choose('.cost-claim-window__supplier', agents.data[0].name, { exact: true })
    await ui.typeInto(await ui.css('.cost-claim-window__amount input'), '1280.5')
    await ui.typeInto(await ui.css('.cost-claim-window__description textarea'), '地接车辆费用')
    await control(service.url).family('tour-cost-claims', 'scan-script', { states: ['pending', 'clean'] })
    await driver.executeScript(`
      const input = document.querySelector('.cost-claim-window__file')
      const transfer = new DataTransfer()
      transfer.items.add(new File(['%PDF-1.4 车费'], '车费发票.pdf', { type: 'application/pdf' }))
      input.files = transfer.files
      input.dispatchEvent(new Event('change'))`)
    await ui.waitForText('业务凭证上传成功')
    await checkLayout(driver, 'cost-claim-form-window')
    await click('.cost-claim-window__submit')
    await ui.waitForText('成本报账已提交至应付管理')
    await waitFor('the submitted claim in the list', async () => (await bodyText()).includes('待付款') && (await bodyText()).includes('￥1,280.50'))

    await checkLayout(driver, 'cost-claim-submitted-window')
    const claims = await api('tour-cost-claims')
    assert.deepEqual(claims.map((c) => [c.status, c.requested_amount, c.business_attachments.length]), [['pending_finance', 1280.5, 1]])

    await switchToLabel(driver, ledger)
    await ui.waitForText('团期经营账已刷新')
    await switchToLabel(driver, claimWindow)
    await click('.cost-claim-window__close')
    await driver.switchTo().window(mainHandle)
    await waitFor('the claim window to close', async () => !(await windows()).includes(claimWindow))
  })

  test('the scattered-tour claim window, opened from a plan window, saves and submits through the plan page', async () => {
    await driver.switchTo().window(mainHandle)
    await driver.executeScript("location.hash = '#/scattered-tour-plans'")
    await ui.css('.scattered-plans__table tbody tr')
    let known = await windows()
    await click('.scattered-plans__table tbody tr:first-child .scattered-plans__view')
    await newWindow(known, 'dialog-scattered-tour-plan-')
    await ui.css('.scattered-plan-window__claims')
    known = await windows()
    await click('.scattered-plan-window__claims')
    const claimWindow = await newWindow(known, 'dialog-scattered-tour-cost-claim-')
    await ui.waitForText('暂无成本报账记录')
    assert.deepEqual((await invoke(driver, 'plugin:window|inner_size')).value, { width: 1180, height: 820 })
    await checkLayout(driver, 'scattered-cost-claim-list-window')
    await click('.scattered-claims__create')
    await ui.css('.scattered-claims__payee-type')
    await (await ui.byText('span', '临时收款方')).click()
    await ui.typeInto(await ui.css('.scattered-claims__payee-name input'), '景区售票处')
    await ui.typeInto(await ui.css('.scattered-claims__amount input'), '360')
    await ui.typeInto(await ui.css('.scattered-claims__description textarea'), '景区门票')
    await control(service.url).family('tour-cost-claims', 'scan-script', { states: ['pending', 'ready'], field: 'status' })
    await driver.executeScript(`
      const input = document.querySelector('.scattered-claims__file')
      const transfer = new DataTransfer()
      transfer.items.add(new File(['%PDF-1.4 门票'], '门票.pdf', { type: 'application/pdf' }))
      input.files = transfer.files
      input.dispatchEvent(new Event('change'))`)
    await ui.waitForText('业务凭证已上传并完成安全扫描')
    await checkLayout(driver, 'scattered-cost-claim-form-window')
    await click('.scattered-claims__submit')
    await ui.waitForText('成本报账已提交至应付管理')
    await waitFor('the claim in the list', async () => (await bodyText()).includes('￥360.00'))
    await checkLayout(driver, 'scattered-cost-claim-submitted-window')
    const claims = (await api('tour-cost-claims')).filter((c) => c.order_id)
    assert.deepEqual(claims.map((c) => [c.status, c.payee_name_snapshot]), [['pending_finance', '景区售票处']])
    await click('.scattered-claim-window__close')
    await driver.switchTo().window(mainHandle)
    await waitFor('the claim window to close', async () => !(await windows()).includes(claimWindow))
  })
})
