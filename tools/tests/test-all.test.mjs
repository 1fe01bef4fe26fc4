// The test command's limits, on a scratch copy of it with small made-up
// suites: a suite that runs too long is stopped and reported, what a suite
// leaves running (in its own session, as the stand-in and the browsers are)
// is ended, a stuck build stops the run, and an interrupted run ends its
// suites.
import { after, describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { spawn } from 'node:child_process'
import { chmod, copyFile, mkdir, mkdtemp, rm, writeFile } from 'node:fs/promises'
import { existsSync, readdirSync, readFileSync } from 'node:fs'
import { availableParallelism, tmpdir } from 'node:os'
import { join, resolve } from 'node:path'

const testAll = resolve(import.meta.dirname, '../test-all.sh')
const scratch = await mkdtemp(join(tmpdir(), 'test-all-'))
after(() => rm(scratch, { recursive: true, force: true }))

// Each case gets a tag; its left-behind sleepers carry it on the command
// line, so the checks find exactly this case's processes.
let cases = 0
async function scratchRoot(build, suites) {
  const root = join(scratch, `root${++cases}`)
  await mkdir(join(root, 'tools/test.d'), { recursive: true })
  await copyFile(testAll, join(root, 'tools/test-all.sh'))
  const tag = `${process.pid}${cases}`
  const write = async (file, body) => {
    await writeFile(file, `#!/usr/bin/env bash\n${body.replaceAll('TAG', tag)}\n`)
    await chmod(file, 0o755)
  }
  await write(join(root, 'tools/build.sh'), build)
  for (const [name, body] of Object.entries(suites)) await write(join(root, `tools/test.d/${name}.sh`), body)
  return { root, tag }
}

function run(root, env = {}, { onStart } = {}) {
  return new Promise((resolveRun) => {
    const child = spawn('bash', [join(root, 'tools/test-all.sh')], {
      env: { ...process.env, E2E_SCREENSHOT_DIR: join(root, 'shots'), TEST_LANES: '2', ...env },
      stdio: ['ignore', 'pipe', 'pipe'],
    })
    let out = ''
    child.stdout.on('data', (d) => (out += d))
    child.stderr.on('data', (d) => (out += d))
    onStart?.(child, () => out)
    child.on('exit', (code, signal) => resolveRun({ code, signal, out }))
  })
}

/** Live processes whose command line holds the tag. */
function tagged(tag) {
  const found = []
  for (const pid of readdirSync('/proc').filter((p) => /^\d+$/.test(p))) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8')
      if (stat.slice(stat.lastIndexOf(')') + 2).startsWith('Z')) continue
      if (readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes(tag)) found.push(pid)
    } catch {
      // gone meanwhile
    }
  }
  return found
}

// `sleep TAG` would not parse: the sleepers sleep a long number ending in the tag.
const sleeper = 'setsid sleep 9TAG >/dev/null 2>&1 &'

