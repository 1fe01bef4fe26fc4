#!/usr/bin/env node
// Start-up, sign-in and memory of the desktop host side by side with Debian's
// WebKitGTK MiniBrowser and `chromium --app`, all showing the same build of
// the front end with one timing mark (bench/lib-marker.mjs): the host from
// the files compiled into it, the browsers from a local static server (or,
// with --from-files, from the files).
//
//   node bench/compare.mjs [--runs 5] [--settle-ms 2000] [--subjects a,b] [--from-files] [--skip-build]
//
// Each run has its own Xvfb display, shared by every subject of the run, and
// takes the subjects in an order rotated by one from the run before. Each
// subject starts twice with one profile (a fresh HOME): the first start
// measures first script, usable sign-in form, the footprint of the login
// window, sign-in to the admin workbench with its figures, then opens 1, 2, 4
// and 8 secondary windows (a confirmation view each) once the page is usable,
// with the footprint at each step; the second start measures first script,
// form and sign-in again. Ratios pair the subjects within a run and are shown
// as min / median / max over the runs. Details: bench/README.md.
import { execFile, execFileSync, spawn } from 'node:child_process'
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs'
import { rm } from 'node:fs/promises'
import path from 'node:path'
import { fileURLToPath } from 'node:url'
import { CHROMIUM, CHROMIUM_ARGS, control, DEMO_PASSWORD, startStandIn } from '../e2e/browser/support.mjs'
import { baseEnv, descendants, freshHome, sleep, startXvfb } from '../e2e/desktop/harness.mjs'
import { footprint } from './lib-footprint.mjs'
import { markerScript, secondaryHash } from './lib-marker.mjs'
import { serveDist, startMarkServer } from './lib-servers.mjs'

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..')
const argv = process.argv.slice(2)
const opt = (name, fallback) => {
  const i = argv.indexOf(name)
  return i >= 0 ? argv[i + 1] : fallback
}
const RUNS = Number(opt('--runs', 5))
const SETTLE_MS = Number(opt('--settle-ms', 2000))
const API_PORT = Number(opt('--api-port', 47387))
const MARK_PORT = Number(opt('--mark-port', 47388))
const FROM_FILES = argv.includes('--from-files')
const WINDOW_STEPS = opt('--window-steps', '1,2,4,8').split(',').filter(Boolean).map(Number)
const LOGIN_SIZE = { width: 1160, height: 638 }
const MAIN_SIZE = { width: 1368, height: 824 }
const MINIBROWSER = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser'
const benchDir = path.join(root, 'build-bench')
const dist = path.join(benchDir, 'web-dist')
const hostBinary = path.join(benchDir, 'src/mirovel-desktop-v2')

const SUBJECTS = {
  host: { kind: 'host', env: {}, label: 'host' },
  'host-never': { kind: 'host', env: { MIROVEL_HARDWARE_ACCELERATION: 'never' }, label: 'host, accel. never' },
  // what compositing through the software renderer costs (the choice without a GPU is never)
  'host-always': { kind: 'host', env: { MIROVEL_HARDWARE_ACCELERATION: 'always' }, label: 'host, accel. always' },
  minibrowser: { kind: 'minibrowser', label: 'MiniBrowser' },
  'chromium-popups': { kind: 'chromium', windows: 'popups', label: 'chromium, popups' },
  'chromium-apps': { kind: 'chromium', windows: 'apps', label: 'chromium, app windows' },
}
const chosen = opt('--subjects', Object.keys(SUBJECTS).join(',')).split(',').map((s) => s.trim())
for (const name of chosen) if (!SUBJECTS[name]) throw new Error(`unknown subject ${name}; known: ${Object.keys(SUBJECTS).join(', ')}`)
if (!Number.isInteger(RUNS) || RUNS < 1) throw new Error('--runs wants a positive whole number')

// --- build -----------------------------------------------------------------

