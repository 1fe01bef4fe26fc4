// Console output of a test. Every warning and error a test causes is held
// back; the test names what it expects with `expectConsole`, and whatever it
// did not expect fails it (tests/setup/console.ts), so a passing run prints
// nothing that reads like a failure.
import nodeConsole from 'node:console'
import { format } from 'node:util'
import { vi } from 'vitest'
import { WAIT_BUDGET_MS } from '../timeScale'
import { waitUntil } from './wait'

export type ConsoleLevel = 'error' | 'warn'

interface Entry {
  level: ConsoleLevel
  text: string
  expected: boolean
}

let entries: Entry[] = []

// A request the app cancels (a changed session, a closed page) ends quietly in
// a browser; the test DOM logs each as "socket hang up". One such line is
// dropped for each request cancelled while it waited, and no more, so a
// connection the service really dropped still fails the test. The count
// outlives a test: the line can arrive in the next one.
let cancelledRequests = 0
const HANG_UP = 'socket hang up'

function isCancelNoise(level: ConsoleLevel, args: unknown[]): boolean {
  if (level !== 'error' || cancelledRequests === 0 || args.length !== 1) return false
  const [arg] = args
  if (!(arg instanceof Error) || arg.message !== HANG_UP) return false
  cancelledRequests -= 1
  return true
}

/** Counts the requests cancelled while they waited (tests/setup/console.ts wraps the test DOM's fetch with it). */
export function countCancelledRequests(fetcher: typeof fetch): typeof fetch {
  return (input, init) => {
    const signal = init?.signal ?? (input instanceof Request ? input.signal : undefined)
    const pending = fetcher(input, init)
    if (signal && !signal.aborted) {
      const cancelled = () => (cancelledRequests += 1)
      signal.addEventListener('abort', cancelled, { once: true })
      const done = () => signal.removeEventListener('abort', cancelled)
      pending.then(done, done)
    }
    return pending
  }
}

function textOf(args: unknown[]): string {
  // an error logged by itself reads as its stack in node; its message is what tests match
  return args.map((arg) => (arg instanceof Error ? `${arg.name}: ${arg.message}` : format('%s', arg))).join(' ')
}

// The test's console, and node's own one, to which happy-dom writes what a
// browser would show in its console (failed requests, network errors).
function consoles(): Console[] {
  return globalThis.console === nodeConsole ? [nodeConsole] : [globalThis.console, nodeConsole]
}

export function startConsoleCapture(): void {
  entries = []
  for (const target of consoles()) {
    for (const level of ['error', 'warn'] as const) {
      vi.spyOn(target, level).mockImplementation((...args: unknown[]) => {
        if (isCancelNoise(level, args)) return
        entries.push({ level, text: textOf(args), expected: false })
      })
    }
  }
}

/** Ends the capture; gives the lines no test expected. */
export function stopConsoleCapture(): string[] {
  const unexpected = entries.filter((e) => !e.expected).map((e) => `console.${e.level}: ${e.text}`)
  entries = []
  for (const target of consoles()) {
    for (const level of ['error', 'warn'] as const) {
      const current = target[level] as unknown
      if (vi.isMockFunction(current)) current.mockRestore()
    }
  }
  return unexpected
}

export interface ExpectConsoleOptions {
  /** How long to wait for output that arrives late (a network error after an abort); the wait budget unless given. */
  waitMs?: number
  /** Accept matching lines that are there, without requiring any (races between an answer and an abort). */
  optional?: boolean
}

/**
 * Expects output matching each pattern (in any order). Marks every matching
 * line as expected and returns the matched texts.
 */
export async function expectConsole(
  level: ConsoleLevel,
  patterns: RegExp | RegExp[],
  { waitMs = WAIT_BUDGET_MS, optional = false }: ExpectConsoleOptions = {},
): Promise<string[]> {
  const list = Array.isArray(patterns) ? patterns : [patterns]
  if (!optional) {
    await waitUntil(`console.${level} output matching ${list.join(', ')}`, () => {
      const missing = list.filter((p) => !entries.some((e) => e.level === level && p.test(e.text)))
      if (missing.length === 0) return
      const seen = entries.map((e) => `console.${e.level}: ${e.text}`).join('\n') || '(nothing)'
      throw new Error(`no output matching ${missing.join(', ')}; seen:\n${seen}`)
    }, waitMs)
  }
  const matched: string[] = []
  for (const e of entries) {
    if (e.level === level && list.some((p) => p.test(e.text))) {
      e.expected = true
      matched.push(e.text)
    }
  }
  return matched
}

/** The line the test DOM logs, as a browser does, for an answer that is not ok. */
export function notOkAnswer(method: string, path: string, status: number): RegExp {
  return new RegExp(`^${method} http://127\\.0\\.0\\.1:\\d+${path.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')} ${status} `)
}
