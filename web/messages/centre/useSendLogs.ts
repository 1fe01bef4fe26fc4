// The send logs: filters, paging and loading into the store.
import { reactive, type ComputedRef } from 'vue'
import { errorText, toast } from '../../shell/workbench/toast'
import { messagesApi } from '../api'
import { messageSendLog, serverChannels } from '../rules'
import type { useMessageStore } from '../store'
import type { CentreRights } from './frame'

type Row = Record<string, unknown>

export const LOG_STATUSES = [
  { label: '发送成功', value: 'sent' },
  { label: '待发送', value: 'pending' },
  { label: '发送失败', value: 'failed' },
] as const

export interface LogFilters {
  channel: string
  status: string
  keyword: string
}
export const emptyLogFilters = (): LogFilters => ({ channel: 'all', status: 'all', keyword: '' })

export function logQuery(f: LogFilters, page: number, perPage: number) {
  const keyword = f.keyword.trim()
  const status = LOG_STATUSES.find((s) => s.label === f.status)?.value
  return {
    page,
    per_page: perPage,
    ...(keyword ? { keyword } : {}),
    ...(f.channel !== 'all' ? { channel: serverChannels([f.channel])[0] } : {}),
    ...(status ? { status } : {}),
  }
}

export function useSendLogs(options: { rights: ComputedRef<CentreRights>; store: ReturnType<typeof useMessageStore> }) {
  const filters = reactive<LogFilters>(emptyLogFilters())
  const state = reactive({ page: 1, pageSize: 10, total: 0, loading: false })
  let seq = 0

  async function load(): Promise<void> {
    if (!options.rights.value.logs) return
    const mine = ++seq
    state.loading = true
    try {
      const answer = await messagesApi.listMessageSendLogs(logQuery(filters, state.page, state.pageSize))
      if (mine !== seq) return
      const list = Array.isArray(answer?.data) ? answer.data : []
      options.store.setTabItems('logs', list.filter((x): x is Row => !!x && typeof x === 'object').map(messageSendLog))
      state.total = typeof answer?.total === 'number' ? answer.total : list.length
    } catch (error) {
      if (mine === seq) toast('error', errorText(error, '加载消息发送日志失败'))
    } finally {
      if (mine === seq) state.loading = false
    }
  }
  function goPage(page: number): void {
    state.page = page
    void load()
  }
  function setPageSize(size: number): void {
    state.pageSize = size
    fromFirst()
  }
  function fromFirst(): void {
    state.page = 1
    void load()
  }
  function reset(): void {
    Object.assign(filters, emptyLogFilters())
    fromFirst()
  }
  return { filters, state, goPage, setPageSize, load, fromFirst, reset }
}
export type SendLogs = ReturnType<typeof useSendLogs>
