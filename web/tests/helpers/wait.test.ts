// The one wait of the unit tests: what it gives, and the reason it fails with.
import { describe, expect, test, vi } from 'vitest'
import { FakeHost } from './fakeHost'
import { waitUntil, within } from './wait'

describe('waitUntil', () => {
  test('gives what the check returned once it holds; a throw or false is "not yet"', async () => {
    let calls = 0
    const value = await waitUntil('the third call', () => {
      calls += 1
      if (calls === 1) throw new Error('first')
      return calls === 3 ? 'done' : false
    })
    expect([value, calls]).toEqual(['done', 3])
  })

  test('fails with what it waited for and the last thing seen', async () => {
    await expect(waitUntil('the answer', () => expect(1).toBe(2), 30)).rejects.toThrow(/^waited 30 ms for the answer; last seen: expected 1 to be 2/)
    await expect(waitUntil('a flag', () => false, 30)).rejects.toThrow('waited 30 ms for a flag; last seen: false')
  })

  test('a check that hangs is cut off at the budget', async () => {
    await expect(waitUntil('a hanging check', () => new Promise(() => undefined), 30)).rejects.toThrow(/^waited 30 ms for a hanging check; last seen: a check still running/)
  })

  test('runs on the real clock while a test fakes it', async () => {
    vi.useFakeTimers()
    try {
      let ready = false
      queueMicrotask(() => (ready = true))
      await expect(waitUntil('the flag', () => ready)).resolves.toBe(true)
      await expect(within('nothing', new Promise(() => undefined), () => 'still pending', 30)).rejects.toThrow('waited 30 ms for nothing; last seen: still pending')
    } finally {
      vi.useRealTimers()
    }
  })
})

describe('FakeHost.next', () => {
  test('an event sent already, one sent later, and only from the mark on', async () => {
    const host = new FakeHost()
    const bridge = host.bridge('main')
    await bridge.emit('a:result', { id: 1 })
    expect((await host.next('a:result')).payload).toEqual({ id: 1 })
    const mark = host.mark()
    const later = host.next('a:result', undefined, mark)
    const matching = host.next('a:result', (p) => (p as { id: number }).id === 3)
    await bridge.emitTo('w', 'a:result', { id: 2 })
    await bridge.emitTo('w', 'a:result', { id: 3 })
    expect((await later).payload).toEqual({ id: 2 })
    expect(await matching).toMatchObject({ to: 'w', payload: { id: 3 } })
  })

  test('fails after the budget naming the event and what was sent instead', async () => {
    const host = new FakeHost()
    await host.bridge('main').emit('b:result', { id: 9 })
    await expect(host.next('a:result', undefined, 0, 30)).rejects.toThrow('waited 30 ms for event a:result; last seen: b:result {"id":9}')
  })
})
