// The test command refuses module circles (web/.madgerc): a circle of value
// imports, where one module runs before the other is ready; a circle closed
// only by types or by a lazy import runs nothing early and is allowed.
import { readFileSync } from 'node:fs'
import { createRequire } from 'node:module'
import { expect, test } from 'vitest'

type Madge = (path: string, config: object) => Promise<{ circular(): string[][] }>
const madge = createRequire(import.meta.url)('madge') as Madge

test('a value circle is found; a type-only and a lazy one are not', async () => {
  const config = JSON.parse(readFileSync('.madgerc', 'utf8')) as object
  const found = await madge('tests/fixtures/cycles', { ...config, fileExtensions: ['ts'], tsConfig: 'tsconfig.json' })
  expect(found.circular()).toEqual([['a.ts', 'b.ts']])
})
