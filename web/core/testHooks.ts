// Only in builds made for the browser end-to-end tests (VITE_E2E_HOOKS=1):
// lets a test start requests through the real client, e.g. several at once.
import { api } from './api'
import { apiRequest } from './api/client'
import { engineTestHooks } from '../engine/testHooks'

export function installTestHooks(): void {
  ;(window as unknown as { __qvdTest: unknown }).__qvdTest = { api, apiRequest, engine: engineTestHooks }
}