/** The front end built for the benchmark's stand-in, with the marker; the host embeds the same files. */
function prepare() {
  mkdirSync(benchDir, { recursive: true })
  const api = `http://127.0.0.1:${API_PORT}`
  console.error(`building the front end into ${dist}`)
  execFileSync(process.execPath, [path.join(root, 'web/node_modules/vite/bin/vite.js'), 'build', '--outDir', dist, '--emptyOutDir', '--logLevel', 'warn'], {
    cwd: path.join(root, 'web'),
    env: { ...process.env, VITE_API_BASE_URL: `${api}/api`, VITE_API_ORIGIN: api },
    stdio: ['ignore', 'ignore', 'inherit'],
  })
  const indexPath = path.join(dist, 'index.html')
  const index = readFileSync(indexPath, 'utf8')
  const at = index.indexOf('<script')
  if (at < 0) throw new Error('the start-up page has no script')
  writeFileSync(indexPath, index.slice(0, at) + markerScript(`http://127.0.0.1:${MARK_PORT}`) + '\n    ' + index.slice(at))
  console.error(`building the host into ${benchDir}`)
  execFileSync('cmake', ['-S', root, '-B', benchDir, '-G', 'Ninja', '-DCMAKE_BUILD_TYPE=Release', '-DHOST_BUILD_TESTS=OFF', `-DWEB_DIST_DIR=${dist}`],
    { stdio: ['ignore', 'ignore', 'inherit'] })
  execFileSync('cmake', ['--build', benchDir, '--target', 'mirovel-desktop-v2', '--parallel', process.env.BUILD_JOBS || '3'],
    { stdio: ['ignore', 'ignore', 'inherit'] })
}

// --- subjects ----------------------------------------------------------------

const now = () => performance.timeOrigin + performance.now()

function chromiumArgs(home, url) {
  return [...CHROMIUM_ARGS, '--disable-popup-blocking', ...(FROM_FILES ? ['--allow-file-access-from-files'] : []),
    `--user-data-dir=${path.join(home.dir, 'chromium')}`, `--window-size=${LOGIN_SIZE.width},${LOGIN_SIZE.height}`, `--app=${url}`]
}

function launch(subject, home, env, url) {
  const e = baseEnv(env.DISPLAY, home.env, subject.env ?? {})
  if (subject.kind === 'host') return spawn(hostBinary, [], { env: e, detached: true, stdio: 'ignore' })
  if (subject.kind === 'minibrowser') {
    return spawn(MINIBROWSER, ['--javascript-can-open-windows-automatically=true', ...(FROM_FILES ? ['--allow-file-access-from-file-urls=true'] : []), url],
      { env: e, detached: true, stdio: 'ignore' })
  }
  return spawn(CHROMIUM, chromiumArgs(home, url), { env: e, detached: true, stdio: 'ignore' })
}

async function stop(proc) {
  if (proc.exitCode !== null || proc.signalCode !== null) return
  const exited = new Promise((r) => proc.once('exit', r))
  // a clean end, so the second start finds a profile that was closed properly
  try { process.kill(proc.pid, 'SIGTERM') } catch {}
  if ((await Promise.race([exited.then(() => true), sleep(8000).then(() => false)])) === false) {
    try { process.kill(-proc.pid, 'SIGKILL') } catch {}
    await exited
  }
  try { process.kill(-proc.pid, 'SIGKILL') } catch {}
}

/**
 * Gives a browser's main window the inner size the host's profile gives its
 * own (there is no window manager here): its X window is its outer size, so
 * the frame is what the mark saw between outer and inner size.
 */
async function sizeBrowserWindow(subject, proc, display, mark, size) {
  if (subject.kind === 'host' || (mark.inner[0] === size.width && mark.inner[1] === size.height)) return
  const env = { ...process.env, DISPLAY: display }
  const xdotool = (args) => new Promise((resolve) => execFile('xdotool', args, { env, encoding: 'utf8' }, (error, out) => resolve(error ? '' : out)))
  const deadline = Date.now() + 10000
  for (;;) {
    // the first script may run before the window is shown
    const ids = (await xdotool(['search', '--onlyvisible', '--pid', String(proc.pid)])).trim().split('\n').filter(Boolean)
    let target = ids.length === 1 ? ids[0] : null
    for (const id of ids) {
      const m = /Geometry: (\d+)x(\d+)/.exec(await xdotool(['getwindowgeometry', id]))
      if (m && Number(m[1]) === mark.outer[0] && Number(m[2]) === mark.outer[1]) target = id
    }
    if (target) {
      await xdotool(['windowsize', target, String(size.width + mark.outer[0] - mark.inner[0]), String(size.height + mark.outer[1] - mark.inner[1])])
      return
    }
    if (Date.now() > deadline) throw new Error(`no window of ${subject.label} to size`)
    await sleep(100)
  }
}

