// The project's lint refuses the number control that rewrites what was typed
// (its limits and precision apply before any check), in any of its spellings.
import path from 'node:path'
import { ESLint } from 'eslint'
import { expect, test } from 'vitest'

const web = path.resolve(import.meta.dirname, '../..')
const lint = new ESLint({ cwd: web })
const NUMBER_FIELD = 'Numbers are typed into NumberField (core/ui/NumberField.vue), which keeps what was typed; the form checks it.'

async function messagesOf(template: string): Promise<string[]> {
  const [result] = await lint.lintText(`<script setup lang="ts">\nconst n = 1\n</script>\n\n<template>\n  ${template}\n</template>\n`, { filePath: path.join(web, 'orders/components/Fixture.vue') })
  return result!.messages.map((m) => m.message)
}

test.each([
  ['<el-input-number v-model="n" :min="1" :max="365" />', true],
  ['<ElInputNumber v-model="n" />', true],
  ['<NumberField v-model="n" />', false],
  ['<el-input v-model="n" />', false],
])('%s', async (template, refused) => {
  expect((await messagesOf(template)).includes(NUMBER_FIELD)).toBe(refused)
})
