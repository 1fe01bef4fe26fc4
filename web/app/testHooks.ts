// Only in builds made for the end-to-end tests (VITE_E2E_HOOKS=1): lets a
// browser test start requests through the real client (e.g. several at once)
// and a desktop test drive the engine from the main window.
import { apiRequest } from '../core/api/client'
import { customerTestHooks } from '../customers/testHooks'
import { engineTestHooks } from '../engine/testHooks'
import { financeTestHooks } from '../finance/testHooks'
import { marketingTestHooks } from '../marketing/testHooks'
import { orderTestHooks } from '../orders/testHooks'
import { api } from './api'

export function installTestHooks(): void {
  ;(window as unknown as { __qvdTest: unknown }).__qvdTest = {
    api,
    apiRequest,
    engine: engineTestHooks,
    customers: customerTestHooks,
    orders: orderTestHooks,
    finance: financeTestHooks,
    marketing: marketingTestHooks,
  }
}
