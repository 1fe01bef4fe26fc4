// Answers kept per submission key, on a controlled clock: the work takes 30 s
// (the window's own limit), repeats arrive before and after it ends, by the same user or another.
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest'
import { createPinia, setActivePinia } from 'pinia'
import { useSessionStore } from '../../../core/session/store'
import { ANSWERED_FOR_OTHER_VALUES, createAnswerMemory } from '../../../shell/bridge/answerMemory'

type Answer = { success: boolean; message: string; secret?: string }
const WORK_MS = 30_000

beforeEach(() => vi.useFakeTimers())
afterEach(() => vi.useRealTimers())

/** `value` once the fake clock has gone on by `ms`. */
function onTheClock<T>(ms: number, value: T): Promise<T> {
  let resolve!: (value: T) => void
  const promise = new Promise<T>((settle) => (resolve = settle))
  setTimeout(() => resolve(value), ms)
  return promise
}

function setup(outcomes: Answer[], limit?: number) {
  const runs: string[] = []
  const memory = createAnswerMemory<Answer>({
    keep: (a) => a.success,
    stored: ({ secret: _secret, ...rest }) => rest,
    ...(limit ? { limit } : {}),
  })
  const ask = (key: string, digest = 'd1') =>
    memory.answer(key, digest, () => {
      runs.push(`${key}:${digest}`)
      const outcome = outcomes[runs.length - 1] ?? { success: true, message: '再次执行' }
      return onTheClock(WORK_MS, outcome)
    })
  return { memory, runs, ask }
}

describe('answer memory', () => {
  test('a repeat while the first runs waits for it; one after it gets the kept answer; the work runs once', async () => {
    const { runs, ask } = setup([{ success: true, message: '已保存', secret: 'pw' }])
    const first = ask('k')
    await vi.advanceTimersByTimeAsync(WORK_MS - 1)
    let waited: Answer | symbol | undefined
    void ask('k').then((a) => (waited = a))
    await vi.advanceTimersByTimeAsync(0)
    expect(waited).toBeUndefined()
    await vi.advanceTimersByTimeAsync(1)
    expect(await first).toEqual({ success: true, message: '已保存', secret: 'pw' })
    expect(waited).toEqual({ success: true, message: '已保存' })
    expect(await ask('k')).toEqual({ success: true, message: '已保存' })
    expect(runs).toEqual(['k:d1'])
  })

  test('other values: refused once the key is kept; while it runs they wait, then are refused', async () => {
    const { runs, ask } = setup([{ success: true, message: '已保存' }])
    const first = ask('k')
    const other = ask('k', 'd2')
    await vi.advanceTimersByTimeAsync(WORK_MS)
    await first
    expect(await other).toBe(ANSWERED_FOR_OTHER_VALUES)
    expect(await ask('k', 'd2')).toBe(ANSWERED_FOR_OTHER_VALUES)
    expect(runs).toEqual(['k:d1'])
  })

  test('a failure is not kept: a repeat with the same key runs again, with other values too', async () => {
    const { runs, ask } = setup([{ success: false, message: '网络异常' }])
    const first = ask('k')
    const same = ask('k')
    const other = ask('k', 'd2')
    await vi.advanceTimersByTimeAsync(WORK_MS)
    expect(await first).toEqual({ success: false, message: '网络异常' })
    expect(await same).toEqual({ success: false, message: '网络异常' })
    await vi.advanceTimersByTimeAsync(WORK_MS)
    expect(await other).toEqual({ success: true, message: '再次执行' })
    expect(runs).toEqual(['k:d1', 'k:d2'])
  })

  test('keys are apart; the oldest kept answer goes past the limit', async () => {
    setActivePinia(createPinia())
    useSessionStore().user = { ...useSessionStore().user, user_id: 'u1' }
    const { memory, runs, ask } = setup([], 2)
    const all = Promise.all([ask('a'), ask('b'), ask('c')])
    await vi.advanceTimersByTimeAsync(WORK_MS)
    await all
    // kept under the signed-in user
    expect([...memory.kept().keys()]).toEqual(['u1\nb', 'u1\nc'])
    expect(runs).toEqual(['a:d1', 'b:d1', 'c:d1'])
  })

  test("a kept answer is the signed-in user's: another user's repeat runs afresh", async () => {
    setActivePinia(createPinia())
    const session = useSessionStore()
    session.user = { ...session.user, user_id: 'u1' }
    const { runs, ask } = setup([{ success: true, message: '已保存' }, { success: false, message: '无权限' }])
    const first = ask('k')
    await vi.advanceTimersByTimeAsync(WORK_MS)
    expect(await first).toEqual({ success: true, message: '已保存' })
    session.user = { ...session.user, user_id: 'u2' }
    const other = ask('k')
    await vi.advanceTimersByTimeAsync(WORK_MS)
    expect(await other).toEqual({ success: false, message: '无权限' })
    session.user = { ...session.user, user_id: 'u1' }
    expect(await ask('k')).toEqual({ success: true, message: '已保存' })
    expect(runs).toEqual(['k:d1', 'k:d1'])
  })
})
