// The store container of a window with its reset registry: every store but
// `session` is registered when first used, and its actions in flight are
// counted so a reset can wait until they are done.
import { createPinia, type Pinia, type PiniaPluginContext, type StateTree, type Store } from 'pinia'
import { isRef, toRaw } from 'vue'

interface Registered {
  store: Store
  initial: StateTree
}

const registry = new Map<string, Registered>()
const inFlight = new Set<object>()
const idleWaiters = new Set<() => void>()

/** How long `resetAllStoresWhenIdle` waits for running actions before it resets anyway. */
export const RESET_IDLE_LIMIT_MS = 10000

/** A deep copy of plain state; setup stores keep refs in their state, which are unwrapped. */
function snapshot(value: unknown): unknown {
  if (isRef(value)) return snapshot(value.value)
  const raw = toRaw(value)
  if (Array.isArray(raw)) return raw.map(snapshot)
  if (raw && typeof raw === 'object') {
    const proto = Object.getPrototypeOf(raw)
    if (proto === Object.prototype || proto === null) {
      return Object.fromEntries(Object.entries(raw).map(([key, member]) => [key, snapshot(member)]))
    }
    try {
      return structuredClone(raw)
    } catch {
      return raw
    }
  }
  return raw
}

function cloneState(state: StateTree): StateTree {
  return snapshot(state) as StateTree
}

function settle(entry: object): void {
  inFlight.delete(entry)
  if (inFlight.size === 0) {
    for (const wake of [...idleWaiters]) wake()
  }
}

export function storeResetPlugin({ store }: PiniaPluginContext): void {
  if (store.$id === 'session') return
  registry.set(store.$id, { store, initial: cloneState(store.$state) })
  store.$onAction(({ after, onError }) => {
    const entry = {}
    inFlight.add(entry)
    after(() => settle(entry))
    onError(() => settle(entry))
  })
  const dispose = store.$dispose.bind(store)
  store.$dispose = () => {
    registry.delete(store.$id)
    dispose()
  }
}

export function createStoreContainer(): Pinia {
  registry.clear()
  inFlight.clear()
  const pinia = createPinia()
  pinia.use(storeResetPlugin)
  return pinia
}

export function registeredStoreIds(): string[] {
  return [...registry.keys()]
}

export function storeActionsInFlight(): number {
  return inFlight.size
}

/** Returns every registered store to its initial state at once. */
export function resetAllStores(): void {
  for (const { store, initial } of registry.values()) {
    const fresh = cloneState(initial)
    store.$patch((state: StateTree) => {
      for (const key of Object.keys(state)) {
        if (!(key in fresh)) delete state[key]
      }
      Object.assign(state, fresh)
    })
  }
}

/**
 * Waits until no action of a registered store runs, then resets. An action
 * that never ends would hold sign-in for ever, so after `limitMs` it resets
 * anyway.
 */
export async function resetAllStoresWhenIdle(limitMs = RESET_IDLE_LIMIT_MS): Promise<void> {
  const deadline = Date.now() + limitMs
  while (inFlight.size > 0) {
    const remaining = deadline - Date.now()
    if (remaining <= 0) break
    await new Promise<void>((resolve) => {
      const wake = () => {
        clearTimeout(timer)
        idleWaiters.delete(wake)
        resolve()
      }
      const timer = setTimeout(wake, remaining)
      idleWaiters.add(wake)
    })
    // an action started by another one's ending keeps the loop going
    await Promise.resolve()
  }
  resetAllStores()
}
