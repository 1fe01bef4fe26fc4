// Reusable harness for end-to-end tests of the real desktop program:
// Xvfb, WebKitWebDriver and the program, each run with a fresh HOME and
// XDG folders under a temporary folder, torn down together.
import { spawn } from 'node:child_process'
import { mkdtemp, mkdir, rm } from 'node:fs/promises'
import net from 'node:net'
import os from 'node:os'
import path from 'node:path'
import { fileURLToPath } from 'node:url'
import { Builder } from 'selenium-webdriver'

const here = path.dirname(fileURLToPath(import.meta.url))
export const repoRoot = path.resolve(here, '../..')
export const defaultBinary =
  process.env.MIROVEL_DESKTOP_BINARY || path.join(repoRoot, 'build/src/mirovel-desktop-v2')
export const automationName = 'mirovel-desktop-v2'

const sleep = (ms) => new Promise((r) => setTimeout(r, ms))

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
export async function startXvfb() {
  const proc = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1920x1080x24', '-nolisten', 'tcp', '-noreset'], {
    stdio: ['ignore', 'ignore', 'pipe', 'pipe'],
  })
  let stderr = ''
  proc.stderr.on('data', (d) => (stderr += d))
  const display = await new Promise((resolve, reject) => {
    let out = ''
    const timer = setTimeout(() => reject(new Error(`Xvfb did not start: ${stderr}`)), 10000)
    proc.stdio[3].on('data', (d) => {
      out += d
      if (out.includes('\n')) {
        clearTimeout(timer)
        resolve(':' + out.trim())
      }
    })
    proc.on('exit', (code) => {
      clearTimeout(timer)
      reject(new Error(`Xvfb exited with ${code}: ${stderr}`))
    })
  })
  return { display, proc }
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
 * Starts the program under WebKitWebDriver.
 * options: binary, args (extra program arguments), env (extra environment),
 * automation (default true: passes --allow-automation), capabilities (extra
 * session capabilities, e.g. pageLoadStrategy).
 * Returns { driver, env, dir, display, driverPid, sessionEpoch (epoch ms of
 * the new-session request), output(), stop() }.
 */
export async function startDesktop(options = {}) {
  const binary = options.binary || defaultBinary
  const { display, proc: xvfb } = await startXvfb()
  const home = await freshHome()
  const port = await freePort()
  const env = baseEnv(display, home.env, options.env)
  let output = ''
  // Own process group: the program is the driver's child, and both go at teardown.
  const driverProc = spawn('WebKitWebDriver', [`--port=${port}`], { env, detached: true, stdio: ['ignore', 'pipe', 'pipe'] })
  driverProc.stdout.on('data', (d) => (output += d))
  driverProc.stderr.on('data', (d) => (output += d))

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
    if (process.env.E2E_SHOW_OUTPUT) process.stderr.write(output)
  }

  let driver
  let sessionEpoch = NaN
  try {
    const deadline = Date.now() + 10000
    for (;;) {
      try {
        const r = await fetch(`http://127.0.0.1:${port}/status`)
        if (r.ok) break
      } catch {}
      if (Date.now() > deadline) throw new Error(`WebKitWebDriver did not start: ${output}`)
      await sleep(50)
    }
    const args = [...(options.automation === false ? [] : ['--allow-automation']), ...(options.args || [])]
    sessionEpoch = Date.now()
    driver = await new Builder()
      .usingServer(`http://127.0.0.1:${port}`)
      .withCapabilities({ ...options.capabilities, browserName: automationName, 'webkitgtk:browserOptions': { binary, args } })
      .build()
  } catch (e) {
    await stop()
    throw e
  }
  return { driver, env, dir: home.dir, display, driverPid: driverProc.pid, sessionEpoch, output: () => output, stop }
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
  const timer = setTimeout(() => proc.kill('SIGKILL'), timeoutMs)
  const [code, signal] = await new Promise((r) => proc.on('exit', (c, s) => r([c, s])))
  clearTimeout(timer)
  await rm(home.dir, { recursive: true, force: true })
  return { code, signal, stdout, stderr }
}

// --- page helpers -------------------------------------------------------------

/** Waits until the current window's page has the bridge; returns its label. */
export async function waitForBridge(driver, timeoutMs = 10000) {
  const deadline = Date.now() + timeoutMs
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

/** Switches to the window whose bridge label is `label`, waiting for it to appear. */
export async function switchToLabel(driver, label, timeoutMs = 10000) {
  const deadline = Date.now() + timeoutMs
  for (;;) {
    for (const handle of await driver.getAllWindowHandles()) {
      await driver.switchTo().window(handle)
      const l = await driver.executeScript('return window.__hostBridge ? window.__hostBridge.label : null').catch(() => null)
      if (l === label) return handle
    }
    if (Date.now() > deadline) throw new Error(`no window labelled ${label}`)
    await sleep(100)
  }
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
