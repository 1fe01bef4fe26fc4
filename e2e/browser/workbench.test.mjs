// Workbenches in Chromium against the stand-in: each role's landing page with
// its figures, a drill-down with its workbench context, the todo toggle, the
// ledger export, and account settings in the in-page dialog.
import { after, afterEach, before, beforeEach, describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { checkLayout } from '../layout/index.mjs'
import { DEMO_PASSWORD, hangMs, standInAvailable, startBrowserRun } from './support.mjs'
import { agencyDate } from '../time.mjs'

// the client's one money format: ￥, thousands separators, two decimals, the minus in front
const money = new Intl.NumberFormat('zh-CN', { minimumFractionDigits: 2, maximumFractionDigits: 2 })
const yuan = (value) => {
  const n = Number(value) || 0
  const digits = money.format(Math.abs(n))
  return `${n < 0 && /[1-9]/.test(digits) ? '-' : ''}￥${digits}`
}

describe('workbenches in Chromium', { skip: standInAvailable ? false : 'local-service is not in this checkout' }, () => {
  let run, service, site, browser, ctl
  let context, page

  before(async () => {
    run = await startBrowserRun()
    ;({ service, site, browser, ctl } = run)
  })

  after(() => run?.stop(context))

  beforeEach(async () => {
    ;({ context, page } = await run.freshPage(context, { acceptDownloads: true }))
  })
  afterEach(async (t) => {
    if (!page.isClosed()) await checkLayout(page, `workbench-${t.name}`)
  })

  async function api(username, path, init = {}) {
    const login = await fetch(`${service.url}/api/users/login`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ username, password: DEMO_PASSWORD, client_type: 'enterprise_desktop' }),
    }).then((r) => r.json())
    const res = await fetch(`${service.url}/api/${path}`, { ...init, headers: { Authorization: `Bearer ${login.data.token}`, ...(init.headers ?? {}) } })
    return (await res.json()).data
  }

  async function signIn(username, hash) {
    await page.goto(`${site.url}/#/`)
    // the login view, or the core's plain form where the shell is not built in
    await page.locator('input[placeholder="用户名或手机号"], input[placeholder="请输入用户名"]').fill(username)
    await page.locator('input[placeholder="登录密码"], input[placeholder="请输入密码"]').fill(DEMO_PASSWORD)
    await page.getByRole('button', { name: '登录', exact: true }).click()
    await page.waitForFunction((h) => location.hash === h, hash, { timeout: hangMs(15000) })
  }

  /** The last logged request to that path (the query the page sent). */
  async function lastRequest(path, method = 'GET') {
    const log = await ctl.requests()
    const hits = log.filter((r) => r.path === `/api/${path}` && r.method === method)
    assert.ok(hits.length > 0, `no request to ${path}`)
    return hits[hits.length - 1]
  }

  const queryOf = (entry) => new URLSearchParams(Object.entries(entry.query).map(([k, v]) => [k, String(v)])).toString()

  async function cardValue(label) {
    const card = page.getByRole('button', { name: `查看${label}对应数据` })
    await card.waitFor({ timeout: hangMs(15000) })
    return (await card.locator('.figure-value').textContent()).replace(/\s+/g, '')
  }

  test('each role lands on its workbench with figures from the stand-in', async () => {
    const roles = [
      { username: 'admin', hash: '#/workbench/admin', title: '管理员工作台' },
      { username: 'manager', hash: '#/workbench/store', title: '本店工作台' },
      { username: 'finance', hash: '#/workbench/finance', title: '财务工作台' },
      { username: 'custom', hash: '#/workbench', title: '员工工作台' },
    ]
    for (const role of roles) {
      await context.close()
      context = await browser.newContext({ locale: 'zh-CN', timezoneId: 'America/New_York' })
      page = await context.newPage()
      await ctl.clearRequests()
      await signIn(role.username, role.hash)
      await page.getByRole('heading', { name: role.title }).waitFor({ timeout: hangMs(15000) })
      if (role.username === 'admin') {
        const tile = page.locator('.dash-tile', { hasText: '已确认收入' })
        await page.waitForFunction(() => !document.querySelector('.admin-dashboard .el-loading-mask'), null, { timeout: hangMs(15000) }).catch(() => undefined)
        const sent = await lastRequest('statistics/dashboard-summary')
        assert.equal(sent.query.ranking_period, 'range')
        assert.equal(String(sent.query.limit), '20')
        const summary = await api('admin', `statistics/dashboard-summary?${queryOf(sent)}`)
        const expected = yuan(summary.sales_summary.summary.total_paid_amount)
        await page.waitForFunction(
          ([text]) => [...document.querySelectorAll('.dash-tile')].some((t) => t.textContent.includes('已确认收入') && t.textContent.includes(text)),
          [expected],
          { timeout: hangMs(15000) },
        )
        assert.ok((await tile.textContent()).includes(`订单金额 ${yuan(summary.sales_summary.summary.total_amount)}`))
        assert.ok(summary.employee_ranking.length > 0)
        await page.locator('.dash-employees tbody tr').first().waitFor()
        assert.equal(await page.locator('.dash-employees tbody tr').first().locator('td').nth(1).locator('div').first().textContent(), summary.employee_ranking[0].employee_name)
        assert.equal(await page.locator('svg.trend-chart .total-point').count(), Math.min(14, summary.sales_performance.trend.length))
      } else if (role.username === 'manager') {
        const value = await cardValue('今日订单')
        const sent = await lastRequest('statistics/dashboard-summary')
        // the store workbench starts on the user's own store
        assert.ok(sent.query.store_id, 'store_id sent')
        const summary = await api('manager', `statistics/dashboard-summary?${queryOf(sent)}`)
        assert.equal(value, `${summary.sales_summary.summary.total_order_count}单`)
        const rows = await page.locator('.data-table tbody tr.data-row').count()
        assert.equal(rows, summary.employee_ranking.length)
      } else if (role.username === 'finance') {
        const value = await cardValue('已确认收入')
        const sent = await lastRequest('statistics/finance/overview')
        const overview = await api('finance', `statistics/finance/overview?${queryOf(sent)}`)
        assert.equal(value, yuan(overview.confirmed_income))
        assert.equal(sent.query.start_date, sent.query.end_date)
        const records = await lastRequest('financial-records')
        assert.equal(String(records.query.per_page), '100')
      } else {
        const value = await cardValue('今日业绩')
        const sent = await lastRequest('statistics/personal')
        const personal = await api('custom', `statistics/personal?${queryOf(sent)}`)
        assert.equal(value, yuan(personal.today_revenue))
        await page.locator('.schedule-calendar').waitFor()
      }
      await checkLayout(page, `workbench-role-${role.username}`)
    }
  })

  test('a drill-down opens the target route with its workbench context; the period switch changes the range', async () => {
    await signIn('finance', '#/workbench/finance')
    await cardValue('已确认收入')
    await page.locator('.workbench-period').getByText('本月').click()
    await page.waitForFunction(() => document.querySelector('.figures-caption')?.textContent.includes('本月'), null, { timeout: hangMs(10000) })
    await page.getByRole('button', { name: '查看已确认收入对应数据' }).click()
    await page.waitForFunction(() => location.hash.startsWith('#/finance/records?'), null, { timeout: hangMs(10000) })
    const query = new URLSearchParams(new URL(page.url()).hash.split('?')[1])
    const day = agencyDate()
    const today = { end: day, start: `${day.slice(0, 8)}01` }
    assert.deepEqual(Object.fromEntries(query), {
      workbench_context: 'finance-records',
      record_type: 'income',
      status: 'confirmed',
      start_date: today.start,
      end_date: today.end,
    })
  })

  test('the todo toggle saves, reloads, and keeps read-only todos disabled', async () => {
    await signIn('custom', '#/workbench')
    const todos = (await api('custom', 'todos')).items
    const open = todos.find((t) => !t.readonly && !t.completed)
    const system = todos.find((t) => t.readonly)
    const item = page.locator(`.todo-item[data-todo-id="${open.id}"]`)
    await item.waitFor({ timeout: hangMs(15000) })
    assert.equal(await page.locator(`.todo-item[data-todo-id="${system.id}"] input[type="checkbox"]`).isDisabled(), true)
    const before = await page.locator('.todos .section-head span').textContent()
    await ctl.clearRequests()
    await item.locator('.el-checkbox').click()
    await page.waitForFunction(
      ([id]) => document.querySelector(`.todo-item[data-todo-id="${id}"] .el-checkbox`)?.classList.contains('is-checked'),
      [open.id],
      { timeout: hangMs(10000) },
    )
    const put = await lastRequest(`todos/${open.id}`, 'PUT')
    assert.deepEqual(put.body, { completed: true })
    // the workbench reloaded after the change
    await lastRequest('todos')
    const afterText = await page.locator('.todos .section-head span').textContent()
    assert.equal(Number.parseInt(afterText), Number.parseInt(before) - 1)
    const stored = (await api('custom', 'todos')).items.find((t) => t.id === open.id)
    assert.equal(stored.completed, true)
  })

  test('the ledger export of 250 records takes three pages and saves the right name and bytes', async () => {
    await signIn('finance', '#/workbench/finance')
    await cardValue('已确认收入')
    // the stand-in's records, served as three pages of at most 100 by test-control rules; every
    // page claims current_page 1, so a client following the server's page number would never stop
    const all = await api('finance', 'financial-records?page=1&per_page=500')
    const records = all.data.slice(0, 250)
    assert.equal(records.length, 250)
    for (let p = 0; p < 3; p += 1) {
      await ctl.rule({
        method: 'GET',
        path: '/api/financial-records',
        // pages 2 and 3 are asked at once: each rule answers its own page
        query: { page: p + 1 },
        times: 1,
        fail: {
          status: 200,
          body: { code: 0, message: 'success', data: { data: records.slice(p * 100, p * 100 + 100), total: 250, current_page: 1, per_page: 100, last_page: 3 }, errors: null },
        },
      })
    }
    await ctl.clearRequests()
    const download = page.waitForEvent('download', { timeout: hangMs(15000) })
    await page.locator('.quick-actions').getByRole('button', { name: '导出流水' }).click()
    const file = await download
    const today = agencyDate()
    assert.equal(file.suggestedFilename(), `收支流水-${today}.csv`)
    const bytes = readFileSync(await file.path())
    const log = (await ctl.requests()).filter((r) => r.path === '/api/financial-records')
    // asked for 500, served 100: the rest is read at the size served
    assert.deepEqual(log.map((r) => String(r.query.page)).sort(), ['1', '2', '3'])
    assert.deepEqual(log.map((r) => String(r.query.per_page)), ['500', '100', '100'])

    const cell = (value) => {
      if (value === null || value === undefined) return ''
      let text = typeof value === 'number' ? String(value) : String(value)
      if (typeof value !== 'number' && /^[=+\-@\u0000-\u001f\u007f]|^[ \u00a0]+[=+\-@]/.test(text)) text = `'${text}`
      return /[",\r\n]/.test(text) ? `"${text.replace(/"/g, '""')}"` : text
    }
    const statusLabel = { pending: '待确认', confirmed: '已确认', rejected: '已驳回', voided: '已作废' }
    const lines = [
      ['流水编号', '业务日期', '项目/摘要', '收支类型', '分类', '金额', '订单号', '客户/对方', '支付方式', '票号', '状态', '备注'],
      ...records.map((r) => [
        r.record_id,
        (r.record_date || r.created_at).slice(0, 10),
        r.description || r.product_name || r.project_name,
        r.type === 'expense' ? '支出' : '收入',
        r.category_name,
        Number(r.amount),
        r.order_no,
        r.customer_name || r.counterparty,
        r.payment_method_label || r.payment_method,
        r.ticket_no,
        statusLabel[r.status] ?? r.status,
        r.audit_remark || r.remark,
      ]),
    ].map((row) => row.map(cell).join(','))
    const expected = Buffer.concat([Buffer.from([0xef, 0xbb, 0xbf]), Buffer.from(lines.join('\r\n'), 'utf8')])
    assert.equal(bytes.length, expected.length)
    assert.ok(bytes.equals(expected), 'CSV bytes')
    await page.getByText('已导出 250 条收支流水').waitFor({ timeout: hangMs(5000) })
  })
  test('account settings in the in-page dialog change the shell name and the password', async () => {
    await signIn('manager', '#/workbench/store')
    await page.getByRole('button', { name: '账号菜单' }).click()
    await page.getByRole('menuitem', { name: '账号设置' }).click()
    const dialog = page.getByRole('dialog', { name: '账号设置' })
    await dialog.waitFor({ timeout: hangMs(10000) })
    const name = dialog.getByPlaceholder('请输入姓名')
    assert.equal(await name.inputValue(), '王海燕')
    await name.fill('   ')
    await dialog.getByRole('button', { name: '保存资料' }).click()
    await page.getByText('请输入姓名', { exact: true }).waitFor({ timeout: hangMs(5000) })
    await ctl.clearRequests()
    await name.fill('  王海燕（店长）  ')
    await dialog.getByRole('button', { name: '保存资料' }).click()
    await page.getByText('账号资料已保存').waitFor({ timeout: hangMs(10000) })
    await page.waitForFunction(() => document.querySelector('.account-card__name')?.textContent === '王海燕（店长）', null, { timeout: hangMs(10000) })
    const sent = (await ctl.requests()).filter((r) => r.path.startsWith('/api/users/profile'))
    // no avatar was chosen: no upload
    assert.deepEqual(sent.map((r) => [r.method, r.path, r.body]), [['PUT', '/api/users/profile', { real_name: '王海燕（店长）' }]])
    assert.equal((await api('manager', 'users/current')).real_name, '王海燕（店长）')

    await dialog.getByRole('tab', { name: '修改密码' }).click()
    const fields = dialog.locator('input[type="password"]')
    await fields.nth(0).fill(DEMO_PASSWORD)
    await fields.nth(1).fill('Newpass2027')
    await fields.nth(2).fill('Newpass2027')
    await fields.nth(2).press('Enter')
    await page.getByText('密码修改成功').waitFor({ timeout: hangMs(10000) })
    assert.deepEqual(await fields.evaluateAll((inputs) => inputs.map((i) => i.value)), ['', '', ''])
    const login = await fetch(`${service.url}/api/users/login`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ username: 'manager', password: 'Newpass2027', client_type: 'enterprise_desktop' }),
    })
    assert.equal(login.status, 200)
  })
})
