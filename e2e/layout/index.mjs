// The layout check shared by the browser and the desktop end-to-end tests.
// Every test calls `checkLayout(pageOrDriver, name)` once a page or window
// has settled: it waits for the page to go quiet, saves a screenshot of it
// and fails on what a person would see as broken (see ./inpage.mjs).
import assert from 'node:assert/strict'
import { mkdirSync, writeFileSync } from 'node:fs'
import path from 'node:path'
import { fileURLToPath } from 'node:url'
import { pageLayoutCheck } from './inpage.mjs'

const here = path.dirname(fileURLToPath(import.meta.url))
const repoRoot = path.resolve(here, '../..')

/** Where the screenshots go: E2E_SCREENSHOT_DIR, else build/e2e-screenshots of the checkout. */
export function screenshotDir() {
  return path.resolve(process.env.E2E_SCREENSHOT_DIR || path.join(repoRoot, 'build/e2e-screenshots'))
}

const isPlaywright = (target) => typeof target.evaluate === 'function' && typeof target.screenshot === 'function'

// Resolves once no loading mask shows, no finite animation or transition runs (a toast on its
// way out) and the document has not changed for 300 ms, or after the limit.
async function settlePage(timeoutMs) {
  const start = performance.now()
  let last = start
  const observer = new MutationObserver(() => (last = performance.now()))
  observer.observe(document, { subtree: true, childList: true, attributes: true, characterData: true })
  try {
    for (;;) {
      await new Promise((resolve) => setTimeout(resolve, 50))
      const moving = (document.getAnimations ? document.getAnimations() : []).some(
        (a) => a.playState === 'running' && a.effect && a.effect.getComputedTiming().endTime !== Infinity,
      )
      const busy = moving || [...document.querySelectorAll('.el-loading-mask')].some((el) => el.getClientRects().length > 0)
      const now = performance.now()
      if (!busy && now - last > 300) return true
      if (now - start > timeoutMs) return false
    }
  } finally {
    observer.disconnect()
  }
}

/** Runs an in-page function (its source) with one argument, in Chromium or in the desktop host. */
async function inPage(target, fn, arg) {
  const call = `(${fn.toString()})`
  if (isPlaywright(target)) return target.evaluate(`${call}(${JSON.stringify(arg ?? null)})`)
  const answer = await target.executeAsyncScript(
    `const done = arguments[arguments.length - 1]
     Promise.resolve().then(() => ${call}(arguments[0])).then((value) => done({ ok: true, value }), (error) => done({ ok: false, error: String(error && error.stack || error) }))`,
    arg ?? null,
  )
  if (!answer.ok) throw new Error(`in-page script failed: ${answer.error}`)
  return answer.value
}

/** Waits for the page to settle (loading masks gone, no changes for 300 ms). */
export async function settle(target, timeoutMs = 8000) {
  return inPage(target, settlePage, timeoutMs)
}

/** The check's findings without asserting: { problems, stats }. */
export async function layoutProblems(target, options = {}) {
  return inPage(target, pageLayoutCheck, options)
}

/** Saves a screenshot of what the window shows; gives its path. */
export async function saveScreenshot(target, name) {
  const dir = screenshotDir()
  mkdirSync(dir, { recursive: true })
  const engine = isPlaywright(target) ? 'chromium' : 'desktop'
  const file = path.join(dir, `${engine}-${name.replace(/[^\p{L}\p{N}._-]+/gu, '_').slice(0, 100)}.png`)
  if (isPlaywright(target)) {
    await target.screenshot({ path: file })
  } else {
    // the harness's screenshot keeps an idle page painting (WebKit without compositing waits for a paint)
    const { takeScreenshot } = await import('../desktop/harness.mjs')
    writeFileSync(file, await takeScreenshot(target))
  }
  return file
}

export function formatProblems(problems) {
  return problems.map((p) => `  ${p.kind}: ${p.detail}${p.text ? ` — "${p.text}"` : ''}\n    at ${p.where}`).join('\n')
}

/**
 * Settles the page, saves its screenshot under `name` and asserts that the
 * layout check finds nothing. Options go to the check (see pageLayoutCheck).
 */
export async function checkLayout(target, name, options = {}) {
  await settle(target)
  const file = await saveScreenshot(target, name)
  const { problems } = await layoutProblems(target, options)
  assert.ok(problems.length === 0, `layout of ${name} (${file}):\n${formatProblems(problems)}`)
  return file
}
