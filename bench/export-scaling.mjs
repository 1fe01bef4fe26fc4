#!/usr/bin/env node
// How the customer export grows with the customers: the stand-in seeded with
// 100, 1,000 and 10,000 (or --sizes a,b,c) customers, the customer list of the
// end-to-end build in Chromium, 导出 clicked, and the time to the saved file,
// the requests it took and the rows in the file. Medians over --runs (3).
//
//   node bench/export-scaling.mjs [--runs 3] [--sizes 100,1000,10000]
//
// Build first (tools/build.sh makes web/dist-e2e). Needs e2e/node_modules and
// Debian's chromium. Not a test: the figures depend on the machine.
import { readFile } from 'node:fs/promises'
import { DEMO_PASSWORD, startBrowserRun } from '../e2e/browser/support.mjs'

const args = process.argv.slice(2)
const opt = (name, fallback) => {
  const i = args.indexOf(`--${name}`)
  return i >= 0 ? args[i + 1] : fallback
}
const runs = Number(opt('runs', '3'))
const sizes = opt('sizes', '100,1000,10000').split(',').map(Number)
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor((xs.length - 1) / 2)]

const run = await startBrowserRun()
let context
const rows = []
try {
  for (const size of sizes) {
    const times = []
    let reads = 0
    let calls = 0
    let lines = 0
    for (let r = 0; r < runs; r++) {
      const fresh = await run.freshPage(context, { viewport: { width: 1368, height: 824 }, acceptDownloads: true })
      context = fresh.context
      const { page } = fresh
      const seeded = (await (await fetch(`${run.service.url}/api/users/login`, {
        method: 'POST', headers: { 'content-type': 'application/json' },
        body: JSON.stringify({ username: 'admin', password: DEMO_PASSWORD, client_type: 'enterprise_desktop' }),
      })).json()).data.token
      const have = (await (await fetch(`${run.service.url}/api/customers?page=1&per_page=1`, { headers: { authorization: `Bearer ${seeded}` } })).json()).data.total
      // the stand-in makes at most 5,000 at a call
      for (let left = size - have; left > 0; left -= 5000) await run.ctl.generate('customers', Math.min(5000, left))
      await page.goto(`${run.site.url}/#/`)
      await page.getByPlaceholder('用户名或手机号').fill('admin')
      await page.getByPlaceholder('登录密码').fill(DEMO_PASSWORD)
      await page.getByRole('button', { name: '登录' }).click()
      await page.waitForFunction(() => !location.hash.startsWith('#/login') && location.hash !== '#/')
      await page.goto(`${run.site.url}/#/customers`)
      await page.locator('.customer-list .el-table__body-wrapper tbody tr').first().waitFor()
      await run.ctl.clearRequests()
      const started = performance.now()
      const [download] = await Promise.all([page.waitForEvent('download', { timeout: 600000 }), page.locator('.customer-list__export').click()])
      const file = await readFile(await download.path(), 'utf8')
      times.push(performance.now() - started)
      const seen = await run.ctl.requests()
      reads = seen.filter((q) => q.method === 'GET' && q.path === '/api/customers').length
      calls = seen.filter((q) => q.method === 'POST' && /export/.test(q.path)).length
      lines = file.split('\n').filter((l) => l.trim()).length - 1
    }
    rows.push({ size, ms: median(times), reads, calls, lines })
    console.log(`${size} customers: ${Math.round(median(times))} ms (median of ${runs}), ${reads} list reads, ${calls} export calls, ${lines} rows in the file`)
  }
} finally {
  await run.stop(context)
}
const base = rows[0]
console.log('\n| customers | export (ms) | per 1,000 customers (ms) | list reads | export calls | rows in the file |\n|---|---|---|---|---|---|')
for (const r of rows) console.log(`| ${r.size.toLocaleString('en')} | ${Math.round(r.ms)} | ${Math.round((r.ms / r.size) * 1000)} | ${r.reads} | ${r.calls} | ${r.lines.toLocaleString('en')} |`)
if (base) console.log(`\ngrowth from ${base.size} to ${rows.at(-1).size}: ${(rows.at(-1).ms / base.ms).toFixed(1)} × the time for ${(rows.at(-1).size / base.size).toFixed(0)} × the customers`)
