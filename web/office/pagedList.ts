// A paged list of an office page: only the latest answer counts; a failure
// shows its text and empties the list unless the page keeps its rows.
import { latestOnly } from '../core/utils/latest'
import { errorText } from '../core/utils/errorText'
import { reactive, shallowRef } from 'vue'

type Row = Record<string, unknown>

export function usePagedList<T>(read: (page: number, perPage: number) => Promise<{ data?: unknown; total?: unknown } | null | undefined>, toRow: (r: Row) => T, failure: string, pageSize: number, keepOnFailure = false) {
  const state = reactive({ page: 1, pageSize, total: 0, loading: false, error: '' })
  const rows = shallowRef<T[]>([])
  const latest = latestOnly()
  async function load(): Promise<void> {
    const mine = latest.begin()
    state.loading = true
    try {
      const answer = await read(state.page, state.pageSize)
      if (!mine()) return
      rows.value = (Array.isArray(answer?.data) ? (answer.data as Row[]) : []).map(toRow)
      state.total = Number(answer?.total) || 0
      state.error = ''
    } catch (error) {
      if (!mine()) return
      if (!keepOnFailure) {
        rows.value = []
        state.total = 0
      }
      state.error = errorText(error, failure)
    } finally {
      if (mine()) state.loading = false
    }
  }
  return { state, rows, load }
}
