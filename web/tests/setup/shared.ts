// Test files share their worker (vite.config.ts): what one file left behind
// is undone when it ends (tests/helpers/leftovers.ts), so the next file starts
// as it would in a fresh worker.
import { afterAll } from 'vitest'
import { trackMounted, undoLeftovers } from '../helpers/leftovers'

trackMounted()
afterAll(() => undoLeftovers())
