// The entry script is compiled by every window at every start, before the
// sign-in form can show: what it imports without waiting stays in the core,
// the shell and the wiring; the subsystems' stores come on first use.
import { readFileSync } from 'node:fs'
import { createRequire } from 'node:module'
import { expect, test } from 'vitest'

type Madge = (path: string, config: object) => Promise<{ obj(): Record<string, string[]> }>
const madge = createRequire(import.meta.url)('madge') as Madge

async function reachedFrom(file: string): Promise<string[]> {
  const config = JSON.parse(readFileSync('.madgerc', 'utf8')) as object
  const graph = await madge(file, { ...config, fileExtensions: ['ts', 'vue'], tsConfig: 'tsconfig.json', baseDir: '.' })
  return Object.keys(graph.obj())
}

test('the entry reaches only core/, shell/ and app/ by static imports', async () => {
  const reached = await reachedFrom('app/main.ts')
  expect(reached).toContain('core/boot.ts')
  expect(reached.filter((file) => !/^(core|shell|app)\//.test(file))).toEqual([])
})

test("the sign-in form loads its own icons, not the shell's table", async () => {
  const reached = await reachedFrom('shell/views/LoginView.vue')
  expect(reached).toContain('shell/loginIcons.ts')
  expect(reached).not.toContain('shell/icons.ts')
})
