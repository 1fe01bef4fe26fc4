// The automatic-rule window in the real program: it opens at 700 x 700 from the
// message centre's 自动规则 tab, and a save whose answer the window gave up on
// is repeated from the window's 保存 and answered by the page without a second
// write; the rule carries its code and the signed-in user.
import assert from 'node:assert/strict'
import { existsSync } from 'node:fs'
import { after, before, describe, test } from 'node:test'
import { By } from 'selenium-webdriver'
import { standInAvailable } from '../../local-service/testing/start.mjs'
import { checkLayout } from '../layout/index.mjs'
import { e2eBinary, invoke, signedInProgram, switchToLabel } from './harness.mjs'

const ready = existsSync(e2eBinary) && standInAvailable

describe('message rule window', { skip: ready ? false : 'program or stand-in not built' }, () => {
  let program

  before(async () => {
    program = await signedInProgram({ username: 'admin' })
  })
  after(async () => {
    if (program) await program.stop()
  })

  test('saves once through the page across a repeat', async () => {
    const { driver, ui, api, service, go, click, choose, openFromMain, closedWindow, sizeAndTitle, waitFor } = program
    const template = (await api('messages/templates')).find((t) => t.status === 'active')
    await go('#/messages', '.message-centre__tabs')
    await click(await driver.findElement(By.xpath("//div[contains(@class,'el-tabs__item')][normalize-space(.)='自动规则']")))
    await ui.css('.message-rules__create')
    const label = await openFromMain(() => click('.message-rules__create'), '[data-field-key="title"] input')
    assert.ok(label.startsWith('dialog-action-'))
    assert.deepEqual(await sizeAndTitle(), [{ width: 700, height: 700 }, '新增自动规则'])
    await ui.typeInto(await ui.css('[data-field-key="title"] input'), '窗口生日规则')
    await choose('[data-field-key="rule_type"]', '生日提醒', { exact: true })
    await choose('[data-field-key="template_id"]', template.template_name, { exact: true })
    await checkLayout(driver, 'message-rule-window')

    // the first save's answer comes after the window stopped waiting
    await service.control.rule({ method: 'POST', path: '/api/messages/auto-rules', delayHeadersMs: 2500, times: 1 })
    await service.control.clearRequests()
    const lost = await driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1]
      const raw = new URLSearchParams(location.hash.slice(location.hash.indexOf('?') + 1)).get('payload')
      const bytes = Uint8Array.from(atob(raw), (c) => c.charCodeAt(0))
      const dialog = JSON.parse(new TextDecoder().decode(bytes))
      const values = { title: '窗口生日规则', rule_type: '生日提醒', template_id: arguments[0], target_mode: 'users', channels: ['inbox'],
        schedule_time: '09:00', push_interval_mins: 1440, max_push_count: 1, enabled: true }
      window.__qvdTest.engine.requestModuleAction({ dialog, values }, { timeoutMs: 800 }).then(done, (e) => done({ error: String(e) }))`, template.template_id)
    assert.equal(lost.success, false, JSON.stringify(lost))
    // the page finished that save: its list shows the rule
    await driver.switchTo().window(program.mainHandle)
    await waitFor('the saved rule in main', async () => (await program.bodyText()).includes('窗口生日规则'), 15000)
    await switchToLabel(driver, label)

    // the person presses 保存 again: the page answers from the saved result
    await click(await ui.byText('button', '保存'))
    await closedWindow(label, 30000)
    const posts = (await service.control.requests()).filter((r) => r.method === 'POST' && r.path === '/api/messages/auto-rules')
    assert.equal(posts.length, 1)
    const rules = (await api('messages/auto-rules')).filter((r) => r.rule_name === '窗口生日规则')
    assert.equal(rules.length, 1)
    assert.match(rules[0].rule_code, /^desktop_customer_birthday_\d{13}$/)
    const me = (await api('users/current')).user_id
    assert.deepEqual(rules[0].config.user_ids, [me])
    assert.equal(rules[0].config.display_strategy, '每日 09:00 开始扫描，间隔 1440 分钟，单事件最多提醒 1 次')
    await checkLayout(driver, 'message-rules-main')
    assert.deepEqual((await invoke(driver, 'plugin:window|get_all_windows')).value.filter((l) => l.startsWith('dialog-')), [])
  })
})
