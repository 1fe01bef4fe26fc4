// The message centre in Chromium against the stand-in, as the administrator:
// a template made in the page's dialog; a send from it with an SMS estimate,
// failed once by force and sent again with the same key (one sending), its
// log; the inbox: a message read (the bell follows) and a batch delete across
// two pages, landing on the last page left. Automatic rules: a 团期相关员工 rule
// made in the page dialog with orders searched on the server (their departures
// sent), a push setting refused, a 指定员工 rule edited with its users kept, a
// rule deleted; the statistics tab.
import { after, before, describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { checkLayout } from '../layout/index.mjs'
import { DEMO_PASSWORD, hangMs, pickOption, standInAvailable, startBrowserRun, toastShown } from './support.mjs'

describe('message centre in Chromium', { skip: standInAvailable ? false : 'local-service is not in this checkout' }, () => {
  let run, context, page, token

  const api = async (p, init = {}) =>
    (await (await fetch(`${run.service.url}/api/${p}`, { ...init, headers: { authorization: `Bearer ${token}`, 'content-type': 'application/json' } })).json()).data
  const tab = (name) => page.locator('.message-centre__tabs .el-tabs__item', { hasText: name }).click()
  const badgeIs = async () => {
    const count = (await api('messages/unread-count')).count
    await page.waitForFunction((n) => (document.querySelector('[data-testid="unread-badge"]')?.textContent ?? '0') === String(n), count, { timeout: hangMs(15000) })
  }

  before(async () => {
    run = await startBrowserRun()
    ;({ context, page } = await run.freshPage(context, { viewport: { width: 1368, height: 824 } }))
    const login = await fetch(`${run.service.url}/api/users/login`, {
      method: 'POST', headers: { 'content-type': 'application/json' },
      body: JSON.stringify({ username: 'admin', password: DEMO_PASSWORD, client_type: 'enterprise_desktop' }),
    })
    token = (await login.json()).data.token
    // enough messages for a second inbox page
    const type = (await api('messages/types'))[0]
    const me = (await api('users/current')).employee_id
    for (let i = 0; i < 6; i++) {
      await api('messages/send', {
        method: 'POST',
        body: JSON.stringify({ type_id: type.type_id, title: `值班提醒 ${i + 1}`, content: '今晚值班，请提前到岗。', channels: ['internal'], targets: [{ mode: 'users', user_ids: [me] }], idempotency_key: `seed-${i}` }),
      })
    }
    await page.goto(`${run.site.url}/#/`)
    await page.getByPlaceholder('用户名或手机号').fill('admin')
    await page.getByPlaceholder('登录密码').fill(DEMO_PASSWORD)
    await page.getByRole('button', { name: '登录' }).click()
    await page.waitForFunction(() => !location.hash.startsWith('#/login') && location.hash !== '#/', null, { timeout: hangMs(15000) })
  })
  after(async () => {
    await run?.stop(context)
  })

  test('a template, a send retried after a failure, the log, reads and a batch delete with the bell', async () => {
    await page.goto(`${run.site.url}/#/messages`)
    await page.locator('.message-inbox__table tbody tr', { hasText: '值班提醒 6' }).waitFor()
    await checkLayout(page, 'messages-inbox')

    await tab('消息模板')
    await page.locator('.message-templates__create').click()
    const dialog = page.locator('.message-templates__dialog')
    await dialog.locator('.message-templates__name input').fill('尾款提醒')
    await pickOption(page, dialog.locator('.message-templates__type-select'), '订单通知')
    await dialog.locator('.message-templates__content textarea').fill('<b>请于出发前三天</b>付清尾款。')
    await checkLayout(page, 'messages-template-dialog')
    await dialog.locator('.message-templates__save').click()
    await toastShown(page, '消息模板已新增')
    const saved = page.locator('.message-templates__table tbody tr', { hasText: '尾款提醒' })
    await saved.waitFor()
    assert.match(await saved.innerText(), /<b>请于出发前三天<\/b>付清尾款。/, 'content shown as text')
    assert.match((await api('messages/templates')).find((t) => t.template_name === '尾款提醒').template_code, /^desktop_template_\d+$/)
    await checkLayout(page, 'messages-templates')

    await tab('手动发送')
    const form = page.locator('.message-send')
    await pickOption(page, form.locator('.message-send__template'), '尾款提醒')
    assert.equal(await form.locator('.message-send__title input').inputValue(), '尾款提醒')
    await pickOption(page, form.locator('.message-send__users'), '系统管理员', { multiple: true })
    await pickOption(page, form.locator('.message-send__users'), '王海燕', { multiple: true })
    await form.locator('.message-send__channels').getByText('短信').click()
    await form.getByText('当前接收范围：系统管理员、王海燕，预计 2 人').waitFor()
    await form.locator('.message-send__estimate').click()
    await form.locator('.message-send__estimate-result').getByText('2 位接收人，1 条/人，预计扣费 ￥0.10').waitFor()
    assert.match(await form.locator('.message-send__estimate-result').innerText(), /短信余额充足，可以发送/)
    await checkLayout(page, 'messages-send')

    await run.ctl.clearRequests()
    await run.ctl.rule({ method: 'POST', path: '/api/messages/send', fail: { status: 500 }, times: 1 })
    await form.locator('.message-send__submit').click()
    await page.locator('.el-message--error').first().waitFor()
    await form.locator('.message-send__submit').click()
    await toastShown(page, '消息已提交至后端发送队列')
    const sends = (await run.ctl.requests()).filter((r) => r.method === 'POST' && r.path === '/api/messages/send')
    assert.equal(sends.length, 2)
    assert.equal(sends[0].body.idempotency_key, sends[1].body.idempotency_key, 'the retry repeats the key')
    assert.match(sends[0].body.idempotency_key, /^desktop-message:[0-9a-f-]{36}$/)
    // two recipients on two channels: one sending's four logs
    const logs = (await api(`messages/send-logs?keyword=${encodeURIComponent('尾款提醒')}`)).data
    assert.deepEqual(logs.map((l) => `${l.recipient_name}/${l.channel}/${l.status}`).sort(), ['王海燕/internal/sent', '王海燕/sms/sent', '系统管理员/internal/sent', '系统管理员/sms/sent'])
    await page.locator('.message-logs__table tbody tr', { hasText: '尾款提醒' }).first().waitFor()
    assert.equal(await page.locator('.message-centre__tabs .el-tabs__item.is-active').innerText(), '发送日志')
    await checkLayout(page, 'messages-logs')

    await tab('短信服务')
    await page.locator('.sms-panel__refresh').click()
    await page.locator('.sms-panel__account').getByText('可用余额：￥99.90').waitFor()
    await page.locator('.sms-panel__table tbody tr', { hasText: '王海燕' }).waitFor()
    await checkLayout(page, 'messages-sms')

    await tab('消息中心')
    await badgeIs()
    const fresh = page.locator('.message-inbox__table tbody tr', { hasText: '尾款提醒' })
    await fresh.locator('.message-inbox__view').click()
    const detail = page.locator('.message-inbox__detail')
    await detail.getByText('<b>请于出发前三天</b>付清尾款。').waitFor()
    await checkLayout(page, 'messages-inbox-detail')
    await detail.getByRole('button', { name: '关闭', exact: true }).click()
    await badgeIs()
    assert.equal((await api('messages?read_status=unread&keyword=' + encodeURIComponent('尾款'))).total, 0)

    // two on the first page, one on the second: three kept across pages
    const rows = page.locator('.message-inbox__table .el-table__body-wrapper tbody tr')
    await rows.nth(0).locator('.el-checkbox').click()
    await rows.nth(1).locator('.el-checkbox').click()
    const total = (await api('messages?per_page=1')).total
    assert.ok(total > 10 && total <= 13, `total ${total}`)
    await page.locator('.message-inbox .el-pager li', { hasText: '2' }).click()
    await page.waitForFunction(() => document.querySelector('.message-inbox .el-pager li.is-active')?.textContent.trim() === '2')
    await rows.nth(0).locator('.el-checkbox').click()
    await page.locator('.message-inbox__selected').getByText('已选择 3 条消息，翻页后会保留选择').waitFor()
    await page.locator('.message-inbox__batch-delete').click()
    await page.locator('.el-message-box').getByText('确认删除选中的 3 条消息吗？').waitFor()
    await page.locator('.el-message-box').getByRole('button', { name: '删除' }).click()
    await toastShown(page, '已删除 3 条消息')
    assert.equal((await api('messages?per_page=1')).total, total - 3)
    // 11 to 13 less 3 leaves one page
    await page.waitForFunction(() => document.querySelector('.message-inbox .el-pager li.is-active')?.textContent.trim() === '1')
    await badgeIs()
    assert.equal(await page.locator('.message-inbox__selected').count(), 0)

    await tab('消息类型')
    const builtIn = page.locator('.message-types__table tbody tr', { hasText: '系统内置' }).first()
    assert.equal(await builtIn.locator('.message-types__delete').isDisabled(), true)
    await checkLayout(page, 'messages-types')
  })

  const choose = (scope, text) => pickOption(page, scope, text)

  test('rules: made, refused, edited with its users kept, deleted; the task log', async () => {
    const template = (await api('messages/templates')).find((t) => t.status === 'active')
    const users = (await api('users?per_page=50')).data.map((u) => u.user_id)
    const chosen = users.slice(1, 3)
    const other = (await api('messages/auto-rules')).find((r) => r.rule_code === 'seed_customer_birthday')
    // a 指定员工 rule of other users than the one signed in
    const kept = await api(`messages/auto-rules/${other.rule_id}`, { method: 'PUT', body: JSON.stringify({ ...other, target_mode: 'users', config: { user_ids: chosen } }) })
    assert.deepEqual(kept.config.user_ids, chosen)

    await page.goto(`${run.site.url}/#/messages`)
    await tab('自动规则')
    const rules = page.locator('.message-rules__rules')
    const row = (name) => rules.locator('.el-table__body-wrapper tbody tr', { hasText: name }).first()
    await row('客户生日祝福').waitFor()
    await page.locator('.message-rules__logs tbody tr', { hasText: '已向 2 位负责人发送生日提醒' }).waitFor()
    await checkLayout(page, 'message-rules')

    await page.locator('.message-rules__create').click()
    const dialog = page.locator('.message-rule-dialog')
    await dialog.locator('.message-rule-form__title input').fill('出团员工提醒')
    await choose(dialog.locator('.message-rule-form__type'), '团期即将出发')
    await choose(dialog.locator('.message-rule-form__template'), template.template_name)
    await choose(dialog.locator('.message-rule-form__mode'), '团期相关员工')
    // orders come from the server, 20 at a time; two orders of one departure name it once
    const orders = (await api('orders?page=1&per_page=100')).data.filter((o) => o.departure_id)
    const pair = orders.filter((o) => o.departure_id === orders[0].departure_id).slice(0, 2)
    for (const order of pair) {
      await pickOption(page, dialog.locator('.message-rule-form__orders'), order.departure_name, { typed: order.order_no, multiple: true })
    }
    await dialog.locator('.message-rule-form__title input').click()
    await dialog.locator('.message-rule-form__interval input').fill('0')
    await dialog.locator('.message-rule-form__title input').click()
    await checkLayout(page, 'message-rule-dialog')
    await dialog.locator('.message-rule-dialog__save').click()
    await toastShown(page, '重复提醒间隔需在 1 到 43200 分钟之间')
    await dialog.locator('.message-rule-form__interval input').fill('120')
    await dialog.locator('.message-rule-form__title input').click()
    await run.ctl.clearRequests()
    await dialog.locator('.message-rule-dialog__save').click()
    await toastShown(page, '自动规则已新增')
    await row('出团员工提醒').waitFor()
    const posts = (await run.ctl.requests()).filter((r) => r.method === 'POST' && r.path === '/api/messages/auto-rules')
    assert.equal(posts.length, 1)
    assert.match(posts[0].body.rule_code, /^desktop_departure_start_reminder_\d{13}$/)
    assert.deepEqual(posts[0].body.config.departure_ids, [pair[0].departure_id])
    assert.deepEqual(posts[0].body.config.order_ids.sort(), pair.map((o) => o.order_id).sort())
    assert.equal(posts[0].body.push_interval_mins, 120)

    await row('客户生日祝福').locator('.message-rules__edit').click()
    await dialog.locator('.message-rule-form__title input').fill('客户生日祝福（改）')
    await dialog.locator('.message-rule-dialog__save').click()
    await toastShown(page, '自动规则已保存')
    const edited = (await api('messages/auto-rules')).find((r) => r.rule_id === other.rule_id)
    assert.deepEqual([edited.rule_name, edited.rule_code, edited.config.user_ids], ['客户生日祝福（改）', 'seed_customer_birthday', chosen])

    await row('出团员工提醒').locator('.message-rules__delete').click()
    await page.locator('.el-message-box').getByText('确认删除自动规则“出团员工提醒”吗？').waitFor()
    await page.locator('.el-message-box').getByRole('button', { name: '删除' }).click()
    await toastShown(page, '自动规则已删除')
    assert.equal((await api('messages/auto-rules')).some((r) => r.rule_name === '出团员工提醒'), false)
  })

  test('the statistics tab', async () => {
    const stats = await api('messages/statistics')
    await tab('统计概览')
    const panel = page.locator('.message-statistics')
    await panel.getByText(`阅读率 ${stats.read_rate}%，未读消息 ${stats.unread_messages} 条。`).waitFor()
    await panel.locator('.message-statistics__card', { hasText: '消息总数' }).getByText(String(stats.total_messages)).waitFor()
    await checkLayout(page, 'message-statistics')
  })
})
