// The end-to-end tests wait for conditions, never for a fixed time: a pause
// that is long enough on a quiet machine decides the outcome on a busy one.
import assert from 'node:assert/strict'
import { readdirSync, readFileSync } from 'node:fs'
import path from 'node:path'
import { test } from 'node:test'

const e2e = path.resolve(import.meta.dirname, '../../e2e')
const PAUSES = [/\bwaitForTimeout\(/, /\bdriver\.sleep\(/, /\bawait sleep\(\s*\d/]

// a limit given as a bare number does not follow the one time scale (TEST_TIME_SCALE)
const BARE_LIMIT = /\btimeout:\s*\d/

function testFiles(dir, ending = '.test.mjs') {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    if (entry.name === 'node_modules') return []
    const full = path.join(dir, entry.name)
    return entry.isDirectory() ? testFiles(full, ending) : entry.name.endsWith(ending) ? [full] : []
  })
}

const lines = (files, pattern) =>
  files.flatMap((file) =>
    readFileSync(file, 'utf8').split('\n').flatMap((line, i) => (pattern(line) ? [`${path.relative(e2e, file)}:${i + 1}: ${line.trim()}`] : [])),
  )

test('no end-to-end test pauses for a fixed time', () => {
  assert.deepEqual(lines(testFiles(e2e), (line) => PAUSES.some((p) => p.test(line))), [])
})

test('every limit of the end-to-end tests and their helpers is on the time scale', () => {
  assert.deepEqual(lines(testFiles(e2e, '.mjs'), (line) => BARE_LIMIT.test(line)), [])
})

// hangMs is a function of the test, not of the page: inside script text sent to
// the page it must be interpolated, or the page meets an unknown name
function hangMsInScriptText(source) {
  const found = []
  const stack = ['code']
  let line = 1
  for (let i = 0; i < source.length; i++) {
    const c = source[i]
    const state = stack[stack.length - 1]
    if (c === '\n') line++
    if (state === 'code' || state === 'expr') {
      if (c === '/' && source[i + 1] === '/') { while (i < source.length && source[i] !== '\n') i++; line++; continue }
      if (c === '/' && source[i + 1] === '*') {
        const end = source.indexOf('*/', i + 2) === -1 ? source.length : source.indexOf('*/', i + 2)
        line += source.slice(i, end).split('\n').length - 1
        i = end + 1
        continue
      }
      if (c === '/' && /[(,=:[!&|?{};]\s*$|^\s*$|\breturn\s*$/.test(source.slice(Math.max(0, i - 40), i).split('\n').pop())) {
        // a regular expression: to its closing slash, outside a character class
        let inClass = false
        for (i++; i < source.length && (inClass || source[i] !== '/'); i++) {
          if (source[i] === '\\') i++
          else if (source[i] === '[') inClass = true
          else if (source[i] === ']') inClass = false
        }
        continue
      }
      if (c === "'" || c === '"') stack.push(c)
      else if (c === '`') stack.push('template')
      else if (c === '{' && state === 'expr') stack.push('expr')
      else if (c === '}' && state === 'expr') stack.pop()
    } else if (c === '\\') {
      i++
    } else if (state === 'template') {
      if (c === '`') stack.pop()
      else if (c === '$' && source[i + 1] === '{') { stack.push('expr'); i++ }
      else if (source.startsWith('hangMs(', i)) found.push(line)
    } else if (c === state) {
      stack.pop()
    } else if (source.startsWith('hangMs(', i)) {
      found.push(line)
    }
  }
  return found
}

test('hangMs is never named inside script text sent to the page', () => {
  const cases = [
    ['const s = `run(${hangMs(5)})`', []],
    ["x(`a\n  b({ timeout: hangMs(5) })`)", [2]],
    ["x('wait(hangMs(5))')", [1]],
    ['// hangMs( in a comment\nf(hangMs(5))', []],
    ["/** the page's\n limit */ f(hangMs(5))", []],
    ["const q = /[\"']/.test(x); f(hangMs(5)); const r = a / b / c", []],
  ]
  for (const [source, lines] of cases) assert.deepEqual(hangMsInScriptText(source), lines, source)
  const offending = testFiles(e2e, '.mjs').flatMap((file) =>
    hangMsInScriptText(readFileSync(file, 'utf8')).map((n) => `${path.relative(e2e, file)}:${n}`),
  )
  assert.deepEqual(offending, [])
})

// the product names its days in the agency's clock; a test's "today" from UTC or the
// machine's zone differs from it for hours of every day
test('the end-to-end tests take today from the agency clock', async () => {
  const { agencyDate } = await import(path.join(e2e, 'time.mjs'))
  for (const [at, day] of [['2026-12-17T15:59:59Z', '2026-12-17'], ['2026-12-17T16:00:00Z', '2026-12-18'], ['2026-12-31T23:00:00-05:00', '2027-01-01']]) {
    assert.equal(agencyDate(new Date(at)), day, at)
  }
  const machineDay = /new Date\(\)\.toISOString\(\)\.slice\(0, 10\)|\.getDate\(\)/
  assert.deepEqual(lines(testFiles(e2e, '.mjs'), (line) => machineDay.test(line)), [])
})

// a select's options are read from its own list (optionsOf, pickOption): a page-wide
// look at lists also meets the one of the last select while it fades out
test('browser tests read a select\'s options from its own list', () => {
  const files = testFiles(path.join(e2e, 'browser'), '.mjs').filter((f) => path.basename(f) !== 'support.mjs')
  assert.deepEqual(lines(files, (line) => /el-select-dropdown__item|\.el-select-dropdown[:\s'"]/.test(line)), [])
})
