// The inbox: filters, paging, the selection kept across pages, reads and
// deletes (each followed by the statistics and the bell's count), the detail.
import { errorText } from '../../core/utils/errorText'
import { reactive, ref, type ComputedRef } from 'vue'
import type { ModuleRow } from '../../engine/modulePages'
import { openModuleDetail } from '../../engine/moduleDetailBridge'
import { toast } from '../../shell/workbench/toast'
import { askToConfirm } from '../../shell/confirm'
import { messagesApi } from '../api'
import { messageRecord } from '../rules'
import type { useMessageStore } from '../store'
import type { CentreRights } from './frame'
import { emptyInboxFilters, inboxQuery, keptSelection, messageDetailPayload, pageAfterDelete, type InboxFilters } from './inbox'
import { usePagedRows } from './paging'

export function useInbox(options: { rights: ComputedRef<CentreRights>; store: ReturnType<typeof useMessageStore>; afterChange: () => Promise<void> }) {
  const { rights, store } = options
  const filters = reactive<InboxFilters>(emptyInboxFilters())
  const selected = ref<string[]>([])
  const detail = reactive<{ open: boolean; row: ModuleRow | null }>({ open: false, row: null })

  const paged = usePagedRows({
    allowed: () => rights.value.inbox,
    read: (page, perPage) => messagesApi.listMessages(inboxQuery(filters, page, perPage, store.messageTypes)),
    apply: (rows) => {
      // the table's ticks follow the kept selection (useTableSelection in the tab)
      store.setTabItems('inbox', rows.map(messageRecord))
    },
    failure: '加载消息收件箱失败',
    beforeFirst: () => clearSelection(),
  })
  const { state, load } = paged

  /** The user's ticks on the page shown; those of other pages are kept. */
  function onTableSelection(rows: readonly ModuleRow[]): void {
    selected.value = keptSelection(selected.value, store.inboxItems.map((r) => String(r.id)), rows.map((r) => String(r.id)))
  }
  function clearSelection(): void {
    selected.value = []
  }
  function resetFilters(): void {
    Object.assign(filters, emptyInboxFilters())
    paged.fromFirst()
  }

  async function markRead(row: ModuleRow): Promise<boolean> {
    try {
      const saved = await messagesApi.markMessageRead(String(row.id))
      store.save(saved && typeof saved === 'object' ? messageRecord(saved) : { ...row, status: '已读', tone: 'info' })
      await options.afterChange()
      return true
    } catch (error) {
      toast('error', errorText(error, '标记消息已读失败'))
      return false
    }
  }

  async function view(row: ModuleRow): Promise<void> {
    let shown: ModuleRow
    try {
      shown = messageRecord(await messagesApi.getMessage(String(row.id)))
    } catch (error) {
      return void toast('error', errorText(error, '加载消息详情失败'))
    }
    if (shown.status === '未读' && rights.value.read && (await markRead(shown))) shown = { ...shown, status: '已读', tone: 'info' }
    const read = shown
    await openModuleDetail(messageDetailPayload(read), () => Object.assign(detail, { open: true, row: read }))
  }

  async function batchRead(): Promise<void> {
    if (selected.value.length === 0 || !rights.value.read) return void toast('warning', '请选择消息后再标记已读')
    const ids = [...selected.value]
    try {
      await messagesApi.batchMarkMessagesRead(ids)
      clearSelection()
      await load()
      await options.afterChange()
      toast('success', `已标记 ${ids.length} 条消息为已读`)
    } catch (error) {
      toast('error', errorText(error, '批量标记消息已读失败'))
    }
  }

  async function batchDelete(): Promise<void> {
    if (selected.value.length === 0 || !rights.value.deleteInbox) return void toast('warning', '当前账号暂无批量删除消息权限')
    const ids = [...selected.value]
    const ok = await askToConfirm({ title: '批量删除消息', message: `确认删除选中的 ${ids.length} 条消息吗？`, confirmText: '删除', cancelText: '取消', danger: true })
    if (!ok) return
    try {
      await messagesApi.deleteMessages(ids)
      clearSelection()
      state.page = pageAfterDelete(state.page, state.pageSize, state.total, ids.length)
      await load()
      await options.afterChange()
      toast('success', `已删除 ${ids.length} 条消息`)
    } catch (error) {
      toast('error', errorText(error, '批量删除消息失败'))
    }
  }

  async function readAll(): Promise<void> {
    if (!rights.value.read) return void toast('warning', '当前账号暂无消息阅读权限')
    const ids = store.unreadItems.map((r) => String(r.id))
    if (ids.length === 0) return void toast('info', '当前没有未读消息')
    try {
      await messagesApi.batchMarkMessagesRead(ids)
      await load()
      await options.afterChange()
      toast('success', '当前页未读消息已标记为已读')
    } catch (error) {
      toast('error', errorText(error, '批量标记消息已读失败'))
    }
  }

  return { filters, state, goPage: paged.goPage, setPageSize: paged.setPageSize, selected, detail, load, onTableSelection, clearSelection, fromFirst: paged.fromFirst, resetFilters, markRead, view, batchRead, batchDelete, readAll }
}
export type Inbox = ReturnType<typeof useInbox>
