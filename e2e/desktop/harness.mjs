// Reusable harness for end-to-end tests of the real desktop program:
// Xvfb, WebKitWebDriver and the program, each run with a fresh HOME and
// XDG folders under a temporary folder, torn down together.
import { spawn } from 'node:child_process'
import { mkdtemp, mkdir, rm, symlink, writeFile } from 'node:fs/promises'
import net from 'node:net'
import os from 'node:os'
import path from 'node:path'
import { fileURLToPath } from 'node:url'
import { Builder, By, Key, until, WebElement } from 'selenium-webdriver'
import { beyondLimit, hangMs, pollUntil, productLimits, timeScale } from '../time.mjs'

const here = path.dirname(fileURLToPath(import.meta.url))
export const repoRoot = path.resolve(here, '../..')
export const defaultBinary =
  process.env.MIROVEL_DESKTOP_BINARY || path.join(repoRoot, 'build/src/mirovel-desktop-v2')
// The same program with the end-to-end front end (test hooks); only it takes
// the stand-in's address from MIROVEL_E2E_API_BASE_URL.
export const e2eBinary = `${defaultBinary}-e2e`
export const E2E_API_SETTING = 'MIROVEL_E2E_API_BASE_URL'
// Shorter product time limits for that program (names: web/core/limits.ts).
export const E2E_LIMITS_SETTING = 'MIROVEL_E2E_LIMITS'
export const automationName = 'mirovel-desktop-v2'

const sleep = (ms) => new Promise((r) => setTimeout(r, ms))

export { beyondLimit, hangMs, productLimits, timeScale }

export async function freePort() {
  return new Promise((resolve, reject) => {
    const srv = net.createServer()
    srv.unref()
    srv.on('error', reject)
    srv.listen(0, '127.0.0.1', () => {
      const { port } = srv.address()
      srv.close(() => resolve(port))
    })
  })
}

// Starts Xvfb on a display it picks itself; resolves with { display, proc }.
// Servers started side by side can race for one display number, and the
// loser exits ("server already running"): such a start is tried again.
export async function startXvfb(attempts = 3) {
  for (let attempt = 1; ; attempt++) {
    try {
      return await startXvfbOnce()
    } catch (error) {
      if (attempt >= attempts) throw error
      await new Promise((resolve) => setTimeout(resolve, 200 * attempt))
    }
  }
}

function startXvfbOnce() {
  const proc = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1920x1080x24', '-nolisten', 'tcp', '-noreset'], {
    stdio: ['ignore', 'ignore', 'pipe', 'pipe'],
  })
  let stderr = ''
  proc.stderr.on('data', (d) => (stderr += d))
  return new Promise((resolve, reject) => {
    let out = ''
    const fail = (error) => {
      clearTimeout(timer)
      proc.kill('SIGKILL')
      reject(error)
    }
    // generous: a loaded machine can take long to start a server
    const timer = setTimeout(() => fail(new Error(`Xvfb did not start: ${stderr}`)), hangMs(30000))
    proc.stdio[3].on('data', (d) => {
      out += d
      if (out.includes('\n')) {
        clearTimeout(timer)
        resolve({ display: ':' + out.trim(), proc })
      }
    })
    proc.on('exit', (code) => fail(new Error(`Xvfb exited with ${code}: ${stderr}`)))
  })
}

// A fresh HOME and XDG folders; returns the environment to run with.
export async function freshHome(prefix = 'mirovel-e2e-') {
  const dir = await mkdtemp(path.join(os.tmpdir(), prefix))
  const env = {
    HOME: path.join(dir, 'home'),
    XDG_DATA_HOME: path.join(dir, 'data'),
    XDG_CACHE_HOME: path.join(dir, 'cache'),
    XDG_CONFIG_HOME: path.join(dir, 'config'),
    XDG_RUNTIME_DIR: path.join(dir, 'run'),
  }
  for (const d of Object.values(env)) await mkdir(d, { recursive: true, mode: 0o700 })
  return { dir, env }
}

