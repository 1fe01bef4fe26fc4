// The demo command (tools/run-demo.sh) as a user runs it, with the stand-in on
// the port of a build for a free loopback port (the default 8787 may be taken
// by another run on the same machine). The program itself is replaced by a small script in a
// build folder of the test's own, so that what is checked is the command:
// refusals, skipping an unchanged build, the printed sign-in names, the
// service up while the program runs and gone after it.
import assert from 'node:assert/strict'
import { execFile, spawn } from 'node:child_process'
import { chmod, mkdir, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises'
import net from 'node:net'
import os from 'node:os'
import path from 'node:path'
import { after, before, describe, test } from 'node:test'
import { promisify } from 'node:util'
import { freePort, hangMs, repoRoot, waitFor } from './harness.mjs'

const run = promisify(execFile)
const demo = path.join(repoRoot, 'tools/run-demo.sh')
const stampScript = path.join(repoRoot, 'tools/source-stamp.sh')

function startDemo(env, args = []) {
  const child = spawn('bash', [demo, ...args], { env: { ...process.env, ...env }, stdio: ['ignore', 'pipe', 'pipe'] })
  let stdout = ''
  let stderr = ''
  child.stdout.on('data', (d) => (stdout += d))
  child.stderr.on('data', (d) => (stderr += d))
  const done = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal, stdout, stderr })))
  return { child, done }
}

const runDemo = (env, args) => startDemo(env, args).done

function alive(pid) {
  try {
    process.kill(pid, 0)
    return true
  } catch {
    return false
  }
}

function portAccepts(port) {
  return new Promise((resolve) => {
    const socket = net.connect(port, '127.0.0.1')
    socket.once('connect', () => {
      socket.destroy()
      resolve(true)
    })
    socket.once('error', () => resolve(false))
  })
}

async function waitPortFree(port, ms = 5000) {
  const deadline = Date.now() + hangMs(ms)
  while (await portAccepts(port)) {
    if (Date.now() > deadline) return false
    await new Promise((r) => setTimeout(r, 100))
  }
  return true
}

async function stamp(dir, env = {}) {
  const { stdout } = await run('bash', [stampScript, ...(dir ? [dir] : [])], { env: { ...process.env, ...env } })
  return stdout.trim()
}

