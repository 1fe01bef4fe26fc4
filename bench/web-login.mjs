#!/usr/bin/env node
// Login-route benchmark of the production front-end build (web/dist):
// the brotli bytes of script and style the login route loads, and the time
// to an interactive sign-in form (username input and submit button present
// and enabled, start-up section gone), in Chromium and in the desktop host.
//
//   node bench/web-login.mjs [--runs 5] [--dist web/dist] [--binary build/src/mirovel-desktop-v2] [--no-host]
//
// Chromium: navigation start -> interactive, one browser, a fresh context per
// run. Host: a fresh Xvfb, HOME and WebKitWebDriver per run; reported from
// inside the page (navigation start, performance.timeOrigin), from the
// program's process start, and as wall time from the new-session request.
// Medians over the runs.
//
// Build first (tools/build.sh: the host embeds web/dist at build time). Needs
// e2e/node_modules (playwright-core, selenium-webdriver), Debian's chromium,
// Xvfb and WebKitWebDriver.
import { createRequire } from 'node:module'
import { brotliCompressSync, constants } from 'node:zlib'
import { existsSync, readFileSync, statSync } from 'node:fs'
import { join, resolve } from 'node:path'

const repo = resolve(import.meta.dirname, '..')
const args = process.argv.slice(2)
const opt = (name, fallback) => {
  const i = args.indexOf(`--${name}`)
  return i >= 0 ? args[i + 1] : fallback
}
const runs = Number(opt('runs', '5'))
if (!Number.isInteger(runs) || runs < 1) {
  console.error('--runs wants a positive whole number')
  process.exit(1)
}
const dist = resolve(opt('dist', join(repo, 'web/dist')))
const binary = resolve(opt('binary', join(repo, 'build/src/mirovel-desktop-v2')))
const withHost = !args.includes('--no-host')
if (!existsSync(join(dist, 'index.html'))) {
  console.error(`no build in ${dist}: run npm --prefix web run build first`)
  process.exit(1)
}
if (withHost && !existsSync(binary)) {
  console.error(`no host at ${binary}: run tools/build.sh first (or pass --no-host)`)
  process.exit(1)
}
// The host serves the files compiled into it; older than the build means other bytes.
if (withHost && statSync(binary).mtimeMs < statSync(join(dist, 'index.html')).mtimeMs)
  console.error(`warning: ${binary} is older than ${dist}/index.html; rebuild with tools/build.sh`)

const require = createRequire(join(repo, 'e2e/package.json'))
const { chromium } = require('playwright-core')
const { serveStatic, CHROMIUM, CHROMIUM_ARGS } = await import(join(repo, 'e2e/browser/support.mjs'))
const { PROBE, hostRun } = await import('./lib-login-probe.mjs')

const brotli = (bytes) =>
  brotliCompressSync(bytes, { params: { [constants.BROTLI_PARAM_QUALITY]: 11, [constants.BROTLI_PARAM_SIZE_HINT]: bytes.length } }).length

const site = await serveStatic(dist)
const browser = await chromium.launch({ executablePath: CHROMIUM, headless: true, args: CHROMIUM_ARGS })
const times = []
let loaded = new Map()
try {
  for (let run = 0; run < runs; run++) {
    const context = await browser.newContext()
    await context.addInitScript(PROBE)
    const page = await context.newPage()
    const files = new Map()
    page.on('response', (response) => {
      const type = response.request().resourceType()
      if (type !== 'script' && type !== 'stylesheet') return
      const path = new URL(response.url()).pathname
      files.set(path, type)
    })
    await page.goto(`${site.url}/#/`, { waitUntil: 'commit' })
    await page.waitForFunction(() => window.__loginProbe && window.__loginProbe.at !== null)
    times.push(await page.evaluate(() => window.__loginProbe.at))
    if (run === 0) loaded = files
    await context.close()
  }
} finally {
  await browser.close()
  await site.close()
}

const host = []
if (withHost) {
  for (let run = 0; run < runs; run++) {
    const r = await hostRun({ binary })
    host.push(r)
    console.error(`host run ${run + 1}: page ${r.page.toFixed(0)} ms, process ${r.process.toFixed(0)} ms, session ${r.session.toFixed(0)} ms` +
      (r.installedReady ? ' (form was ready before the probe arrived: upper bound)' : ''))
  }
}

const rows = [...loaded].map(([path, type]) => {
  const bytes = readFileSync(join(dist, decodeURIComponent(path)))
  return { path, type, raw: bytes.length, br: brotli(bytes) }
})
const sum = (type, key) => rows.filter((r) => r.type === type).reduce((a, r) => a + r[key], 0)
const kb = (n) => (n / 1024).toFixed(1)
const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b)
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2
}
const ms = (xs) => `${median(xs).toFixed(0).padStart(7)} ${Math.min(...xs).toFixed(0).padStart(7)} ${Math.max(...xs).toFixed(0).padStart(7)}`

console.log('files the login route loads:')
for (const r of rows) console.log(`  ${r.type.padEnd(10)} ${r.path.padEnd(48)} ${kb(r.raw).padStart(8)} KB raw ${kb(r.br).padStart(7)} KB brotli`)
console.log(`script: ${kb(sum('script', 'br'))} KB brotli (${kb(sum('script', 'raw'))} KB raw); target <= 250 KB`)
console.log(`style:  ${kb(sum('stylesheet', 'br'))} KB brotli (${kb(sum('stylesheet', 'raw'))} KB raw)`)
console.log(`\ntime to an interactive sign-in form, ${runs} runs (ms)`)
console.log(`${''.padEnd(52)} ${'median'.padStart(7)} ${'min'.padStart(7)} ${'max'.padStart(7)}`)
console.log(`${'Chromium: navigation start -> interactive'.padEnd(52)} ${ms(times)}`)
if (host.length) {
  const col = (k) => host.map((r) => r[k])
  console.log(`${'host: navigation start -> interactive (in page)'.padEnd(52)} ${ms(col('page'))}`)
  console.log(`${'host: process start -> interactive'.padEnd(52)} ${ms(col('process'))}`)
  console.log(`${'host: process start -> navigation start'.padEnd(52)} ${ms(host.map((r) => r.process - r.page))}`)
  console.log(`${'host: new session -> interactive (wall)'.padEnd(52)} ${ms(col('session'))}`)
  console.log(`${'host: new session -> seen by WebDriver poll'.padEnd(52)} ${ms(col('polled'))}`)
  const want = [...loaded.keys()].sort().join(' ')
  const odd = host.filter((r) => [...new Set(r.files)].sort().join(' ') !== want)
  console.log(odd.length ? `host runs loading other files than Chromium: ${odd.map((r) => [...new Set(r.files)].sort().join(' ')).join(' | ')}`
    : 'the host page references the same script and style files Chromium loaded')
  const early = host.filter((r) => r.installedReady).length
  if (early) console.log(`(${early} host runs: the form was ready before the probe arrived; their page figures are upper bounds)`)
}
process.exitCode = sum('script', 'br') <= 250 * 1024 ? 0 : 2
