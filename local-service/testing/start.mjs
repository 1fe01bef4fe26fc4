// Starts the stand-in for tests and benchmarks: its own process on a free
// loopback port, data in memory, test control on. The front end's unit tests,
// the browser and desktop end-to-end tests and the benchmarks all start it
// through here. The service runs from one bundle of src/ (esbuild), built at
// the first start after src/ changed: compiling the TypeScript afresh in every
// process was most of a start.
import { spawn } from 'node:child_process'
import { createHash } from 'node:crypto'
import { closeSync, existsSync, mkdirSync, openSync, readdirSync, readFileSync, renameSync, rmSync, statSync, utimesSync, writeSync } from 'node:fs'
import { createRequire } from 'node:module'
import { dirname, join, relative, resolve } from 'node:path'
import { fileURLToPath } from 'node:url'

export const serviceDir = process.env.STAND_IN_DIR
  ? resolve(process.env.STAND_IN_DIR)
  : dirname(dirname(fileURLToPath(import.meta.url)))
export const standInAvailable = existsSync(join(serviceDir, 'package.json')) && process.env.SKIP_STAND_IN !== '1'
export const DEMO_PASSWORD = process.env.LOCAL_SERVICE_DEMO_PASSWORD || 'Qinghe@2026'

// Inside the service's node_modules, so the bundle finds better-sqlite3 (native, not bundled).
const bundleDir = join(serviceDir, 'node_modules', '.cache', 'stand-in')
const BUILD_OPTIONS = {
  entryPoints: [join(serviceDir, 'src', 'main.ts')],
  bundle: true,
  platform: 'node',
  format: 'esm',
  target: 'node20',
  external: ['better-sqlite3'],
  // the bundled CommonJS packages require node's own modules
  banner: { js: "import { createRequire as __standInRequire } from 'node:module'; const require = __standInRequire(import.meta.url);" },
  logLevel: 'silent',
}
const LOCK_WAIT_MS = 5 * 60 * 1000
const KEEP_OLD_BUNDLES_MS = 24 * 3600 * 1000

let bundling = null

/**
 * The bundle of the service as src/ is now: built once under a lock (other
 * starters, in this process or others, wait for it), then reused. A build that
 * fails rejects with esbuild's words; nothing falls back to another way.
 */
export function standInBundle() {
  bundling ??= buildBundle().finally(() => {
    bundling = null
  })
  return bundling
}

function sourceHash() {
  const hash = createHash('sha256')
  const esbuildVersion = requireFromService('esbuild/package.json').version
  hash.update(JSON.stringify({ BUILD_OPTIONS, esbuildVersion }))
  const files = []
  const walk = (dir) => {
    for (const entry of readdirSync(dir, { withFileTypes: true })) {
      const path = join(dir, entry.name)
      if (entry.isDirectory()) walk(path)
      else files.push(path)
    }
  }
  walk(join(serviceDir, 'src'))
  files.push(join(serviceDir, 'package-lock.json'))
  for (const file of files.sort()) {
    hash.update(`\0${relative(serviceDir, file)}\0`)
    hash.update(readFileSync(file))
  }
  return hash.digest('hex').slice(0, 16)
}

function requireFromService(name) {
  return createRequire(join(serviceDir, 'package.json'))(name)
}

async function buildBundle() {
  const file = join(bundleDir, `main-${sourceHash()}.mjs`)
  mkdirSync(bundleDir, { recursive: true })
  const lock = `${file}.lock`
  const waitUntil = Date.now() + LOCK_WAIT_MS
  for (;;) {
    if (existsSync(file)) {
      // in use: not one of the old bundles a later build clears away
      const now = new Date()
      utimesSync(file, now, now)
      return file
    }
    if (takeLock(lock)) break
    if (Date.now() > waitUntil) throw new Error(`the stand-in bundle ${file} was not built within ${LOCK_WAIT_MS / 1000} s (lock ${lock})`)
    await new Promise((r) => setTimeout(r, 50))
  }
  try {
    if (existsSync(file)) return file
    const temporary = `${file}.${process.pid}.tmp`
    try {
      await requireFromService('esbuild').build({ ...BUILD_OPTIONS, outfile: temporary })
    } catch (error) {
      rmSync(temporary, { force: true })
      throw new Error(`the stand-in bundle could not be built: ${error.message}`, { cause: error })
    }
    renameSync(temporary, file)
    clearOldBundles(file)
    return file
  } finally {
    rmSync(lock, { force: true })
  }
}

