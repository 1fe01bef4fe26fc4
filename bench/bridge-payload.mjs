#!/usr/bin/env node
// Cost of the command bridge, measured in the real host from the page with
// performance.now(): a small call round trip, a call with a large argument,
// an export of a large file (to the scripted save dialog, which cancels) and
// a large event that comes back to the sender. Beside the page's times, the
// processor time the host process and its web process spent per call (from
// /proc), which a busy machine disturbs less than the wall clock.
//
//   node bench/bridge-payload.mjs [--binary build/src/mirovel-desktop-v2] [--mib 5] [--calls 2000] [--runs 20]
//
// Needs Xvfb and WebKitWebDriver (as the desktop end-to-end tests); prints
// one line per case: median, minimum and maximum in ms, then the processor
// ms per call of the host and of the web process.
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises'
import os from 'node:os'
import path from 'node:path'
import { fileURLToPath } from 'node:url'
import { descendants, startDesktop, waitForBridge } from '../e2e/desktop/harness.mjs'

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..')
const argv = process.argv.slice(2)
const opt = (name, fallback) => {
  const i = argv.indexOf(name)
  return i >= 0 ? argv[i + 1] : fallback
}
const BINARY = path.resolve(opt('--binary', path.join(root, 'build/src/mirovel-desktop-v2')))
const MIB = Number(opt('--mib', 5))
const CALLS = Number(opt('--calls', 2000))
const RUNS = Number(opt('--runs', 20))
const TICK_MS = 1000 / 100  // USER_HZ

// Runs in the page: times `count` samples after `warm` unmeasured calls. The
// page's clock is coarse (WebKit rounds performance.now()), so small calls
// are timed in batches and each sample is a batch's mean.
const PAGE = `const done = arguments[arguments.length - 1];
(async () => {
  const [which, mib, warm, count, batch] = arguments
  const b = window.__hostBridge
  const big = 'QUJD'.repeat(mib * 262144)  // mib MiB of base64 text
  let heard = null
  const off = await b.listen('larkspan:bench:echo', () => heard && heard())
  const cases = {
    small: () => b.invoke('app_version'),
    argument: () => b.invoke('app_version', { big }),
    export: () => b.invoke('save_export_file', { fileName: 'bench.csv', contentBase64: big }),
    event: () => new Promise((resolve) => { heard = resolve; b.emit('larkspan:bench:echo', { big }) }),
  }
  const fn = cases[which]
  for (let i = 0; i < warm; i++) await fn()
  const out = []
  for (let i = 0; i < count; i++) {
    const t = performance.now()
    for (let j = 0; j < batch; j++) await fn()
    out.push((performance.now() - t) / batch)
  }
  await off()
  return out
})().then(done, (e) => done({ error: String(e) }))`

const stats = (values) => {
  const sorted = [...values].sort((a, b) => a - b)
  const mid = sorted.length >> 1
  const median = sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2
  return { median, min: sorted[0], max: sorted[sorted.length - 1] }
}

async function cpuTicks(pid) {
  const stat = await readFile(`/proc/${pid}/stat`, 'utf8')
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ')
  return Number(fields[11]) + Number(fields[12])  // utime + stime
}

const scratch = await mkdtemp(path.join(os.tmpdir(), 'bridge-bench-'))
const answers = path.join(scratch, 'answers.txt')
await writeFile(answers, '')  // every dialog cancels
const app = await startDesktop({ binary: BINARY, env: { MIROVEL_TEST_SAVE_DIALOG: answers } })
try {
  await app.driver.manage().setTimeouts({ script: 600000 })
  await waitForBridge(app.driver)
  const procs = await descendants(app.driverPid)
  const host = procs.find((p) => BINARY.endsWith(p.name) || p.name === path.basename(BINARY).slice(0, 15))
  const web = procs.find((p) => p.name.startsWith('WebKitWebProces'))
  const cases = [
    ['app_version round trip', 'small', 50, Math.ceil(CALLS / 50), 50],
    [`app_version with a ${MIB} MiB argument`, 'argument', 3, RUNS, 1],
    [`save_export_file of ${MIB} MiB (dialog cancels)`, 'export', 2, RUNS, 1],
    [`${MIB} MiB event back to the sender`, 'event', 2, RUNS, 1],
  ]
  console.log(`bridge cost in ${BINARY}`)
  console.log(`${'case'.padEnd(44)} ${'median'.padStart(9)} ${'min'.padStart(9)} ${'max'.padStart(9)}   cpu/call: host    web (ms)`)
  for (const [name, which, warm, count, batch] of cases) {
    const before = [host && (await cpuTicks(host.pid)), web && (await cpuTicks(web.pid))]
    const samples = await app.driver.executeAsyncScript(PAGE, which, MIB, warm, count, batch)
    if (samples.error) throw new Error(samples.error)
    const after = [host && (await cpuTicks(host.pid)), web && (await cpuTicks(web.pid))]
    const calls = warm + count * batch
    const cpu = before.map((b, i) => (b === undefined ? NaN : ((after[i] - b) * TICK_MS) / calls))
    const s = stats(samples)
    console.log(`${name.padEnd(44)} ${s.median.toFixed(3).padStart(9)} ${s.min.toFixed(3).padStart(9)} ${s.max.toFixed(3).padStart(9)}   ${cpu[0].toFixed(2).padStart(13)} ${cpu[1].toFixed(2).padStart(6)}`)
  }
} finally {
  await app.stop()
  await rm(scratch, { recursive: true, force: true })
}