// No session bus: nothing is auto-launched (dbus-daemon, portals) that could
// outlive the test.
export function baseEnv(display, home, extra) {
  const env = { ...process.env, ...home, DISPLAY: display, NO_AT_BRIDGE: '1', GDK_BACKEND: 'x11',
    DBUS_SESSION_BUS_ADDRESS: `unix:path=${home.XDG_RUNTIME_DIR}/no-session-bus`, GTK_USE_PORTAL: '0', ...extra }
  delete env.WAYLAND_DISPLAY
  // a stand-in address only when the test names one, never from the caller's shell
  if (!extra || !(E2E_API_SETTING in extra)) delete env[E2E_API_SETTING]
  if (!extra || !(E2E_LIMITS_SETTING in extra)) delete env[E2E_LIMITS_SETTING]
  return env
}

function killGroup(proc, signal = 'SIGTERM') {
  if (!proc || proc.exitCode !== null || proc.signalCode !== null) return
  try {
    process.kill(-proc.pid, signal)
  } catch {
    try { proc.kill(signal) } catch {}
  }
}

async function waitExit(proc, ms) {
  if (!proc || proc.exitCode !== null || proc.signalCode !== null) return true
  return Promise.race([new Promise((r) => proc.once('exit', () => r(true))), sleep(ms).then(() => false)])
}

/**
 * Starts WebKitWebDriver on a free port and waits until it answers. A port
 * another process took in the meantime makes the driver exit: then another.
 */
async function startDriver(env) {
  for (let attempt = 1; ; attempt++) {
    const port = await freePort()
    let output = ''
    // Own process group: the program is the driver's child, and both go at teardown.
    const proc = spawn('WebKitWebDriver', [`--port=${port}`], { env, detached: true, stdio: ['ignore', 'pipe', 'pipe'] })
    proc.stdout.on('data', (d) => (output += d))
    proc.stderr.on('data', (d) => (output += d))
    const deadline = Date.now() + hangMs(10000)
    for (;;) {
      if (proc.exitCode !== null || proc.signalCode !== null) break
      try {
        const r = await fetch(`http://127.0.0.1:${port}/status`)
        if (r.ok && proc.exitCode === null) return { proc, port, output: () => output }
      } catch {}
      if (Date.now() > deadline) {
        killGroup(proc, 'SIGKILL')
        throw new Error(`WebKitWebDriver did not start: ${output}`)
      }
      await sleep(50)
    }
    if (attempt === 3) throw new Error(`WebKitWebDriver exited at start: ${output}`)
  }
}

/**
 * Starts the program under WebKitWebDriver.
 * options: binary, args (extra program arguments), env (extra environment),
 * automation (default true: passes --allow-automation), standIn (a running
 * stand-in from local-service/testing/start.mjs: the end-to-end program is
 * started, pointed at it), limits (shorter product time limits, e.g.
 * { actionWindowMs: 3000 }, for the end-to-end program), capabilities (more session capabilities),
 * homePrefix (of the temporary folder).
 * Returns { driver, env, dir, display, driverPid, sessionRequested, sessionEpoch, output(), stop() };
 * sessionRequested is { epoch: Date.now(), mono: performance.now() } just
 * before the new-session request that launches the program (sessionEpoch: its epoch).
 */
