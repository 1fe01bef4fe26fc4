// The bridge under a flood: large calls with large answers from main while a
// secondary window that is not ready collects large events, then goes away.
// The host used to abort under this load (JavaScriptCore's allocator,
// "pas panic: deallocation did fail"), within seconds to a minute.
import assert from 'node:assert/strict'
import { after, before, describe, test } from 'node:test'
import { invoke, startDesktop, switchToLabel, waitFor, waitForBridge } from './harness.mjs'

const FLOOD_MS = Number(process.env.STRESS_FLOOD_MS || 20000)
const KIB = 200
const MIN_CALLS = 60

describe('the bridge under a flood', () => {
  let app, driver, mainHandle

  /** A secondary window whose page is not ready: it loaded, then went to about:blank. */
  async function notReadyWindow() {
    const label = `dialog-stress-${Date.now()}-1`
    await invoke(driver, 'plugin:webview|create_webview_window', { options: { label, url: '/#/desktop-dialog/confirmation' } })
    await switchToLabel(driver, label)
    await driver.executeScript('location.href = "about:blank"')
    await driver.switchTo().window(mainHandle)
    return label
  }

  const alive = async () => {
    assert.deepEqual(await invoke(driver, 'app_version'), { ok: true, value: '2.0.0' })
    assert.doesNotMatch(app.output(), /pas panic/)
  }

  before(async () => {
    app = await startDesktop()
    driver = app.driver
    await driver.manage().setTimeouts({ script: FLOOD_MS + 120000 })
    mainHandle = await driver.getWindowHandle()
    assert.equal(await waitForBridge(driver), 'main')
  })
  after(async () => {
    if (app) await app.stop()
  })

  test('large calls and answers with large events to a window that is not ready, then its end: the host lives', async () => {
    const label = await notReadyWindow()
    const flood = await driver.executeAsyncScript(`const done = arguments[arguments.length - 1];
      (async () => {
        const [label, kib, ms, minCalls] = arguments, b = window.__hostBridge
        const big = 'x'.repeat(kib * 1024), until = performance.now() + ms
        let calls = 0, answers = 0, events = 0
        // at least MIN_CALLS however slow the machine, so the flood is a flood
        while (calls < minCalls || performance.now() < until) {
          // An unknown command answers with its name: a large answer for a large call.
          await b.invoke(big + calls).catch((e) => { if (e === '未知命令：' + big + calls) answers++ })
          await b.emitTo(label, 'larkspan:stress:load', { i: calls, big }).then(() => events++, () => events++)
          calls++
        }
        await b.invoke('plugin:window|destroy', { label })
        done({ calls, answers, events })
      })().catch((e) => done({ error: String(e) }))`, label, KIB, FLOOD_MS, MIN_CALLS)
    assert.equal(flood.error, undefined)
    assert.ok(flood.calls >= MIN_CALLS, `only ${flood.calls} calls`)
    assert.equal(flood.answers, flood.calls, 'every call got its own answer')
    assert.equal(flood.events, flood.calls)
    await waitFor('the flooded window to go', async () => JSON.stringify((await invoke(driver, 'plugin:window|get_all_windows')).value) === '["main"]')
    await alive()
  })

  test('a window that is not ready takes events up to its bound, then the sender is told', async () => {
    const label = await notReadyWindow()
    const sent = await driver.executeAsyncScript(`const done = arguments[arguments.length - 1];
      (async () => {
        const [label, kib] = arguments, b = window.__hostBridge, big = 'x'.repeat(kib * 1024)
        let taken = 0, refusal = null
        for (let i = 0; i < 400 && !refusal; i++) await b.emitTo(label, 'larkspan:stress:load', { big }).then(() => taken++, (e) => (refusal = e))
        // A broadcast reaches main and names the window that has no room.
        let heard = 0
        const off = await b.listen('larkspan:stress:all', () => heard++)
        const broadcast = await b.emit('larkspan:stress:all', { big }).then(() => null, (e) => e)
        // main hears its events in order: a marker after the broadcast tells it has been heard
        let hear
        const marked = new Promise((r) => (hear = r))
        const offMarker = await b.listen('larkspan:stress:marker', () => hear())
        await b.emitTo('main', 'larkspan:stress:marker', {})
        await marked
        await offMarker()
        await off()
        done({ taken, refusal, broadcast, heard })
      })().catch((e) => done({ error: String(e) }))`, label, 1024)
    const full = `窗口 ${label} 的页面尚未就绪，等候送达的事件已满（最多 512 个、32 MiB），事件未送达`
    assert.deepEqual(sent, { taken: 31, refusal: full, broadcast: full, heard: 1 })
    await invoke(driver, 'plugin:window|destroy', { label })
    await waitFor('the window to go', async () => JSON.stringify((await invoke(driver, 'plugin:window|get_all_windows')).value) === '["main"]')
    await alive()
  })
})
