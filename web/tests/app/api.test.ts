import { readdirSync, readFileSync } from 'node:fs'
import path from 'node:path'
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

  test('every family the source defines is joined', async () => {
    const web = path.resolve(import.meta.dirname, '../..')
    const defining = (readdirSync(web, { recursive: true }) as string[])
      .filter((f) => f.endsWith('.ts') && !/^(node_modules|dist|tests)/.test(f))
      .map((f) => ({ f, names: [...readFileSync(path.join(web, f), 'utf8').matchAll(/^export const (\w+Api) = \{/gm)].map((m) => m[1]!) }))
      .filter(({ names }) => names.length > 0)
    const { apiFamilies } = await import('../../app/api')
    const joined = new Set<unknown>(Object.values(apiFamilies))
    const missing: string[] = []
    for (const { f, names } of defining) {
      const module = (await import(/* @vite-ignore */ path.join(web, f))) as Record<string, unknown>
      for (const name of names) if (!joined.has(module[name])) missing.push(`${f}: ${name}`)
    }
    expect(defining.map(({ names }) => names).flat()).toContain('ordersApi')
    expect(missing).toEqual([])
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
