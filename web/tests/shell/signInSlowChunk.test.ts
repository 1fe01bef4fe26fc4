// Sign-in when the code that starts the landing page's loads is slow to come:
// the sign-in goes on without it, and the page asks for its figures itself,
// once.
import { flushPromises } from '@vue/test-utils'
import { describe, expect, test, vi } from 'vitest'
import { useSignInFlow, WORKBENCH } from '../helpers/signInFlow'
import { standInAvailable } from '../helpers/standIn'

vi.mock('element-plus/es', async (importOriginal) => {
  const actual = await importOriginal<Record<string, unknown>>()
  return { ...actual, ElMessage: vi.fn() }
})
vi.mock('../../shell/workbench/prime', async (importOriginal) => {
  await new Promise((resolve) => setTimeout(resolve, 6000))
  return importOriginal()
})

describe.skipIf(!standInAvailable)('sign-in with a slow landing chunk', { timeout: 60000 }, () => {
  const flow = useSignInFlow()

  test('the workbench is shown without it and asks once for each answer; the late code asks nothing more', async () => {
    const started = Date.now()
    await flow.signInAsAdmin()
    expect(Date.now() - started).toBeLessThan(6000)
    // the chunk arrives after the page has loaded for itself
    await vi.waitFor(() => expect(Date.now() - started).toBeGreaterThan(6500), { timeout: 10000, interval: 200 })
    await flushPromises()
    for (const path of WORKBENCH) expect(flow.sent.filter((p) => p === path), path).toHaveLength(1)
  })
})
