import { RuleTester } from 'eslint'
import { describe, it } from 'vitest'
import { testWaits } from '../../eslint/testWaits.js'

RuleTester.describe = describe
RuleTester.it = it
RuleTester.itOnly = it.only

new RuleTester({ languageOptions: { ecmaVersion: 'latest', sourceType: 'module' } }).run('test-waits', testWaits, {
  valid: [
    "await waitUntil('the rows', () => expect(rows()).toHaveLength(2))",
    // a zero delay yields one turn; a timer that delivers an event is no sleep
    'await new Promise((r) => setTimeout(r, 0))',
    "setTimeout(() => host.deliver('x', {}, 'main'), 10)",
    'await vi.advanceTimersByTimeAsync(100)',
  ],
  invalid: [
    { code: 'await vi.waitFor(() => expect(a).toBe(1))', errors: [{ messageId: 'viWait', data: { name: 'waitFor' } }] },
    { code: 'await vi.waitUntil(() => ready, { timeout: 5000 })', errors: [{ messageId: 'viWait', data: { name: 'waitUntil' } }] },
    { code: 'await new Promise((r) => setTimeout(r, 200))', errors: [{ messageId: 'sleep' }] },
    { code: 'await new Promise(function (resolve) { globalThis.setTimeout(() => resolve(1), ms) })', errors: [{ messageId: 'sleep' }] },
  ],
})