export async function startDesktop(options = {}) {
  const binary = options.binary || (options.standIn ? e2eBinary : defaultBinary)
  const extra = {
    ...(options.standIn ? { [E2E_API_SETTING]: `${options.standIn.url}/api` } : {}),
    ...(options.limits ? { [E2E_LIMITS_SETTING]: JSON.stringify(options.limits) } : {}),
    ...options.env,
  }
  const { display, proc: xvfb } = await startXvfb()
  const home = await freshHome(options.homePrefix)
  const env = baseEnv(display, home.env, extra)
  let driverProc = null
  let output = () => ''
  let driver

  const stop = async () => {
    if (driver) {
      await Promise.race([driver.quit().catch(() => {}), sleep(5000)])
    }
    killGroup(driverProc)
    if (!(await waitExit(driverProc, 3000))) killGroup(driverProc, 'SIGKILL')
    killGroup(xvfb)
    xvfb.kill()
    await waitExit(xvfb, 3000)
    await rm(home.dir, { recursive: true, force: true })
    // The program's own output goes through the driver; show it on request.
    if (process.env.E2E_SHOW_OUTPUT) process.stderr.write(output())
  }

  let sessionRequested
  try {
    const started = await startDriver(env)
    driverProc = started.proc
    output = started.output
    const args = [...(options.automation === false ? [] : ['--allow-automation']), ...(options.args || [])]
    sessionRequested = { epoch: Date.now(), mono: performance.now() }
    driver = await new Builder()
      .usingServer(`http://127.0.0.1:${started.port}`)
      .withCapabilities({ browserName: automationName, ...options.capabilities, 'webkitgtk:browserOptions': { binary, args } })
      .build()
  } catch (e) {
    await stop()
    throw e
  }
  return { driver, env, dir: home.dir, display, driverPid: driverProc.pid, sessionRequested, sessionEpoch: sessionRequested?.epoch ?? NaN, output, stop }
}

/** Runs the program without WebDriver; resolves with { code, signal, stdout, stderr }. */
export async function runProgram({ binary = defaultBinary, args = [], env = {}, display, timeoutMs = 15000 } = {}) {
  const home = await freshHome()
  const e = baseEnv(display || '', home.env, env)
  if (!display) delete e.DISPLAY
  const proc = spawn(binary, args, { env: e, stdio: ['ignore', 'pipe', 'pipe'] })
  let stdout = '', stderr = ''
  proc.stdout.on('data', (d) => (stdout += d))
  proc.stderr.on('data', (d) => (stderr += d))
  const timer = setTimeout(() => proc.kill("SIGKILL"), hangMs(timeoutMs))
  const [code, signal] = await new Promise((r) => proc.on('exit', (c, s) => r([c, s])))
  clearTimeout(timer)
  await rm(home.dir, { recursive: true, force: true })
  return { code, signal, stdout, stderr }
}

// --- page helpers -------------------------------------------------------------

/** Waits until the current window's page has the bridge; returns its label. */
export async function waitForBridge(driver, timeoutMs = 10000) {
  const deadline = Date.now() + hangMs(timeoutMs)
  for (;;) {
    const label = await driver.executeScript('return window.__hostBridge ? window.__hostBridge.label : null').catch(() => null)
    if (label) return label
    if (Date.now() > deadline) throw new Error('the host bridge did not appear')
    await sleep(50)
  }
}

