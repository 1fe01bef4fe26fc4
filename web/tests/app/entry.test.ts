// The entry script is compiled by every window at every start, before the
// sign-in form can show: what it imports without waiting stays in the core,
// the shell and the wiring; the subsystems' stores come on first use.
import { readFileSync } from 'node:fs'
import { createRequire } from 'node:module'
import { expect, test } from 'vitest'

type Madge = (path: string, config: object) => Promise<{ obj(): Record<string, string[]> }>
const madge = createRequire(import.meta.url)('madge') as Madge

test('the entry reaches only core/, shell/ and app/ by static imports', async () => {
  const config = JSON.parse(readFileSync('.madgerc', 'utf8')) as object
  const graph = await madge('app/main.ts', { ...config, fileExtensions: ['ts', 'vue'], tsConfig: 'tsconfig.json', baseDir: '.' })
  const reached = Object.keys(graph.obj())
  expect(reached).toContain('core/boot.ts')
  expect(reached.filter((file) => !/^(core|shell|app)\//.test(file))).toEqual([])
})
