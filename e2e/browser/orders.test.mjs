// The order list and the enterprise settings page in Chromium against the
// stand-in: cards, tabs, the route, departure and employee filters, paging,
// export and a workbench drill-down; a user without the departure code; the
// settings page's two saves and a logo chosen then reset; an order's detail in the page.
import { after, afterEach, before, beforeEach, describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { readFile } from 'node:fs/promises'
import { checkLayout } from '../layout/index.mjs'
import { DEMO_PASSWORD, hangMs, newestQuery, pickOption, settled, standInAvailable, startBrowserRun, toastShown } from './support.mjs'

// a 1 x 1 PNG
const PNG = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==', 'base64')

describe('order list and enterprise settings in Chromium', { skip: standInAvailable ? false : 'local-service is not in this checkout' }, () => {
  let run, site, ctl
  let context, page

  before(async () => {
    run = await startBrowserRun()
    ;({ site, ctl } = run)
  })
  after(() => run?.stop(context))
  beforeEach(async () => {
    ;({ context, page } = await run.freshPage(context, { viewport: { width: 1368, height: 824 }, acceptDownloads: true }))
  })
  afterEach(async (t) => {
    if (!page.isClosed()) await checkLayout(page, `orders-${t.name}`)
  })

  async function signIn(name, hash) {
    await page.goto(`${site.url}/#/`)
    await page.getByPlaceholder('用户名或手机号').fill(name)
    await page.getByPlaceholder('登录密码').fill(DEMO_PASSWORD)
    await page.getByRole('button', { name: '登录' }).click()
    await page.waitForFunction(() => !location.hash.startsWith('#/login') && location.hash !== '#/', null, { timeout: hangMs(15000) })
    await page.goto(`${site.url}/#${hash}`)
  }

  /** The query of the newest request to that path (after the page settled). */
  const lastQuery = (path, check) => newestQuery(ctl, path, check)
  const rows = () => page.locator('.module-table .el-table__body-wrapper tbody tr')
  const filter = (label) => page.locator('.module-filter').filter({ has: page.locator('span', { hasText: label }) }).first()
  const card = (label) => page.locator('.module-stat').filter({ hasText: label })

  const choose = (label, typed, optionText) => pickOption(page, filter(label), optionText, typed ? { typed } : {})

  test('order list: cards, tabs, route then departure, employee, paging, export, drill-down', async () => {
    await signIn('admin', '/orders')
    await page.getByRole('heading', { name: '旅游订单' }).waitFor()
    await rows().first().waitFor({ timeout: hangMs(15000) })
    assert.equal(await rows().count(), 10)
    assert.equal((await card('订单总数').locator('.module-stat__value').textContent()).trim(), '36')
    assert.match(await card('待收金额').textContent(), /￥[\d,]+\.\d{2}/)
    await checkLayout(page, 'orders-list-first-page')

    await page.getByRole('tab', { name: '预留订单' }).click()
    await rows().first().waitFor()
    await lastQuery('orders', (q) => assert.equal(q.order_type, 'reserved'))
    await page.getByRole('tab', { name: '全部' }).click()

    await choose('旅游线路', '大理', '大理丽江')
    await lastQuery('orders', (q) => {
      assert.ok(q.product_id, 'a chosen route filters by its id')
      assert.equal(q.product_name, undefined)
    })
    await choose('团期计划', '', '-')
    let query = await lastQuery('orders', (q) => assert.ok(q.departure_id && q.product_id))
    const departures = (await ctl.requests()).filter((r) => r.path === '/api/tour-departures')
    assert.equal(departures[departures.length - 1].query.product_id, query.product_id)

    await choose('负责员工', '王海燕', '王海燕')
    await lastQuery('orders', (q) => assert.ok(q.handler_id))
    await page.getByRole('button', { name: '重置筛选' }).click()
    await lastQuery('orders', (q) => assert.deepEqual(Object.keys(q).sort(), ['page', 'per_page']))

    await page.locator('.desktop-pagination .btn-next').click()
    await page.waitForFunction(() => document.querySelector('.module-table tbody tr td:nth-child(2)')?.textContent?.trim() === '11', null, { timeout: hangMs(10000) })
    await lastQuery('orders', (q) => assert.equal(q.page, '2'))

    const download = page.waitForEvent('download')
    await page.getByRole('button', { name: '导出数据' }).click()
    const file = await download
    assert.match(file.suggestedFilename(), /^orders_\d{8}_\d{6}\.xlsx$/)
    await lastQuery('orders/export', (q) => assert.equal(q.order_ids.split(',').length, 10))
    await toastShown(page, '导出当前数据完成，共 10 条订单')

    await page.goto(`${site.url}/#/orders?workbench_context=orders&status=pending&start_date=2020-01-01&end_date=2099-12-31`)
    await rows().first().waitFor()
    await lastQuery('orders', (q) => {
      assert.equal(q.status, 'pending')
      assert.equal(q.status_group, undefined)
      assert.equal(q.start_date, '2020-01-01')
    })
  })

  test('a user without tour_departure.view: the departure filter stays closed', async () => {
    await signIn('custom', '/orders')
    await rows().first().waitFor({ timeout: hangMs(15000) })
    const departure = filter('团期计划')
    assert.equal(await departure.locator('.el-select__placeholder').textContent(), '当前账号无团期查看权限')
    assert.ok(await departure.locator('.el-select__wrapper.is-disabled').count())
    const requests = (await ctl.requests()).filter((r) => r.path === '/api/tour-departures')
    assert.equal(requests.length, 0)
  })

  test('settings: basic save renames the brand, the configuration saves alone, a chosen logo is reset', async () => {
    await signIn('admin', '/enterprise/settings')
    const shortName = page.getByPlaceholder('请输入企业简称')
    await shortName.waitFor()
    await page.waitForFunction(() => document.querySelector('input[placeholder="请输入企业简称"]')?.value === '青禾旅行')
    await checkLayout(page, 'orders-settings-basic')

    await page.getByPlaceholder('请输入电子邮箱').fill('bad address@x.cn')
    await page.getByRole('button', { name: '保存设置' }).click()
    await toastShown(page, '请输入正确的邮箱地址')
    await page.getByPlaceholder('请输入电子邮箱').fill('office@qinghe.example')
    await shortName.fill('青禾集团')
    await page.getByRole('button', { name: '保存设置' }).click()
    await toastShown(page, '保存设置成功')
    const put = (await ctl.requests()).filter((r) => r.path === '/api/enterprises/info' && r.method === 'PUT').pop()
    assert.equal(put.body.short_name, '青禾集团')
    assert.equal('departure_capacity_manual_confirmation' in put.body, false)
    await page.locator('.sidebar-brand').filter({ hasText: '青禾集团' }).waitFor()

    await page.getByRole('tab', { name: '企业配置' }).click()
    await page.locator('.config-item .el-switch').click()
    await page.getByRole('button', { name: '保存企业配置' }).click()
    await toastShown(page, '企业配置已保存')
    const config = (await ctl.requests()).filter((r) => r.path === '/api/enterprises/info' && r.method === 'PUT').pop()
    assert.deepEqual(config.body, { departure_capacity_manual_confirmation: false })
    await checkLayout(page, 'orders-settings-config')

    await page.getByRole('tab', { name: '基本信息' }).click()
    await page.locator('input[type="file"]').setInputFiles({ name: 'logo.png', mimeType: 'image/png', buffer: PNG })
    await page.locator('.logo-preview img').waitFor()
    await page.getByRole('button', { name: '重置' }).first().click()
    await page.locator('.logo-preview img').waitFor({ state: 'detached' })
    // 重置 reads the saved profile again: the read may still be on its way when the preview goes
    await settled('the profile read again', async () => {
      const reads = (await ctl.requests()).filter((r) => r.path === '/api/enterprises/info' && r.method === 'GET')
      assert.ok(reads.length >= 2)
    })
  })

  test('receipt tab: the preview follows the edits, the save sends them normalised and they come back so', async () => {
    await signIn('admin', '/enterprise/settings')
    await page.getByPlaceholder('请输入企业简称').waitFor()
    await page.waitForFunction(() => document.querySelector('input[placeholder="请输入企业简称"]')?.value === '青禾旅行')
    await page.getByRole('tab', { name: '小票打印设置' }).click()
    const tab = page.locator('[data-testid="receipt-print-settings"]')
    const preview = tab.locator('[data-testid="receipt-preview"]')
    const previewFields = () => preview.locator('.receipt-paper__field').evaluateAll((ps) => ps.map((p) => p.dataset.field))
    await preview.locator('[data-field="customer_phone"]').waitFor()
    await checkLayout(page, 'orders-settings-receipt')

    await tab.getByLabel('小票标题').fill('')
    assert.equal(await preview.locator('.receipt-paper__title').textContent(), '订单收款小票')
    await pickOption(page, tab.locator('.el-form-item').filter({ hasText: '每行字符数' }), '48 字符')
    await tab.locator('[data-testid="receipt-preview-width"]').filter({ hasText: '48 字符' }).waitFor()
    const fieldRows = tab.locator('[data-testid="receipt-fields"] .el-table__body tr')
    // the 字段名称 of each row, in table order
    const rowLabels = () => fieldRows.evaluateAll((trs) => trs.map((tr) => tr.querySelector('td:nth-child(3) input')?.value))
    const fieldRow = async (label) => fieldRows.nth((await rowLabels()).indexOf(label))
    await (await fieldRow('客户电话')).locator('.el-switch').first().click()
    await preview.locator('[data-field="customer_phone"]').waitFor({ state: 'detached' })
    const sort = (await fieldRow('打印时间')).locator('.receipt-sort input')
    await sort.fill('15')
    await sort.blur()
    await page.waitForFunction(() => document.querySelectorAll('.receipt-paper__field')[1]?.dataset.field === 'printed_at')
    await tab.getByRole('button', { name: '添加分割线' }).click()
    await toastShown(page, '已添加第 4 条分割线')
    assert.equal(await preview.locator('.receipt-paper__rule').count(), 4)
    // down at the save button, the preview is still in view beside the fields
    await tab.getByRole('button', { name: '保存小票设置' }).scrollIntoViewIfNeeded()
    const previewBox = await tab.locator('.receipt-preview').evaluate((el) => {
      const r = el.getBoundingClientRect()
      return { top: Math.round(r.top), bottom: Math.round(r.bottom), height: innerHeight }
    })
    assert.ok(previewBox.top >= 0 && previewBox.top < previewBox.height / 2, JSON.stringify(previewBox))
    await checkLayout(page, 'orders-settings-receipt-scrolled')

    await tab.getByRole('button', { name: '保存小票设置' }).click()
    await toastShown(page, '小票打印设置已保存')
    const put = (await ctl.requests()).filter((r) => r.path === '/api/enterprises/info' && r.method === 'PUT').pop()
    const sent = put.body.receipt_print_settings
    assert.equal(sent.title, '订单收款小票')
    assert.equal(sent.line_width, 48)
    assert.deepEqual(sent.fields.slice(0, 2).map((f) => f.id), ['enterprise_name', 'printed_at'])
    assert.equal(sent.fields.find((f) => f.id === 'customer_phone').visible, false)
    assert.equal(sent.dividers.length, 4)
    // the answer comes back through the normaliser: the table is in print order now
    await page.waitForFunction(() => document.querySelectorAll('[data-testid="receipt-fields"] .el-table__body tr')[1]?.querySelector('td:nth-child(3) input')?.value === '打印时间')
    assert.deepEqual((await rowLabels()).slice(0, 3), ['企业名称', '打印时间', '订单编号'])
    assert.deepEqual((await previewFields()).slice(0, 2), ['enterprise_name', 'printed_at'])
  })

  test('operating report: final and legacy rows, a status filter, the page size, the drill-down, CSV of the page', async () => {
    await signIn('finance', '/finance/operating-report')
    const table = page.locator('[data-testid="operating-report-table"]')
    const bodyRows = table.locator('.el-table__body-wrapper tbody tr')
    await bodyRows.first().waitFor({ timeout: hangMs(20000) })
    const pills = () => table.locator('.el-table__body-wrapper .report-pill').allTextContents()
    await page.waitForFunction(() => document.querySelectorAll('[data-testid="operating-report-table"] .el-table__body-wrapper .report-pill').length >= 3)
    assert.deepEqual([...new Set(await pills())].sort(), ['已最终结算', '未最终结算'].sort())
    await checkLayout(page, 'orders-operating-report')

    await pickOption(page, page.locator('.filter-select').nth(2), /^已最终结算$/)
    await page.getByRole('button', { name: '查询' }).click()
    await page.waitForFunction(() => {
      const p = [...document.querySelectorAll('[data-testid="operating-report-table"] .el-table__body-wrapper .report-pill')]
      return p.length > 0 && p.every((x) => x.textContent.trim() === '已最终结算')
    })
    await lastQuery('statistics/order-operating-report', (q) =>
      assert.deepEqual([q.settlement_status, q.receipt_status, q.include_unsettled, q.page], ['已最终结算', 'all', 'true', '1']))

    await pickOption(page, page.locator('.el-pagination .el-select'), '20')
    await page.locator('.operating-report__footer').filter({ hasText: '每页 20 条' }).waitFor()
    await lastQuery('statistics/order-operating-report', (q) => assert.equal(q.per_page, '20'))

    const [download] = await Promise.all([page.waitForEvent('download'), page.getByRole('button', { name: '导出' }).click()])
    assert.match(download.suggestedFilename(), /^订单经营分类统计-\d{4}-\d{2}-\d{2}\.csv$/)
    const csv = await readFile(await download.path(), 'utf8')
    const lines = csv.split('\n')
    assert.ok(lines[0].startsWith('\ufeff日期,线路,人数,'), lines[0])
    assert.equal(lines.length, 1 + (await bodyRows.count()))
    await toastShown(page, `已导出当前页 ${lines.length - 1} 条记录`)

    // the workbench's drill-down with one date: no range, the store still goes
    await page.goto(`${site.url}/#/finance/operating-report?workbench_context=operating-report&start_date=2026-01-01&store_id=no-such-store`)
    await table.getByText('暂无符合条件的经营统计').waitFor()
    await lastQuery('statistics/order-operating-report', (q) => assert.deepEqual([q.store_id, q.start_date, q.page], ['no-such-store', undefined, '1']))
    await page.getByRole('button', { name: '导出' }).click()
    await toastShown(page, '没有可导出的经营统计数据')
    // back on the plain page the store is dropped again
    await page.goto(`${site.url}/#/finance/operating-report`)
    await bodyRows.first().waitFor()
    await lastQuery('statistics/order-operating-report', (q) => assert.equal(q.store_id, undefined))
  })

  test('settlement in the page: an exception, finalize, a stale version after a change elsewhere, then a revision', async () => {
    const login = await fetch(`${run.service.url}/api/users/login`, {
      method: 'POST', headers: { 'content-type': 'application/json' },
      body: JSON.stringify({ username: 'finance', password: DEMO_PASSWORD, client_type: 'enterprise_desktop' }),
    })
    const token = (await login.json()).data.token
    const api = async (method, apiPath) => (await (await fetch(`${run.service.url}/api/${apiPath}`, { method, headers: { Authorization: `Bearer ${token}` } })).json()).data
    const [order] = (await api('GET', `statistics/order-operating-report?settlement_status=${encodeURIComponent('未最终结算')}`)).data
    // a payment taken after completion, still waiting for finance: income is not confirmed
    await ctl.family('order-settlements', 'late-payment', { order_id: order.order_id })

    await signIn('finance', '/orders')
    await rows().first().waitFor({ timeout: hangMs(20000) })
    await page.locator('.module-filter').first().locator('input').fill(order.order_no)
    await page.locator('.module-filter').first().locator('input').press('Enter')
    const row = rows().filter({ hasText: order.order_no })
    await row.first().waitFor({ timeout: hangMs(20000) })
    await row.first().click()
    const panel = page.locator('[data-testid="order-detail-panel"]')
    await panel.locator('[data-field="order_no"] dd').filter({ hasText: order.order_no }).waitFor({ timeout: hangMs(20000) })
    await page.locator('.order-action-settlement').click()
    const settlement = panel.locator('[data-testid="order-settlement-panel"]')
    const items = settlement.locator('[data-testid="settlement-precheck-items"] .el-table__row')
    const finalize = settlement.getByRole('button', { name: '确认最终结算' })
    await settlement.getByRole('button', { name: '执行预检' }).click()
    await toastShown(page, '预检已完成，请处理未通过项目')
    assert.equal(await finalize.isDisabled(), true)

    await items.filter({ hasText: '收入已由财务确认' }).getByRole('button', { name: '填写说明' }).click()
    const prompt = page.locator('.el-message-box')
    await prompt.locator('input').fill('尾款已线下结清')
    await prompt.getByRole('button', { name: '确认例外' }).click()
    await items.filter({ hasText: '尾款已线下结清' }).waitFor()
    await page.waitForFunction(() => ![...document.querySelectorAll('[data-testid="order-settlement-panel"] button')].find((b) => b.textContent.trim() === '确认最终结算')?.disabled)

    // someone else prechecks the same order meanwhile: the version this panel read is stale
    await api('POST', `order-settlements/orders/${order.order_id}/precheck`)
    await finalize.click()
    await page.locator('.el-message-box').getByRole('button', { name: '确认结算' }).click()
    await toastShown(page, '数据已被其他操作更新，请刷新后重试')
    assert.equal((await api('GET', `order-settlements/orders/${order.order_id}`))[0].status, 'precheck_failed')

    await settlement.getByRole('button', { name: '执行预检' }).click()
    await items.filter({ hasText: '收入已由财务确认' }).getByRole('button', { name: '填写说明' }).click()
    await prompt.locator('input').fill('尾款已线下结清')
    await prompt.getByRole('button', { name: '确认例外' }).click()
    await finalize.click()
    await page.locator('.el-message-box').getByRole('button', { name: '确认结算' }).click()
    await toastShown(page, '订单已完成最终结算')
    await settlement.locator('[data-testid="settlement-current"]').filter({ hasText: 'V1' }).waitFor()
    await settlement.locator('[data-testid="settlement-commissions"] .el-table__row').first().waitFor()
    const [settledV1] = await api('GET', `order-settlements/orders/${order.order_id}`)
    assert.deepEqual(settledV1.exceptions, [{ code: 'income_confirmed', reason: '尾款已线下结清' }])
    await checkLayout(page, 'orders-detail-settled')

    await settlement.getByRole('button', { name: '创建修订' }).click()
    const dialog = page.locator('.el-dialog').filter({ hasText: '创建结算修订' })
    await dialog.waitFor()
    assert.equal(Math.round((await dialog.boundingBox()).width), 520)
    await dialog.getByRole('button', { name: '提交修订' }).click()
    await toastShown(page, '请填写结算修订原因')
    await dialog.locator('input[data-testid="revision-reason"]').fill('补录地接发票')
    await dialog.getByRole('button', { name: '提交修订' }).click()
    await toastShown(page, '已创建新的结算修订版本')
    await settlement.locator('[data-testid="settlement-current"]').filter({ hasText: 'V2' }).waitFor()
    const history = await settlement.locator('[data-testid="settlement-history"] .el-table__row').allTextContents()
    assert.ok(history[0].includes('V2') && history[0].includes('补录地接发票') && history[1].includes('V1'), history.join(' | '))
  })

  test('order detail in the page: sections, tabs, masks, printing only warns, the settlement prechecks', async () => {
    await signIn('finance', '/orders')
    await rows().first().waitFor({ timeout: hangMs(20000) })
    await rows().first().click()
    const panel = page.locator('[data-testid="order-detail-panel"]')
    await panel.locator('[data-field="order_no"] dd').waitFor({ timeout: hangMs(20000) })
    const tabs = await panel.locator('.order-detail-tabs .el-tabs__item').allTextContents()
    assert.deepEqual(tabs.map((t) => t.replace(/（\d+）/, '')), ['游客信息', '优惠券信息', '收款与入账', '自选包', '退款信息', '最终结算'])
    const ids = await panel.locator('[data-table="tourists"] td[data-column="id_card"]').allTextContents()
    assert.ok(ids.some((id) => /^\d{6}\*{8}\d{3}[\dX]$/.test(id.trim())), ids.join(','))
    await checkLayout(page, 'orders-detail')
    // the header cards say what the panel says, and the order number shows whole on one line
    const card = (key) => page.locator(`.module-detail-summary [data-summary-key="${key}"] .module-detail-summary__value`)
    assert.equal((await card('order_status').innerText()).trim(), (await panel.locator('[data-field="status"] dd').innerText()).trim())
    assert.match(await card('total_amount').innerText(), /^￥[\d,]+\.\d{2}$/)
    assert.ok(await card('order_no').evaluate((el) => el.scrollWidth <= el.clientWidth), 'the order number is not cut')

    await page.locator('.order-action-print').click()
    await toastShown(page, '小票仅支持通过 YiDa YD583 打印机直打')
    assert.equal(await page.evaluate(() => typeof window.__hostBridge), 'undefined')

    await page.locator('.order-action-settlement').click()
    const settlement = panel.locator('[data-testid="order-settlement-panel"]')
    await settlement.waitFor()
    await settlement.getByRole('button', { name: '执行预检' }).click()
    await settlement.locator('[data-testid="settlement-precheck-items"] .el-table__row').first().waitFor({ timeout: hangMs(15000) })
    await checkLayout(page, 'orders-detail-settlement')
  })
})
