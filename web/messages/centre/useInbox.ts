// The inbox: filters, paging, the selection kept across pages, reads and
// deletes (each followed by the statistics and the bell's count), the detail.
import { reactive, ref, type ComputedRef } from 'vue'
import { isDesktopRuntime } from '../../core/desktop/bridge'
import type { ModuleRow } from '../../engine/modulePages'
import { openModuleDetail } from '../../engine/moduleDetailBridge'
import { errorText, toast } from '../../shell/workbench/toast'
import { askToConfirm } from '../../departures/confirm'
import { messagesApi } from '../api'
import { messageRecord } from '../rules'
import type { useMessageStore } from '../store'
import type { CentreRights } from './frame'
import { emptyInboxFilters, inboxQuery, keptSelection, messageDetailPayload, pageAfterDelete, type InboxFilters } from './inbox'

type Row = Record<string, unknown>

export function useInbox(options: { rights: ComputedRef<CentreRights>; store: ReturnType<typeof useMessageStore>; afterChange: () => Promise<void> }) {
  const { rights, store } = options
  const filters = reactive<InboxFilters>(emptyInboxFilters())
  const state = reactive({ page: 1, pageSize: 10, total: 0, loading: false })
  const selected = ref<string[]>([])
  const detail = reactive<{ open: boolean; row: ModuleRow | null }>({ open: false, row: null })
  /** Set while the table's check marks are put back after a load; its change reports are not the user's. */
  let restoring = false
  let restoreMarks: (ids: readonly string[]) => void = () => undefined
  let loadSeq = 0

  async function load(): Promise<void> {
    if (!rights.value.inbox) return
    const seq = ++loadSeq
    state.loading = true
    try {
      const answer = await messagesApi.listMessages(inboxQuery(filters, state.page, state.pageSize, store.messageTypes))
      if (seq !== loadSeq) return
      const list = Array.isArray(answer?.data) ? answer.data : []
      store.setTabItems('inbox', list.filter((x): x is Row => !!x && typeof x === 'object').map(messageRecord))
      state.total = typeof answer?.total === 'number' ? answer.total : list.length
      restoring = true
      try {
        restoreMarks(selected.value)
      } finally {
        restoring = false
      }
    } catch (error) {
      if (seq === loadSeq) toast('error', errorText(error, '加载消息收件箱失败'))
    } finally {
      if (seq === loadSeq) state.loading = false
    }
  }

  function onTableSelection(rows: readonly ModuleRow[]): void {
    if (restoring) return
    selected.value = keptSelection(selected.value, store.inboxItems.map((r) => String(r.id)), rows.map((r) => String(r.id)))
  }
  function bindTable(restore: (ids: readonly string[]) => void): void {
    restoreMarks = (ids) => {
      restoring = true
      try {
        restore(ids)
      } finally {
        restoring = false
      }
    }
  }
  function clearSelection(): void {
    selected.value = []
    restoreMarks([])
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
    clearSelection()
    state.page = 1
    void load()
  }
  function resetFilters(): void {
    Object.assign(filters, emptyInboxFilters())
    fromFirst()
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
    if (isDesktopRuntime() && (await openModuleDetail(messageDetailPayload(shown)).catch(() => false))) return
    Object.assign(detail, { open: true, row: shown })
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

  return { filters, state, goPage, setPageSize, selected, detail, load, onTableSelection, bindTable, clearSelection, fromFirst, resetFilters, markRead, view, batchRead, batchDelete, readAll }
}
export type Inbox = ReturnType<typeof useInbox>
