// Shared set-up of the browser end-to-end tests: the local stand-in service
// (in memory, test control on, its own free port), the end-to-end build of
// the front end (web/dist-e2e, made by tools/build.sh) served by a small
// static server that hands the page the stand-in's address, and Debian's
// Chromium.
import { existsSync, readdirSync, readFileSync, statSync } from 'node:fs'
import { createServer } from 'node:http'
import { extname, join, normalize, resolve, sep } from 'node:path'
import { chromium } from 'playwright-core'
import { control, DEMO_PASSWORD, serviceDir, standInAvailable, startStandIn } from '../../local-service/testing/start.mjs'
import { hangMs, pollUntil } from '../time.mjs'
import { installToastRecorder } from '../toasts.mjs'

export { control, DEMO_PASSWORD, hangMs, serviceDir, standInAvailable, startStandIn }

export const repoRoot = resolve(import.meta.dirname, '../..')
export const CHROMIUM = process.env.CHROMIUM_PATH || '/usr/bin/chromium'
/** The front end with the test hooks, which takes a handed service address. */
export const e2eDist = join(repoRoot, 'web/dist-e2e')
/** The product front end: its built-in address only. */
export const productDist = join(repoRoot, 'web/dist')

/** Where each seed user of the stand-in lands after signing in, and the heading shown there. */
export const SEED_LANDINGS = [
  { username: 'admin', hash: '#/workbench/admin', heading: '管理员工作台' },
  { username: 'manager', hash: '#/workbench/store', heading: '本店工作台' },
  { username: 'finance', hash: '#/workbench/finance', heading: '财务工作台' },
  // no dashboard.view: the first menu entry the role may open
  { username: 'staff', hash: '#/messages', heading: '消息中心' },
  { username: 'custom', hash: '#/workbench', heading: '员工工作台' },
  { username: 'rootmanager', hash: '#/workbench/admin', heading: '管理员工作台' },
  // an empty own code list: the role's codes decide, as in the menu
  { username: 'nocodes', hash: '#/workbench', heading: '员工工作台' },
]

/** The main window's size and its smallest (web/shell/windows/windowProfile.ts). */
export const MAIN_WINDOW = { width: 1368, height: 824 }
export const SMALLEST_MAIN_WINDOW = { width: 1180, height: 720 }

// The system's reduced-motion setting, which the front end honours: no fades to
// wait out or to race, and a third less drawing for the browser (the desktop
// suite keeps the motion)
export const CHROMIUM_ARGS = [
  '--force-prefers-reduced-motion',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
]

const SOURCE_SKIP = new Set(['node_modules', 'dist', 'dist-e2e', 'tests'])

/** The newest file the front end is built from (web/, without tests and builds). */
function newestSource(dir = join(repoRoot, 'web')) {
  let newest = { file: '', mtimeMs: 0 }
  for (const entry of readdirSync(dir, { withFileTypes: true })) {
    if (SOURCE_SKIP.has(entry.name) || entry.name.startsWith('.')) continue
    const file = join(dir, entry.name)
    const found = entry.isDirectory() ? newestSource(file) : { file, mtimeMs: statSync(file).mtimeMs }
    if (found.mtimeMs > newest.mtimeMs) newest = found
  }
  return newest
}

/** A build folder that exists and is not older than the sources; throws with what to do otherwise. */
export function assertBuilt(dist) {
  const index = join(dist, 'index.html')
  if (!existsSync(index)) throw new Error(`${dist} is missing: run tools/build.sh first`)
  const source = newestSource()
  if (source.mtimeMs > statSync(index).mtimeMs) throw new Error(`${dist} is older than ${source.file}: run tools/build.sh`)
}

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.json': 'application/json',
  '.png': 'image/png',
  '.woff2': 'font/woff2',
}

/**
 * Serves a folder on 127.0.0.1 (a free port); unknown paths give index.html.
 * With `settings`, every index.html it serves first sets them as
 * window.__mirovelE2eSettings, as the desktop host's end-to-end program does.
 */
export async function serveStatic(dir, { settings } = {}) {
  const root = resolve(dir)
  const handed = settings
    ? `<script>Object.defineProperty(window, '__mirovelE2eSettings', { value: Object.freeze(${JSON.stringify(settings).replace(/</g, '\\u003c')}) })</script>`
    : ''
  const server = createServer((req, res) => {
    const path = decodeURIComponent(new URL(req.url, 'http://x').pathname)
    let file = normalize(join(root, path))
    if (!file.startsWith(root + sep) && file !== root) {
      res.writeHead(403).end()
      return
    }
    if (!existsSync(file) || statSync(file).isDirectory()) file = join(root, 'index.html')
    let body = readFileSync(file)
    if (handed && file === join(root, 'index.html')) body = body.toString('utf8').replace('<head>', `<head>${handed}`)
    res.writeHead(200, { 'Content-Type': TYPES[extname(file)] ?? 'application/octet-stream', 'Cache-Control': 'no-store' })
    res.end(body)
  })
  await new Promise((r) => server.listen(0, '127.0.0.1', r))
  const { port } = server.address()
  return { url: `http://127.0.0.1:${port}`, close: () => new Promise((r) => server.close(r)) }
}

