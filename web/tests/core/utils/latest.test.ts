import { expect, test } from 'vitest'
import { latestOnly } from '../../../core/utils/latest'

test('only the latest request counts, none dropped, none once the owner is gone', () => {
  let alive = true
  const latest = latestOnly(() => alive)
  const first = latest.begin()
  const second = latest.begin()
  expect([first(), second()]).toEqual([false, true])
  latest.drop()
  expect(second()).toBe(false)
  const third = latest.begin()
  expect(third()).toBe(true)
  alive = false
  expect(third()).toBe(false)
})

test('each owner counts its own turns', () => {
  const a = latestOnly()
  const b = latestOnly()
  const mine = a.begin()
  b.begin()
  b.drop()
  expect(mine()).toBe(true)
})
