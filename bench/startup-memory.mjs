#!/usr/bin/env node
// Start-up time and memory of the desktop host against Debian's WebKitGTK
// MiniBrowser and `chromium --app`, all showing the same front-end build.
//
// Time: from spawning the process to the start-up page's first script,
// which reports itself to a small HTTP server here. Memory: total PSS of the
// process and all its descendants, a few seconds after that. A second host
// case opens three secondary windows from the page and measures again.
//
//   node bench/startup-memory.mjs [--runs 3] [--settle-ms 3000] [--skip-build]
//
// The host needs the marker compiled in, so a variant is built into
// build-bench/ from a copy of web/dist (the regular build is untouched).
import { execFileSync, spawn } from 'node:child_process'
import { cp, mkdir, readFile, readdir, rm, writeFile } from 'node:fs/promises'
import http from 'node:http'
import path from 'node:path'
import { fileURLToPath } from 'node:url'
import { baseEnv, descendants, freshHome, sleep, startXvfb } from '../e2e/desktop/harness.mjs'

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..')
const argv = process.argv.slice(2)
const opt = (name, fallback) => {
  const i = argv.indexOf(name)
  return i >= 0 ? argv[i + 1] : fallback
}
const RUNS = Number(opt('--runs', 3))
const SETTLE_MS = Number(opt('--settle-ms', 3000))
const PORT = Number(opt('--port', 47311))
const SECONDARY = 3
const MINIBROWSER = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser'
const benchDir = path.join(root, 'build-bench')
const benchDist = path.join(benchDir, 'bench-dist')
const hostBinary = path.join(benchDir, 'src/mirovel-desktop-v2')

// The marker goes before the page's first script. In the host's main window
// it also asks this server how many secondary windows to open.
const marker = `<script>(function () {
  var u = 'http://127.0.0.1:${PORT}', b = window.__hostBridge;
  new Image().src = u + '/mark?label=' + encodeURIComponent(b ? b.label : 'browser') + '&r=' + Math.random();
  if (b && b.label === 'main') fetch(u + '/mode').then(function (r) { return r.text() }).then(function (n) {
    for (var i = 0; i < Number(n); i++) b.invoke('plugin:webview|create_webview_window', { options: {
      label: 'dialog-bench-' + Date.now() + '-' + i, url: '/#/desktop-dialog/bench', title: 'bench', width: 800, height: 600 } });
  });
})()</script>`

async function prepare() {
  await rm(benchDist, { recursive: true, force: true })
  await mkdir(benchDir, { recursive: true })
  await cp(path.join(root, 'web/dist'), benchDist, { recursive: true })
  const indexPath = path.join(benchDist, 'index.html')
  const index = await readFile(indexPath, 'utf8')
  const at = index.indexOf('<script')
  if (at < 0) throw new Error('the start-up page has no script')
  await writeFile(indexPath, index.slice(0, at) + marker + '\n    ' + index.slice(at))
  if (!argv.includes('--skip-build')) {
    execFileSync('cmake', ['-S', root, '-B', benchDir, '-G', 'Ninja', '-DCMAKE_BUILD_TYPE=Release',
      '-DHOST_BUILD_TESTS=OFF', `-DWEB_DIST_DIR=${benchDist}`], { stdio: ['ignore', 'ignore', 'inherit'] })
    execFileSync('cmake', ['--build', benchDir, '--target', 'mirovel-desktop-v2', '--parallel', '4'],
      { stdio: ['ignore', 'ignore', 'inherit'] })
  }
}

// --- the mark server --------------------------------------------------------
let waiting = []
let mode = '0'
const server = http.createServer((req, res) => {
  const url = new URL(req.url, 'http://x')
  res.setHeader('Access-Control-Allow-Origin', '*')
  if (url.pathname === '/mark') {
    const label = url.searchParams.get('label')
    const t = performance.now()
    for (const w of waiting) w(label, t)
    res.setHeader('Content-Type', 'image/gif')
    res.end(Buffer.from('R0lGODlhAQABAAAAACw=', 'base64'))
  } else if (url.pathname === '/mode') {
    res.end(mode)
  } else {
    res.statusCode = 404
    res.end()
  }
})

function waitMarks(count, filter, timeoutMs = 30000) {
  return new Promise((resolve, reject) => {
    const times = []
    const timer = setTimeout(() => reject(new Error(`only ${times.length} of ${count} marks`)), timeoutMs)
    const w = (label, t) => {
      if (!filter(label)) return
      times.push(t)
      if (times.length === count) {
        clearTimeout(timer)
        waiting = waiting.filter((x) => x !== w)
        resolve(times)
      }
    }
    waiting.push(w)
  })
}

