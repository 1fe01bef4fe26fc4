// The send logs: filters, paging and loading into the store.
import { reactive, type ComputedRef } from 'vue'
import { messagesApi } from '../api'
import { messageSendLog, serverChannels } from '../rules'
import type { useMessageStore } from '../store'
import type { CentreRights } from './frame'
import { usePagedRows } from './paging'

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
  const paged = usePagedRows({
    allowed: () => options.rights.value.logs,
    read: (page, perPage) => messagesApi.listMessageSendLogs(logQuery(filters, page, perPage)),
    apply: (rows) => options.store.setTabItems('logs', rows.map(messageSendLog)),
    failure: '加载消息发送日志失败',
  })
  function reset(): void {
    Object.assign(filters, emptyLogFilters())
    paged.fromFirst()
  }
  return { filters, ...paged, reset }
}
export type SendLogs = ReturnType<typeof useSendLogs>
