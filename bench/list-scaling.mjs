#!/usr/bin/env node
// How the lists and the workbench grow with the records, in the real desktop
// host: the stand-in seeded with 100, 1,000 and 10,000 (or --sizes a,b,c)
// customers, orders, ledger records and goods, the end-to-end program under
// Xvfb and WebKitWebDriver (the end-to-end harness), and per list the time to
// open it, go to its next page, export it and filter it by a keyword, and the
// time from the sign-in click to the admin workbench with its figures.
// Medians over --runs (3), each run a fresh program.
//
//   node bench/list-scaling.mjs [--runs 3] [--sizes 100,1000,10000]
//   node bench/list-scaling.mjs --print build-bench/list-scaling-<time>.json
//
// Every figure is taken inside the page: the action runs there, and a mutation
// observer notes the first moment its condition holds (rows drawn, loading
// mask gone, the export's message shown), so it does not depend on polling.
// Beside each figure, "api" is the time the page had a call to the stand-in
// under way (sent to its body read, calls side by side counted once); the
// rest is the client's own work and the host's (a saved file).
// Needs the end-to-end program (tools/build.sh; MIROVEL_DESKTOP_BINARY names
// the program, as for the end-to-end tests). Not a test: the figures depend
// on the machine.
import { mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs'
import { mkdtemp, rm, writeFile } from 'node:fs/promises'
import os from 'node:os'
import path from 'node:path'
import { DEMO_PASSWORD, startStandIn } from '../local-service/testing/start.mjs'
import { e2eBinary, repoRoot, startDesktop, waitFor, waitForBridge } from '../e2e/desktop/harness.mjs'
import { FORM_READY } from './lib-login-probe.mjs'

const args = process.argv.slice(2)
const opt = (name, fallback) => {
  const i = args.indexOf(`--${name}`)
  return i >= 0 ? args[i + 1] : fallback
}
const runsWanted = Number(opt('runs', '3'))
const sizes = opt('sizes', '100,1000,10000').split(',').map(Number)
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor((xs.length - 1) / 2)]

// Each list: where it is, what its rows, mask, keyword box, next-page and
// export controls are, the family whose generator fills it, and the keyword
// of one record, taken at the first size, that stays at every size (the
// stand-in must find exactly it).
const LISTS = [
  { key: 'customers', title: '客户列表', family: 'customers', api: 'customers', hash: '#/customers', root: '.customer-list',
    rows: '.customer-list__table .el-table__body-wrapper tbody tr', keyword: '.customer-list__keyword input',
    exportButton: '.customer-list__export', exported: '客户档案已导出',
    word: async (get) => (await get('customers?per_page=1&keyword=批量客户')).data[0].customer_name },
  { key: 'orders', title: '旅游订单', family: 'orders', api: 'orders', hash: '#/orders', root: '.module-page',
    rows: '.module-table .el-table__body-wrapper tbody tr', keyword: '.module-filters__grid .module-filter:first-child input',
    exportText: '导出数据', exported: '导出当前数据完成',
    word: async (get) => (await get('orders?per_page=1&keyword=GEN')).data[0].order_no },
  { key: 'finance', title: '收支明细', family: 'finance', api: 'financial-records', hash: '#/finance/records', root: '.finance-center',
    rows: '.finance-center__table .el-table__body-wrapper tbody tr', keyword: '.finance-center__keyword input',
    exportButton: '.finance-center__export', exported: '财务账簿已导出',
    // a seeded record's ticket number: the seed alone is more than the smallest size
    word: async (get) => (await get('financial-records?per_page=100&status=confirmed')).data.find((r) => r.ticket_no).ticket_no },
  { key: 'goods', title: '商品管理', family: 'goods', api: 'goods', hash: '#/goods/products', root: '.goods-centre',
    rows: '.goods-centre__table .el-table__body-wrapper tbody tr', keyword: '.goods-centre__keyword input', search: '.goods-centre__search',
    word: async (get) => (await get('goods?per_page=1&keyword=批量商品')).data[0].name },
]

