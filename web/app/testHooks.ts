// Only in builds made for the end-to-end tests (VITE_E2E_HOOKS=1): lets a
// browser test start requests through the real client (e.g. several at once)
// and a desktop test drive the engine from the main window.
import { apiRequest } from '../core/api/client'
import { shellPages } from '../core/pages'
import { hasView } from '../core/pages/views'
import { canAccessRoute } from '../core/permissions'
import { permissionFallbackFor } from '../core/router/access'
import { useSessionStore } from '../core/session/store'
import { customerTestHooks } from '../customers/testHooks'
import { engineTestHooks } from '../engine/testHooks'
import { failNextWindowWithLabelOf } from '../shell/windows/openDialogWindow'
import { api } from './api'

/** Pages the signed-in user may open whose view is not there yet, so tests of the not-yet-open view need not name one. */
async function unbuiltPages(): Promise<string[]> {
  const user = useSessionStore().user
  const fallback = await permissionFallbackFor(user)
  return shellPages.filter((p) => !hasView(p.view) && canAccessRoute(user, p.path, fallback)).map((p) => p.path)
}

export function installTestHooks(): void {
  ;(window as unknown as { __qvdTest: unknown }).__qvdTest = {
    api,
    apiRequest,
    unbuiltPages,
    engine: engineTestHooks,
    customers: customerTestHooks,
    // the next window of a live window's kind takes its label: the host refuses it
    windows: { failNextWindowWithLabelOf },
  }
}