async function pssKiB(pid) {
  let total = 0
  const procs = [{ pid }, ...(await descendants(pid))]
  for (const p of procs) {
    try {
      const text = await readFile(`/proc/${p.pid}/smaps_rollup`, 'utf8')
      total += Number(text.match(/^Pss:\s+(\d+) kB/m)[1])
    } catch {}
  }
  return { total, processes: procs.length }
}

const subjects = {
  host: (home) => ({ cmd: hostBinary, args: [] }),
  'host + 3 windows': (home) => ({ cmd: hostBinary, args: [], secondary: SECONDARY }),
  minibrowser: (home) => ({
    cmd: MINIBROWSER,
    args: ['--allow-file-access-from-file-urls=true', `file://${benchDist}/index.html`],
  }),
  'chromium --app': (home) => ({
    cmd: '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--allow-file-access-from-files', '--window-size=1160,638',
      `--user-data-dir=${path.join(home.dir, 'chromium')}`, `--app=file://${benchDist}/index.html`],
  }),
}

async function measure(name) {
  const { display, proc: xvfb } = await startXvfb()
  const home = await freshHome('mirovel-bench-')
  const s = subjects[name](home)
  mode = String(s.secondary || 0)
  const env = baseEnv(display, home.env, {})
  const first = waitMarks(1, (l) => l === 'main' || l === 'browser')
  const more = s.secondary ? waitMarks(s.secondary, (l) => l.startsWith('dialog-bench-'), 60000) : null
  const t0 = performance.now()
  const proc = spawn(s.cmd, s.args, { env, detached: true, stdio: 'ignore' })
  try {
    const [t] = await first
    if (more) await more
    await sleep(SETTLE_MS)
    const pss = await pssKiB(proc.pid)
    return { ms: t - t0, pssKiB: pss.total, processes: pss.processes }
  } finally {
    try { process.kill(-proc.pid, 'SIGKILL') } catch {}
    xvfb.kill()
    await sleep(300)
    await rm(home.dir, { recursive: true, force: true })
  }
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b)
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2
}

await prepare()
await new Promise((r) => server.listen(PORT, '127.0.0.1', r))
const results = Object.fromEntries(Object.keys(subjects).map((k) => [k, []]))
try {
  for (let run = 0; run < RUNS; run++) {
    for (const name of Object.keys(subjects)) {
      const r = await measure(name)
      results[name].push(r)
      console.error(`run ${run + 1} ${name}: ${r.ms.toFixed(0)} ms, ${(r.pssKiB / 1024).toFixed(1)} MiB in ${r.processes} processes`)
    }
  }
} finally {
  server.close()
}

const summary = {}
for (const [name, rs] of Object.entries(results)) {
  summary[name] = { ms: median(rs.map((r) => r.ms)), pssMiB: median(rs.map((r) => r.pssKiB)) / 1024,
    processes: median(rs.map((r) => r.processes)), runs: rs.map((r) => ({ ms: Math.round(r.ms), pssMiB: +(r.pssKiB / 1024).toFixed(1) })) }
}
console.log('\nmedian of', RUNS, 'runs; settle', SETTLE_MS, 'ms')
console.log('subject'.padEnd(20), 'first script (ms)'.padStart(18), 'PSS (MiB)'.padStart(11), 'processes'.padStart(10))
for (const [name, s] of Object.entries(summary))
  console.log(name.padEnd(20), s.ms.toFixed(0).padStart(18), s.pssMiB.toFixed(1).padStart(11), String(s.processes).padStart(10))
const h = summary.host, mb = summary.minibrowser, ch = summary['chromium --app'], multi = summary['host + 3 windows']
const ratios = {
  'host / MiniBrowser, time (target <= 1.1)': h.ms / mb.ms,
  'host / MiniBrowser, memory (target <= 1.1)': h.pssMiB / mb.pssMiB,
  'host / chromium --app, time': h.ms / ch.ms,
  'host / chromium --app, memory': h.pssMiB / ch.pssMiB,
  'host + 3 windows / host, memory (target <= 1.5)': multi.pssMiB / h.pssMiB,
}
console.log('')
for (const [k, v] of Object.entries(ratios)) console.log(k.padEnd(50), v.toFixed(2))
if (argv.includes('--json')) console.log(JSON.stringify({ summary, ratios }, null, 2))