/** Calls a command from the current window: { ok: true, value } or { ok: false, error }. */
export async function invoke(driver, cmd, args) {
  return driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     window.__hostBridge.invoke(arguments[0], arguments[1] === null ? undefined : arguments[1])
       .then((value) => done({ ok: true, value: value === undefined ? null : value }),
             (error) => done({ ok: false, error, type: typeof error }))`,
    cmd,
    args === undefined ? null : args,
  )
}

/**
 * Polls `check` until it gives a truthy value (a throw counts as not yet); fails
 * after `timeoutMs` (scaled: it catches a hang), adding what `shown()` says
 * the product shows when given.
 */
export function waitFor(what, check, timeoutMs = 15000, shown) {
  return pollUntil(what, check, timeoutMs, shown)
}

// A person's click waits for what covers the button to go (a loading mask
// lifting after the list answered, a closing dialog's mask, a message on its
// way out): every real click of the desktop tests tries again while it is
// intercepted, up to the hang limit, and then fails with the interception.
const nativeClick = WebElement.prototype.click
WebElement.prototype.click = async function clickOnceUncovered() {
  let failure = null
  await pollUntil('a click that nothing covers', () =>
    nativeClick.call(this).then(
      () => true,
      (error) => {
        if (error?.name === 'ElementClickInterceptedError') return false
        failure = error
        return true
      },
    ), 20000)
  if (failure) throw failure
}

/**
 * A real click that lands once nothing covers the element (a closing dialog's
 * mask, a message on its way out): `find` gives the element afresh each try.
 */
export function clickWhenFree(what, find, timeoutMs = 20000) {
  return waitFor(`a click on ${what}`, async () => {
    const element = await find()
    if (!element) return false
    return element.click().then(
      () => true,
      (error) => {
        if (error?.name === 'ElementClickInterceptedError') return false
        throw error
      },
    )
  }, timeoutMs)
}

// Run in a window: records the host's notices about the windows it asks for
// (created, or refused with the reason), once per page.
const RECORD_NOTICES = `if (window.__hostBridge && !window.__e2eWindowNotices) {
  const notices = (window.__e2eWindowNotices = [])
  for (const name of ['host://window-created', 'host://window-error'])
    window.__hostBridge.listen(name, (e) => {
      if (String(e.source) !== 'host') return
      const p = e.payload && typeof e.payload === 'object' ? e.payload : {}
      notices.push({ notice: name.slice(7), label: String(p.label ?? ''), error: p.error === undefined ? undefined : String(p.error), at: Date.now() })
    }).catch(() => {}) // a window not allowed to listen records nothing
}`

// Run in a window: its label and what it shows that tells why a wait failed.
const WHAT_IT_SHOWS = `const shown = (el) => el.getClientRects().length > 0 && getComputedStyle(el).visibility !== 'hidden'
const text = (el) => (el?.textContent || '').replace(/\\s+/g, ' ').trim()
return {
  label: window.__hostBridge ? window.__hostBridge.label : null,
  hash: location.hash.split('?')[0],
  dialogs: [...document.querySelectorAll('.el-dialog, .el-message-box, .el-drawer')].filter(shown)
    .map((d) => text(d.querySelector('.el-dialog__title, .el-message-box__title, .el-drawer__title')) || text(d).slice(0, 60)),
  messages: [...document.querySelectorAll('.el-message, .el-notification, .el-alert, .el-form-item__error')].filter(shown).map(text).filter(Boolean),
  popups: [...document.querySelectorAll('.el-popper')].filter(shown).map((p) => text(p).slice(0, 60)).filter(Boolean),
  notices: window.__e2eWindowNotices || [],
  body: text(document.body).slice(0, 300),
}`

/**
 * What every window of the program shows: its label, dialogs (a window the
 * opener gave up on shows its view as one inside the opener), messages and
 * the host's window notices it heard. Comes back to the current window.
 */
export async function describeWindows(driver) {
  const current = await driver.getWindowHandle().catch(() => null)
  const parts = []
  try {
    for (const handle of await driver.getAllWindowHandles()) {
      if (!(await driver.switchTo().window(handle).then(() => true, () => false))) continue
      const w = await driver.executeScript(WHAT_IT_SHOWS).catch(() => null)
      if (!w) continue
      const notices = w.notices.map((n) => `${n.notice} ${n.label}${n.error ? ` (${n.error})` : ''}`)
      parts.push(
        `${w.label ?? '(no bridge)'} at ${w.hash || '/'}` +
          (w.dialogs.length ? `, dialogs: ${w.dialogs.join(' | ')}` : '') +
          (w.messages.length ? `, messages: ${w.messages.join(' | ')}` : '') +
          (w.popups.length ? `, open lists: ${w.popups.join(' | ')}` : '') +
          (notices.length ? `, host notices: ${notices.join(' | ')}` : '') +
          (handle === current ? `, shows: ${w.body}` : ''),
      )
    }
  } finally {
    if (current) await driver.switchTo().window(current).catch(() => {})
  }
  return `the windows: ${parts.join('; ') || 'none'}`
}

/**
 * Switches to the first window whose bridge label `matches`, waiting for one
 * to appear; gives its label. Each window it passes records the host's window
 * notices, so a window the host refused ends the wait at once with the
 * reason, and a wait that gives up says what every window shows.
 */
const lastSwitch = new WeakMap()
async function switchToWindow(driver, matches, describe, timeoutMs, pollMs) {
  const deadline = Date.now() + hangMs(timeoutMs)
  // a refusal heard before the previous switch answered an earlier action
  const since = lastSwitch.get(driver) ?? 0
  for (;;) {
    const refusals = []
    for (const handle of await driver.getAllWindowHandles()) {
      // a window that closes meanwhile (one that just submitted) is skipped
      const reached = await driver.switchTo().window(handle).then(() => true, (error) => {
        if (error?.name === 'NoSuchWindowError') return false
        throw error
      })
      if (!reached) continue
      const seen = await driver
        .executeScript(`${RECORD_NOTICES}
          return { label: window.__hostBridge ? window.__hostBridge.label : null,
                   refused: (window.__e2eWindowNotices || []).filter((n, _, all) => n.notice === 'window-error' && n.at >= arguments[0] &&
                     !all.some((m) => m.notice === 'window-created' && m.label === n.label)) }`, since)
        .catch(() => null)
      if (!seen) continue
      if (typeof seen.label === 'string' && matches(seen.label)) {
        lastSwitch.set(driver, Date.now())
        return { handle, label: seen.label }
      }
      refusals.push(...seen.refused.filter((n) => matches(n.label)))
    }
    // no such window, and the host said it will not make one
    if (refusals.length) throw new Error(`the host refused the window ${refusals[0].label}: ${refusals[0].error}; ${await describeWindows(driver)}`)
    if (Date.now() > deadline) throw new Error(`no window labelled ${describe}; ${await describeWindows(driver)}`)
    await sleep(pollMs)
  }
}

/** Switches to the window whose bridge label is `label`, waiting for it to appear. */
export async function switchToLabel(driver, label, timeoutMs = 10000) {
  return (await switchToWindow(driver, (l) => l === label, label, timeoutMs, 100)).handle
}

/**
 * Makes the current window record the host's notices about the windows it
 * opens (switchToLabel and the like report them); call before the action
 * that opens one.
 */
export async function recordWindowNotices(driver) {
  await driver.executeScript(RECORD_NOTICES)
}

/**
 * Makes the next window of `label`'s kind that the current window opens take
 * that label while its window is still open, so the host refuses to create it
 * (a real creation failure); the page then shows its own dialog.
 */
export async function refuseNextWindow(driver, label) {
  await driver.executeScript('window.__qvdTest.windows.failNextWindowWithLabelOf(arguments[0])', label)
}

export { sleep }

/** Pids of every live descendant of `pid` (from /proc), with their command names. */
export async function descendants(pid) {
  const { readdir, readFile } = await import('node:fs/promises')
  const parent = new Map()
  const names = new Map()
  for (const entry of await readdir('/proc')) {
    if (!/^\d+$/.test(entry)) continue
    try {
      const stat = await readFile(`/proc/${entry}/stat`, 'utf8')
      const close = stat.lastIndexOf(')')
      const fields = stat.slice(close + 2).split(' ')
      if (fields[0] === 'Z') continue
      parent.set(Number(entry), Number(fields[1]))
      names.set(Number(entry), stat.slice(stat.indexOf('(') + 1, close))
    } catch {}
  }
  const out = []
  const walk = (p) => {
    for (const [child, pp] of parent) if (pp === p) { out.push({ pid: child, name: names.get(child) }); walk(child) }
  }
  walk(pid)
  return out
}

/** Top-level X11 windows with a name: [{ id, name, width, height, x, y }] (needs x11-utils). */
export async function x11Windows(display) {
  const { execFileSync } = await import('node:child_process')
  const tree = execFileSync('xwininfo', ['-root', '-children'], { env: { ...process.env, DISPLAY: display }, encoding: 'utf8' })
  const out = []
  for (const line of tree.split('\n')) {
    const m = line.match(/^\s+(0x[0-9a-f]+) "(.*)": \(.*\)\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+)/)
    if (m) out.push({ id: m[1], name: m[2], width: +m[3], height: +m[4], x: +m[5], y: +m[6] })
  }
  return out
}

/** The WM_NORMAL_HINTS minimum and maximum sizes of an X11 window. */
export async function x11SizeHints(display, id) {
  const { execFileSync } = await import('node:child_process')
  const text = execFileSync('xprop', ['-id', id, 'WM_NORMAL_HINTS'], { env: { ...process.env, DISPLAY: display }, encoding: 'utf8' })
  const size = (what) => {
    const m = text.match(new RegExp(`program specified ${what} size: (\\d+) by (\\d+)`))
    return m ? { width: +m[1], height: +m[2] } : null
  }
  return { min: size('minimum'), max: size('maximum') }
}

/**
 * A PNG screenshot (Buffer) of the current window. With hardware acceleration
 * off (the choice without a GPU) WebKit's WebDriver screenshot waits for the
 * page's next paint, which an idle page never makes: a one-pixel, nearly
 * transparent mark in the corner is repainted until the picture is taken.
 */
export async function takeScreenshot(driver) {
  await driver.executeScript(`const mark = document.createElement('div')
    mark.id = '__screenshot-repaint'
    mark.style.cssText = 'position:fixed;left:0;top:0;width:1px;height:1px;pointer-events:none;z-index:2147483647'
    document.documentElement.appendChild(mark)
    let n = 0
    ;(function tick() {
      if (!mark.isConnected) return
      mark.style.background = n++ % 2 ? 'rgba(0,0,0,0)' : 'rgba(0,0,0,0.01)'
      requestAnimationFrame(tick)
    })()`)
  try {
    return Buffer.from(await driver.takeScreenshot(), 'base64')
  } finally {
    await driver.executeScript(`document.getElementById('__screenshot-repaint')?.remove()`).catch(() => {})
  }
}

/**
 * The finders window tests share, bound to one driver: an element by CSS, a
 * visible element by tag and exact text, typing over a field's text, waiting
 * for a text on the page, and switching to the window whose label starts
 * with a prefix (resolves with the label).
 */
export function pageHelpers(driver, { timeout = 15000 } = {}) {
  const css = (selector, limit = timeout) => driver.wait(until.elementLocated(By.css(selector)), hangMs(limit))
  async function byText(tag, text, limit = 15000) {
    const element = await driver.wait(until.elementLocated(By.xpath(`//${tag}[normalize-space(.)=${JSON.stringify(text)}]`)), hangMs(limit))
    await driver.wait(until.elementIsVisible(element), hangMs(limit))
    return element
  }
  async function typeInto(element, text) {
    await element.sendKeys(Key.chord(Key.CONTROL, 'a'), Key.BACK_SPACE)
    await element.sendKeys(text)
  }
  async function waitForText(text, limit = timeout) {
    await driver.wait(async () => (await driver.executeScript('return document.body.innerText')).includes(text), hangMs(limit), `no "${text}"`)
  }
  async function switchToPrefix(prefix, limit = 15000) {
    return (await switchToWindow(driver, (l) => l.startsWith(prefix), `${prefix}*`, limit, 200)).label
  }
  return { css, byText, typeInto, waitForText, switchToPrefix }
}

