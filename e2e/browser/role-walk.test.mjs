// Every seed account, every menu page it can open, and every action the page offers in its
// header and on its first row: the page and the action's first step work (the dialog, drawer
// or menu opens with its look-ups, or the service takes the request), or the action is not
// offered. One sign-in per account; accounts walk side by side, each over a stand-in of its own
// reset to the seed (a step is only opened and closed again: confirmations are cancelled, forms
// not saved, but an immediate action such as 领取 does change the data). Each page and each
// opened step is screenshotted and run through the layout check.
import { after, before, describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { formatProblems, layoutProblems, saveScreenshot, settle } from '../layout/index.mjs'
import { DEMO_PASSWORD, e2eDist, hangMs, recordToasts, serveStatic, standInAvailable, startBrowserRun, startStandIn, toastShown } from './support.mjs'

// a lane is a browser context over a stand-in of its own: up to one more than this run's share of the cores
const LANES = Math.max(2, Math.min(4, Number(process.env.TEST_CORES || 3) + 1))
// The test command walks the seed roles made of partial rights, where a missing neighbouring right
// shows first; ROLE_WALK=partial adds the other accounts with few rights, ROLE_WALK=all every seed
// account (a walk takes minutes on a small machine: the administrators' most of all).
const SEEDED_PARTS = ['custom', 'cashier', 'salesclerk', 'financeclerk']
const PARTIAL = [...SEEDED_PARTS, 'staff', 'nocodes', 'hr']
const ACCOUNTS = { all: ['admin', 'manager', 'finance', 'rootmanager', 'planner', ...PARTIAL], partial: PARTIAL }[process.env.ROLE_WALK] ?? SEEDED_PARTS
// the page's own filters and paging, not actions
const NOT_ACTIONS = /^(搜索|查询|重置|刷新|清空|上一页|下一页|展开|收起|)$/
// what a refused or broken step says in a toast
const FAILURE_TOAST = /权限不足|无权|暂无.*权限|不存在或已被删除|加载失败|失败|异常|无法读取/
// and inside what it opened (a field's note on a list it may not read is no failure)
const FAILURE_SHOWN = /权限不足[^。]*|暂无[^。，]*权限|加载失败[^。]*|不存在或已被删除/
const OVERLAYS = '.el-dialog:visible, .el-drawer:visible, .el-message-box:visible, .el-dropdown-menu:visible, .el-select__popper:visible'
const OPENED = '.el-dialog:visible, .el-drawer:visible, .el-message-box:visible'
const CLOSERS = '.el-message-box:visible .el-message-box__btns button, .el-dialog:visible .el-dialog__headerbtn, .el-drawer:visible .el-drawer__close-btn'

describe('every role can finish what it is offered', { concurrency: LANES, skip: standInAvailable ? false : 'local-service is not in this checkout' }, () => {
  let run
  // a stand-in and its site per lane, taken by one account's walk at a time
  const free = []
  const waiting = []
  const extra = []
  before(async () => {
    run = await startBrowserRun()
    free.push({ ctl: run.ctl, site: run.site })
    for (let i = 1; i < LANES; i++) {
      const service = await startStandIn()
      const site = await serveStatic(e2eDist, { settings: { apiBaseUrl: `${service.url}/api` } })
      extra.push({ service, site })
      free.push({ ctl: service.control, site })
    }
  })
  after(async () => {
    for (const { service, site } of extra) {
      await site.close()
      await service.stop()
    }
    await run?.stop()
  })
  const takeLane = () => (free.length ? Promise.resolve(free.pop()) : new Promise((resolve) => waiting.push(resolve)))
  const giveLane = (lane) => (waiting.length ? waiting.shift()(lane) : free.push(lane))

  const refusals = []
  after(() => {
    if (refusals.length) console.log(`refused look-ups (the field shows a note):\n${[...new Set(refusals)].join('\n')}`)
  })

  /** One account's walk in its own browser context; gives what failed. */
  async function walk(username) {
    const lane = await takeLane()
    try {
      await lane.ctl.reset()
      return await walkOver(username, lane.site)
    } finally {
      giveLane(lane)
    }
  }

  async function walkOver(username, site) {
    const faults = []
    const fault = (text) => {
      faults.push(text)
      console.log(`walk fault: ${text}`)
    }
    const context = await run.browser.newContext({ locale: 'zh-CN', timezoneId: 'America/New_York', viewport: { width: 1368, height: 824 } })
    context.setDefaultTimeout(hangMs(30000))
    await recordToasts(context)
    const page = await context.newPage()
    const answers = []
    // requests under way: a step is done once none is and the page has settled
    let inFlight = 0
    const isApi = (r) => new URL(r.url()).pathname.startsWith('/api/')
    page.on('request', (r) => isApi(r) && (inFlight += 1))
    page.on('requestfinished', (r) => isApi(r) && (inFlight -= 1))
    page.on('requestfailed', (r) => isApi(r) && (inFlight -= 1))
    const finished = () => {
      const one = (event) => page.waitForEvent(event, { timeout: hangMs(15000) }).catch(() => undefined)
      return Promise.race([one('requestfinished'), one('requestfailed')])
    }
    const quiet = async () => {
      // what a step loads may start only once the previous answer is drawn: settle, and again while requests run
      for (let round = 0; round < 4; round++) {
        // a request that never ends (a poll) holds a step for one limit, not for ever
        for (let waits = 0; inFlight > 0 && waits < 20; waits++) await finished()
        await settle(page, hangMs(15000))
        if (inFlight === 0) return
      }
    }
    page.on('response', (r) => {
      const url = new URL(r.url())
      if (url.pathname.startsWith('/api/') && r.status() >= 400) answers.push(`${r.request().method()} ${url.pathname}${url.search} ${r.status()}`)
    })
    const toasts = () => page.evaluate(() => [...window.__e2eToasts])
    const marks = async () => ({ toasts: (await toasts()).length, answers: answers.length })

    /** What went wrong since the marks: failing toasts, answers other than a refusal, failure text in what opened. */
    async function problemsSince(mark, where) {
      const found = []
      for (const t of (await toasts()).slice(mark.toasts)) if (FAILURE_TOAST.test(t)) found.push(`toast "${t}"`)
      for (const a of answers.slice(mark.answers)) {
        if (/ 403$/.test(a)) refusals.push(`${where}: ${a}`)
        else found.push(`answer ${a}`)
      }
      const shown = await page.locator(OPENED).evaluateAll((nodes) =>
        nodes.map((n) => {
          const copy = n.cloneNode(true)
          copy.querySelectorAll('.reference-note, input, textarea').forEach((x) => x.remove())
          return copy.textContent ?? ''
        }),
      )
      for (const text of shown) {
        const hit = text.match(FAILURE_SHOWN)
        if (hit) found.push(`shows "${hit[0]}"`)
      }
      return found
    }

    async function layout(name) {
      await settle(page)
      const file = await saveScreenshot(page, name)
      const { problems } = await layoutProblems(page)
      if (problems.length) fault(`layout of ${name} (${file}):\n${formatProblems(problems)}`)
    }

    /** Closes what the step opened: its cancel or close button, else Escape; true when nothing is left open. */
    async function closeOverlays() {
      for (let i = 0; i < 4 && (await page.locator(OVERLAYS).count()) > 0; i++) {
        const close = page.locator(CLOSERS).first()
        if (await close.count()) await close.click({ timeout: hangMs(3000) }).catch(() => page.keyboard.press('Escape'))
        else await page.keyboard.press('Escape')
        await settle(page)
      }
      return (await page.locator(OVERLAYS).count()) === 0
    }

    async function expandMenu() {
      const closed = page.locator('.menu-group__title[aria-expanded="false"]')
      for (let n = await closed.count(); n > 0; n--) await closed.first().click()
    }
    async function openEntry(title) {
      const entry = page.locator(`.sidebar-menu .menu-entry[title="${title}"]`)
      if (!(await entry.isVisible())) await expandMenu()
      await entry.click()
      await quiet()
      return page.evaluate(() => location.hash)
    }

    /** The page's offered actions: its header buttons and the buttons of its first table row, by place and text. */
    const actionButtons = () =>
      page.evaluate((notActions) => {
        const visible = (b) => b.offsetParent !== null && !b.disabled && !b.classList.contains('is-disabled')
        const label = (b) => (b.textContent ?? '').trim() || b.getAttribute('aria-label') || b.getAttribute('title') || ''
        const main = document.querySelector('main') ?? document.body
        const header = [...main.querySelectorAll('.topbar-tools button')].filter(visible)
        const row = main.querySelector('.el-table__body tr.el-table__row')
        const rowButtons = row ? [...row.querySelectorAll('button')].filter(visible) : []
        const pick = (list, place) => list.map((b) => ({ place, text: label(b) })).filter((a) => !new RegExp(notActions).test(a.text))
        return [...pick(header, 'header'), ...pick(rowButtons, 'row')]
      }, NOT_ACTIONS.source)
    const buttonAt = (action) => {
      const main = page.locator('main').first()
      const scope = action.place === 'header' ? main.locator('.topbar-tools') : main.locator('.el-table__body tr.el-table__row').first()
      return scope.locator('button:visible').filter({ hasText: action.text }).first()
    }

    // what playwright last saw in the way of a click (a covering element, an unstable box)
    const clickLog = (error) => {
      const last = String(error.message ?? '').split('\n').filter((line) => /intercepts pointer events|not stable|not visible|outside of the viewport|not enabled/.test(line)).pop()
      return last ? `; ${last.trim()}` : ''
    }

    async function walkPage(title, where) {
      const before = await marks()
      const hash = await openEntry(title)
      for (const p of await problemsSince(before, where)) fault(`${where}: ${p}`)
      await layout(`walk-${username}-${title}`)
      for (const action of await actionButtons()) {
        const at = `${where} → ${action.text}`
        const button = buttonAt(action)
        if (!(await button.count())) continue
        const mark = await marks()
        // a hang limit, not a speed: on a busy machine a loading mask or a closing dialog lifts late
        await button.click({ timeout: hangMs(30000) }).catch((error) => fault(`${at}: not clickable (${error.message.split('\n')[0]}${clickLog(error)})`))
        await quiet()
        for (const p of await problemsSince(mark, at)) fault(`${at}: ${p}`)
        if ((await page.locator(OPENED).count()) > 0) await layout(`walk-${username}-${title}-${action.text}`)
        const closed = await closeOverlays()
        if (!closed || (await page.evaluate(() => location.hash)) !== hash) {
          await page.goto(`${site.url}/${hash}`)
          if (!closed) await page.reload()
          await settle(page, hangMs(15000))
        }
      }
    }

    try {
      await page.goto(`${site.url}/#/`)
      await page.getByPlaceholder('用户名或手机号').fill(username)
      await page.getByPlaceholder('登录密码').fill(DEMO_PASSWORD)
      await page.getByRole('button', { name: '登录' }).click()
      await toastShown(page, '登录成功，进入工作台')
      await page.getByRole('navigation', { name: '主菜单' }).waitFor()
      await expandMenu()
      const entries = await page.locator('.sidebar-menu .menu-entry').evaluateAll((nodes) => nodes.map((n) => n.getAttribute('title') ?? ''))
      assert.ok(entries.length > 0, `${username} has a menu`)
      for (const title of entries) {
        const where = `${username} → ${title}`
        try {
          await walkPage(title, where)
        } catch (error) {
          fault(`${where}: ${error.message.split('\n')[0]}`)
          await page.reload()
          await settle(page, hangMs(15000))
        }
      }
    } finally {
      await context.close()
    }
    return faults
  }

  for (const username of ACCOUNTS) test(username, async () => assert.deepEqual(await walk(username), []))
})