// Installed in the page: runs one action and notes when its condition first
// holds. `step.until` names the condition; `step.do` the action.
const PROBE = `
const step = arguments[0]
const root = () => document.querySelector(step.root || 'body')
const rows = () => [...document.querySelectorAll(step.rows || ':not(*)')]
const masked = () => [...(root()?.querySelectorAll('.el-loading-mask') ?? [])]
  .some((m) => m.style.display !== 'none' && getComputedStyle(m).display !== 'none' && !/leave/.test(m.className))
const firstRow = () => rows()[0]?.textContent ?? ''
const before = firstRow()
const messages = () => [...document.querySelectorAll('.el-message')]
const seenBefore = new Set(messages())
const fresh = () => messages().filter((m) => !seenBefore.has(m))
const activePage = () => root()?.querySelector('.el-pagination .el-pager .is-active')?.textContent.trim()
// Every call to the stand-in, with when it was sent, answered and its body
// had come (a copy read to its end). The page's resource timing would do, but
// WebKit adds its entries long after the answer.
if (!window.__benchCalls) {
  const calls = (window.__benchCalls = [])
  const original = window.fetch
  window.fetch = function (input, init) {
    const call = { url: String(input instanceof Request ? input.url : input), sent: performance.now(), answered: null, ended: null }
    calls.push(call)
    return original.call(this, input, init).then((response) => {
      call.answered = performance.now()
      response.clone().arrayBuffer().then(() => (call.ended = performance.now()), () => {})
      return response
    })
  }
}
const since = () => window.__benchCalls.filter((c) => c.sent >= p.start && c.url.includes('/api/'))
// the list's own answer came: a page can redraw before it (its row numbers)
const answered = (piece) => since().some((c) => c.answered !== null && c.url.includes('/api/' + step.api + '?') && c.url.includes(piece))
const conditions = {
  rows: () => answered('') && rows().length > 0 && !masked(),
  nextPage: () => answered('page=2') && activePage() === '2' && rows().length > 0 && firstRow() !== before && !masked(),
  // the page before holds more rows than the one match, so the count tells the new rows
  filtered: () => answered('keyword=') && rows().length === step.expectRows && (activePage() ?? '1') === '1' && !masked(),
  message: () => fresh().some((m) => m.textContent.includes(step.message)),
  figures: () => !!document.querySelector('.admin-dashboard svg.trend-chart') && !masked(),
}
const holds = conditions[step.until]
const p = (window.__listProbe = { at: null, error: null, api: null, requests: [] })
window.__benchCalls?.splice(0)
let observer, timer
const check = () => {
  if (p.at !== null || p.error !== null) return
  const failed = fresh().find((m) => /el-message--error/.test(m.className))
  if (failed) p.error = failed.textContent.trim()
  else if (holds()) {
    p.at = performance.now() - p.start
    const api = since().filter((c) => c.ended !== null && c.ended <= p.start + p.at)
    // the time at least one call was under way: calls side by side count once
    let waited = 0
    let reach = -Infinity
    for (const c of [...api].sort((x, y) => x.sent - y.sent)) {
      waited += Math.max(0, c.ended - Math.max(c.sent, reach))
      reach = Math.max(reach, c.ended)
    }
    p.api = waited
    p.requests = api.map((c) => [c.url.split('/api/')[1], Math.round(c.sent - p.start), Math.round(c.ended - p.start)])
  } else return
  observer.disconnect()
  clearInterval(timer)
}
observer = new MutationObserver(check)
observer.observe(document, { childList: true, subtree: true, attributes: true, characterData: true })
// only a fallback: the observer sees every change a condition can follow
timer = setInterval(check, 100)
const fill = (selector, value) => {
  const input = document.querySelector(selector)
  input.value = value
  input.dispatchEvent(new Event('input', { bubbles: true }))
}
p.start = performance.now()
const a = step.do
if (a.hash) location.hash = a.hash
if (a.fill) for (const [selector, value] of a.fill) fill(selector, value)
if (a.click) document.querySelector(a.click).click()
if (a.clickText) [...root().querySelectorAll('button')].find((b) => b.textContent.trim() === a.clickText).click()
check()
`