export async function launchChromium() {
  // scroll bars shown as a person sees them: the layout check and the screenshots rely on them
  return chromium.launch({ executablePath: CHROMIUM, headless: true, args: CHROMIUM_ARGS, ignoreDefaultArgs: ['--hide-scrollbars'] })
}

/** Every page of the context notes the toasts it shows (../toasts.mjs); `toastShown` waits for one. */
export async function recordToasts(context) {
  await context.addInitScript(installToastRecorder)
}

// The requests to the stand-in still under way, per context made by freshPage.
const underway = new WeakMap()

function trackServiceRequests(context, serviceUrl) {
  const open = new Set()
  underway.set(context, open)
  const ours = (request) => request.url().startsWith(`${serviceUrl}/`)
  context.on('request', (request) => ours(request) && open.add(request))
  context.on('requestfinished', (request) => open.delete(request))
  context.on('requestfailed', (request) => open.delete(request))
}

/**
 * Waits until `drawn` (a condition of the page, e.g. its loading mask gone)
 * holds and no request of the page to the stand-in is under way: the page's
 * own loads are done. (Playwright's waitForLoadState('networkidle') returns at
 * once on a page that has loaded, see `settled`.)
 */
export async function loadsDone(page, drawn = async () => true) {
  const open = underway.get(page.context())
  if (!open) throw new Error('loadsDone needs a page of a context from freshPage')
  await pollUntil('the page to draw and its requests to the stand-in to end', async () => (await drawn()) && open.size === 0, 15000,
    async () => `under way: ${[...open].map((r) => `${r.method()} ${new URL(r.url()).pathname}`).join(', ') || 'none'}`)
}

/**
 * Runs `check` (assertions on what the page shows) until it passes, within a
 * scaled hang limit; then fails with its last error. Playwright's
 * waitForLoadState('networkidle') is no such wait: on a page already loaded it
 * returns at once, before a reload a click started has drawn anything.
 */
export async function settled(what, check, timeoutMs = 15000) {
  let result
  await pollUntil(what, async () => {
    result = await check()
    return true
  }, timeoutMs)
  return result
}

/**
 * The query of the newest `method` request to /api/<path> once `check`
 * (assertions on it) passes: the request an action starts may still be on its
 * way, and the one before it is then the newest.
 */
export async function newestQuery(ctl, path, check = () => undefined, method = 'GET') {
  return settled(`a ${method} /api/${path} whose query passes`, async () => {
    const hits = (await ctl.requests()).filter((r) => r.path === `/api/${path}` && r.method === method)
    if (!hits.length) throw new Error(`no request to ${path}`)
    const { query } = hits[hits.length - 1]
    await check(query)
    return query
  })
}

/**
 * The shown options of an Element Plus select (`select`: the select or an
 * element holding it): only its own list, found through its combobox's
 * aria-controls, so a list of another select still fading out is never read.
 */
export async function optionsOf(select) {
  const combobox = select.locator('input[role="combobox"]').first()
  const id = await combobox.getAttribute('aria-controls')
  if (!id) throw new Error('the select has no list')
  return select.page().locator(`[id="${id}"] .el-select-dropdown__item:visible`)
}

/** Waits until no select list is open (the last one has faded out). */
export async function listsClosed(page) {
  // a remote search answered late can open its list again after the pick: Escape again then
  for (let attempt = 1; ; attempt++) {
    await page.keyboard.press('Escape')
    const closed = await page.waitForFunction(() => document.querySelectorAll('.el-popper[aria-hidden="false"] .el-select-dropdown__item').length === 0, null, { timeout: hangMs(5000) })
      .then(() => true, (error) => { if (attempt >= 3) throw error; return false })
    if (closed) return
  }
}

/**
 * What a single select shows as chosen: its label, or '' when it holds
 * nothing (the placeholder is drawn faded then).
 */
async function shownChoice(select) {
  const shown = select.locator('.el-select__placeholder').first()
  if (!(await shown.count()) || (await shown.evaluate((el) => el.classList.contains('is-transparent')))) return ''
  return (await shown.innerText()).trim()
}

/**
 * Picks an option in an Element Plus select (`select`: the select or the form
 * item holding it) as a person does: `choice` is the text the option holds (a
 * string or a RegExp) or its place among the shown options (a number). Opens
 * the list when it is shut, types `typed` into its search, clicks the option
 * and waits for the list to close (a multiple choice's list is closed with
 * Escape). A single select must then show the option as chosen, else the pick
 * is made again: a remote search that starts after the typing hides the
 * options while it runs, and a click that lands then chooses nothing. Pass
 * `keeps: false` for a select that empties itself after a pick. Resolves to
 * the option's text.
 */
