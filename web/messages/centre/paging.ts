// A paged list of the message centre whose rows go to the store: only the
// newest answer counts; a failure is a toast and the rows stay.
import { latestOnly } from '../../core/utils/latest'
import { errorText } from '../../core/utils/errorText'
import { reactive } from 'vue'
import { toast } from '../../shell/workbench/toast'

type Row = Record<string, unknown>

export function usePagedRows(options: {
  allowed: () => boolean
  read: (page: number, perPage: number) => Promise<{ data?: unknown; total?: unknown } | null | undefined>
  apply: (rows: Row[]) => void
  failure: string
  /** Before a return to page 1 (the inbox drops its selection). */
  beforeFirst?: () => void
}) {
  const state = reactive({ page: 1, pageSize: 10, total: 0, loading: false })
  const latest = latestOnly()

  async function load(): Promise<void> {
    if (!options.allowed()) return
    const mine = latest.begin()
    state.loading = true
    try {
      const answer = await options.read(state.page, state.pageSize)
      if (!mine()) return
      const list = Array.isArray(answer?.data) ? (answer.data as unknown[]) : []
      options.apply(list.filter((x): x is Row => !!x && typeof x === 'object'))
      state.total = typeof answer?.total === 'number' ? answer.total : list.length
    } catch (error) {
      if (mine()) toast('error', errorText(error, options.failure))
    } finally {
      if (mine()) state.loading = false
    }
  }
  function fromFirst(): void {
    options.beforeFirst?.()
    state.page = 1
    void load()
  }
  function goPage(page: number): void {
    state.page = page
    void load()
  }
  function setPageSize(size: number): void {
    state.pageSize = size
    fromFirst()
  }
  return { state, load, fromFirst, goPage, setPageSize }
}