/** Runs one action in the page; resolves with { ms, api, requests } once its condition held. */
async function measure(driver, what, step, timeoutMs = 180000) {
  await driver.executeScript(PROBE, step)
  const p = await waitFor(what, async () => {
    const s = await driver.executeScript('return window.__listProbe')
    return s && (s.at !== null || s.error !== null) ? s : null
  }, timeoutMs)
  if (p.error) throw new Error(`${what}: the page said ${p.error}`)
  return { ms: p.at, api: p.api, requests: p.requests }
}

/** Seeds each size in turn and measures it; gives a row per size. */
async function measureAll() {
  const service = await startStandIn()
  const login = await (await fetch(`${service.url}/api/users/login`, {
    method: 'POST', headers: { 'content-type': 'application/json' },
    body: JSON.stringify({ username: 'admin', password: DEMO_PASSWORD, client_type: 'enterprise_desktop' }),
  })).json()
  const get = async (apiPath) => (await (await fetch(`${service.url}/api/${apiPath}`, { headers: { authorization: `Bearer ${login.data.token}` } })).json()).data
  const fixture = await mkdtemp(path.join(os.tmpdir(), 'mirovel-list-scaling-'))
  const results = []
  const words = {}
  try {
    for (const size of sizes) {
      const totals = {}
      for (const list of LISTS) {
        const have = (await get(`${list.api}?page=1&per_page=1`)).total
        // the stand-in makes at most 5,000 at a call
        for (let left = size - have; left > 0; left -= 5000) await service.control.generate(list.family, Math.min(5000, left))
        totals[list.key] = (await get(`${list.api}?page=1&per_page=1`)).total
        words[list.key] ??= await list.word(get)
        const found = (await get(`${list.api}?page=1&per_page=20&keyword=${encodeURIComponent(words[list.key])}`)).total
        if (found !== 1) throw new Error(`${list.key}: the keyword ${words[list.key]} finds ${found} records, not one`)
      }
      const samples = []
      for (let r = 0; r < runs; r++) {
        // one scripted save-dialog answer per export, in the order they come
        const answers = path.join(fixture, `answers-${size}-${r}.txt`)
        const exporting = LISTS.filter((l) => l.exported)
        await writeFile(answers, exporting.map((l) => path.join(fixture, `${l.key}-${size}-${r}`)).join('\n') + '\n')
        const app = await startDesktop({ standIn: service, env: { MIROVEL_TEST_SAVE_DIALOG: answers } })
        const { driver } = app
        const sample = { run: r, lists: {} }
        try {
          if ((await waitForBridge(driver, 30000)) !== 'main') throw new Error('the first window is not main')
          await waitFor('the sign-in form', () => driver.executeScript(`return (${FORM_READY})()`), 40000)
          sample.workbench = await measure(driver, 'the workbench figures', {
            until: 'figures', root: '.admin-dashboard',
            do: { fill: [['input[name="username"]', 'admin'], ['input[name="password"]', DEMO_PASSWORD]], click: 'button[type="submit"]' },
          })
          for (const list of LISTS) {
            const base = { root: list.root, rows: list.rows, api: list.api }
            const m = {}
            m.open = await measure(driver, `${list.title} opened`, { ...base, until: 'rows', do: { hash: list.hash } })
            m.next = await measure(driver, `${list.title} page 2`, { ...base, until: 'nextPage', do: { click: `${list.root} .el-pagination .btn-next` } })
            if (list.exported) {
              m.export = await measure(driver, `${list.title} exported`, {
                ...base, until: 'message', message: list.exported, do: list.exportButton ? { click: list.exportButton } : { clickText: list.exportText },
              })
              const saved = readdirSync(fixture).find((f) => f.startsWith(`${list.key}-${size}-${r}.`))
              if (!saved) throw new Error(`${list.title}: the export said it was saved, but no file is there`)
            }
            m.filter = await measure(driver, `${list.title} filtered`, {
              ...base, until: 'filtered', expectRows: 1, do: { fill: [[list.keyword, words[list.key]]], ...(list.search ? { click: list.search } : {}) },
            })
            sample.lists[list.key] = m
          }
        } finally {
          await app.stop()
        }
        samples.push(sample)
        const w = sample.workbench
        console.log(`${size} run ${r + 1}: workbench ${Math.round(w.ms)} ms; ` +
          LISTS.map((l) => `${l.key} ${['open', 'next', 'export', 'filter'].map((k) => sample.lists[l.key][k] ? Math.round(sample.lists[l.key][k].ms) : '-').join('/')}`).join('; '))
      }
      const med = (pick) => {
        const xs = samples.map(pick).filter((x) => x)
        return xs.length ? { ms: median(xs.map((x) => x.ms)), api: median(xs.map((x) => x.api)) } : null
      }
      const row = { size, totals, workbench: med((s) => s.workbench), lists: {}, samples }
      for (const list of LISTS) {
        row.lists[list.key] = Object.fromEntries(['open', 'next', 'export', 'filter'].map((k) => [k, med((s) => s.lists[list.key][k])]))
      }
      results.push(row)
    }
  } finally {
    await service.stop()
    await rm(fixture, { recursive: true, force: true })
  }
  return results
}

