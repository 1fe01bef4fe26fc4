// The filters of a list page and their reloads, one rule for every page: a
// change of any filter reloads, except the typed ones that wait for 搜索; 重置
// empties every filter and reloads exactly once, whichever filters it changed.
import { reactive, watch } from 'vue'

export interface ListFilters<F extends object> {
  filters: F
  /** Every filter back to empty, then one reload with all of them. */
  reset(): void
}

export function useListFilters<F extends object>(empty: () => F, reload: () => void, options: { onSearch?: readonly (keyof F & string)[] } = {}): ListFilters<F> {
  const filters = reactive(empty()) as F
  const typed = new Set<string>(options.onSearch ?? [])
  // every key of the filters is watched but the typed ones, so a filter added later reloads too
  const watched = () => JSON.stringify(Object.entries(filters).filter(([key]) => !typed.has(key)))
  watch(watched, () => reload())

  function reset(): void {
    const before = watched()
    Object.assign(filters, empty())
    // the watch reloads when a watched filter changed; otherwise only a typed one did, or none
    if (watched() === before) reload()
  }

  return { filters, reset }
}