describe('demo command', () => {
  let scratch, buildDir, env, PORT
  const marker = () => path.join(scratch, 'program-ran')

  before(async () => {
    PORT = await freePort()
    scratch = await mkdtemp(path.join(os.tmpdir(), 'mirovel-demo-'))
    buildDir = path.join(scratch, 'build')
    await mkdir(path.join(buildDir, 'src'), { recursive: true })
    // Stands in for the program: records its arguments, what the service answered and
    // its process id; with --stay it keeps running.
    const program = path.join(buildDir, 'src/mirovel-desktop-v2')
    await writeFile(
      program,
      `#!/bin/sh\n{ echo "args: $*"; curl -fs http://127.0.0.1:${PORT}/api/health; echo; echo "pid: $$"; } > "${marker()}.part"\n` +
        `mv "${marker()}.part" "${marker()}"\n[ "$1" = --stay ] && exec sleep 60\nexit 0\n`,
    )
    await chmod(program, 0o755)
    env = {
      BUILD_DIR: buildDir,
      XDG_DATA_HOME: path.join(scratch, 'data'),
      LOCAL_SERVICE_PORT: '',
      VITE_API_BASE_URL: `http://127.0.0.1:${PORT}/api`,
    }
  })
  after(async () => {
    if (scratch) await rm(scratch, { recursive: true, force: true })
  })

  test('refuses a taken port and another LOCAL_SERVICE_PORT at once, without building or starting the program', async () => {
    const other = net.createServer((socket) => socket.destroy())
    await new Promise((resolve) => other.listen(PORT, '127.0.0.1', resolve))
    try {
      const taken = await runDemo(env)
      assert.equal(taken.code, 1)
      assert.match(taken.stderr, new RegExp(`^run-demo: port ${PORT} on 127\\.0\\.0\\.1 is already in use`))
      assert.doesNotMatch(taken.stdout + taken.stderr, /\n\s+at /, 'no stack trace')
    } finally {
      await new Promise((resolve) => other.close(resolve))
    }
    const port = await runDemo({ ...env, LOCAL_SERVICE_PORT: '9000' })
    assert.equal(port.code, 1)
    assert.match(port.stderr, /^run-demo: LOCAL_SERVICE_PORT=9000 cannot be used/)
    // a build with no address of its own talks to 8787, so its demo does
    const plain = await runDemo({ ...env, VITE_API_BASE_URL: '', LOCAL_SERVICE_PORT: '9000' })
    assert.equal(plain.code, 1)
    assert.match(plain.stderr, /the demo service always listens on port 8787\./)
    const remote = await runDemo({ ...env, VITE_API_BASE_URL: 'https://svc.example.cn/api' })
    assert.equal(remote.code, 1)
    assert.match(remote.stderr, /^run-demo: VITE_API_BASE_URL=https:\/\/svc\.example\.cn\/api is not a stand-in address/)
    await assert.rejects(readFile(marker()), { code: 'ENOENT' })
  })

  test('unchanged sources: no build; the sign-in names, the password setting, the service during the run and not after', async () => {
    await writeFile(path.join(buildDir, 'source-stamp'), `${await stamp(undefined, { VITE_API_BASE_URL: env.VITE_API_BASE_URL })}\n`)
    const result = await runDemo({ ...env, LOCAL_SERVICE_PORT: String(PORT) }, ['--first', 'second'])
    assert.equal(result.code, 0, result.stderr)
    assert.match(result.stdout, /nothing changed since the last build in .*; not building again/)
    for (const name of ['admin', 'manager', 'finance', 'staff', 'custom', 'rootmanager', 'nocodes']) {
      assert.match(result.stdout, new RegExp(`^  ${name} +\\S`, 'm'), name)
    }
    assert.match(result.stdout, /Password: the value of LOCAL_SERVICE_DEMO_PASSWORD .*\(default Qinghe@2026\)/)
    assert.ok(result.stdout.includes(path.join(scratch, 'data', 'mirovel-local-service', 'data.sqlite')))
    const seen = await readFile(marker(), 'utf8')
    assert.match(seen, /^args: --first second\n/)
    assert.match(seen, /"status":"ok"/)
    assert.ok(await waitPortFree(PORT), 'the service stops with the program')
    await rm(marker())
  })

  test('a demo that is stopped ends the program and the service with it', async () => {
    const { child, done } = startDemo(env, ['--stay'])
    // a loaded machine may need a minute to stamp the sources and start the service
    const deadline = Date.now() + hangMs(90000)
    let seen = ''
    try {
      while (!seen) {
        assert.ok(Date.now() < deadline, 'the program did not start')
        seen = await readFile(marker(), 'utf8').catch(() => '')
        if (!seen) await new Promise((r) => setTimeout(r, 100))
      }
    } finally {
      // never leave a demo holding the port for the tests after this one
      if (!seen) child.kill('SIGTERM')
    }
    const pid = Number(/^pid: (\d+)$/m.exec(seen)[1])
    assert.ok(alive(pid))
    child.kill('SIGTERM')
    assert.equal((await done).code, 143)
    assert.ok(await waitPortFree(PORT), 'the service stops with the demo')
    await waitFor('the program to stop with the demo', async () => !alive(pid), 5000)
    await rm(marker())
  })

  test('a service that cannot start ends the demo before the program', async () => {
    const result = await runDemo({ ...env, LOCAL_SERVICE_HOST: '0.0.0.0' })
    assert.equal(result.code, 1)
    assert.match(result.stderr, /loopback addresses only/)
    assert.match(result.stderr, new RegExp(`run-demo: the stand-in service did not start on port ${PORT} .*the program was not started`))
    await assert.rejects(readFile(marker()), { code: 'ENOENT' })
  })

  test('the source stamp follows contents and build settings, not ignored files', async () => {
    const repo = path.join(scratch, 'repo')
    await mkdir(repo)
    await run('git', ['init', '-q', repo])
    await writeFile(path.join(repo, '.gitignore'), 'out/\n')
    await writeFile(path.join(repo, 'a.txt'), 'one')
    await run('git', ['-C', repo, 'add', '.'])
    const first = await stamp(repo)
    assert.match(first, /^[0-9a-f]{64}$/)
    assert.equal(await stamp(repo), first)
    await mkdir(path.join(repo, 'out'))
    await writeFile(path.join(repo, 'out/x'), 'built')
    assert.equal(await stamp(repo), first, 'ignored files do not count')
    const seen = new Set([first])
    const changes = [
      ['a setting', () => stamp(repo, { VITE_API_BASE_URL: 'https://svc.example.cn/api' })],
      ['an edit', async () => (await writeFile(path.join(repo, 'a.txt'), 'two'), stamp(repo))],
      ['a new file', async () => (await writeFile(path.join(repo, 'b.txt'), ''), stamp(repo))],
      ['a deleted file', async () => (await rm(path.join(repo, 'a.txt')), stamp(repo))],
    ]
    for (const [name, change] of changes) {
      const next = await change()
      assert.ok(!seen.has(next), name)
      seen.add(next)
    }
    const plain = path.join(scratch, 'plain')
    await mkdir(plain)
    assert.equal(await stamp(plain), '', 'outside a git work tree nothing matches')
  })
})
