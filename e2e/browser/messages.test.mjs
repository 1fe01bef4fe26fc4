// The message centre in Chromium against the stand-in, as the administrator:
// a template made in the page's dialog; a send from it with an SMS estimate,
// failed once by force and sent again with the same key (one sending), its
// log; the inbox: a message read (the bell follows) and a batch delete across
// two pages, landing on the last page left.
import { after, before, describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { checkLayout } from '../layout/index.mjs'
import { DEMO_PASSWORD, standInAvailable, startBrowserRun, toastShown } from './support.mjs'

describe('message centre in Chromium', { skip: standInAvailable ? false : 'local-service is not in this checkout' }, () => {
  let run, context, page, token

  const api = async (p, init = {}) =>
    (await (await fetch(`${run.service.url}/api/${p}`, { ...init, headers: { authorization: `Bearer ${token}`, 'content-type': 'application/json' } })).json()).data
  const tab = (name) => page.locator('.message-centre__tabs .el-tabs__item', { hasText: name }).click()
  const option = (text) => page.locator('.el-select-dropdown__item:visible', { hasText: text }).first().click()
  const badgeIs = async () => {
    const count = (await api('messages/unread-count')).count
    await page.waitForFunction((n) => (document.querySelector('[data-testid="unread-badge"]')?.textContent ?? '0') === String(n), count, { timeout: 15000 })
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
    await page.waitForFunction(() => !location.hash.startsWith('#/login') && location.hash !== '#/', null, { timeout: 15000 })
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
    await dialog.locator('.message-templates__type-select').click()
    await option('订单通知')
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
    await form.locator('.message-send__template').click()
    await option('尾款提醒')
    assert.equal(await form.locator('.message-send__title input').inputValue(), '尾款提醒')
    await form.locator('.message-send__users').click()
    await option('系统管理员')
    await option('王海燕')
    await form.locator('.message-send__title').click()
    await form.locator('.message-send__channels').getByText('短信').click()
    await form.getByText('当前接收范围：系统管理员、王海燕，预计 2 人').waitFor()
    await form.locator('.message-send__estimate').click()
    await form.locator('.message-send__estimate-result').getByText('2 位接收人，1 条/人，预计扣费 ¥0.10').waitFor()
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
    await page.locator('.sms-panel__account').getByText('可用余额：¥99.90').waitFor()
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
})