/** The main window's size mark now (inner and outer size). */
async function currentSize() {
  const from = marks.count
  marks.command({ op: 'size' })
  return marks.wait((m) => m.kind === 'size', 'size', 10000, from)
}

/** Sizes a browser's main window and reads the size back; a resize sent while the window was still being shown is sent again. */
async function sizeAndCheck(subject, proc, display, size) {
  for (let attempt = 0; ; attempt++) {
    const now = await currentSize()
    if (subject.kind === 'host' || (now.inner[0] === size.width && now.inner[1] === size.height) || attempt === 3) return now.inner
    await sizeBrowserWindow(subject, proc, display, now, size)
    await sleep(300)
  }
}

// --- one start -------------------------------------------------------------------

const settle = () => sleep(SETTLE_MS)

async function signIn(subject, proc, display, marks, from) {
  const cpuBefore = await treeCpuMs(proc.pid)
  marks.command({ op: 'signin', username: 'admin', password: DEMO_PASSWORD })
  const click = await marks.wait((m) => m.kind === 'click', 'sign-in click', 30000, from)
  // the host goes to its main profile during the sign-in; the browsers are sized with it
  const sized = sizeBrowserWindow(subject, proc, display, click, MAIN_SIZE)
  const figures = await marks.wait((m) => m.kind === 'figures', 'workbench figures', 30000, from)
  const cpu = (await treeCpuMs(proc.pid)) - cpuBefore
  await sized
  return { ms: figures.t - click.t, cpu, size: figures.inner, trace: { steps: figures.steps, api: figures.api } }
}

/**
 * CPU time (user and system, ms) the process and its live descendants have
 * used: on a shared machine it shows the work a start needs, where the wall
 * time also holds the wait for a core.
 */
async function treeCpuMs(pid) {
  let ticks = 0
  for (const p of [{ pid }, ...(await descendants(pid))]) {
    try {
      const stat = readFileSync(`/proc/${p.pid}/stat`, 'utf8')
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ')
      ticks += Number(fields[11]) + Number(fields[12])
    } catch {}
  }
  return ticks * 10
}

async function openWindows(subject, home, env, url, proc, marks, have, want) {
  const ids = Array.from({ length: want - have }, (_, i) => `w${have + i + 1}`)
  const hashes = ids.map(secondaryHash)
  const from = marks.count
  let opened
  if (subject.windows === 'apps') {
    opened = now()
    for (const hash of hashes) {
      const helper = spawn(CHROMIUM, chromiumArgs(home, url.split('#')[0] + hash), { env: baseEnv(env.DISPLAY, home.env, {}), stdio: 'ignore' })
      helper.on('error', () => undefined)
    }
  } else {
    marks.command({ op: 'open', ids, hashes })
    opened = (await marks.wait((m) => m.kind === 'opening', 'opening', 10000, from)).t
  }
  const seen = new Map()
  for (;;) {
    const mark = await marks.wait((m) => m.kind === 'window' && m.label !== 'main' && !seen.has(m.label), 'secondary window', 30000, from)
    seen.set(mark.label, mark)
    if (seen.size === ids.length) break
  }
  const last = Math.max(...[...seen.values()].map((m) => m.t))
  return { ms: last - opened, from }
}

/** The distinct sizes the secondary windows opened since mark `from` ended up with. */
function fittedSizes(from) {
  const sizes = new Set(marks.since(from).filter((m) => m.kind === 'fitted').map((m) => m.inner.join('×')))
  return [...sizes].join(' ')
}

async function start(subject, home, display, url, { windows }) {
  const env = { DISPLAY: display }
  marks.reset()
  const t0 = now()
  const proc = launch(subject, home, env, url)
  const out = { mem: {}, windows: {}, sizes: {} }
  try {
    const first = await marks.wait((m) => m.kind === 'first' && m.label === 'main', 'first script')
    out.first = first.t - t0
    const sized = sizeBrowserWindow(subject, proc, display, first, LOGIN_SIZE)
    const form = await marks.wait((m) => m.kind === 'form', 'usable form')
    out.cpuForm = await treeCpuMs(proc.pid)
    out.form = form.t - t0
    await sized
    out.sizes.login = await sizeAndCheck(subject, proc, display, LOGIN_SIZE)
    await settle()
    out.mem.login = await footprint(proc.pid)
    const signin = await signIn(subject, proc, display, marks, marks.count)
    out.signin = signin.ms
    out.cpuSignin = signin.cpu
    out.trace = signin.trace
    out.sizes.workbench = signin.size
    if (windows) {
      out.sizes.settled = await sizeAndCheck(subject, proc, display, MAIN_SIZE)
      await settle()
      out.mem.signedIn = await footprint(proc.pid)
      let have = 0
      for (const n of WINDOW_STEPS) {
        const step = await openWindows(subject, home, env, url, proc, marks, have, n)
        out.windows[n] = step.ms
        have = n
        await settle()
        out.mem[`windows${n}`] = await footprint(proc.pid)
        out.sizes[`windows${n}`] = fittedSizes(step.from)
      }
    }
  } finally {
    await stop(proc)
  }
  return out
}

