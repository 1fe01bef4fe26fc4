// A paged list of an office page: only the latest answer counts; a failure
// shows its text and empties the list unless the page keeps its rows.
import { errorText } from '../core/utils/errorText'
import { reactive, shallowRef } from 'vue'

type Row = Record<string, unknown>

export function usePagedList<T>(read: (page: number, perPage: number) => Promise<{ data?: unknown; total?: unknown } | null | undefined>, toRow: (r: Row) => T, failure: string, pageSize: number, keepOnFailure = false) {
  const state = reactive({ page: 1, pageSize, total: 0, loading: false, error: '' })
  const rows = shallowRef<T[]>([])
  let ticket = 0
  async function load(): Promise<void> {
    const mine = ++ticket
    state.loading = true
    try {
      const answer = await read(state.page, state.pageSize)
      if (mine !== ticket) return
      rows.value = (Array.isArray(answer?.data) ? (answer.data as Row[]) : []).map(toRow)
      state.total = Number(answer?.total) || 0
      state.error = ''
    } catch (error) {
      if (mine !== ticket) return
      if (!keepOnFailure) {
        rows.value = []
        state.total = 0
      }
      state.error = errorText(error, failure)
    } finally {
      if (mine === ticket) state.loading = false
    }
  }
  return { state, rows, load }
}