export async function pickOption(page, select, choice, { typed, multiple = false, keeps = true } = {}) {
  if (multiple || !keeps) return pickOnce(page, select, choice, { typed, multiple })
  return settled(`the select to show ${choice} as chosen`, async () => {
    const picked = await pickOnce(page, select, choice, { typed, multiple })
    await settled(`the select to show ${picked}`, async () => {
      const shown = await shownChoice(select)
      if (!shown || !(picked.includes(shown) || shown.includes(picked))) throw new Error(`it shows "${shown}"`)
    }, 3000)
    return picked
  }, 45000)
}

async function pickOnce(page, select, choice, { typed, multiple }) {
  const options = await optionsOf(select)
  const item = typeof choice === 'number' ? options.nth(choice) : options.filter({ hasText: choice }).first()
  const wrapper = select.locator('.el-select__wrapper').first()
  const combobox = select.locator('input[role="combobox"]').first()
  await settled(`the option ${choice} in its list`, async () => {
    if (await item.isVisible()) return
    // a click on an open list (still searching) would shut it
    if ((await combobox.getAttribute('aria-expanded')) !== 'true') await wrapper.click()
    if (typed !== undefined && (await combobox.inputValue()) !== typed) await combobox.fill(typed)
    await item.waitFor({ timeout: hangMs(3000) })
  }, 30000)
  const picked = (await item.innerText()).trim()
  await item.click()
  if (multiple) {
    // the list stays open after a pick; Escape first empties a search, then closes it
    await settled('the list to close', async () => {
      if (await options.count()) {
        await page.keyboard.press('Escape')
        throw new Error('the list is still open')
      }
    })
    return picked
  }
  // the list closes after the pick; a search answered late can open it again, and Escape then
  // closes it (only while it is open: with no list open Escape would close the dialog)
  await settled('the list to close', async () => {
    if (!(await options.count())) return
    await options.first().waitFor({ state: 'hidden', timeout: hangMs(2000) }).catch(async () => {
      if (await options.count()) await page.keyboard.press('Escape')
    })
    if (await options.count()) throw new Error('the list is still open')
  })
  return picked
}

/**
 * Resolves once the page has shown a toast containing `text` (recordToasts)
 * that no earlier wait took: each toast ends one wait, so a second save's wait
 * is not ended by the first save's toast.
 */
/**
 * The header labels of a table that are in view without scrolling sideways: inside the table's
 * box and clear of its right-fixed columns (as wide as a column is drawn, a label cut at its end counts as hidden).
 */
export async function columnsInView(table) {
  return table.evaluate((root) => {
    const box = root.getBoundingClientRect()
    const fixed = [...root.querySelectorAll('.el-table__header th.el-table-fixed-column--right')].map((th) => th.getBoundingClientRect().left)
    const edge = Math.min(box.right, ...fixed)
    return [...root.querySelectorAll('.el-table__header th:not(.el-table-fixed-column--right)')]
      .filter((th) => {
        const r = th.getBoundingClientRect()
        return r.width > 0 && r.left >= box.left - 1 && r.right <= edge + 1
      })
      .map((th) => th.innerText.trim())
  })
}

export async function toastShown(page, text, timeout = 15000) {
  try {
    await page.waitForFunction((t) => {
      const taken = (window.__e2eToastsTaken ??= new Set())
      const index = window.__e2eToasts.findIndex((s, i) => !taken.has(i) && s.includes(t))
      if (index < 0) return false
      taken.add(index)
      return true
    }, text, { timeout: hangMs(timeout) })
  } catch (error) {
    // say what the page showed instead
    const shown = await page.evaluate(() => [...(window.__e2eToasts ?? [])]).catch(() => [])
    throw new Error(`no toast "${text}" within ${hangMs(timeout)} ms; toasts shown: ${JSON.stringify(shown)} (${error.message.split('\n')[0]})`)
  }
}

/**
 * One run of a test file: a stand-in, a front-end build served with its
 * address (default the end-to-end build), and Chromium. `freshPage` gives each
 * test a clean context over reset data.
 */
export async function startBrowserRun({ dist = e2eDist } = {}) {
  const run = {}
  try {
    assertBuilt(dist)
    run.service = await startStandIn()
    run.ctl = run.service.control
    run.site = await serveStatic(dist, { settings: { apiBaseUrl: `${run.service.url}/api` } })
    run.browser = await launchChromium()
  } catch (error) {
    await stopBrowserRun(run)
    throw error
  }
  /** Closes the last test's context, resets the stand-in and opens a fresh context and page. */
  run.freshPage = async (previous, options = {}) => {
    await previous?.close().catch(() => undefined)
    await run.ctl.reset()
    const context = await run.browser.newContext({ locale: 'zh-CN', timezoneId: 'America/New_York', ...options })
    context.setDefaultTimeout(hangMs(30000))
    await recordToasts(context)
    trackServiceRequests(context, run.service.url)
    return { context, page: await context.newPage() }
  }
  run.stop = async (lastContext) => {
    await lastContext?.close().catch(() => undefined)
    await stopBrowserRun(run)
  }
  return run
}

async function stopBrowserRun({ browser, site, service }) {
  await browser?.close()
  await site?.close()
  await service?.stop()
}