async function measure(name, display, url) {
  const subject = SUBJECTS[name]
  const home = await freshHome('mirovel-bench-')
  try {
    await ctl.reset()
    const a = await start(subject, home, display, url, { windows: true })
    await ctl.reset()
    const b = await start(subject, home, display, url, { windows: false })
    return { a, b }
  } finally {
    await rm(home.dir, { recursive: true, force: true })
  }
}

// --- summary ------------------------------------------------------------------

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b)
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2
}
const spread = (xs, digits = 0) => {
  const v = xs.filter((x) => Number.isFinite(x))
  if (!v.length) return '—'
  const f = (x) => x.toFixed(digits)
  return v.length === 1 ? f(v[0]) : `${f(median(v))} (${f(Math.min(...v))}–${f(Math.max(...v))})`
}
const mib = (fp) => (fp ? fp.total / 1024 : NaN)
const pss = (fp) => (fp ? fp.pss / 1024 : NaN)

const METRICS = [
  ['first script (ms)', (r) => r.a.first, 0],
  ['login form usable (ms)', (r) => r.a.form, 0],
  ['sign-in click → admin workbench with figures (ms)', (r) => r.a.signin, 0],
  ['  CPU time to the usable form (ms)', (r) => r.a.cpuForm, 0],
  ['  CPU time, sign-in click → figures (ms)', (r) => r.a.cpuSignin, 0],
  ...WINDOW_STEPS.map((n, i) => [`+${n - (WINDOW_STEPS[i - 1] ?? 0)} windows, all ${n} usable (ms)`, (r) => r.a.windows[n], 0]),
  ['second start: first script (ms)', (r) => r.b.first, 0],
  ['second start: login form usable (ms)', (r) => r.b.form, 0],
  ['second start: sign-in → figures (ms)', (r) => r.b.signin, 0],
  ['footprint, login window (MiB)', (r) => mib(r.a.mem.login), 0],
  ['  anonymous / file-backed (MiB)', null],
  ['  PSS (MiB)', (r) => pss(r.a.mem.login), 0],
  ['footprint, main window signed in (MiB)', (r) => mib(r.a.mem.signedIn), 0],
  ...WINDOW_STEPS.flatMap((n) => [
    [`footprint, main + ${n} secondary (MiB)`, (r) => mib(r.a.mem[`windows${n}`]), 0],
    [`  PSS (MiB)`, (r) => pss(r.a.mem[`windows${n}`]), 0],
  ]),
  ['second start: footprint, login window (MiB)', (r) => mib(r.b.mem.login), 0],
]

function pad(text, width) {
  const w = [...text].reduce((n, ch) => n + (ch.charCodeAt(0) > 0x2e7f ? 2 : 1), 0)
  return text + ' '.repeat(Math.max(0, width - w))
}

function printTable(results) {
  const names = chosen
  const col = 22
  console.log(pad('', 52) + names.map((n) => pad(SUBJECTS[n].label, col)).join(''))
  for (const [label, get, digits] of METRICS) {
    if (!get) {
      const cells = names.map((n) => {
        const rs = results[n].filter(Boolean)
        return pad(`${spread(rs.map((r) => r.a.mem.login?.anon / 1024))} / ${spread(rs.map((r) => r.a.mem.login?.file / 1024))}`, col)
      })
      console.log(pad(label, 52) + cells.join(''))
      continue
    }
    console.log(pad(label, 52) + names.map((n) => pad(spread(results[n].filter(Boolean).map(get), digits), col)).join(''))
  }
}

