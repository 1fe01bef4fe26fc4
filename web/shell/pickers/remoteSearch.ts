// One paged remote search of a picker: a keyword, a page, the answer's rows
// and total, a busy flag and a failure text. Each search supersedes the one
// before it, so an older answer that arrives late is dropped.
import { latestOnly } from '../../core/utils/latest'
import { errorText } from '../../core/utils/errorText'
import { ref, shallowRef, type Ref, type ShallowRef } from 'vue'

export interface RemotePage<T> {
  data: T[]
  total: number
}

export interface RemotePagedSearch<T> {
  keyword: Ref<string>
  page: Ref<number>
  total: Ref<number>
  results: ShallowRef<T[]>
  loading: Ref<boolean>
  error: Ref<string>
  /** Searches the current keyword and page. */
  run: () => Promise<void>
  /** A new keyword searches from page 1. */
  setKeyword: (keyword: string) => Promise<void>
  setPage: (page: number) => Promise<void>
  /** Drops the answer still under way. */
  cancel: () => void
  /** Drops the answer under way and empties the list. */
  clear: () => void
}

/** The error's own text, else the picker's fixed text. */
export function failureText(error: unknown, fallback: string): string {
  return errorText(error, fallback)
}

export function useRemotePagedSearch<T>(options: {
  search: (keyword: string, page: number) => Promise<RemotePage<T>>
  failureText: string
}): RemotePagedSearch<T> {
  const keyword = ref('')
  const page = ref(1)
  const total = ref(0)
  const results = shallowRef<T[]>([])
  const loading = ref(false)
  const error = ref('')
  const latest = latestOnly()

  async function run(): Promise<void> {
    const mine = latest.begin()
    loading.value = true
    error.value = ''
    try {
      const answer = await options.search(keyword.value, page.value)
      if (!mine()) return
      results.value = Array.isArray(answer?.data) ? answer.data : []
      total.value = typeof answer?.total === 'number' && Number.isFinite(answer.total) ? answer.total : results.value.length
    } catch (caught) {
      if (!mine()) return
      results.value = []
      total.value = 0
      error.value = failureText(caught, options.failureText)
    } finally {
      if (mine()) loading.value = false
    }
  }

  function cancel(): void {
    latest.drop()
    loading.value = false
  }

  return {
    keyword,
    page,
    total,
    results,
    loading,
    error,
    run,
    setKeyword(text: string) {
      keyword.value = text
      page.value = 1
      return run()
    },
    setPage(next: number) {
      page.value = next >= 1 ? Math.floor(next) : 1
      return run()
    },
    cancel,
    clear() {
      cancel()
      results.value = []
      total.value = 0
      error.value = ''
    },
  }
}

export interface PickerOption {
  value: string
  label: string
}

/** Options by value, the first of each value kept (so the selected ones, given first, win). */
export function mergeOptions(...lists: PickerOption[][]): PickerOption[] {
  const seen = new Set<string>()
  const out: PickerOption[] = []
  for (const list of lists) {
    for (const option of list) {
      if (!option.value || seen.has(option.value)) continue
      seen.add(option.value)
      out.push(option)
    }
  }
  return out
}
