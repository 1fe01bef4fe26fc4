#!/usr/bin/env node
// Login-route benchmark of the production front-end build (web/dist):
// the brotli bytes of script and style the login route loads, and the time
// from navigation to an interactive sign-in form in Chromium.
//
//   node bench/web-login.mjs [--runs 10] [--dist web/dist]
//
// Build first (npm --prefix web run build). Needs e2e/node_modules
// (playwright-core) and Debian's chromium.
import { createRequire } from 'node:module'
import { brotliCompressSync, constants } from 'node:zlib'
import { existsSync, readFileSync } from 'node:fs'
import { join, resolve } from 'node:path'

const repo = resolve(import.meta.dirname, '..')
const args = process.argv.slice(2)
const opt = (name, fallback) => {
  const i = args.indexOf(`--${name}`)
  return i >= 0 ? args[i + 1] : fallback
}
const runs = Number(opt('runs', '10'))
const dist = resolve(opt('dist', join(repo, 'web/dist')))
if (!existsSync(join(dist, 'index.html'))) {
  console.error(`no build in ${dist}: run npm --prefix web run build first`)
  process.exit(1)
}

const require = createRequire(join(repo, 'e2e/package.json'))
const { chromium } = require('playwright-core')
const { serveStatic, CHROMIUM, CHROMIUM_ARGS } = await import(join(repo, 'e2e/browser/support.mjs'))

const brotli = (bytes) =>
  brotliCompressSync(bytes, { params: { [constants.BROTLI_PARAM_QUALITY]: 11, [constants.BROTLI_PARAM_SIZE_HINT]: bytes.length } }).length

const site = await serveStatic(dist)
const browser = await chromium.launch({ executablePath: CHROMIUM, headless: true, args: CHROMIUM_ARGS })
const times = []
let loaded = new Map()
try {
  for (let run = 0; run < runs; run++) {
    const context = await browser.newContext()
    const page = await context.newPage()
    const files = new Map()
    page.on('response', (response) => {
      const type = response.request().resourceType()
      if (type !== 'script' && type !== 'stylesheet') return
      const path = new URL(response.url()).pathname
      files.set(path, type)
    })
    await page.goto(`${site.url}/#/`, { waitUntil: 'commit' })
    await page.waitForFunction(() => {
      const input = document.querySelector('input[name="username"]')
      const button = document.querySelector('button[type="submit"]')
      return !!input && !input.disabled && !!button && !document.getElementById('app-startup')
    })
    times.push(await page.evaluate(() => performance.now()))
    if (run === 0) loaded = files
    await context.close()
  }
} finally {
  await browser.close()
  await site.close()
}

const rows = [...loaded].map(([path, type]) => {
  const bytes = readFileSync(join(dist, decodeURIComponent(path)))
  return { path, type, raw: bytes.length, br: brotli(bytes) }
})
const sum = (type, key) => rows.filter((r) => r.type === type).reduce((a, r) => a + r[key], 0)
const kb = (n) => (n / 1024).toFixed(1)
times.sort((a, b) => a - b)
const median = times[Math.floor(times.length / 2)]

console.log('files the login route loads:')
for (const r of rows) console.log(`  ${r.type.padEnd(10)} ${r.path.padEnd(48)} ${kb(r.raw).padStart(8)} KB raw ${kb(r.br).padStart(7)} KB brotli`)
console.log(`script: ${kb(sum('script', 'br'))} KB brotli (${kb(sum('script', 'raw'))} KB raw); target <= 250 KB`)
console.log(`style:  ${kb(sum('stylesheet', 'br'))} KB brotli (${kb(sum('stylesheet', 'raw'))} KB raw)`)
console.log(`navigation -> interactive sign-in form (Chromium, ${runs} cold runs): median ${median.toFixed(0)} ms, min ${times[0].toFixed(0)} ms, max ${times.at(-1).toFixed(0)} ms`)
process.exitCode = sum('script', 'br') <= 250 * 1024 ? 0 : 2