/** Paired ratio a/b of one figure, per run. */
function pairs(results, a, b, getA, getB = getA) {
  const out = []
  for (let i = 0; i < RUNS; i++) {
    const ra = results[a]?.[i]
    const rb = results[b]?.[i]
    if (!ra || !rb) continue
    const x = getA(ra)
    const y = getB(rb)
    if (Number.isFinite(x) && Number.isFinite(y) && y > 0) out.push(x / y)
  }
  return out
}

function printGoals(results) {
  const hosts = chosen.filter((n) => SUBJECTS[n].kind === 'host')
  const mb = 'minibrowser'
  const ch = 'chromium-popups'
  const goals = [
    ['one window: footprint ≤ 0.8 × MiniBrowser', mb, (r) => mib(r.a.mem.login), null, 0.8],
    ['one window: footprint ≤ 0.8 × chromium --app', ch, (r) => mib(r.a.mem.login), null, 0.8],
    ['main + 4 secondary: footprint ≤ 1.3 × main alone', 'self', (r) => mib(r.a.mem.windows4), (r) => mib(r.a.mem.signedIn), 1.3],
    ['main + 4 secondary: footprint ≤ 0.8 × chromium with 4 popups', ch, (r) => mib(r.a.mem.windows4), null, 0.8],
    ['login form usable ≤ 0.9 × chromium --app', ch, (r) => r.a.form, null, 0.9],
    ['sign-in → workbench with figures ≤ 1.0 × chromium --app', ch, (r) => r.a.signin, null, 1.0],
  ]
  const extra = [
    ['CPU time to the usable form, host / chromium --app', ch, (r) => r.a.cpuForm],
    ['CPU time, sign-in → figures, host / chromium --app', ch, (r) => r.a.cpuSignin],
    ['first script, host / chromium --app', ch, (r) => r.a.first],
    ['first script, host / MiniBrowser', mb, (r) => r.a.first],
    ['login form usable, host / MiniBrowser', mb, (r) => r.a.form],
    ['sign-in → figures, host / MiniBrowser', mb, (r) => r.a.signin],
    ['second start: form usable, host / chromium --app', ch, (r) => r.b.form],
    ['second start: sign-in → figures, host / chromium --app', ch, (r) => r.b.signin],
    ['all 4 windows usable, host / chromium popups', ch, (r) => r.a.windows[4]],
    ['main + 8 secondary footprint, host / chromium popups', ch, (r) => mib(r.a.mem.windows8)],
    ['main + 4 secondary footprint, host / chromium app windows', 'chromium-apps', (r) => mib(r.a.mem.windows4)],
    ['main + 4 secondary footprint, host / MiniBrowser', mb, (r) => mib(r.a.mem.windows4)],
  ]
  for (const host of hosts) {
    console.log(`\npaired ratios, ${SUBJECTS[host].label} (per run; median (min–max) over ${RUNS} runs)`)
    for (const [label, ref, getA, getB, goal] of goals) {
      const xs = ref === 'self' ? pairs(results, host, host, getA, getB) : pairs(results, host, ref, getA)
      const met = xs.length ? (median(xs) <= goal ? `met (${xs.filter((x) => x <= goal).length}/${xs.length} runs)` : `NOT met (${xs.filter((x) => x <= goal).length}/${xs.length} runs)`) : 'not measured'
      console.log(`  ${pad(label, 64)} ${pad(spread(xs, 2), 20)} ${met}`)
    }
    for (const [label, ref, get] of extra) {
      const xs = pairs(results, host, ref, get)
      if (xs.length) console.log(`  ${pad(label, 64)} ${spread(xs, 2)}`)
    }
  }
}

/** Where sign-in time goes: medians over the runs, ms after the click. */
function printTimeline(results) {
  const WORKBENCH = /^(stores\/current|todos|statistics\/)/
  const rows = [
    ['users/login answered', (t) => t.api.find((a) => a[0] === 'users/login')?.[2]],
    ['users/current answered', (t) => t.api.find((a) => a[0] === 'users/current')?.[2]],
    ['first workbench request sent', (t) => Math.min(...t.api.filter((a) => WORKBENCH.test(a[0])).map((a) => a[1]))],
    ['last workbench answer', (t) => Math.max(...t.api.filter((a) => WORKBENCH.test(a[0])).map((a) => a[2]))],
    ['unread count answered (— after the figures)', (t) => t.api.find((a) => a[0] === 'messages/unread-count')?.[2]],
    ['shell drawn', (t) => t.steps.shell],
    ['workbench page drawn', (t) => t.steps.page],
  ]
  console.log('\nsign-in timeline, first start (ms after the click; median over the runs)')
  console.log(pad('', 52) + chosen.map((n) => pad(SUBJECTS[n].label, 22)).join(''))
  for (const [label, get] of rows) {
    console.log(pad(label, 52) + chosen.map((n) => pad(spread(results[n].filter(Boolean).map((r) => (r.a.trace ? get(r.a.trace) : NaN)).filter((x) => x !== undefined)), 22)).join(''))
  }
  console.log(pad('figures shown', 52) + chosen.map((n) => pad(spread(results[n].filter(Boolean).map((r) => r.a.signin)), 22)).join(''))
}