// --print <file>: the tables of a run written before
const printing = opt('print', '')
const saved = printing ? JSON.parse(readFileSync(printing, 'utf8')) : null
const runs = saved ? saved.runs : runsWanted
const results = saved ? saved.results : await measureAll()

const cell = (f) => (f ? `${Math.round(f.ms)} (${Math.round(f.api)})` : '-')
const growth = (first, last) => (first && last ? `${(last.ms / first.ms).toFixed(1)} ×` : '-')
const first = results[0]
const last = results.at(-1)
const ratio = (a, b) => `${(b / a).toFixed(0)} × the records`
console.log(`\nms, median of ${runs}; in brackets the time a call to the stand-in was under way`)
for (const list of LISTS) {
  console.log(`\n${list.title} (${list.hash})\n\n| records | open | filter | next page | export |\n|---|---|---|---|---|`)
  for (const r of results) {
    const l = r.lists[list.key]
    console.log(`| ${r.totals[list.key].toLocaleString('en')} | ${cell(l.open)} | ${cell(l.filter)} | ${cell(l.next)} | ${cell(l.export)} |`)
  }
  const a = first.lists[list.key]
  const b = last.lists[list.key]
  console.log(`| growth, ${ratio(first.totals[list.key], last.totals[list.key])} | ${growth(a.open, b.open)} | ${growth(a.filter, b.filter)} | ${growth(a.next, b.next)} | ${growth(a.export, b.export)} |`)
}
console.log('\nworkbench (sign-in click to the admin workbench with its figures)\n\n| records | workbench |\n|---|---|')
for (const r of results) console.log(`| ${r.size.toLocaleString('en')} | ${cell(r.workbench)} |`)
console.log(`| growth, ${ratio(first.size, last.size)} | ${growth(first.workbench, last.workbench)} |`)

if (!printing) {
  const benchDir = path.join(repoRoot, 'build-bench')
  mkdirSync(benchDir, { recursive: true })
  const file = path.join(benchDir, `list-scaling-${new Date().toISOString().replace(/[:.]/g, '-')}.json`)
  writeFileSync(file, JSON.stringify({ runs, sizes, binary: e2eBinary, results }, null, 1))
  console.log(`\nfigures in ${file}`)
}
