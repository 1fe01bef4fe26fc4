// The end-to-end tests wait for conditions, never for a fixed time: a pause
// that is long enough on a quiet machine decides the outcome on a busy one.
import assert from 'node:assert/strict'
import { readdirSync, readFileSync } from 'node:fs'
import path from 'node:path'
import { test } from 'node:test'

const e2e = path.resolve(import.meta.dirname, '../../e2e')
const PAUSES = [/\bwaitForTimeout\(/, /\bdriver\.sleep\(/, /\bawait sleep\(\s*\d/]

function testFiles(dir) {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    if (entry.name === 'node_modules') return []
    const full = path.join(dir, entry.name)
    return entry.isDirectory() ? testFiles(full) : entry.name.endsWith('.test.mjs') ? [full] : []
  })
}

test('no end-to-end test pauses for a fixed time', () => {
  const found = testFiles(e2e).flatMap((file) =>
    readFileSync(file, 'utf8').split('\n').flatMap((line, i) =>
      PAUSES.some((p) => p.test(line)) ? [`${path.relative(e2e, file)}:${i + 1}: ${line.trim()}`] : [],
    ),
  )
  assert.deepEqual(found, [])
})