// --- main -----------------------------------------------------------------------

if (!argv.includes('--skip-build')) prepare()
if (!existsSync(hostBinary) || !existsSync(path.join(dist, 'index.html'))) throw new Error('nothing built: run without --skip-build first')
if (!existsSync(MINIBROWSER) && chosen.includes('minibrowser')) throw new Error(`no MiniBrowser at ${MINIBROWSER} (package libwebkit2gtk-4.1-0)`)

if (FROM_FILES) process.env.LOCAL_SERVICE_CORS_ORIGINS = 'app://localhost,http://127.0.0.1:*,null'
const service = await startStandIn(['--port', String(API_PORT)])
const ctl = control(service.url)
const marks = await startMarkServer(MARK_PORT)
const site = FROM_FILES ? null : await serveDist(dist)
const url = FROM_FILES ? `file://${dist}/index.html#/` : `${site.url}/#/`

const results = Object.fromEntries(chosen.map((n) => [n, []]))
const failures = []
try {
  for (let run = 0; run < RUNS; run++) {
    const order = chosen.map((_, i) => chosen[(i + run) % chosen.length])
    const { display, proc: xvfb } = await startXvfb()
    try {
      for (const name of order) {
        try {
          const r = await measure(name, display, url)
          results[name][run] = r
          console.error(`run ${run + 1} ${SUBJECTS[name].label}: first ${r.a.first.toFixed(0)} ms, form ${r.a.form.toFixed(0)} ms, sign-in ${r.a.signin.toFixed(0)} ms, ` +
            `login ${mib(r.a.mem.login).toFixed(0)} MiB, +4 ${mib(r.a.mem.windows4).toFixed(0)} MiB, +8 ${mib(r.a.mem.windows8).toFixed(0)} MiB; ` +
            `second start form ${r.b.form.toFixed(0)} ms, sign-in ${r.b.signin.toFixed(0)} ms`)
        } catch (error) {
          failures.push({ run: run + 1, name, error: String(error?.message ?? error) })
          console.error(`run ${run + 1} ${SUBJECTS[name].label}: FAILED ${error?.message ?? error}`)
        }
      }
    } finally {
      xvfb.kill()
      await sleep(300)
    }
  }
} finally {
  await site?.close()
  await marks.close()
  await service.stop()
}

console.log(`\n${RUNS} runs, settle ${SETTLE_MS} ms, browsers served ${FROM_FILES ? 'from files' : 'by a local static server'}; median (min–max)`)
printTable(results)
printTimeline(results)
printGoals(results)
const viewports = Object.fromEntries(chosen.map((n) => [n, results[n].find(Boolean)?.a.sizes]))
console.log('\ninner window sizes seen (first run of each subject):')
const sizeText = (v) => (Array.isArray(v) ? v.join('×') : v || '?')
for (const [n, s] of Object.entries(viewports)) console.log(`  ${pad(SUBJECTS[n].label, 30)} ${s ? Object.entries(s).map(([k, v]) => `${k} ${sizeText(v)}`).join(', ') : '—'}`)
if (failures.length) console.log(`\nfailed starts: ${failures.map((f) => `run ${f.run} ${f.name}: ${f.error}`).join('; ')}`)
const file = path.join(benchDir, `compare-${new Date().toISOString().replace(/[:.]/g, '-')}.json`)
writeFileSync(file, JSON.stringify({ runs: RUNS, settleMs: SETTLE_MS, fromFiles: FROM_FILES, subjects: chosen, results, failures }, null, 1))
console.log(`\nall figures: ${file}`)
if (failures.length) process.exitCode = 1
