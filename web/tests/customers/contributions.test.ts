// The customer pages' contributions come in through an eager import.meta.glob,
// which madge does not follow: a contribution that reached the registry again
// by value imports would close a circle the cycle check cannot see.
import { readdirSync, readFileSync } from 'node:fs'
import { createRequire } from 'node:module'
import { expect, test } from 'vitest'

type Madge = (path: string, config: object) => Promise<{ obj(): Record<string, string[]> }>
const madge = createRequire(import.meta.url)('madge') as Madge

const contributing = readdirSync('.', { withFileTypes: true })
  .filter((entry) => entry.isDirectory() && readdirSync(entry.name).includes('customerContributions.ts'))
  .map((entry) => `${entry.name}/customerContributions.ts`)

test('the orders and marketing folders contribute', () => {
  expect(contributing).toEqual(expect.arrayContaining(['orders/customerContributions.ts', 'marketing/customerContributions.ts']))
})

test.each(contributing)('%s does not reach the registry by value imports', async (file) => {
  const config = JSON.parse(readFileSync('.madgerc', 'utf8')) as object
  const graph = await madge(file, { ...config, fileExtensions: ['ts', 'vue'], tsConfig: 'tsconfig.json', baseDir: '.' })
  const reached = Object.keys(graph.obj())
  expect(reached).toContain(file)
  expect(reached).not.toContain('customers/contributions.ts')
})
