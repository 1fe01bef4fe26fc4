// Suppliers in Chromium against the stand-in, as the planner: a supplier with
// two accounts (the second the default) is added in the page; an edit
// removes the first (the service disables it), which then shows read-only; with
// the account list at 503 the edit shows the accounts as unavailable, offers no
// new account and saves the supplier alone.
import { after, before, describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { checkLayout } from '../layout/index.mjs'
import { DEMO_PASSWORD, hangMs, settled, standInAvailable, startBrowserRun, toastShown } from './support.mjs'

describe('suppliers in Chromium', { skip: standInAvailable ? false : 'local-service is not in this checkout' }, () => {
  let run, context, page, token

  const api = async (p) => (await (await fetch(`${run.service.url}/api/${p}`, { headers: { authorization: `Bearer ${token}` } })).json()).data
  const dialog = () => page.locator('.ground-agents__form-dialog')
  const row = (name) => page.locator('.ground-agents__table .el-table__body-wrapper tbody tr', { hasText: name }).first()
  async function fillAccount(at, alias, number) {
    const card = dialog().locator('.ground-agent-form__account').nth(at)
    await card.locator('.ground-agent-form__alias input').fill(alias)
    await card.locator('.ground-agent-form__holder input').fill('千岛湖酒店有限公司')
    await card.locator('.ground-agent-form__bank input').fill('招商银行')
    await card.locator('.ground-agent-form__number input').fill(number)
  }

  before(async () => {
    run = await startBrowserRun()
    ;({ context, page } = await run.freshPage(context, { viewport: { width: 1368, height: 824 } }))
    await page.goto(`${run.site.url}/#/`)
    await page.getByPlaceholder('用户名或手机号').fill('planner')
    await page.getByPlaceholder('登录密码').fill(DEMO_PASSWORD)
    await page.getByRole('button', { name: '登录' }).click()
    await page.waitForFunction(() => !location.hash.startsWith('#/login') && location.hash !== '#/', null, { timeout: hangMs(15000) })
    await page.goto(`${run.site.url}/#/ground-agents`)
    await page.locator('.ground-agents__table tbody tr').first().waitFor()
    const login = await fetch(`${run.service.url}/api/users/login`, {
      method: 'POST', headers: { 'content-type': 'application/json' },
      body: JSON.stringify({ username: 'planner', password: DEMO_PASSWORD, client_type: 'enterprise_desktop' }),
    })
    token = (await login.json()).data.token
  })
  after(async () => {
    await run?.stop(context)
  })

  test('two accounts, one removed and disabled, a default, and the 503 case', async () => {
    await checkLayout(page, 'ground-agents-page')
    const name = `千岛湖酒店 ${Date.now()}`
    await page.locator('.ground-agents__create').click()
    await dialog().locator('.ground-agent-form__name input').fill(name)
    await dialog().locator('.ground-agent-form__contact input').fill('周宁')
    await dialog().locator('.ground-agent-form__phone input').fill('13900001234')
    await dialog().locator('.ground-agent-form__add-account').click()
    await dialog().locator('.ground-agent-form__add-account').click()
    await fillAccount(0, '基本户', '6222 0000-1111 2222')
    await fillAccount(1, '结算户', '6222000033334444')
    await dialog().locator('.ground-agent-form__default').nth(1).click()
    await checkLayout(page, 'ground-agents-form')
    await dialog().locator('.ground-agents__save').click()
    await toastShown(page, '供应商添加成功')

    await page.locator('.ground-agents__keyword input').fill(name)
    await page.locator('.ground-agents__search').click()
    await row(name).waitFor()
    const agent = (await api(`ground-agents?keyword=${encodeURIComponent(name)}`)).data[0]
    let accounts = await api(`ground-agents/${agent.agent_id}/bank-accounts`)
    assert.deepEqual(accounts.map((a) => [a.account_alias, a.masked_account_no, a.is_default]), [['基本户', '**** **** **** 2222', false], ['结算户', '**** **** **** 4444', true]])

    await row(name).locator('.ground-agents__edit').click()
    await dialog().locator('.ground-agent-form__account').nth(1).waitFor()
    assert.equal(await dialog().locator('.ground-agent-form__number').count(), 0, 'saved numbers are not editable')
    await dialog().locator('.ground-agent-form__remove-account').first().click()
    await dialog().locator('.ground-agents__save').click()
    await toastShown(page, '供应商更新成功')
    accounts = await api(`ground-agents/${agent.agent_id}/bank-accounts`)
    assert.deepEqual(accounts.map((a) => [a.account_alias, a.status, a.is_default]), [['基本户', 'inactive', false], ['结算户', 'active', true]])

    // the disabled account comes back read-only: no default box, no delete, its fields locked
    await row(name).locator('.ground-agents__edit').click()
    const disabled = dialog().locator('.ground-agent-form__account--inactive')
    await disabled.getByText('已停用').waitFor()
    assert.equal(await disabled.count(), 1)
    assert.equal(await disabled.locator('.ground-agent-form__alias input').inputValue(), '基本户')
    assert.equal(await disabled.locator('.ground-agent-form__alias input').isDisabled(), true)
    assert.equal(await disabled.locator('.ground-agent-form__default, .ground-agent-form__remove-account').count(), 0)
    assert.equal(await dialog().locator('.ground-agent-form__default').count(), 1)
    await checkLayout(page, 'ground-agents-form-disabled-account')

    // an account refused after the supplier was written: said so, the form shows what is saved
    await dialog().locator('.ground-agent-form__contact input').fill('周宁一')
    await dialog().locator('.ground-agent-form__add-account').click()
    await fillAccount(2, '备用户', '6222000055556666')
    await run.ctl.rule({ method: 'POST', path: `/api/ground-agents/${agent.agent_id}/bank-accounts`, fail: { status: 500, body: { code: 500, message: '账户服务维护中', data: null } }, times: 1 })
    await dialog().locator('.ground-agents__save').click()
    await toastShown(page, '供应商资料已保存，收款账户未全部保存：账户服务维护中')
    await settled('the form showing the saved accounts', async () => assert.equal(await dialog().locator('.ground-agent-form__account').count(), 2))
    assert.equal(await dialog().locator('.ground-agent-form__contact input').inputValue(), '周宁一')
    assert.equal((await api(`ground-agents/${agent.agent_id}`)).contact_person, '周宁一')
    await run.ctl.clearRules()
    await dialog().getByRole('button', { name: '取消' }).click()
    await dialog().waitFor({ state: 'hidden' })

    await run.ctl.family('ground-agents', 'accounts-unavailable', { on: true })
    try {
      await row(name).locator('.ground-agents__edit').click()
      await dialog().getByText('收款账户暂时无法读取，本次保存只更新供应商资料。').waitFor()
      // an account typed here could not be saved: none can be added
      assert.equal(await dialog().locator('.ground-agent-form__add-account').count(), 0)
      await dialog().locator('.ground-agent-form__contact input').fill('周宁宁')
      await dialog().locator('.ground-agents__save').click()
      await toastShown(page, '供应商更新成功')
    } finally {
      await run.ctl.family('ground-agents', 'accounts-unavailable', { on: false })
    }
    assert.equal((await api(`ground-agents/${agent.agent_id}`)).contact_person, '周宁宁')
    accounts = await api(`ground-agents/${agent.agent_id}/bank-accounts`)
    assert.deepEqual(accounts.map((a) => [a.status, a.is_default]), [['inactive', false], ['active', true]], 'the accounts were left alone')

    await row(name).locator('.ground-agents__detail').click()
    await page.locator('.ground-agents__drawer').getByText('**** **** **** 4444').waitFor()
    await checkLayout(page, 'ground-agents-detail')
  })
})
