// The message centre's windows in the real program: the template window opens
// at 700 x 680 and its save repeated (the same opened form sent again, as
// after a lost answer) writes one template; the type window (620 x 520) saves
// a code typed in capitals lower-cased; a message read opens its detail window
// and the bell follows.
import assert from 'node:assert/strict'
import { existsSync } from 'node:fs'
import { after, before, describe, test } from 'node:test'
import { standInAvailable } from '../../local-service/testing/start.mjs'
import { checkLayout } from '../layout/index.mjs'
import { e2eBinary, invoke, signedInProgram } from './harness.mjs'

const ready = existsSync(e2eBinary) && standInAvailable

describe('message centre windows', { skip: ready ? false : 'program or stand-in not built' }, () => {
  let program

  before(async () => {
    program = await signedInProgram({ username: 'admin' })
  })
  after(async () => {
    if (program) await program.stop()
  })

  test('a template window saves once across a repeat', async () => {
    const { driver, ui, api, service, windows, newWindow, closedWindow, click, choose, sizeAndTitle, go, waitFor } = program
    await go('#/messages', '.message-centre__tabs')
    await driver.executeScript("[...document.querySelectorAll('.message-centre__tabs .el-tabs__item')].find((e) => e.textContent.trim() === '消息模板').click()")
    await ui.css('.message-templates__create', 20000)
    const open = await windows()
    await click('.message-templates__create')
    await newWindow(open, 'dialog-action-')
    await ui.css('.action-window__confirm', 20000)
    assert.deepEqual(await sizeAndTitle(), [{ width: 700, height: 680 }, '新增消息模板'])
    await ui.typeInto(await ui.css('[data-field-key="title"] input'), '窗口模板')
    await choose('[data-field-key="type_id"]', '订单通知')
    await ui.typeInto(await ui.css('[data-field-key="content"] textarea'), '请于出发前付清尾款。')
    await checkLayout(driver, 'messages-template-window')

    // the opened form sent twice more by hand: the page answers the repeat from memory
    const type = (await api('messages/types')).find((t) => t.type_code === 'order')
    await service.control.clearRequests()
    const answers = await driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1]
       const raw = decodeURIComponent(new URLSearchParams(location.hash.split('?')[1]).get('payload')).replace(/ /g, '+')
       const dialog = JSON.parse(new TextDecoder().decode(Uint8Array.from(atob(raw), (c) => c.charCodeAt(0))))
       const values = { title: '窗口模板', type_id: arguments[0], status: '启用', channels: ['inbox'], content: '请于出发前付清尾款。' }
       const send = () => window.__qvdTest.engine.requestModuleAction({ dialog, values })
       send().then((a) => send().then((b) => done([a, b, dialog.templateCode])), (e) => done(String(e)))`,
      type.type_id,
    )
    assert.deepEqual(answers.slice(0, 2).map((a) => [a.success, a.message]), [[true, '消息模板已新增'], [true, '消息模板已新增']])
    // and the window's own button: the same form, answered again without a write
    const label = (await windows()).find((l) => !open.includes(l))
    await click('.action-window__confirm')
    await closedWindow(label)
    const made = (await api('messages/templates')).filter((t) => t.template_name === '窗口模板')
    assert.deepEqual(made.map((t) => [t.template_code, t.content_template, t.channels]), [[answers[2], '请于出发前付清尾款。', ['internal']]])
    const writes = (await service.control.requests()).filter((r) => r.method === 'POST' && r.path === '/api/messages/templates')
    assert.equal(writes.length, 1)
    await waitFor('the new template in the list', async () => (await program.bodyText()).includes('窗口模板'))
  })

  test('the type window saves through main; a message read opens its detail window', async () => {
    const { driver, ui, api, windows, newWindow, closedWindow, click, sizeAndTitle, go, waitFor, bodyText } = program
    await go('#/messages', '.message-centre__tabs')
    const tab = (name) => driver.executeScript(`[...document.querySelectorAll('.message-centre__tabs .el-tabs__item')].find((e) => e.textContent.trim() === ${JSON.stringify(name)}).click()`)
    await tab('消息类型')
    await ui.css('.message-types__create', 20000)
    let open = await windows()
    await click('.message-types__create')
    const typeWindow = await newWindow(open, 'dialog-action-')
    await ui.css('.action-window__confirm', 20000)
    assert.deepEqual(await sizeAndTitle(), [{ width: 620, height: 520 }, '新增消息类型'])
    await ui.typeInto(await ui.css('[data-field-key="title"] input'), '窗口类型')
    await ui.typeInto(await ui.css('[data-field-key="type_code"] input'), 'Window_Notice')
    await checkLayout(driver, 'messages-type-window')
    await click('.action-window__confirm')
    await closedWindow(typeWindow)
    assert.deepEqual((await api('messages/types')).filter((t) => t.type_name === '窗口类型').map((t) => [t.type_code, t.default_channels]), [['window_notice', ['internal']]])
    await waitFor('the new type in the list', async () => (await bodyText()).includes('window_notice'))

    await tab('消息中心')
    const unread = (await api('messages?read_status=unread&per_page=1')).data[0]
    const before = (await api('messages/unread-count')).count
    open = await windows()
    const view = await waitFor('查看 of an unread message', async () =>
      driver.executeScript(
        `const row = [...document.querySelectorAll('.message-inbox__table .el-table__body-wrapper tbody tr')].find((r) => r.textContent.includes(arguments[0]) && r.textContent.includes('未读'))
         return row ? row.querySelector('.message-inbox__view') : null`,
        unread.title,
      ),
    )
    await click(view)
    const detail = await newWindow(open, 'dialog-module-detail-')
    await waitFor('the detail', async () => (await bodyText()).includes(unread.content), 20000)
    await checkLayout(driver, 'messages-detail-window')
    await driver.switchTo().window(program.mainHandle)
    await invoke(driver, 'plugin:window|close', { label: detail })
    await closedWindow(detail)
    await waitFor('the bell one lower', async () => (await driver.executeScript("return document.querySelector('[data-testid=\"unread-badge\"]')?.textContent ?? '0'")) === String(before - 1), 20000)
    assert.equal((await api('messages/unread-count')).count, before - 1)
  })
})
