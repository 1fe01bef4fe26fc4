// Sign-in when the code that starts the landing page's loads is slow to come:
// the sign-in goes on without it, and the page asks for its figures itself,
// once.
import { flushPromises } from '@vue/test-utils'
import { describe, expect, test, vi } from 'vitest'
import { useSignInFlow, WORKBENCH } from '../helpers/signInFlow'
import { standInAvailable } from '../helpers/standIn'
import { waitUntil } from '../helpers/wait'
import { LONG_CASE_LIMIT_MS } from '../timeScale'

const chunk = vi.hoisted(() => {
  let release!: () => void
  const held = new Promise<void>((resolve) => (release = resolve))
  return { held, release, arrived: false }
})

vi.mock('element-plus/es', async (importOriginal) => {
  const actual = await importOriginal<Record<string, unknown>>()
  return { ...actual, ElMessage: vi.fn() }
})
vi.mock('../../shell/workbench/prime', async (importOriginal) => {
  await chunk.held
  chunk.arrived = true
  return importOriginal()
})

describe.skipIf(!standInAvailable)('sign-in with a slow landing chunk', { timeout: LONG_CASE_LIMIT_MS }, () => {
  const flow = useSignInFlow()

  test('the workbench is shown without it and asks once for each answer; the late code asks nothing more', async () => {
    await flow.signInAsAdmin()
    expect(chunk.arrived).toBe(false)
    chunk.release()
    await waitUntil('the slow chunk', () => expect(chunk.arrived).toBe(true))
    await vi.dynamicImportSettled()
    await flushPromises()
    for (const path of WORKBENCH) expect(flow.sent.filter((p) => p === path), path).toHaveLength(1)
  })
})
