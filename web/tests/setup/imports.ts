// Every test ends with the imports it started finished: a lazy component or a
// loader that a mounted page began (an async slot, a lazy tab) would otherwise
// still be loading when the file's environment is torn down. It runs before
// the console check (tests/setup/console.ts), so what such a load logs counts
// for the test that began it.
import { afterEach, vi } from 'vitest'
import { within } from '../helpers/wait'

afterEach(async () => {
  await within('the imports this test started to finish', vi.dynamicImportSettled())
})
