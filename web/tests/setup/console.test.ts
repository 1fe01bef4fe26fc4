// The console guard every test runs under (tests/setup/console.ts).
import { expect, test } from 'vitest'
import { expectConsole, startConsoleCapture, stopConsoleCapture } from '../helpers/console'

test('output nobody expected is reported; expected output is not; a missing expectation fails', async () => {
  console.warn('[Vue warn]: Failed to resolve component: el-dialog')
  console.error(new Error('expected failure'))
  await expectConsole('error', /^Error: expected failure$/)
  expect(stopConsoleCapture()).toEqual(['console.warn: [Vue warn]: Failed to resolve component: el-dialog'])
  startConsoleCapture()
  await expect(expectConsole('error', /never logged/, { waitMs: 50 })).rejects.toThrow(/^waited 50 ms for console\.error output matching \/never logged\/; last seen: no output matching \/never logged\/; seen:\n\(nothing\)$/)
  await expect(expectConsole('error', /never logged/, { optional: true })).resolves.toEqual([])
})
