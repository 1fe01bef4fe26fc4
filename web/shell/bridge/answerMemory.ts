// Answers kept per submission, so a window that asks again (after its own
// time-out, a lost answer or a second press) never makes the work run twice:
// a repeat gets the first answer, a repeat that arrives while the first is
// still being worked on waits for it. Only successes are kept: a failed
// submission may be tried again with the same key. Kept answers are the
// signed-in user's: another user's repeat of a key is judged afresh.
import { getActivePinia } from 'pinia'
import { useSessionStore } from '../../core/session/store'

/** What `answer` yields when the key was already answered for other values. */
export const ANSWERED_FOR_OTHER_VALUES = Symbol('answered for other values')

export interface AnswerMemoryOptions<A> {
  /** Whether an answer is kept for repeats (successes only). */
  keep: (answer: A) => boolean
  /** The copy that is kept and given to repeats (secrets removed). */
  stored?: (answer: A) => A
  /** At most this many kept answers; the oldest go first. */
  limit?: number
}

export interface AnswerMemory<A> {
  /**
   * The answer for `key`: the kept one, the running one's once it ends, or
   * `work`'s. `digest` names the submitted values; a key kept for other
   * values yields ANSWERED_FOR_OTHER_VALUES, and a repeat with other values
   * while the first runs waits for it first.
   */
  answer(key: string, digest: string, work: () => A | Promise<A>): Promise<A | typeof ANSWERED_FOR_OTHER_VALUES>
  /** The kept answers (for tests and diagnostics). */
  kept(): ReadonlyMap<string, { digest: string; result: A }>
}

export const ANSWER_MEMORY_LIMIT = 200

/** Whose kept answers a repeat may get (nobody's before the stores exist). */
function signedInUser(): string {
  return getActivePinia() ? useSessionStore().user.user_id : ''
}

/** The answer to a repeat whose key was already answered for other values. */
export const REPEAT_OTHER_VALUES_MESSAGE = '本次操作已经保存，请关闭窗口后重新发起新的操作'

/** Fields never kept in a remembered result. */
const SECRET_FIELD = /(password|passwd|secret|private|token|credential|api_?key|account_?(no|number)|card_?(no|number)|bank_?account|cvv|pin)$/i

export function withoutSecrets(value: unknown, depth = 0): unknown {
  if (depth > 6) return undefined
  if (Array.isArray(value)) return value.map((item) => withoutSecrets(item, depth + 1))
  if (value && typeof value === 'object') {
    const copy: Record<string, unknown> = {}
    for (const [key, member] of Object.entries(value)) {
      if (!SECRET_FIELD.test(key)) copy[key] = withoutSecrets(member, depth + 1)
    }
    return copy
  }
  return value
}

/** The values' entries sorted by name, as JSON text. */
export function valuesFingerprint(values: Record<string, unknown>): string {
  return JSON.stringify(Object.entries(values).sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0)))
}

/** A digest of the fingerprint, so the remembered entry holds no submitted value (passwords included). */
export async function fingerprintDigest(values: Record<string, unknown>): Promise<string> {
  const bytes = new TextEncoder().encode(valuesFingerprint(values))
  if (typeof crypto !== 'undefined' && crypto.subtle) {
    const digest = await crypto.subtle.digest('SHA-256', bytes)
    return Array.from(new Uint8Array(digest), (b) => b.toString(16).padStart(2, '0')).join('')
  }
  // no digest service (not a secure context): 64-bit FNV-1a, still never the values themselves
  let hash = 0xcbf29ce484222325n
  for (const byte of bytes) hash = BigInt.asUintN(64, (hash ^ BigInt(byte)) * 0x100000001b3n)
  return `fnv-${hash.toString(16)}`
}

export function createAnswerMemory<A>(options: AnswerMemoryOptions<A>): AnswerMemory<A> {
  const kept = new Map<string, { digest: string; result: A }>()
  const running = new Map<string, { digest: string; answer: Promise<A> }>()
  const stored = options.stored ?? ((answer: A) => answer)
  const limit = Math.max(1, options.limit ?? ANSWER_MEMORY_LIMIT)

  function keep(key: string, digest: string, answer: A): void {
    kept.delete(key)
    kept.set(key, { digest, result: stored(answer) })
    while (kept.size > limit) kept.delete(kept.keys().next().value as string)
  }

  async function answer(asked: string, digest: string, work: () => A | Promise<A>): Promise<A | typeof ANSWERED_FOR_OTHER_VALUES> {
    const key = `${signedInUser()}\n${asked}`
    for (;;) {
      const done = kept.get(key)
      if (done) return done.digest === digest ? done.result : ANSWERED_FOR_OTHER_VALUES
      const first = running.get(key)
      if (!first) break
      if (first.digest === digest) {
        const result = await first.answer
        return options.keep(result) ? stored(result) : result
      }
      // other values: the first decides whether this one may still run
      await first.answer.catch(() => undefined)
    }
    // from the look-up to here nothing waits, so a second arrival sees this one running
    const answer = (async () => work())()
    running.set(key, { digest, answer })
    try {
      const result = await answer
      if (options.keep(result)) keep(key, digest, result)
      return result
    } finally {
      running.delete(key)
    }
  }

  return { answer, kept: () => kept }
}
