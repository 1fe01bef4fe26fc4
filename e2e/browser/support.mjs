// Shared set-up of the browser end-to-end tests: the local stand-in service
// (in memory, test control on), a build of the front end pointed at it, a
// small static server for that build, and Debian's Chromium.
import { spawn, execFileSync } from 'node:child_process'
import { createServer } from 'node:http'
import { existsSync, mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { extname, join, normalize, resolve, sep } from 'node:path'
import { chromium } from 'playwright-core'

export const repoRoot = resolve(import.meta.dirname, '../..')
export const serviceDir = process.env.STAND_IN_DIR ? resolve(process.env.STAND_IN_DIR) : join(repoRoot, 'local-service')
export const standInAvailable = existsSync(join(serviceDir, 'package.json'))
export const DEMO_PASSWORD = process.env.LOCAL_SERVICE_DEMO_PASSWORD || 'Qinghe@2026'
export const CHROMIUM = process.env.CHROMIUM_PATH || '/usr/bin/chromium'

/** Where each seed user of the stand-in lands after signing in, and the heading shown there. */
export const SEED_LANDINGS = [
  { username: 'admin', hash: '#/workbench/admin', heading: '管理员工作台' },
  { username: 'manager', hash: '#/workbench/store', heading: '本店工作台' },
  { username: 'finance', hash: '#/workbench/finance', heading: '财务工作台' },
  // no dashboard.view: the first menu entry the role may open
  { username: 'staff', hash: '#/messages', heading: '消息通知' },
  { username: 'custom', hash: '#/workbench', heading: '员工工作台' },
  { username: 'rootmanager', hash: '#/workbench/admin', heading: '管理员工作台' },
  // an empty own code list: the role's codes decide, as in the menu
  { username: 'nocodes', hash: '#/workbench', heading: '员工工作台' },
]

export const CHROMIUM_ARGS = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
]

/** Starts the stand-in as a child process group and waits for its LISTENING line. */
export async function startStandIn(extraArgs = []) {
  const child = spawn(
    'npm',
    ['--prefix', serviceDir, 'start', '--silent', '--', '--memory', '--test-control', '--port', '0', ...extraArgs],
    { stdio: ['ignore', 'pipe', 'pipe'], detached: true },
  )
  let stderr = ''
  child.stderr.on('data', (c) => (stderr += c))
  const url = await new Promise((resolveUrl, reject) => {
    let out = ''
    const timer = setTimeout(() => reject(new Error(`stand-in did not start\n${stderr}`)), 30000)
    child.stdout.on('data', (c) => {
      out += c
      const m = /LISTENING (http:\/\/\S+)/.exec(out)
      if (m) {
        clearTimeout(timer)
        resolveUrl(m[1])
      }
    })
    child.on('exit', (code) => {
      clearTimeout(timer)
      reject(new Error(`stand-in exited with ${code}\n${stderr}`))
    })
  })
  return {
    url,
    async stop() {
      if (child.exitCode !== null) return
      const exited = new Promise((r) => child.once('exit', r))
      process.kill(-child.pid, 'SIGTERM')
      await exited
    },
  }
}

/** Builds the front end into a temporary folder with the given build settings. */
export function buildFrontEnd(env) {
  const outDir = mkdtempSync(join(tmpdir(), 'qvd-web-'))
  execFileSync(process.execPath, [join(repoRoot, 'web/node_modules/vite/bin/vite.js'), 'build', '--outDir', outDir, '--emptyOutDir', '--logLevel', 'error'], {
    cwd: join(repoRoot, 'web'),
    env: { ...process.env, ...env },
    stdio: ['ignore', 'inherit', 'inherit'],
  })
  return { dir: outDir, remove: () => rmSync(outDir, { recursive: true, force: true }) }
}

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.json': 'application/json',
  '.png': 'image/png',
  '.woff2': 'font/woff2',
}

/** Serves a folder on 127.0.0.1 (a free port); unknown paths give index.html. */
export async function serveStatic(dir) {
  const root = resolve(dir)
  const server = createServer((req, res) => {
    const path = decodeURIComponent(new URL(req.url, 'http://x').pathname)
    let file = normalize(join(root, path))
    if (!file.startsWith(root + sep) && file !== root) {
      res.writeHead(403).end()
      return
    }
    if (!existsSync(file) || statSync(file).isDirectory()) file = join(root, 'index.html')
    res.writeHead(200, { 'Content-Type': TYPES[extname(file)] ?? 'application/octet-stream', 'Cache-Control': 'no-store' })
    res.end(readFileSync(file))
  })
  await new Promise((r) => server.listen(0, '127.0.0.1', r))
  const { port } = server.address()
  return { url: `http://127.0.0.1:${port}`, close: () => new Promise((r) => server.close(r)) }
}

export async function launchChromium() {
  // scroll bars shown as a person sees them: the layout check and the screenshots rely on them
  return chromium.launch({ executablePath: CHROMIUM, headless: true, args: CHROMIUM_ARGS, ignoreDefaultArgs: ['--hide-scrollbars'] })
}

/**
 * One run of a test file: a stand-in, the front end built for it and served,
 * and Chromium. `freshPage` gives each test a clean context over reset data.
 */
export async function startBrowserRun({ hooks = false } = {}) {
  const run = {}
  try {
    run.service = await startStandIn()
    run.ctl = control(run.service.url)
    run.build = buildFrontEnd({
      VITE_API_BASE_URL: `${run.service.url}/api`,
      VITE_API_ORIGIN: run.service.url,
      ...(hooks ? { VITE_E2E_HOOKS: '1' } : {}),
    })
    run.site = await serveStatic(run.build.dir)
    run.browser = await launchChromium()
  } catch (error) {
    await stopBrowserRun(run)
    throw error
  }
  /** Closes the last test's context, resets the stand-in and opens a fresh context and page. */
  run.freshPage = async (previous, options = {}) => {
    await previous?.close().catch(() => undefined)
    await run.ctl.reset()
    const context = await run.browser.newContext({ locale: 'zh-CN', timezoneId: 'America/New_York', ...options })
    return { context, page: await context.newPage() }
  }
  run.stop = async (lastContext) => {
    await lastContext?.close().catch(() => undefined)
    await stopBrowserRun(run)
  }
  return run
}

async function stopBrowserRun({ browser, site, build, service }) {
  await browser?.close()
  await site?.close()
  build?.remove()
  await service?.stop()
}

/** The stand-in's test control. */
export function control(standInUrl) {
  const call = async (method, path, body) => {
    const res = await fetch(`${standInUrl}/__control/${path}`, {
      method,
      headers: body === undefined ? {} : { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    })
    if (!res.ok) throw new Error(`control ${method} ${path}: ${res.status}`)
    return (res.headers.get('content-type') ?? '').includes('json') ? res.json() : undefined
  }
  return {
    reset: () => call('POST', 'reset'),
    rule: (rule) => call('POST', 'rules', rule),
    clearRules: () => call('DELETE', 'rules'),
    invalidateTokens: (username) => call('POST', 'invalidate-tokens', username ? { username } : {}),
    requests: () => call('GET', 'requests'),
    clearRequests: () => call('DELETE', 'requests'),
  }
}