// The lock holds its builder's pid; one whose builder is gone is taken over.
// The bundle itself appears by a rename, so two builds at once (a lock taken
// over twice) only cost time.
function takeLock(lock) {
  try {
    const fd = openSync(lock, 'wx')
    writeSync(fd, String(process.pid))
    closeSync(fd)
    return true
  } catch (error) {
    if (error.code !== 'EEXIST') throw error
  }
  let holder = NaN
  try {
    holder = Number(readFileSync(lock, 'utf8'))
  } catch {
    return false // released meanwhile
  }
  if (holder > 0 && processAlive(holder)) return false
  // a lock file just made may not hold its pid yet
  if (!(holder > 0) && Date.now() - statMs(lock) < 5000) return false
  rmSync(lock, { force: true })
  return false
}

function processAlive(pid) {
  try {
    process.kill(pid, 0)
    return true
  } catch (error) {
    return error.code === 'EPERM'
  }
}

function statMs(path) {
  try {
    return statSync(path).mtimeMs
  } catch {
    return 0
  }
}

function clearOldBundles(keep) {
  for (const name of readdirSync(bundleDir)) {
    const path = join(bundleDir, name)
    if (path === keep || !/^main-[0-9a-f]+\.mjs$/.test(name)) continue
    if (Date.now() - statMs(path) > KEEP_OLD_BUNDLES_MS) rmSync(path, { force: true })
  }
}

const KEEP_OUTPUT = 64 * 1024

/**
 * Starts one stand-in. `args` are extra service arguments (they come after the
 * defaults, so `--port N` wins over the free port), `env` extra environment.
 * Resolves once the service prints its LISTENING line.
 */
export async function startStandIn({ args = [], env = {}, timeoutMs = 60000 } = {}) {
  const bundle = await standInBundle()
  // node directly, not npm start: one process less to start and to end
  const child = spawn(process.execPath, [bundle, '--memory', '--test-control', '--port', '0', ...args], {
    cwd: serviceDir,
    env: { ...process.env, ...env },
    stdio: ['ignore', 'pipe', 'pipe'],
    detached: true,
  })
  let output = ''
  const keep = (chunk) => {
    output += chunk
    if (output.length > KEEP_OUTPUT) output = output.slice(-KEEP_OUTPUT)
  }
  child.stderr.on('data', keep)
  const exited = new Promise((r) => child.once('exit', (code, signal) => r({ code, signal })))

  const url = await new Promise((resolveUrl, reject) => {
    let out = ''
    const timer = setTimeout(() => {
      stopGroup(child)
      reject(new Error(`the stand-in did not start in ${timeoutMs / 1000} s\n${output}`))
    }, timeoutMs)
    child.stdout.on('data', (chunk) => {
      keep(chunk)
      if (out === null) return
      out += chunk
      const match = /^LISTENING (http:\/\/\S+)$/m.exec(out)
      if (match) {
        out = null
        clearTimeout(timer)
        resolveUrl(match[1])
      }
    })
    child.once('error', (error) => {
      clearTimeout(timer)
      reject(error)
    })
    void exited.then(({ code, signal }) => {
      clearTimeout(timer)
      reject(new Error(`the stand-in exited (${signal ?? code}) before listening\n${output}`))
    })
  })

  return {
    url,
    port: Number(new URL(url).port),
    control: control(url),
    output: () => output,
    async stop() {
      if (child.exitCode !== null || child.signalCode !== null) return
      stopGroup(child)
      const ended = await Promise.race([exited, new Promise((r) => setTimeout(() => r(null), 5000))])
      if (ended === null) {
        stopGroup(child, 'SIGKILL')
        await exited
      }
    },
  }
}

function stopGroup(child, signal = 'SIGTERM') {
  try {
    process.kill(-child.pid, signal)
  } catch {
    try {
      child.kill(signal)
    } catch {
      // already gone
    }
  }
}

/** The stand-in's test control (`/__control`, local-service/README.md). */
export function control(url) {
  const call = async (method, path, body) => {
    const res = await fetch(`${url}/__control/${path}`, {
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
    release: () => call('POST', 'release'),
    held: () => call('GET', 'held'),
    invalidateTokens: (username) => call('POST', 'invalidate-tokens', username ? { username } : {}),
    requests: () => call('GET', 'requests'),
    clearRequests: () => call('DELETE', 'requests'),
    // adds generated records to a family's main list (paging past 100 and 500)
    generate: (family, count) => call('POST', 'generate', { family, count }),
    // a family's own control operation, at /__control/<family>/<operation>
    family: (family, operation, body = {}) => call('POST', `${family}/${operation}`, body),
  }
}
