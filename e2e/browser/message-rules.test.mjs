// Automatic message rules and statistics in Chromium against the stand-in, as
// the administrator: a 团期相关员工 rule made in the page dialog with orders
// searched on the server (their departures sent), a push setting refused, a
// 指定员工 rule edited with its users kept, a rule deleted; the statistics tab.
import { after, before, describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { checkLayout } from '../layout/index.mjs'
import { standInAvailable, startBrowserRun, toastShown } from './support.mjs'

describe('message rules in Chromium', { skip: standInAvailable ? false : 'local-service is not in this checkout' }, () => {
  let run, context, page, token

  const api = async (p) => (await (await fetch(`${run.service.url}/api/${p}`, { headers: { authorization: `Bearer ${token}` } })).json()).data
  const write = async (method, p, body) =>
    (await (await fetch(`${run.service.url}/api/${p}`, { method, headers: { authorization: `Bearer ${token}`, 'content-type': 'application/json' }, body: JSON.stringify(body) })).json()).data

  before(async () => {
    run = await startBrowserRun()
    ;({ context, page, token } = await run.signedInPage(context, 'admin', { viewport: { width: 1368, height: 824 } }))
  })
  after(async () => {
    await run?.stop(context)
  })

  const choose = async (scope, text) => {
    await scope.locator('.el-select__wrapper').click()
    await page.locator('.el-select-dropdown__item:visible', { hasText: text }).first().click()
  }

  test('rules: made, refused, edited with its users kept, deleted; the task log', async () => {
    const template = (await api('messages/templates')).find((t) => t.status === 'active')
    const users = (await api('users?per_page=50')).data.map((u) => u.user_id)
    const chosen = users.slice(1, 3)
    const other = (await api('messages/auto-rules')).find((r) => r.rule_code === 'seed_customer_birthday')
    // a 指定员工 rule of other users than the one signed in
    const kept = await write('PUT', `messages/auto-rules/${other.rule_id}`, { ...other, target_mode: 'users', config: { user_ids: chosen } })
    assert.deepEqual(kept.config.user_ids, chosen)

    await page.goto(`${run.site.url}/#/messages`)
    await page.locator('.el-tabs__item', { hasText: '自动规则' }).click()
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
      await dialog.locator('.message-rule-form__orders .el-select__wrapper').click()
      await dialog.locator('.message-rule-form__orders input').fill(order.order_no)
      await page.locator('.el-select-dropdown__item:visible', { hasText: order.departure_name }).first().click()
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
    await page.locator('.el-tabs__item', { hasText: '统计概览' }).click()
    const panel = page.locator('.message-statistics')
    await panel.getByText(`阅读率 ${stats.read_rate}%，未读消息 ${stats.unread_messages} 条。`).waitFor()
    await panel.locator('.message-statistics__card', { hasText: '消息总数' }).getByText(String(stats.total_messages)).waitFor()
    await checkLayout(page, 'message-statistics')
  })
})
