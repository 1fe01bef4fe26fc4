// The one way unit tests wait: for a condition or an event, within the budget
// of tests/timeScale.ts, failing with what was awaited and what was seen last.
// The timers are the real ones, taken before any test fakes the clock, so a
// wait works the same under vi.useFakeTimers (it does not move that clock).
import { WAIT_BUDGET_MS } from '../timeScale'

const realSetTimeout = globalThis.setTimeout.bind(globalThis)
const realClearTimeout = globalThis.clearTimeout.bind(globalThis)
const realNow = Date.now.bind(Date)
const POLL_MS = 10

function describeSeen(seen: unknown): string {
  if (seen instanceof Error) return seen.message
  try {
    return typeof seen === 'string' ? seen : JSON.stringify(seen) ?? String(seen)
  } catch {
    return String(seen)
  }
}

function timedOut(what: string, budgetMs: number, seen: string, cause?: unknown): Error {
  const error = new Error(`waited ${budgetMs} ms for ${what}; last seen: ${seen}`, cause === undefined ? undefined : { cause })
  error.name = 'WaitTimeout'
  return error
}

/**
 * Calls `check` until it neither throws nor returns false, and gives what it
 * returned. An expect() inside is the usual check: its message is the reason.
 */
export async function waitUntil<T>(what: string, check: () => T | Promise<T>, budgetMs = WAIT_BUDGET_MS): Promise<Exclude<T, false>> {
  const deadline = realNow() + budgetMs
  let seen: unknown = '(not checked yet)'
  for (;;) {
    try {
      // a check that itself hangs is cut off at the deadline too
      const value = await within(what, Promise.resolve().then(check), () => `a check still running (before it: ${describeSeen(seen)})`, Math.max(0, deadline - realNow()))
      if (value !== false) return value as Exclude<T, false>
      seen = false
    } catch (error) {
      if (error instanceof Error && error.name === 'WaitTimeout') throw error
      seen = error
    }
    if (realNow() >= deadline) throw timedOut(what, budgetMs, describeSeen(seen), seen instanceof Error ? seen : undefined)
    await new Promise((resolve) => realSetTimeout(resolve, POLL_MS))
  }
}

/** The promise's outcome, or a failure naming `what` once the budget is spent; `seen` tells what there was instead. */
export function within<T>(what: string, promise: Promise<T>, seen: () => string = () => '(nothing)', budgetMs = WAIT_BUDGET_MS): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    const timer = realSetTimeout(() => reject(timedOut(what, budgetMs, seen())), budgetMs)
    promise.then(
      (value) => {
        realClearTimeout(timer)
        resolve(value)
      },
      (error: unknown) => {
        realClearTimeout(timer)
        reject(error)
      },
    )
  })
}

interface TestWindow {
  happyDOM?: { waitUntilComplete(): Promise<void> }
}

/** Every request (and timer) the test DOM has under way has ended: a barrier after a held answer is released. */
export function domSettled(): Promise<void> {
  const dom = (globalThis.window as unknown as TestWindow | undefined)?.happyDOM
  if (!dom) throw new Error('domSettled needs the happy-dom test environment')
  return within('the requests and timers under way in the test DOM to end', dom.waitUntilComplete())
}
