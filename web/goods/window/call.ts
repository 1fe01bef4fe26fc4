// One goods action from a window body: through `main` inside the goods window, else the same
// request object directly (the page's in-page dialog). Questions likewise: `main`'s
// confirmation window from the goods window, else the page's own (a message box without one).
import { latestOnly } from '../../core/utils/latest'
import { errorText } from '../../core/utils/errorText'
import { onMounted, reactive, ref } from 'vue'
import { toast } from '../../shell/workbench/toast'
import type { ApiQuery } from '../../core/api/types'
import { askToConfirm } from '../../shell/confirm'
import type { GoodsAction } from '../dialogActions'
import { runGoodsAction } from '../dispatcher'
import { requestGoods } from '../goodsDialogBridge'
import { pageAfterEmpty } from '../centre/paging'
import { isRaw, pageRows, pageTotal } from '../records'
import { askRisk, type RiskQuestion } from './saving'

export function goodsCall<T = unknown>(bridge: boolean, action: GoodsAction, payload: Record<string, unknown> = {}): Promise<T> {
  return bridge ? requestGoods<T>(action, payload) : (runGoodsAction(action, payload) as Promise<T>)
}

/** `about`: the action a yes leads to. */
export async function goodsAsk(bridge: boolean, about: GoodsAction, question: RiskQuestion): Promise<boolean> {
  if (bridge) return askRisk(about, question)
  const full = { confirmText: '确认', cancelText: '返回修改', ...question, danger: question.danger === true }
  return askToConfirm(full, { icon: full.danger ? 'warning' : 'info' })
}

export interface PagedList<Row> {
  rows: Row[]
  total: number
  page: number
  size: number
  loading: boolean
  failure: string
  load: () => Promise<void>
  reset: () => Promise<void>
  setPage: (page: number) => Promise<void>
  setSize: (size: number) => Promise<void>
}

/** A server-paged list: superseded answers dropped, an empty page beyond the total moves back. */
export function usePagedList<Row = Record<string, unknown>>(fetch: (query: ApiQuery) => Promise<unknown>, size = 20, onFailure?: (message: string) => void, failureText = '加载失败'): PagedList<Row> {
  const latest = latestOnly()
  const state = reactive({
    rows: [] as Row[],
    total: 0,
    page: 1,
    size,
    loading: false,
    failure: '',
    async load(): Promise<void> {
      const mine = latest.begin()
      state.loading = true
      try {
        const answer = await fetch({ page: state.page, per_page: state.size })
        if (!mine()) return
        const rows = pageRows(answer) as Row[]
        const total = pageTotal(answer)
        const next = pageAfterEmpty(state.page, rows.length, total, state.size)
        if (next !== null) {
          state.page = next
          return state.load()
        }
        Object.assign(state, { rows, total, failure: '' })
      } catch (error) {
        if (!mine()) return
        const message = errorText(error, failureText)
        Object.assign(state, { rows: [], total: 0, failure: message })
        onFailure?.(message)
      } finally {
        if (mine()) state.loading = false
      }
    },
    reset: () => ((state.page = 1), state.load()),
    setPage: (page: number) => ((state.page = page), state.load()),
    setSize: (next: number) => ((state.size = next), (state.page = 1), state.load()),
  })
  return state as PagedList<Row>
}

/** The body's record: the one the window read, else read here (the in-page dialog reads its own). */
export function useBodyRecord(props: { payload: { id: string }; record: Record<string, unknown> | null; bridge: boolean }, read: GoodsAction, failure: string, onFailure?: () => void) {
  const record = ref<Record<string, unknown> | null>(props.record)
  const loading = ref(false)
  async function reload(): Promise<void> {
    if (!props.payload.id) return
    loading.value = true
    try {
      const answer = await goodsCall<unknown>(props.bridge, read, { id: props.payload.id })
      record.value = isRaw(answer) ? answer : null
    } catch (error) {
      toast('warning', errorText(error, failure))
      onFailure?.()
    } finally {
      loading.value = false
    }
  }
  onMounted(() => {
    if (!record.value) void reload()
  })
  return { record, loading, reload }
}