describe('test command limits', () => {
  const table = [
    {
      name: 'a passing suite that leaves a server running: passes, the server is ended',
      suites: { 'a-passes': `${sleeper}\necho done` },
      code: 1 - 1,
      out: [/::: a-passes left processes running, ended: sleep/, /::: a-passes passed in/, /all suites passed/],
    },
    {
      name: 'a suite past its limit: stopped, failed, its processes ended; the other suite still runs',
      env: { TEST_SUITE_TIMEOUT: '3' },
      suites: { 'b-hangs': `${sleeper}\necho started\nsleep 8TAG`, 'c-passes': 'echo fine' },
      code: 1,
      out: [/started\n::: b-hangs stopped after 3 s \(TEST_SUITE_TIMEOUT\)/, /::: b-hangs FAILED in [3-9] s/, /::: c-passes passed/, /failed suites: b-hangs$/m],
    },
    {
      name: 'a failing suite: the run fails, and its end repeats the failure and the last lines',
      suites: {
        'd-fails': `echo "\x1b[41m FAIL \x1b[49m tests/x.test.ts > a case"; echo "Error: Test timed out"; for i in $(seq 40); do echo "line $i"; done; exit 3`,
        'e-passes': 'true',
      },
      code: 1,
      out: [
        /::: d-fails FAILED/,
        /::: e-passes passed/,
        /::: d-fails, its failures again:\n FAIL  tests\/x\.test\.ts > a case\nError: Test timed out\n/,
        /::: d-fails, its last lines:\n(line \d+\n){24}line 40\nfailed suites: d-fails$/m,
      ],
    },
    {
      name: 'a stuck build: stopped, no suite runs',
      env: { TEST_BUILD_TIMEOUT: '2' },
      build: `${sleeper}\nsleep 8TAG`,
      suites: { 'f-never': 'echo ran' },
      code: 1,
      out: [/build stopped after 2 s \(TEST_BUILD_TIMEOUT\)\nbuild failed/],
      absent: /ran|::: f-never/,
    },
  ]
  for (const c of table) {
    test(c.name, async () => {
      const { root, tag } = await scratchRoot(c.build ?? 'echo built', c.suites)
      const { code, out } = await run(root, c.env)
      assert.equal(code, c.code, out)
      for (const pattern of c.out) assert.match(out, pattern)
      if (c.absent) assert.doesNotMatch(out, c.absent)
      assert.deepEqual(tagged(tag), [], `left running:\n${out}`)
    })
  }

  test('the lanes share the cores, the load runs beside the suites and ends with the run', async () => {
    // each suite reports its share and the loaders running beside it (they carry the run's marker)
    const report = 'run=${MIROVEL_TEST_RUN%%-*}; echo "cores $TEST_CORES scale $TEST_TIME_SCALE"; echo "loaders $(grep -lsz "^MIROVEL_TEST_RUN=$run-load$" /proc/[0-9]*/environ | cut -d/ -f3 | tr "\\n" " ")"'
    const { root } = await scratchRoot('echo built', { 'j-reports': report })
    const { code, out } = await run(root, { TEST_LOAD: '2', TEST_TIME_SCALE: '3' })
    assert.equal(code, 0, out)
    const share = Math.max(1, Math.floor(availableParallelism() / 2))
    assert.match(out, new RegExp(`cores ${share} scale 3\n`))
    const loaders = /loaders ((?:\d+ )*)/.exec(out)[1].trim().split(' ').filter(Boolean)
    assert.equal(loaders.length, 2, out)
    for (const pid of loaders) assert.equal(existsSync(`/proc/${pid}`), false, `loader ${pid} still running`)
  })

  test('a failing or an interrupted run ends its load too', async () => {
    // the suite lists the loaders beside it into a file of its scratch root, then fails or waits
    const list = 'run=${MIROVEL_TEST_RUN%%-*}; grep -lsz "^MIROVEL_TEST_RUN=$run-load$" /proc/[0-9]*/environ | cut -d/ -f3 | tr "\\n" " " >"$(dirname "$0")/../../loaders.part"; mv "$(dirname "$0")/../../loaders.part" "$(dirname "$0")/../../loaders"'
    for (const [end, code] of [['exit 1', 1], ['sleep 8TAG', 130]]) {
      const { root, tag } = await scratchRoot('echo built', { 'l-loaded': `${list}\n${end}` })
      const listed = join(root, 'loaders')
      const { code: got, out } = await run(root, { TEST_LOAD: '2' }, {
        onStart: (child) => {
          if (code !== 130) return
          const poll = setInterval(() => {
            if (existsSync(listed)) {
              clearInterval(poll)
              child.kill('SIGTERM')
            }
          }, 100)
          child.on('exit', () => clearInterval(poll))
        },
      })
      assert.equal(got, code, out)
      const loaders = readFileSync(listed, 'utf8').trim().split(' ').filter(Boolean)
      assert.equal(loaders.length, 2, out)
      for (const pid of loaders) assert.equal(existsSync(`/proc/${pid}`), false, `loader ${pid} still running after ${end}`)
      assert.deepEqual(tagged(tag), [], out)
    }
  })

  test('a load or a time scale that is not a small whole number is refused before the build', async () => {
    for (const env of [{ TEST_LOAD: 'x' }, { TEST_LOAD: '65' }, { TEST_TIME_SCALE: '0' }, { TEST_TIME_SCALE: '1.5' }]) {
      const { root } = await scratchRoot('echo built', { 'k-never': 'echo ran' })
      const { code, out } = await run(root, env)
      assert.equal(code, 2, out)
      assert.doesNotMatch(out, /built|ran/)
    }
  })

  test('a run interrupted during the build ends at once, with what the build started', async () => {
    const { root, tag } = await scratchRoot(`${sleeper}\nsleep 8TAG`, { 'i-never': 'echo ran' })
    const started = Date.now()
    const { code, out } = await run(root, {}, {
      onStart: (child) => {
        const poll = setInterval(() => {
          if (tagged(tag).length >= 2) {
            clearInterval(poll)
            child.kill('SIGTERM')
          }
        }, 100)
        child.on('exit', () => clearInterval(poll))
      },
    })
    assert.equal(code, 130, out)
    assert.doesNotMatch(out, /ran|::: i-never/)
    // the build would have slept for over a day
    assert.ok(Date.now() - started < 60000, out)
    assert.deepEqual(tagged(tag), [], out)
  })

  test('an interrupted run ends every suite, also what they started in sessions of their own', async () => {
    const { root, tag } = await scratchRoot('echo built', { 'g-waits': `${sleeper}\nsleep 8TAG`, 'h-waits': `${sleeper}\nsleep 7TAG` })
    const { code, out } = await run(root, {}, {
      onStart: (child, output) => {
        const poll = setInterval(() => {
          // both suites and their detached sleepers are up
          if (tagged(tag).length >= 4) {
            clearInterval(poll)
            child.kill('SIGTERM')
          }
        }, 100)
        child.on('exit', () => clearInterval(poll))
        void output
      },
    })
    assert.equal(code, 130, out)
    assert.match(out, /interrupted; ending the suites/)
    assert.deepEqual(tagged(tag), [], out)
  })
})
