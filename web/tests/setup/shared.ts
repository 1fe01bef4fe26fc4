// Files of the 'rules' project share their worker (vite.config.ts): what one
// file changed of the globals is undone when it ends, so the next file starts
// as it would in a fresh worker.
import { afterAll, vi } from 'vitest'

afterAll(() => {
  vi.useRealTimers()
  vi.unstubAllGlobals()
  vi.unstubAllEnvs()
  vi.restoreAllMocks()
  document.body.replaceChildren()
})
