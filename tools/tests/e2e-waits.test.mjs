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
