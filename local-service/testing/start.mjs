// Starts the stand-in for tests and benchmarks: its own process on a free
// loopback port, data in memory, test control on. The front end's unit tests,
// the browser and desktop end-to-end tests and the benchmarks all start it
// through here, so each test file has a service of its own and files can run
// side by side.
import { spawn } from 'node:child_process'
import { existsSync } from 'node:fs'
import { dirname, join, resolve } from 'node:path'
import { fileURLToPath } from 'node:url'

export const serviceDir = process.env.STAND_IN_DIR
  ? resolve(process.env.STAND_IN_DIR)
  : dirname(dirname(fileURLToPath(import.meta.url)))
export const standInAvailable = existsSync(join(serviceDir, 'package.json')) && process.env.SKIP_STAND_IN !== '1'
export const DEMO_PASSWORD = process.env.LOCAL_SERVICE_DEMO_PASSWORD || 'Qinghe@2026'

const KEEP_OUTPUT = 64 * 1024

/**
 * Starts one stand-in. `args` are extra service arguments (they come after the
 * defaults, so `--port N` wins over the free port), `env` extra environment.
 * Resolves once the service prints its LISTENING line.
 */
export async function startStandIn({ args = [], env = {}, timeoutMs = 60000 } = {}) {
  // node directly, not npm start: one process less to start and to end
  const child = spawn(process.execPath, ['--import', 'tsx', 'src/main.ts', '--memory', '--test-control', '--port', '0', ...args], {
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
    invalidateTokens: (username) => call('POST', 'invalidate-tokens', username ? { username } : {}),
    requests: () => call('GET', 'requests'),
    clearRequests: () => call('DELETE', 'requests'),
    // adds generated records to a family's main list (paging past 100 and 500)
    generate: (family, count) => call('POST', 'generate', { family, count }),
    // a family's own control operation, at /__control/<family>/<operation>
    family: (family, operation, body = {}) => call('POST', `${family}/${operation}`, body),
  }
}