// A sysfs-like tree with one YD583 on lp0 and a regular file as its device node.
export async function printerFixture(root) {
  const usb = path.join(root, 'sys/devices/pci0000:00/usb1/1-2')
  const lp = path.join(usb, '1-2:1.0/usbmisc/lp0')
  await mkdir(lp, { recursive: true })
  await writeFile(path.join(usb, 'idVendor'), '09c5\n')
  await writeFile(path.join(usb, 'idProduct'), '583e\n')
  await writeFile(path.join(usb, 'serial'), 'E2E1\n')
  await writeFile(path.join(lp, 'uevent'), 'MAJOR=180\nMINOR=0\nDEVNAME=usb/lp0\n')
  await mkdir(path.join(root, 'sys/class/usbmisc'), { recursive: true })
  await symlink(lp, path.join(root, 'sys/class/usbmisc/lp0'))
  await mkdir(path.join(root, 'dev/usb'), { recursive: true })
  await writeFile(path.join(root, 'dev/usb/lp0'), '')
}

// --- a signed-in program --------------------------------------------------------

/**
 * The program on a stand-in of its own, signed in through its login view as
 * `username`, with what most window tests share: a token of that user for
 * reading what the server holds (`api`), the main window's handle, the
 * window list, waits that name what the window shows when they give up, and
 * the opening of a window from main, clicks and choices in Element Plus
 * controls. `standIn` goes to startStandIn, `desktop` to startDesktop (its
 * `standIn` is set here); `prepare({ service, token, send })` runs on the
 * server before the program starts. Stop it with `stop()`.
 */
