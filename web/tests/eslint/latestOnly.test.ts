// The project's lint refuses a hand-written request counter (a number bumped
// per request and compared after the answer), in a script and in a component.
import path from 'node:path'
import { ESLint } from 'eslint'
import { expect, test } from 'vitest'

const web = path.resolve(import.meta.dirname, '../..')
const lint = new ESLint({ cwd: web })
const LATEST = 'Let only the latest answer count with latestOnly() from core/utils/latest (begin() before the request, its check after each await, drop() on reset).'

async function refused(code: string, file: string): Promise<boolean> {
  const text = file.endsWith('.vue') ? `<script setup lang="ts">\n${code}\n</script>\n\n<template>\n  <div />\n</template>\n` : `${code}\nexport {}\n`
  const [result] = await lint.lintText(text, { filePath: path.join(web, 'orders/components', file) })
  return result!.messages.some((m) => m.message === LATEST)
}

const read = 'declare function read(): Promise<number>\nlet shown = 0\n'
test.each([
  ['a counter compared after the answer', `${read}let ticket = 0\nasync function load() { const mine = ++ticket; const n = await read(); if (mine === ticket) shown = n }`, true],
  ['a counter kept in a ref', `${read}const seq = { value: 0 }\nasync function load() { const mine = ++seq.value; const n = await read(); if (mine === seq.value) shown = n }`, true],
  ['the helper', `import { latestOnly } from '../../core/utils/latest'\n${read}const latest = latestOnly()\nasync function load() { const current = latest.begin(); const n = await read(); if (current()) shown = n }`, false],
  ['a counter read after its step', `${read}let next = 0\nasync function load() { const page = next++; shown = page + await read() }`, false],
])('%s', async (_name, code, refusedIt) => {
  for (const file of ['Fixture.ts', 'Fixture.vue']) expect(await refused(code, file)).toBe(refusedIt)
})
