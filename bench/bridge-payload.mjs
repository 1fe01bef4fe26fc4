#!/usr/bin/env node
// Cost of the command bridge, measured in the real host from the page with
// performance.now(): a small call round trip, a call with a large argument,
// an export of a large file (to the scripted save dialog, which cancels) and
// a large event that comes back to the sender.
//
//   node bench/bridge-payload.mjs [--binary build/src/mirovel-desktop-v2] [--mib 5] [--calls 2000] [--runs 20]
//
// Needs Xvfb and WebKitWebDriver (as the desktop end-to-end tests); prints
// one line per case with the median, the minimum and the maximum in ms.
import { mkdtemp, rm, writeFile } from 'node:fs/promises'
import os from 'node:os'
import path from 'node:path'
import { fileURLToPath } from 'node:url'
import { startDesktop, waitForBridge } from '../e2e/desktop/harness.mjs'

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

// Runs in the page: each case times `runs` calls after a few unmeasured ones.
// The page's clock is coarse (WebKit rounds performance.now()), so small
// calls are timed in batches and each sample is a batch's mean.
const PAGE = `const done = arguments[arguments.length - 1];
(async () => {
  const [mib, calls, runs] = arguments
  const b = window.__hostBridge
  const big = 'QUJD'.repeat(mib * 262144)  // mib MiB of base64 text
  const time = async (warm, count, fn, batch = 1) => {
    for (let i = 0; i < warm; i++) await fn()
    const out = []
    for (let i = 0; i < count; i++) {
      const t = performance.now()
      for (let j = 0; j < batch; j++) await fn()
      out.push((performance.now() - t) / batch)
    }
    return out
  }
  let heard = null
  const off = await b.listen('larkspan:bench:echo', () => heard && heard())
  const echo = () => new Promise((resolve) => { heard = resolve; b.emit('larkspan:bench:echo', { big }) })
  const result = {
    'app_version round trip': await time(50, Math.ceil(calls / 50), () => b.invoke('app_version'), 50),
    ['app_version with a ' + mib + ' MiB argument']: await time(3, runs, () => b.invoke('app_version', { big })),
    ['save_export_file of ' + mib + ' MiB (dialog cancels)']: await time(2, runs, () =>
      b.invoke('save_export_file', { fileName: 'bench.csv', contentBase64: big })),
    [mib + ' MiB event back to the sender']: await time(2, runs, echo),
  }
  await off()
  return result
})().then(done, (e) => done({ error: String(e) }))`

const stats = (values) => {
  const sorted = [...values].sort((a, b) => a - b)
  const median = sorted.length % 2 ? sorted[(sorted.length - 1) / 2] : (sorted[sorted.length / 2 - 1] + sorted[sorted.length / 2]) / 2
  return { median, min: sorted[0], max: sorted[sorted.length - 1], n: sorted.length }
}

const scratch = await mkdtemp(path.join(os.tmpdir(), 'bridge-bench-'))
const answers = path.join(scratch, 'answers.txt')
await writeFile(answers, '')  // every dialog cancels
const app = await startDesktop({ binary: BINARY, env: { MIROVEL_TEST_SAVE_DIALOG: answers } })
try {
  await app.driver.manage().setTimeouts({ script: 600000 })
  await waitForBridge(app.driver)
  const result = await app.driver.executeAsyncScript(PAGE, MIB, CALLS, RUNS)
  if (result.error) throw new Error(result.error)
  console.log(`bridge cost in ${path.relative(root, BINARY)} (ms: median, min, max; n)`)
  for (const [name, values] of Object.entries(result)) {
    const s = stats(values)
    console.log(`${name.padEnd(44)} ${s.median.toFixed(3).padStart(9)} ${s.min.toFixed(3).padStart(9)} ${s.max.toFixed(3).padStart(9)}  n=${s.n}`)
  }
} finally {
  await app.stop()
  await rm(scratch, { recursive: true, force: true })
}
