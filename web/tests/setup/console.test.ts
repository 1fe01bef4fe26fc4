// The console guard every test runs under (tests/setup/console.ts).
import { expect, test } from 'vitest'
import { countCancelledRequests, expectConsole, startConsoleCapture, stopConsoleCapture } from '../helpers/console'

test('output nobody expected is reported; expected output is not; a missing expectation fails', async () => {
  console.warn('[Vue warn]: Failed to resolve component: el-dialog')
  console.error(new Error('expected failure'))
  await expectConsole('error', /^Error: expected failure$/)
  expect(stopConsoleCapture()).toEqual(['console.warn: [Vue warn]: Failed to resolve component: el-dialog'])
  startConsoleCapture()
  await expect(expectConsole('error', /never logged/, { waitMs: 50 })).rejects.toThrow(/^waited 50 ms for console\.error output matching \/never logged\/; last seen: no output matching \/never logged\/; seen:\n\(nothing\)$/)
  await expect(expectConsole('error', /never logged/, { optional: true })).resolves.toEqual([])
})

test('the test DOM\'s line for a request the app cancelled is dropped once per cancel; another hang-up is reported', async () => {
  let settle = () => {}
  const waiting = () => new Promise<Response>((resolve) => (settle = () => resolve(new Response(null))))
  const fetcher = countCancelledRequests(waiting)
  const controller = new AbortController()
  void fetcher('http://127.0.0.1:9/a', { signal: controller.signal })
  controller.abort()
  // answered before any cancel: nothing to drop for it
  const answered = fetcher('http://127.0.0.1:9/b', { signal: new AbortController().signal })
  settle()
  await answered
  console.error(new Error('socket hang up'))
  console.error(new Error('socket hang up'))
  console.error('socket hang up')
  expect(stopConsoleCapture()).toEqual(['console.error: Error: socket hang up', 'console.error: socket hang up'])
  startConsoleCapture()
})
