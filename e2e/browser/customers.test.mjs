// Customers in Chromium against the stand-in: the customer detail over the
// page with its tabs, a recording that plays segment after segment and one
// whose file is gone, the edit form and the merge dialog; the customer list
// with its import and batch operations.
import { after, afterEach, before, describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { readFile } from 'node:fs/promises'
import { checkLayout } from '../layout/index.mjs'
import { DEMO_PASSWORD, hangMs, loadsDone, pickOption, settled, standInAvailable, startBrowserRun, toastShown } from './support.mjs'

describe('customers in Chromium', { skip: standInAvailable ? false : 'local-service is not in this checkout' }, () => {
  let run, site, ctl, service
  let context, page
  let customerId = ''

  before(async () => {
    run = await startBrowserRun()
    ;({ site, ctl, service } = run)
    ;({ context, page } = await run.freshPage(context, { viewport: { width: 1368, height: 824 } }))
    const login = await fetch(`${service.url}/api/users/login`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ username: 'admin', password: DEMO_PASSWORD, client_type: 'enterprise_desktop' }),
    })
    const token = (await login.json()).data.token
    const list = await fetch(`${service.url}/api/customers?per_page=1`, { headers: { Authorization: `Bearer ${token}` } })
    customerId = (await list.json()).data.data[0].customer_id
    await page.goto(`${site.url}/#/`)
    await page.getByPlaceholder('用户名或手机号').fill('admin')
    await page.getByPlaceholder('登录密码').fill(DEMO_PASSWORD)
    await page.getByRole('button', { name: '登录' }).click()
    await page.waitForFunction(() => !location.hash.startsWith('#/login') && location.hash !== '#/', null, { timeout: hangMs(15000) })
  })
  after(() => run?.stop(context))
  afterEach(async () => {
    await page.evaluate(() => window.__qvdTest.customers.closeCustomerDetail())
  })

  const detail = () => page.locator('.customer-detail')
  const open = (extra = {}) => page.evaluate(([id, props]) => window.__qvdTest.customers.showCustomerDetail(id, props), [customerId, extra])
  const tab = async (label) => {
    await detail().getByRole('tab', { name: label }).click()
  }

  test('the detail: tabs, a recording played segment after segment, a lost one, a follow-up handed to the page', async () => {
    await open()
    await detail().locator('.customer-detail-cards').waitFor()
    await detail().getByText('基础资料').waitFor()
    await checkLayout(page, 'customer-detail-base')

    await tab('动态')
    const played = detail().locator('.customer-activity__item').filter({ hasText: '电话沟通暑期亲子线路' })
    await played.getByText('已上传').waitFor()
    assert.match(await detail().locator('.customer-activity__item').filter({ hasText: '录音上传中' }).textContent(), /上传中/)
    assert.equal(await detail().locator('.customer-activity__item').filter({ hasText: '录音上传中' }).locator('.customer-activity__play').isDisabled(), true)
    await checkLayout(page, 'customer-detail-activity')

    await ctl.clearRequests()
    await played.locator('.customer-activity__play').click()
    await played.locator('.customer-activity__player').getByText('第 1 / 3 段').waitFor()
    await checkLayout(page, 'customer-detail-player')
    // the next segment is fetched only after the one before has played to its end
    await played.getByText('第 3 / 3 段').waitFor({ timeout: hangMs(15000) })
    // the player names a segment before its fetch goes out: the third may still be on its way
    const segments = await settled('the three segments at the stand-in', async () => {
      const fetched = (await ctl.requests()).filter((r) => r.path.includes('/segments/'))
      assert.deepEqual(
        fetched.map((r) => r.path.split('/').pop()),
        ['1.wav', '2.wav', '3.wav'],
      )
      return fetched
    })
    assert.ok(segments.every((r) => !r.hasAuthorization), 'segments are fetched without the token')

    await detail().locator('.customer-activity__item').filter({ hasText: '电话确认出行人数' }).locator('.customer-activity__play').click()
    await toastShown(page, '录音文件不存在，可能尚未迁移或已被清理')
    assert.equal(await detail().locator('.customer-activity__player').count(), 0)

    await detail().getByPlaceholder('记录本次跟进内容').fill('  客户确认暑期出行  ')
    await detail().getByRole('button', { name: '发表' }).click()
    const events = await page.evaluate(() => window.__qvdTest.customers.detailEvents())
    assert.deepEqual(events.at(-1), { name: 'follow', args: [{ content: '客户确认暑期出行', type: '面谈' }] })
    assert.equal(await detail().getByPlaceholder('记录本次跟进内容').inputValue(), '')

    for (const [label, name] of [
      ['订单', 'customer-detail-orders'],
      ['画像', 'customer-detail-profile'],
      ['优惠券', 'customer-detail-coupons'],
      ['关系人', 'customer-detail-relatives'],
      ['余额记录', 'customer-detail-balance'],
    ]) {
      await tab(label)
      await loadsDone(page, async () => (await detail().getByRole('tab', { name: label }).getAttribute('aria-selected')) === 'true')
      await checkLayout(page, name)
    }
  })

  test('editing and merging: read-only level, owner and store; the merge dialog wants a duplicate', async () => {
    await open()
    await detail().getByRole('button', { name: '编辑详情' }).click()
    const edit = detail().locator('.customer-detail-edit')
    await edit.waitFor()
    for (const label of ['客户级别', '负责人', '所属门店']) {
      assert.equal(await edit.locator('.el-form-item').filter({ hasText: label }).locator('input').isDisabled(), true, label)
    }
    await checkLayout(page, 'customer-detail-edit')
    await detail().getByRole('button', { name: '取消编辑' }).click()

    await detail().getByRole('button', { name: '合并客户' }).click()
    const merge = page.locator('.customer-merge-dialog')
    await merge.getByText('合并后，重复客户的资料与业务记录会归入当前客户，原客户不可恢复。').waitFor()
    // the window names the customer it acts on, with the phone
    const who = await detail().locator('.customer-detail__who').innerText()
    const named = await merge.locator('.customer-sub-dialog__who').innerText()
    assert.match(named, /^当前客户：.+（.+）$/)
    for (const part of named.replace('当前客户：', '').split(/[（）]/).filter(Boolean)) assert.ok(who.includes(part), `${named} / ${who}`)
    await checkLayout(page, 'customer-detail-merge')
    await merge.getByRole('button', { name: '确认合并' }).click()
    await toastShown(page, '请选择要合并的重复客户')
    await merge.getByRole('button', { name: '取消' }).click()

    await detail().getByRole('button', { name: '设置标签' }).click()
    const tags = page.locator('.customer-tags-dialog')
    await tags.getByText('客户标签', { exact: true }).waitFor()
    assert.equal(await tags.locator('.customer-sub-dialog__who').innerText(), named)
    await checkLayout(page, 'customer-detail-tags')
    await tags.getByRole('button', { name: '保存标签' }).click()
    const saved = (await page.evaluate(() => window.__qvdTest.customers.detailEvents())).at(-1)
    assert.equal(saved.name, 'save')
    assert.equal(saved.args[0].customer_id, customerId)
  })
  test('the customer list: create with its checks, follow up, quick order, detail in the page, export and delete', async () => {
    await page.goto(`${site.url}/#/customers`)
    const list = page.locator('.customer-list')
    await list.locator('.customer-list__table').waitFor()
    await list.getByText('客户下单率').waitFor()
    await checkLayout(page, 'customer-list')

    await list.locator('.customer-list__create').click()
    const form = page.locator('.module-action-dialog')
    const field = (label) => form.locator('.action-field-grid__item').filter({ has: page.locator('label', { hasText: label }) })
    await field('客户全名').waitFor()
    await checkLayout(page, 'customer-list-create')
    await form.getByRole('button', { name: '保存' }).click()
    await toastShown(page, '请输入客户全名')
    await field('客户全名').locator('input').fill('列表测试客户')
    // a whole card number fills birthday and age
    await field('身份证号').locator('input').fill('11010519491231002X')
    await page.waitForFunction(() => [...document.querySelectorAll('.module-action-dialog input')].some((i) => i.value === '1949-12-31'))
    // blanks and hyphens between the digits are dropped before the check
    await field('手机').locator('input').fill('139 1234-5678')
    await form.getByRole('button', { name: '保存' }).click()
    await toastShown(page, '请选择客户类型')
    await pickOption(page, field('客户类型'), '个人客户')
    await form.getByRole('button', { name: '保存' }).click()
    await toastShown(page, '列表测试客户已新增到客户列表')
    await form.waitFor({ state: 'hidden' })

    await list.locator('.customer-list__keyword input').fill('13912345678')
    const row = list.locator('.customer-list__table .el-table__body-wrapper tr').filter({ hasText: '列表测试客户' })
    await row.waitFor()
    await list.getByText('当前显示 1-1 位，共 1 位客户，按最近跟进时间排序').waitFor()

    await row.locator('.customer-list__follow').click()
    const follow = page.locator('.customer-follow-dialog')
    await follow.getByText('列表测试客户 · 快速跟进').waitFor()
    await follow.getByRole('button', { name: '保存跟进' }).click()
    await toastShown(page, '请输入跟进内容')
    await follow.locator('textarea').fill('想去三亚，下周再联系')
    await checkLayout(page, 'customer-list-follow')
    await follow.getByRole('button', { name: '保存跟进' }).click()
    await toastShown(page, '列表测试客户 的跟进记录已保存')

    await row.locator('.customer-list__order').click()
    const order = page.locator('.customer-order-dialog')
    await order.getByText('列表测试客户 · 快速下单').waitFor()
    // no spend yet: the estimate is 9800
    assert.equal(await order.locator('.customer-order-dialog__amount input').inputValue(), '9800')
    await checkLayout(page, 'customer-list-order')
    await order.getByRole('button', { name: '创建订单' }).click()
    await toastShown(page, '请输入旅游线路')
    await order.locator('.customer-order-dialog__route input').fill('三亚五日游')
    await order.locator('.customer-order-dialog__destination input').fill('三亚')
    await order.getByRole('button', { name: '创建订单' }).click()
    await toastShown(page, '列表测试客户 已快速下单：')
    await order.waitFor({ state: 'hidden' })

    await row.locator('td').nth(2).click()
    await detail().locator('.customer-detail-cards').waitFor()
    await page.evaluate(() => window.__qvdTest.customers.closeCustomerDetail())
    await page.keyboard.press('Escape')
    await detail().waitFor({ state: 'hidden' })

    // an export given up while its read is held at the service: no file, the page free again
    await ctl.rule({ method: 'GET', path: '/api/customers', holdUntilReleased: true, times: 1 })
    try {
      await list.locator('.customer-list__export').click()
      await list.locator('.export-progress').getByText('正在读取客户…').waitFor()
      await checkLayout(page, 'customers-list-export-progress-browser')
      await list.locator('.export-progress__cancel').click()
      await toastShown(page, '已取消导出')
      await list.locator('.export-progress').waitFor({ state: 'detached' })
    } finally {
      await ctl.release()
      await ctl.clearRules()
    }

    const [download] = await Promise.all([page.waitForEvent('download'), list.locator('.customer-list__export').click()])
    assert.match(download.suggestedFilename(), /^客户列表-\d{4}-\d{2}-\d{2}\.csv$/)
    const csv = await readFile(await download.path(), 'utf8')
    assert.match(csv, /列表测试客户,13912345678/)
    await toastShown(page, '客户档案已导出')

    await row.locator('.customer-list__delete').click()
    const box = page.locator('.el-message-box')
    await box.getByText('确认删除客户“列表测试客户”吗？关联资料将一并删除，且不可恢复。').waitFor()
    await box.getByRole('button', { name: '确认删除' }).click()
    await toastShown(page, '列表测试客户 已删除')
    await list.getByText('没有符合条件的客户').waitFor()

    // import: seven customers, a row with letters for a phone skipped here
    await list.locator('.customer-list__import').click()
    const importing = page.locator('.customer-import-dialog')
    await importing.getByText('支持 CSV 文件。', { exact: false }).waitFor()
    await checkLayout(page, 'customer-list-import')
    const names = Array.from({ length: 7 }, (_, i) => `批量导入${i + 1}`)
    const sheet = ['\ufeff姓名,手机,意向目的地', ...names.map((n, i) => `${n},1390000010${i},三亚`), '', '', '坏号码,abcdefg,'].join('\r\n')
    const [chooser] = await Promise.all([page.waitForEvent('filechooser'), importing.getByRole('button', { name: '选择 CSV 文件' }).click()])
    await chooser.setFiles({ name: '客户.csv', mimeType: 'text/csv', buffer: Buffer.from(sheet, 'utf8') })
    await toastShown(page, '客户导入完成：成功 7 位，跳过 1 位，失败 0 位')
    await importing.waitFor({ state: 'hidden' })

    // pool moves: at most five at once; two refused ones stay ticked off and listed
    await list.locator('.customer-list__keyword input').fill('批量导入')
    await list.getByText('当前显示 1-7 位，共 7 位客户，按最近跟进时间排序').waitFor()
    await list.locator('.customer-list__select-page').click()
    await list.getByText('已选择 7 位客户').waitFor()
    await list.locator('.customer-list__batch-open').click()
    const batch = page.locator('.customer-batch-dialog')
    await batch.getByText('请选择要对 7 位客户执行的操作。').waitFor()
    await batch.locator('.customer-batch-dialog__option--pool').click()
    await batch.getByText('将把已选择的 7 位客户转入公海，后续可由具备权限的员工认领。').waitFor()
    await checkLayout(page, 'customer-list-batch')
    const held = []
    let most = 0
    await page.route('**/api/customers/*/abandon', (route) => {
      held.push(route)
      most = Math.max(most, held.length)
    })
    await batch.getByRole('button', { name: '确认转入公海' }).click()
    const until = async (ok) => {
      const deadline = Date.now() + hangMs(10000)
      while (!ok()) {
        assert.ok(Date.now() < deadline, 'the page stopped sending moves')
        await new Promise((r) => setTimeout(r, 20))
      }
    }
    for (let released = 0; released < 7; released += 1) {
      await until(() => held.length >= Math.min(5, 7 - released))
      const route = held.shift()
      if (released === 1 || released === 3) await route.fulfill({ status: 500, contentType: 'application/json', body: JSON.stringify({ code: 500, message: '服务繁忙' }) })
      else await route.continue()
    }
    await toastShown(page, '已转入公海 5 位客户，2 位操作失败')
    await page.unroute('**/api/customers/*/abandon')
    assert.equal(most, 5)
    await list.getByText('当前显示 1-2 位，共 2 位客户，按最近跟进时间排序').waitFor()
    await list.getByText('已选择 0 位客户').waitFor()

    await list.locator('.customer-list__select-page').click()
    await list.locator('.customer-list__batch-open').click()
    await batch.locator('.customer-batch-dialog__option--delete').click()
    await batch.getByRole('button', { name: '确认批量删除' }).click()
    await toastShown(page, '已删除 2 位客户')
    await list.getByText('没有符合条件的客户').waitFor()
  })

  test('the pool: the rule saved, a batch claim refused beyond the daily limit, administrators assign, import and export', async () => {
    await page.goto(`${site.url}/#/customer-pool`)
    const pool = page.locator('.customer-pool')
    await pool.locator('.customer-pool__table').waitFor()
    await pool.getByText('公海客户总数').waitFor()
    await checkLayout(page, 'customer-pool')

    await pool.locator('.customer-pool__rule').click()
    const rule = page.locator('.pool-rule-dialog')
    await rule.getByText('无跟进回收天数').waitFor()
    // what was typed is refused with the rule's text, never brought into range and saved
    const ruleWrites = []
    const onRuleWrite = (request) => {
      if (request.method() === 'PUT' && request.url().includes('/customer-pool/rules')) ruleWrites.push(request.postDataJSON())
    }
    page.on('request', onRuleWrite)
    const days = rule.locator('.pool-rule-dialog__days input')
    const limit = rule.locator('.pool-rule-dialog__limit input')
    const refusals = [
      ['0', '30', '无跟进回收天数必须在 1 至 365 天之间'],
      ['366', '30', '无跟进回收天数必须在 1 至 365 天之间'],
      ['', '30', '无跟进回收天数必须在 1 至 365 天之间'],
      ['30', '1000', '每日领取上限必须在 0 至 999 之间'],
      ['30', '-1', '每日领取上限必须在 0 至 999 之间'],
    ]
    for (const [typedDays, typedLimit, refusal] of refusals) {
      // a toast of the same text still shown would take the new one in (grouped), unrecorded
      await page.locator('.el-message', { hasText: refusal }).waitFor({ state: 'detached', timeout: hangMs(15000) })
      const before = await page.evaluate((t) => window.__e2eToasts.filter((s) => s.includes(t)).length, refusal)
      await days.fill(typedDays)
      await limit.fill(typedLimit)
      await rule.getByRole('button', { name: '保存规则' }).click()
      await page.waitForFunction(([t, n]) => window.__e2eToasts.filter((s) => s.includes(t)).length > n, [refusal, before], { timeout: hangMs(15000) })
      assert.equal(await days.inputValue(), typedDays)
      assert.equal(await limit.inputValue(), typedLimit)
    }
    await days.fill('30')
    await limit.fill('2')
    await checkLayout(page, 'customer-pool-rule')
    await rule.getByRole('button', { name: '保存规则' }).click()
    await toastShown(page, '公海规则已保存并启用')
    await rule.waitFor({ state: 'hidden' })
    page.off('request', onRuleWrite)
    // the one write is the save after the refusals
    assert.equal(ruleWrites.length, 1)
    assert.equal(ruleWrites[0].rules[0].days_no_follow, 30)
    assert.equal(ruleWrites[0].rules[0].daily_claim_limit, 2)

    const ticks = pool.locator('.customer-pool__table .el-table__body-wrapper .customer-pool__select')
    for (const n of [0, 1, 2]) await ticks.nth(n).click()
    await pool.getByText('已选择 3 位客户').waitFor()
    await pool.locator('.customer-pool__batch-claim').click()
    await toastShown(page, '今日认领已达上限（2 个），请明天再试')
    await toastShown(page, '已领取 2 位公海客户')
    await toastShown(page, '1 位公海客户未领取，已由服务端按每日领取上限和权限规则保留在公海')

    await ticks.nth(0).click()
    await pool.locator('.customer-pool__batch-assign').click()
    const assign = page.locator('.pool-assign-dialog')
    await assign.getByText('管理员批量分配不受员工每日领取上限限制。').waitFor()
    await assign.getByRole('button', { name: '确认分配' }).click()
    await toastShown(page, '请选择至少一位负责人')
    await pickOption(page, assign.locator('.pool-assign-dialog__owners'), 0, { multiple: true })
    await checkLayout(page, 'customer-pool-assign')
    await assign.getByRole('button', { name: '确认分配' }).click()
    await toastShown(page, '已分配 1 位公海客户')

    await pool.locator('.customer-pool__import').click()
    const importing = page.locator('.pool-import-dialog')
    await importing.getByText('支持 CSV 批量导入').waitFor()
    await checkLayout(page, 'customer-pool-import')
    const [chooser] = await Promise.all([page.waitForEvent('filechooser'), importing.getByRole('button', { name: '选择 CSV 文件' }).click()])
    await chooser.setFiles({ name: 'pool.csv', mimeType: 'text/csv', buffer: Buffer.from('客户姓名,联系电话\n=公海导入,13900000201\n没有电话,\n', 'utf8') })
    await toastShown(page, '公海客户导入完成：成功 1 位，跳过 1 位，失败 0 位')

    await pool.locator('.customer-pool__keyword input').fill('13900000201')
    await pool.getByText('显示第 1-1 位，共 1 位客户，按公海沉淀优先级排序').waitFor()
    const [download] = await Promise.all([page.waitForEvent('download'), pool.locator('.customer-pool__export').click()])
    assert.match(download.suggestedFilename(), /^公海客户-\d{4}-\d{2}-\d{2}\.csv$/)
    const csv = await readFile(await download.path(), 'utf8')
    assert.equal(csv, '\ufeff客户姓名,联系电话,入海方式,客户类型,意向目的地,累计消费,公海原因\n\'=公海导入,13900000201,批量导入,individual,\'-,0,暂无负责人')
    await toastShown(page, '已导出 1 位公海客户')
  })

  test('leads: register, follow up and convert in the drawer, an import with its report', async () => {
    await page.goto(`${site.url}/#/customer-leads`)
    const leads = page.locator('.lead-page')
    await leads.locator('.lead-page__table .el-table__body-wrapper tr').first().waitFor()
    await checkLayout(page, 'customer-leads')

    await leads.locator('.lead-page__create').click()
    const form = page.locator('.lead-form-dialog')
    await form.getByText('登记意向客户').waitFor()
    await form.getByRole('button', { name: '保存' }).click()
    await toastShown(page, '请填写客户姓名和手机号')
    await form.locator('.lead-form-fields__name input').fill('浏览器线索')
    await form.locator('.lead-form-fields__phone input').fill('137 0000 2222')
    await checkLayout(page, 'customer-leads-form')
    await form.getByRole('button', { name: '保存' }).click()
    await toastShown(page, '意向客户登记成功')

    await leads.locator('.lead-page__keyword input').fill('13700002222')
    await leads.locator('.lead-page__keyword input').press('Enter')
    const row = leads.locator('.lead-page__table .el-table__body-wrapper tr').filter({ hasText: '浏览器线索' })
    await leads.getByText('显示 1-1 条，共 1 条').waitFor()
    await row.locator('.lead-page__detail').click()
    const drawer = page.locator('.lead-drawer')
    await drawer.getByText('暂无跟进记录').waitFor()
    await drawer.locator('.lead-drawer__content textarea').fill('电话沟通，想去三亚')
    await drawer.locator('.lead-drawer__save-follow').click()
    await toastShown(page, '跟进已保存')
    await drawer.getByText('电话沟通，想去三亚').waitFor()
    await checkLayout(page, 'customer-leads-drawer')
    await drawer.locator('.lead-drawer__convert').click()
    const confirm = page.locator('.el-message-box')
    await confirm.getByText('确认将“浏览器线索”转为正式客户吗？转化后原始线索将保留为已转客户。').waitFor()
    await confirm.getByRole('button', { name: '确认转化' }).click()
    await toastShown(page, '已转为正式客户')
    await drawer.locator('.lead-drawer__status').getByText('已转化').waitFor()
    await drawer.locator('.lead-drawer__cancel').click()
    await drawer.waitFor({ state: 'hidden' })
    // a converted lead offers neither edit nor delete
    await row.getByText('已转化').waitFor()
    assert.equal(await row.locator('.lead-page__edit').count(), 0)

    const [chooser] = await Promise.all([page.waitForEvent('filechooser'), leads.locator('.lead-page__import').click()])
    await chooser.setFiles({ name: 'leads.csv', mimeType: 'text/csv', buffer: Buffer.from('姓名,手机号,来源\n导入线索甲,13700003333,抖音\n重复号码,13700002222,\n', 'utf8') })
    const report = page.locator('.lead-report-dialog')
    await report.getByText('共 2 条，成功 1 条，跳过 1 条，失败 0 条').waitFor()
    await report.getByText('手机号已登记').waitFor()
    await checkLayout(page, 'customer-leads-import')
    await report.locator('.lead-report-dialog__cancel').click()
    await report.waitFor({ state: 'hidden' })

    // the order of a lead, in the page (no window here): the form starts from its name and phone
    await leads.locator('.lead-page__keyword input').fill('13700003333')
    await leads.locator('.lead-page__keyword input').press('Enter')
    const imported = leads.locator('.lead-page__table .el-table__body-wrapper tr').filter({ hasText: '导入线索甲' })
    await leads.getByText('显示 1-1 条，共 1 条').waitFor()
    await imported.locator('.lead-page__order').click()
    const order = page.locator('.order-create-dialog')
    await order.locator('.order-create').waitFor()
    await page.waitForFunction(() => !document.querySelector('.order-create.el-loading-parent--relative .el-loading-mask'), null, { timeout: hangMs(20000) })
    for (const field of ['.order-create__route', '.order-create__departure']) await pickOption(page, order.locator(field), 0)
    // a lead is no customer yet: the form starts as a new customer with the lead's name and phone
    assert.equal(await order.locator('.order-create__new-name input').inputValue(), '导入线索甲')
    assert.equal(await order.locator('.order-create__phone input').inputValue(), '13700003333')
    await order.locator('input[placeholder="请输入新客户身份证号"]').fill('11010519491231002X')
    if ((await order.locator('.order-tourists__row').count()) === 0) await order.locator('.order-tourists__add').click()
    await order.locator('.order-tourists__row .order-tourists__name input').first().fill('导入线索甲')
    await checkLayout(page, 'customer-leads-order')
    await order.locator('.order-create-dialog__confirm').click()
    await toastShown(page, '订单已创建，意向客户转化由后端订单流程处理')
    await order.waitFor({ state: 'hidden' })
    await imported.getByText('已转化').waitFor()
  })
})
