// What a test file leaves behind in a worker that the next file shares
// (vite.config.ts): pages still mounted (a bell listening for focus, a
// poller), timers, stubs, spies and the page's body.
import { config, type VueWrapper } from '@vue/test-utils'
import { vi } from 'vitest'

// the app a root wrapper holds (private in the test utils' types)
const appOf = (wrapper: VueWrapper) => (wrapper as unknown as { __app?: { _container?: { __vue_app__?: unknown } | null } | null }).__app

// one list and one hook for the worker: the set-up runs again for every file, the test utils' module only once
const state = globalThis as { __mountedRoots?: Set<VueWrapper> }
function mountedRoots(): Set<VueWrapper> {
  if (!state.__mountedRoots) {
    const roots = (state.__mountedRoots = new Set<VueWrapper>())
    config.plugins.VueWrapper.install((wrapper) => {
      // a root wrapper holds its app; the wrappers of what it contains do not
      if (appOf(wrapper)) roots.add(wrapper)
      return {}
    })
  }
  return state.__mountedRoots
}

/** Starts keeping the root wrappers mounted from now on. */
export function trackMounted(): void {
  mountedRoots()
}

/** Unmounts what is still mounted and undoes the globals a file changed. */
export function undoLeftovers(): void {
  const roots = mountedRoots()
  // (unmounting one the file unmounted itself does nothing)
  for (const root of roots) root.unmount()
  roots.clear()
  vi.useRealTimers()
  vi.unstubAllGlobals()
  vi.unstubAllEnvs()
  vi.restoreAllMocks()
  document.body.replaceChildren()
}
