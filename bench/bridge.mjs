#!/usr/bin/env node
// The script bridge's cost from inside the page: the round trip of a small
// command (`app_version`) and of one with a 5 MiB argument, in the desktop
// host under WebKitWebDriver (the end-to-end harness), on the usable sign-in
// form.
//
//   node bench/bridge.mjs [--runs 3] [--binary build/src/mirovel-desktop-v2] [--policies auto,never]
//
// The page's clock is coarse (WebKit rounds performance.now()), so a small
// round trip is timed as the mean of a batch of 50 calls made one after the
// other; the figure is the median of 20 batches. The large argument is timed
// call by call, median of 7. Each run is a fresh start of the host (Xvfb,
// HOME, driver); the table gives median (min–max) over the runs.
import { existsSync } from 'node:fs'
import { join, resolve } from 'node:path'
import { sleep, startDesktop } from '../e2e/desktop/harness.mjs'
import { FORM_READY } from './lib-login-probe.mjs'

const repo = resolve(import.meta.dirname, '..')
const args = process.argv.slice(2)
const opt = (name, fallback) => {
  const i = args.indexOf(`--${name}`)
  return i >= 0 ? args[i + 1] : fallback
}
const runs = Number(opt('runs', '3'))
if (!Number.isInteger(runs) || runs < 1) throw new Error('--runs wants a positive whole number')
const binary = resolve(opt('binary', join(repo, 'build/src/mirovel-desktop-v2')))
if (!existsSync(binary)) throw new Error(`no host at ${binary}: run tools/build.sh first`)
const policies = opt('policies', 'auto,never').split(',').filter(Boolean)

const LARGE_BYTES = 5 * 1024 * 1024

// Runs in the page; resolves with { small, large } in ms.
const PROBE = `const done = arguments[arguments.length - 1];
(async () => {
  const ready = ${FORM_READY};
  while (!ready()) await new Promise((r) => setTimeout(r, 50));
  const bridge = window.__hostBridge;
  const median = (xs) => [...xs].sort((a, b) => a - b)[xs.length >> 1];
  for (let i = 0; i < 50; i++) await bridge.invoke('app_version');
  const batches = [];
  for (let b = 0; b < 20; b++) {
    const start = performance.now();
    for (let i = 0; i < 50; i++) await bridge.invoke('app_version');
    batches.push((performance.now() - start) / 50);
  }
  // base64-like text, as an export hands its file to the host
  const alphabet = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
  const text = alphabet.repeat(Math.ceil(${LARGE_BYTES} / alphabet.length)).slice(0, ${LARGE_BYTES});
  const large = [];
  for (let i = 0; i < 7; i++) {
    const start = performance.now();
    await bridge.invoke('app_version', { text });
    large.push(performance.now() - start);
  }
  return { small: median(batches), large: median(large) };
})().then(done, (error) => done({ error: String(error) }));`

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b)
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2
}
const spread = (xs, digits) =>
  xs.length ? `${median(xs).toFixed(digits)} (${Math.min(...xs).toFixed(digits)}–${Math.max(...xs).toFixed(digits)})` : '—'

const results = Object.fromEntries(policies.map((p) => [p, { small: [], large: [] }]))
for (let run = 0; run < runs; run++) {
  for (const policy of policies) {
    const app = await startDesktop({ binary, env: { MIROVEL_HARDWARE_ACCELERATION: policy } })
    try {
      await app.driver.manage().setTimeouts({ script: 120000 })
      // let the start-up work end first
      await sleep(1500)
      const r = await app.driver.executeAsyncScript(PROBE)
      if (r.error) throw new Error(r.error)
      results[policy].small.push(r.small)
      results[policy].large.push(r.large)
      console.error(`run ${run + 1} ${policy}: app_version ${r.small.toFixed(3)} ms, 5 MiB argument ${r.large.toFixed(1)} ms`)
    } finally {
      await app.stop()
    }
  }
}

console.log(`\n${runs} runs; median (min–max)`)
console.log(`${'policy'.padEnd(10)}${'app_version round trip (ms)'.padEnd(32)}5 MiB argument round trip (ms)`)
for (const policy of policies) {
  console.log(`${policy.padEnd(10)}${spread(results[policy].small, 3).padEnd(32)}${spread(results[policy].large, 1)}`)
}
