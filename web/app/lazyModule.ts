// A module imported on first use whose arrival is reactive: a computed that
// read `get()` before the module was there runs again once it is.
import { shallowRef } from 'vue'

export interface LazyModule<T> {
  /** The module when loaded, else null (and its load is started). */
  get(): T | null
  load(): Promise<T>
  /** Runs `use` with the module: at once when it is loaded, else once it is. */
  with<R>(use: (module: T) => R | Promise<R>): Promise<R>
}

export function lazyModule<T>(importer: () => Promise<T>): LazyModule<T> {
  const held = shallowRef<T | null>(null)
  let pending: Promise<T> | null = null
  const load = (): Promise<T> => {
    pending ??= importer().then(
      (module) => (held.value = module),
      (error: unknown) => {
        pending = null
        throw error
      },
    )
    return pending
  }
  return {
    get: () => {
      if (!held.value) load().catch((error: unknown) => console.error('模块加载失败', error))
      return held.value
    },
    load,
    with: async (use) => (held.value ? use(held.value) : use(await load())),
  }
}
