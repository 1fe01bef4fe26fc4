// Every test runs with its console warnings and errors captured: output it
// did not expect (tests/helpers/console.ts) fails it.
import { afterEach, beforeEach } from 'vitest'
import { countCancelledRequests, startConsoleCapture, stopConsoleCapture } from '../helpers/console'

// once: files that share a worker run this set-up each, and each cancel must count once
const counted = Symbol.for('mirovel.countedFetch')
if (typeof globalThis.fetch === 'function' && !(counted in globalThis.fetch)) {
  globalThis.fetch = Object.assign(countCancelledRequests(globalThis.fetch), { [counted]: true })
}

beforeEach(() => startConsoleCapture())

afterEach(() => {
  const unexpected = stopConsoleCapture()
  if (unexpected.length > 0) throw new Error(`unexpected console output:\n${unexpected.join('\n')}`)
})
