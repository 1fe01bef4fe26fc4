// Loading pages of the order list: each load is numbered and only the newest
// one's answer counts; a page past the end comes back to page 1 with one
// more request.
import { latestOnly } from '../core/utils/latest'
import { errorText } from '../core/utils/errorText'
import { reactive } from 'vue'
import type { ApiPage, ApiQuery } from '../core/api/types'
import type { ModuleRow } from '../engine/modulePages'

export const TEXT_LOAD_FAILED = '加载订单列表失败'

export interface OrderPageState {
  page: number
  pageSize: number
  rows: ModuleRow[]
  total: number
  loading: boolean
  error: string
}

export function createOrderPageLoader(
  fetchPage: (query: ApiQuery) => Promise<ApiPage<ModuleRow>>,
  queryFor: (page: number, pageSize: number) => ApiQuery,
  pageSize = 10,
) {
  const state = reactive<OrderPageState>({ page: 1, pageSize, rows: [], total: 0, loading: false, error: '' })
  const latest = latestOnly()

  async function load(): Promise<void> {
    const mine = latest.begin()
    state.loading = true
    state.error = ''
    try {
      let answer = await fetchPage(queryFor(state.page, state.pageSize))
      if (!mine()) return
      if (state.page > 1 && (answer?.data ?? []).length === 0) {
        // the rows of this page went away meanwhile: show page 1 instead
        state.page = 1
        answer = await fetchPage(queryFor(1, state.pageSize))
        if (!mine()) return
      }
      state.rows = Array.isArray(answer?.data) ? answer.data : []
      state.total = typeof answer?.total === 'number' ? answer.total : state.rows.length
    } catch (error) {
      if (!mine()) return
      state.rows = []
      state.total = 0
      state.error = errorText(error, TEXT_LOAD_FAILED)
    } finally {
      if (mine()) state.loading = false
    }
  }

  return {
    state,
    load,
    /** Page 1 again (a filter, the tab, the page size or a write changed). */
    reloadFirst(): Promise<void> {
      state.page = 1
      return load()
    },
    goTo(page: number): Promise<void> {
      state.page = Math.max(1, Math.floor(page))
      return load()
    },
    /** Answers still under way are dropped (the page is left). */
    invalidate(): void {
      latest.drop()
      state.loading = false
    },
  }
}
