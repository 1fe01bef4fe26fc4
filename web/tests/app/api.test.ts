import { describe, expect, test } from 'vitest'
import { joinApiFamilies } from '../../app/families'

const op = () => Promise.resolve(null)

describe('the api object', () => {
  test('holds every operation of every family; no two families name the same operation', async () => {
    // a duplicate makes the join throw while the module loads
    const { api, apiFamilies } = await import('../../app/api')
    const names = Object.values(apiFamilies).flatMap((family) => Object.keys(family))
    expect(Object.keys(api).sort()).toEqual([...names].sort())
    for (const family of Object.values(apiFamilies)) {
      for (const [name, operation] of Object.entries(family)) expect(api[name as keyof typeof api]).toBe(operation)
    }
  })

  test.each([
    [{ a: { listA: op }, b: { listB: op, getB: op } }, null],
    [{ a: { listA: op }, b: { getB: op, listA: op } }, 'API operation listA is defined by both the a and the b family'],
    [{ a: { getA: op }, b: {}, c: { getA: op } }, 'API operation getA is defined by both the a and the c family'],
  ])('join %#', (families, refusal) => {
    if (refusal) expect(() => joinApiFamilies(families)).toThrow(refusal)
    else expect(Object.keys(joinApiFamilies(families))).toEqual(['listA', 'listB', 'getB'])
  })
})
