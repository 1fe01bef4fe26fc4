// Every test runs with its console warnings and errors captured: output it
// did not expect (tests/helpers/console.ts) fails it.
import { afterEach, beforeEach } from 'vitest'
import { countCancelledRequests, startConsoleCapture, stopConsoleCapture } from '../helpers/console'

if (typeof globalThis.fetch === 'function') globalThis.fetch = countCancelledRequests(globalThis.fetch)

beforeEach(() => startConsoleCapture())

afterEach(() => {
  const unexpected = stopConsoleCapture()
  if (unexpected.length > 0) throw new Error(`unexpected console output:\n${unexpected.join('\n')}`)
})