export async function signedInProgram({ username, desktop = {}, standIn = {}, prepare, timeout = 20000 }) {
  const { DEMO_PASSWORD, startStandIn } = await import('../../local-service/testing/start.mjs')
  const service = await startStandIn(standIn)
  let app
  try {
    const login = await fetch(`${service.url}/api/users/login`, {
      method: 'POST', headers: { 'content-type': 'application/json' },
      body: JSON.stringify({ username, password: DEMO_PASSWORD, client_type: 'enterprise_desktop' }),
    })
    const token = (await login.json()).data.token
    /** A call to the server as the signed-in user; gives the answer's `data`. */
    async function send(method, apiPath, body) {
      const res = await fetch(`${service.url}/api/${apiPath}`, {
        method,
        headers: { authorization: `Bearer ${token}`, ...(body ? { 'content-type': 'application/json' } : {}) },
        body: body ? JSON.stringify(body) : undefined,
      })
      return (await res.json()).data
    }
    if (prepare) await prepare({ service, token, send })
    app = await startDesktop({ ...desktop, standIn: service })
    const { driver } = app
    const ui = pageHelpers(driver, { timeout })
    const mainHandle = await driver.getWindowHandle()
    if ((await waitForBridge(driver)) !== 'main') throw new Error('the first window is not main')
    await recordWindowNotices(driver)

    const bodyText = () => driver.executeScript('return document.body.innerText')
    const windows = async () => (await invoke(driver, 'plugin:window|get_all_windows')).value
    const api = (apiPath) => send('GET', apiPath)
    const waitUntil = (what, check, timeoutMs = timeout) => waitFor(what, check, timeoutMs, () => describeWindows(driver))
    /** Runs `open` in main and switches to the window it made, once `readySelector` shows; gives its label. */
    async function openFromMain(open, readySelector) {
      await driver.switchTo().window(mainHandle)
      await recordWindowNotices(driver)
      const known = await windows()
      await open()
      const label = await waitUntil('a new window', async () => (await windows()).find((l) => !known.includes(l)), 30000)
      await switchToLabel(driver, label)
      await ui.css(readySelector)
      return label
    }
    /** Switches to the window that is not in `known` and whose label starts with `prefix`; gives its label. */
    async function newWindow(known, prefix = '', timeoutMs = 30000) {
      const label = await waitUntil(`a new ${prefix} window`, async () => (await windows()).find((l) => !known.includes(l) && l.startsWith(prefix)), timeoutMs)
      await switchToLabel(driver, label)
      return label
    }
    /** Clicks the element by script: a button under a fading overlay still takes it. */
    const click = async (target) =>
      typeof target === 'string'
        ? driver.executeScript('arguments[0].click()', await ui.css(target))
        : driver.executeScript('arguments[0].click()', target)
    /**
     * Clicks the shown drop-down menu item `text` (its whole text; any for '')
     * matching `selector` by script: a pointer click aimed while the menu is
     * still being placed lands beside it and the menu stays open.
     */
    async function menuItem(text, selector = '.el-dropdown-menu__item') {
      const item = await waitUntil(`the menu item ${text || selector}`, async () => {
        for (const candidate of await driver.findElements(By.css(selector))) {
          if ((await candidate.isDisplayed()) && (!text || (await candidate.getText()).trim() === text)) return candidate
        }
        return null
      })
      await driver.executeScript('arguments[0].click()', item)
    }
    /**
     * Opens the select `selectSelector` and picks its shown option holding `text`
     * (exactly that text with `exact`; the first shown one for ''), then waits for
     * the list to close, as it otherwise covers the next field. A list that is
     * not open (the click landed while the window took focus, or it closed
     * again) is opened again, and `keyword` typed into it again for a search.
     * A multiple choice is done when the pick shows as a tag; Escape closes its list.
     */
    async function choose(selectSelector, text = '', { exact = false, keyword, multiple = false } = {}) {
      const listOpen = () => driver.executeScript("return [...document.querySelectorAll('.el-select__popper')].some((p) => getComputedStyle(p).display !== 'none')")
      const tags = () => driver.executeScript('return [...document.querySelectorAll(arguments[0] + " .el-select__tags-text, " + arguments[0] + " .el-tag")].map((t) => t.textContent.trim())', selectSelector)
      const picked = async () => (await tags()).some((t) => (exact ? t === text : t.includes(text)))
      await waitUntil(`the option ${text} of ${selectSelector}`, async () => {
        if (multiple && (await picked())) return true
        if (!(await listOpen())) {
          await (await ui.css(`${selectSelector} .el-select__wrapper`)).click()
          if (keyword !== undefined) await ui.typeInto(await ui.css(`${selectSelector} input`), keyword)
          return false
        }
        for (const item of await driver.findElements(By.css('.el-select-dropdown__item'))) {
          if (!(await item.isDisplayed())) continue
          const shown = (await item.getText()).trim()
          if (!(exact ? shown === text : shown.includes(text))) continue
          await driver.executeScript('arguments[0].click()', item)
          return multiple ? picked() : true
        }
        return false
      })
      // Escape first empties the search, then closes the list
      await waitUntil('the list to close', async () => {
        if (!(await listOpen())) return true
        if (multiple) await (await ui.css(`${selectSelector} input`)).sendKeys(Key.ESCAPE)
        return false
      })
    }
    /**
     * The shown `label` button of the table row with a cell `name` (inside an
     * element of class `cellClass` where given): the fixed 操作 column draws its own copy.
     */
    async function rowButton(name, label, cellClass) {
      const cell = cellClass ? `.//div[contains(@class,${JSON.stringify(cellClass)})][normalize-space(.)=${JSON.stringify(name)}]` : `.//div[normalize-space(.)=${JSON.stringify(name)}]`
      const xpath = `//tr[contains(@class,'el-table__row')][${cell}]//button[normalize-space(.)=${JSON.stringify(label)}]`
      return waitUntil(`${label} on ${name}`, async () => {
        for (const b of await driver.findElements(By.xpath(xpath))) if (await b.isDisplayed()) return b
        return null
      })
    }
    /** Back in main once the window `label` is gone. */
    async function closedWindow(label, timeoutMs = timeout) {
      await driver.switchTo().window(mainHandle)
      await waitUntil(`${label} to close`, async () => !(await windows()).includes(label), timeoutMs)
    }
    /** Main in front and no other window open: a failed test leaves neither to the next. */
    async function backToMain() {
      await driver.switchTo().window(mainHandle)
      const others = (await windows()).filter((l) => l !== 'main')
      for (const label of others) await invoke(driver, 'plugin:window|close', { label })
      await waitUntil('the other windows to close', async () => (await windows()).every((l) => l === 'main'), 30000)
    }
    const sizeAndTitle = async () => [(await invoke(driver, 'plugin:window|inner_size')).value, (await invoke(driver, 'plugin:window|title')).value]
    async function go(hash, readySelector) {
      await driver.switchTo().window(mainHandle)
      await driver.executeScript(`location.hash = ${JSON.stringify(hash)}`)
      if (readySelector) await ui.css(readySelector)
    }

    await ui.typeInto(await ui.css('input[placeholder="用户名或手机号"]', 40000), username)
    await ui.typeInto(await ui.css('input[placeholder="登录密码"]'), DEMO_PASSWORD)
    await (await ui.byText('button', '登录', 40000)).click()
    await waitUntil('the shell', async () => (await driver.executeScript('return location.hash')).startsWith('#/workbench'))

    const stop = async () => {
      await app.stop()
      await service.stop()
    }
    return { service, app, driver, ui, token, mainHandle, bodyText, windows, api, send, waitFor: waitUntil, backToMain, openFromMain, newWindow, closedWindow, click, choose, menuItem, rowButton, sizeAndTitle, go, stop }
  } catch (error) {
    if (app) await app.stop()
    await service.stop()
    throw error
  }
}
