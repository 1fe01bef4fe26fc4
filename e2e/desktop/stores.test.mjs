// The stores page's windows in the real program: the store form (700 x 640) creates a store
// through main; the detail window (1040 x 820) hands its actions to main, which opens the member
// form (620 x 520, a post changed) and the transfer-delete form (640 x 520, the store removed).
// On the same sign-in the tickets page: the submission form (680 x 600) and the ticket window
// (920 x 760), whose reply main sends.
import assert from 'node:assert/strict'
import { existsSync } from 'node:fs'
import { after, before, describe, test } from 'node:test'
import { By } from 'selenium-webdriver'
import { standInAvailable } from '../../local-service/testing/start.mjs'
import { checkLayout } from '../layout/index.mjs'
import { e2eBinary, invoke, signedInProgram, switchToLabel } from './harness.mjs'

const ready = existsSync(e2eBinary) && standInAvailable

describe('store windows', { skip: ready ? false : 'program or stand-in not built' }, () => {
  let program, driver, mainHandle, ui, api, bodyText, windows, waitFor

  before(async () => {
    program = await signedInProgram({ username: 'admin' })
    ;({ driver, mainHandle, ui, api, bodyText, windows, waitFor } = program)
  })
  after(async () => {
    if (program) await program.stop()
  })

  async function newWindow(known, prefix) {
    await driver.switchTo().window(mainHandle)
    return program.newWindow(known, prefix)
  }
  const closed = (label) => program.closedWindow(label, 30000)
  const visibleRowButton = (name, label) => program.rowButton(name, label, 'store-page__title')
  const choose = (key, text) => program.choose(`[data-field-key="${key}"]`, text, { exact: true })
  /** Opens the store's detail window and hands one of its actions to main; resolves with the window main opens. */
  async function detailAction(store, label, size) {
    await driver.switchTo().window(mainHandle)
    const before = await windows()
    await (await visibleRowButton(store, '查看')).click()
    const detail = await newWindow(before, 'dialog-module-detail-')
    await ui.byText('button', label, 20000)
    const known = await windows()
    await (await ui.byText('button', label)).click()
    const opened = await newWindow(known, 'dialog-action-')
    await ui.css('.action-window__confirm', 20000)
    assert.deepEqual((await invoke(driver, 'plugin:window|inner_size')).value, size)
    await closed(detail).catch(() => undefined)
    await switchToLabel(driver, opened)
    return opened
  }

  test('store form, member post and transfer-delete through main', async () => {
    const { css, typeInto } = ui
    await driver.executeScript("location.hash = '#/enterprise/stores'")
    await waitFor('the list', async () => (await bodyText()).includes('海淀门店'))
    await checkLayout(driver, 'stores-page')

    let known = await windows()
    await (await css('.store-page__create')).click()
    const form = await newWindow(known, 'dialog-action-')
    await css('.action-window__confirm', 20000)
    assert.deepEqual((await invoke(driver, 'plugin:window|inner_size')).value, { width: 700, height: 640 })
    assert.equal((await invoke(driver, 'plugin:window|title')).value, '创建门店')
    await typeInto(await css('[data-field-key="name"] input'), '窗口门店')
    await checkLayout(driver, 'store-form-window')
    await (await css('.action-window__confirm')).click()
    await closed(form)
    await waitFor('the new store', async () => (await bodyText()).includes('窗口门店'), 20000)

    // the detail window of 海淀门店, then its member form
    await driver.switchTo().window(mainHandle)
    known = await windows()
    await (await visibleRowButton('海淀门店', '查看')).click()
    const detail = await newWindow(known, 'dialog-module-detail-')
    assert.deepEqual((await invoke(driver, 'plugin:window|inner_size')).value, { width: 1040, height: 820 })
    await waitFor('the team snapshot', async () => /成员列表[\s\S]*张伟/.test(await bodyText()), 20000)
    await checkLayout(driver, 'store-detail-window')
    await driver.switchTo().window(mainHandle)
    await invoke(driver, 'plugin:window|close', { label: detail })
    await closed(detail)

    const post = await detailAction('海淀门店', '调整成员岗位', { width: 620, height: 520 })
    // a member whose primary store this is carries the mark
    await choose('employee_id', '张伟（主门店）')
    await choose('role_in_store', '客服')
    await checkLayout(driver, 'store-member-window')
    await (await css('.action-window__confirm')).click()
    await closed(post)
    const haidian = (await api('stores')).find((s) => s.store_name === '海淀门店')
    const staff = (await api('employees?name=' + encodeURIComponent('张伟'))).data[0]
    const member = (await api(`stores/${haidian.store_id}/members`)).find((m) => m.employee_id === staff.employee_id)
    assert.equal(member.role_in_store, 'customer_service')

    const removal = await detailAction('窗口门店', '迁移并删除', { width: 640, height: 520 })
    await choose('target_store_id', '海淀门店')
    await checkLayout(driver, 'store-transfer-window')
    await (await css('.action-window__confirm')).click()
    await closed(removal)
    assert.equal((await api('stores')).some((s) => s.store_name === '窗口门店'), false)
  })

  test('ticket submission and a reply from the ticket window through main', async () => {
    const { css, typeInto } = ui
    await driver.switchTo().window(mainHandle)
    await driver.executeScript("location.hash = '#/enterprise/tickets'")
    await waitFor('the tickets', async () => (await bodyText()).includes('员工账号无法登录'))
    let known = await windows()
    await (await css('.ticket-page__create')).click()
    const form = await newWindow(known, 'dialog-action-')
    await css('.action-window__confirm', 20000)
    assert.deepEqual((await invoke(driver, 'plugin:window|inner_size')).value, { width: 680, height: 600 })
    assert.equal((await invoke(driver, 'plugin:window|title')).value, '提交支持工单')
    await typeInto(await css('[data-field-key="title"] input'), '窗口提交的工单')
    await typeInto(await css('[data-field-key="content"] textarea'), '桌面端窗口中提交的问题描述。')
    await checkLayout(driver, 'ticket-form-window')
    await (await css('.action-window__confirm')).click()
    await closed(form)
    const ticket = (await api('tickets?search=' + encodeURIComponent('窗口提交的工单'))).data[0]
    assert.deepEqual([ticket.type, ticket.priority, ticket.status], ['bug', 'medium', 'open'])

    await waitFor('the new ticket', async () => (await bodyText()).includes('窗口提交的工单'), 20000)
    known = await windows()
    const view = await driver.findElement(By.xpath(`//tr[contains(@class,'el-table__row')][.//td[normalize-space(.)=${JSON.stringify(ticket.ticket_id)}]]//button[normalize-space(.)='查看']`))
    await view.click()
    const win = await newWindow(known, 'dialog-ticket-detail-')
    await css('.ticket-window__send', 20000)
    assert.deepEqual((await invoke(driver, 'plugin:window|inner_size')).value, { width: 920, height: 760 })
    await typeInto(await css('.ticket-window__reply-box textarea'), '窗口里的补充说明')
    await (await css('.ticket-window__send')).click()
    await waitFor('the reply in the window', async () => (await driver.findElements(By.css('.ticket-replies__item'))).length === 1, 20000)
    assert.equal(await (await css('.ticket-window__reply-box textarea')).getAttribute('value'), '')
    await checkLayout(driver, 'ticket-detail-window')
    const replies = await api(`tickets/${encodeURIComponent(ticket.ticket_id)}/replies`)
    assert.deepEqual(replies.map((r) => [r.user_type, r.content]), [['enterprise_user', '窗口里的补充说明']])
    await driver.switchTo().window(mainHandle)
    await invoke(driver, 'plugin:window|close', { label: win })
    await closed(win)
  })
})
