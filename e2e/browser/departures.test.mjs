// The departure plan page in Chromium against the stand-in, as the planner:
// the figures and the workbench drill-down, a new departure with a tourist,
// capacity confirmation with the reserved orders, the ledger and 报账, the
// CSV export, the calendar, and a delete the planner may not do (no button,
// the stand-in refuses it).
import { after, afterEach, before, describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { readFile } from 'node:fs/promises'
import { checkLayout } from '../layout/index.mjs'
import { DEMO_PASSWORD, hangMs, newestQuery, pickOption, standInAvailable, startBrowserRun, toastShown } from './support.mjs'

describe('departure plan in Chromium', { skip: standInAvailable ? false : 'local-service is not in this checkout' }, () => {
  let run, site, ctl
  let context, page, reservedDeparture

  before(async () => {
    run = await startBrowserRun()
    ;({ site, ctl } = run)
    ;({ context, page } = await run.freshPage(context, { viewport: { width: 1368, height: 824 }, acceptDownloads: true }))
    ;({ departure_id: reservedDeparture } = await ctl.family('tour-departures', 'reserve-orders', { count: 23 }))
    await page.goto(`${site.url}/#/`)
    await page.getByPlaceholder('用户名或手机号').fill('planner')
    await page.getByPlaceholder('登录密码').fill(DEMO_PASSWORD)
    await page.getByRole('button', { name: '登录' }).click()
    await page.waitForFunction(() => !location.hash.startsWith('#/login') && location.hash !== '#/', null, { timeout: hangMs(15000) })
  })
  after(() => run?.stop(context))
  afterEach(async (t) => {
    if (page.isClosed()) return
    await checkLayout(page, `departures-${t.name}`)
    await closeDialogs()
  })

  const rows = () => page.locator('.departure-plan__table .el-table__body-wrapper tbody tr')
  const dialog = (block) => page.locator(`.${block}.el-dialog, .el-dialog.${block}`).first()
  const lastQuery = (path, check) => newestQuery(ctl, path, check)
  /** A GET of the stand-in's API as the signed-in planner. */
  async function apiGet(path) {
    const token = await page.evaluate(() => JSON.parse(localStorage.getItem('qvd.desktop.auth-session.v1') || '{}').token)
    const res = await fetch(`${run.service.url}/api/${path}`, { headers: { authorization: `Bearer ${token}` } })
    return (await res.json()).data
  }
  async function closeDialogs() {
    for (const close of await page.locator('.el-dialog .dialog-frame__close:visible').all()) await close.click().catch(() => undefined)
  }
  /** The page with its filters reset (it keeps them while the route stays). */
  async function openPlan() {
    await page.goto(`${site.url}/#/tour/departures`)
    await page.locator('.departure-plan__reset').click()
    await rows().first().waitFor({ timeout: hangMs(15000) })
  }
  const choose = (item, optionText) => pickOption(page, item, optionText)
  async function more(row, item) {
    await row.locator('.departure-plan__more').click()
    await page.locator('.el-dropdown-menu:visible .el-dropdown-menu__item', { hasText: item }).click()
  }

  test('list: figures, page size 5, drill-down range, no delete for the planner', async () => {
    await page.goto(`${site.url}/#/tour/departures`)
    await page.getByRole('heading', { name: '团期计划' }).first().waitFor()
    await rows().first().waitFor({ timeout: hangMs(15000) })
    assert.equal(await rows().count(), 5)
    await lastQuery('tour-departures', (q) => assert.equal(q.per_page, '5'))
    assert.match(await page.locator('[aria-label="当前页团期统计"]').textContent(), /当前页预计毛利.*-?￥[\d,]+\.\d{2}/)
    await rows().first().locator('.departure-plan__more').click()
    await page.locator('.el-dropdown-menu:visible').first().waitFor()
    assert.equal(await page.locator('.el-dropdown-menu:visible .el-dropdown-menu__item', { hasText: '删除团期' }).count(), 0)
    await page.locator('.departure-plan__list-title').click()
    await page.locator('.el-dropdown-menu:visible').first().waitFor({ state: 'hidden' })
    await checkLayout(page, 'departures-list')

    await page.goto(`${site.url}/#/tour/departures?workbench_context=departures&start_date=2026-01-01T00:00:00&end_date=2099-12-31`)
    await page.getByText('工作台提醒：2026-01-01 至 2099-12-31').waitFor()
    await lastQuery('tour-departures', (q) => assert.deepEqual([q.date_from, q.date_to, q.page], ['2026-01-01', '2099-12-31', '1']))
  })

  test('create a departure, then add a tourist in its roster', async () => {
    await openPlan()
    await page.locator('.departure-plan__create').click()
    const form = dialog('departure-record')
    await form.waitFor()
    await choose(form.locator('.el-form-item', { hasText: '所属线路' }), '大理丽江')
    await choose(form.locator('.el-form-item', { hasText: '旅游管家' }), '王海燕')
    await form.locator('.el-form-item', { hasText: '出发日期' }).locator('input').fill('2031-05-01')
    await form.locator('.el-form-item', { hasText: '出发日期' }).locator('input').press('Enter')
    await checkLayout(page, 'departures-create-form')
    await form.locator('.departure-record__confirm').click()
    await toastShown(page, '团期已创建')
    const creates = (await ctl.requests()).filter((r) => r.path === '/api/tour-departures' && r.method === 'POST')
    assert.equal(creates.length, 1)
    assert.match(creates[0].body.tour_code, /^MVDEMO-20310501$/)
    assert.ok(creates[0].body.return_date >= '2031-05-01')

    await page.locator('.departure-plan__keyword input').fill('MVDEMO-20310501')
    await rows().first().waitFor()
    await page.waitForFunction(() => document.querySelectorAll('.departure-plan__table tbody tr').length === 1)
    await more(rows().first(), '编辑团期')
    const edit = dialog('departure-record')
    await edit.waitFor()
    await edit.getByRole('tab', { name: '已报名游客信息' }).click()
    await edit.locator('.departure-record__add-tourist').click()
    const tourist = dialog('departure-tourist')
    await tourist.waitFor()
    await tourist.getByPlaceholder('请输入游客姓名').fill('测试游客')
    await tourist.getByPlaceholder('请输入手机号').fill('13900002222')
    assert.ok(await tourist.locator('.el-form-item', { hasText: '年龄' }).locator('input').isDisabled())
    await checkLayout(page, 'departures-tourist-form')
    await tourist.locator('.departure-tourist__confirm').click()
    await toastShown(page, '游客已添加')
    await edit.getByText('共 1 位游客').waitFor()
    await checkLayout(page, 'departures-roster')
    await edit.locator('.departure-record__cancel').click()
  })

  test('capacity: seats of the chosen orders, reserved orders paged', async () => {
    const target = await apiGet(`tour-departures/${reservedDeparture}/detail`)
    const reserved = await apiGet(`orders?departure_id=${reservedDeparture}&order_type=reserved&per_page=1`)
    const capacity = await apiGet(`tour-departures/${reservedDeparture}/capacity-orders`)
    const chosen = capacity.filter((o) => o.is_fully_paid && o.capacity_status === 'pending').reduce((s, o) => s + o.capacity_seats, 0)
    await openPlan()
    await page.locator('.departure-plan__keyword input').fill(target.tour_code)
    await page.waitForFunction(() => document.querySelectorAll('.departure-plan__table tbody tr').length === 1)
    await more(rows().first(), '容量确认')
    const box = dialog('departure-capacity')
    await box.getByText(`本次选择 ${chosen}`).waitFor()
    await checkLayout(page, 'departures-capacity')
    await box.getByRole('tab', { name: '预留单列表' }).click()
    await box.getByText(`当前团期共 ${reserved.total} 条预留订单`).waitFor()
    assert.ok(reserved.total > 20)
    await box.locator('.departure-capacity__pager .el-pager li', { hasText: String(Math.ceil(reserved.total / 10)) }).click()
    await page.waitForFunction(() => document.querySelectorAll('.departure-capacity__reserved tbody tr').length > 0)
    await lastQuery('orders', (q) => assert.equal(q.page, String(Math.ceil(reserved.total / 10))))
    await checkLayout(page, 'departures-reserved')
    await box.locator('.departure-capacity__cancel').click()
  })

  test('ledger and 报账 of a past departure; export writes the page', async () => {
    await openPlan()
    await choose(page.locator('.departure-plan__filter', { hasText: '状态' }), '出团中')
    await page.waitForFunction(() => [...document.querySelectorAll('.departure-plan__table tbody tr')].every((r) => r.textContent.includes('出团中')))
    await more(rows().first(), '经营账')
    const ledger = dialog('departure-ledger')
    await ledger.getByText('收入概览').waitFor()
    await checkLayout(page, 'departures-ledger')
    await ledger.locator('.departure-ledger__confirm').click()
    await page.locator('.el-message-box').getByRole('button', { name: '确认报账' }).click()
    await toastShown(page, '团期已报账')
    const accounts = (await ctl.requests()).filter((r) => r.method === 'PUT' && r.path.endsWith('/account'))
    assert.equal(accounts.length, 1)

    const [download] = await Promise.all([page.waitForEvent('download'), page.locator('.departure-plan__export').click()])
    assert.match(download.suggestedFilename(), /^团期计划_\d{8}\.csv$/)
    const csv = await readFile(await download.path(), 'utf8')
    assert.ok(csv.startsWith('\ufeff团期 ID,团号,线路名称'))

    await page.locator('.departure-plan__calendar').click()
    await dialog('departure-calendar').getByText('当日出发团期').waitFor()
    await checkLayout(page, 'departures-calendar')
    await dialog('departure-calendar').locator('.departure-calendar__cancel').click()
  })

  test('更多 offers 报账 only where the stand-in would take it: not settled, accounted or cancelled', async () => {
    const { data } = await apiGet('tour-departures?per_page=100')
    const settled = data.find((d) => d.accounting_status === 'settled')
    const accounted = data.find((d) => d.accounting_status === 'accounted')
    const cancelled = data.find((d) => d.status === 'cancelled' && d.accounting_status === 'pending')
    const open = data.find((d) => d.status !== 'cancelled' && d.accounting_status === 'pending')
    for (const [departure, offered] of [[settled, false], [accounted, false], [cancelled, false], [open, true]]) {
      assert.ok(departure, 'the seed has a departure of each kind')
      await openPlan()
      await page.locator('.departure-plan__keyword input').fill(departure.tour_code)
      await page.waitForFunction(() => document.querySelectorAll('.departure-plan__table tbody tr').length === 1)
      await rows().first().locator('.departure-plan__more').click()
      const items = page.locator('.el-dropdown-menu:visible .el-dropdown-menu__item')
      await items.filter({ hasText: '编辑团期' }).waitFor()
      assert.equal(await items.filter({ hasText: /^报账$/ }).count(), offered ? 1 : 0, departure.tour_code)
      await page.locator('.departure-plan__list-title').click()
      await page.locator('.el-dropdown-menu:visible').first().waitFor({ state: 'hidden' })
    }
  })

  test('a delete the planner may not do is refused by the stand-in', async () => {
    const token = await page.evaluate(() => JSON.parse(localStorage.getItem('qvd.desktop.auth-session.v1') || '{}').token)
    const list = await apiGet('tour-departures?per_page=1')
    const res = await fetch(`${run.service.url}/api/tour-departures/${list.data[0].departure_id}`, { method: 'DELETE', headers: { authorization: `Bearer ${token}` } })
    assert.equal(res.status, 403)
  })
})
