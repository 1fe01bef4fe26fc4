// The support-tickets page: the filtered list, submitting (action window or dialog), the shown
// ticket with its replies, and replying, closing and rating from the page or the ticket window.
import { latestOnly } from '../../core/utils/latest'
import { errorText } from '../../core/utils/errorText'
import { computed, onMounted, reactive, ref, watch } from 'vue'
import { isDesktopRuntime } from '../../core/desktop/bridge'
import { useSessionStore } from '../../core/session/store'
import { afterWriteNotice, readBack } from '../../core/utils/afterWrite'
import { useDebouncedText } from '../../core/utils/debouncedText'
import type { ActionDialogModel } from '../../engine/actionField'
import { useModuleActionAnswerer } from '../../engine/moduleActionAnswerer'
import { newFormKey } from '../../engine/moduleActionBridge'
import { useBridgeAnswerer } from '../../shell/bridge/answerer'
import { rangeText } from '../../shell/pageChrome'
import { useAccess } from '../../shell/useAccess'
import { openWindowOrDialog } from '../../shell/windows/openDialogWindow'
import { toast } from '../../shell/workbench/toast'
import { enterpriseApi } from '../api'
import {
  draftRefusal, pageBeyondTotal, replyRow, submitBody, ticketQuery, ticketRights, ticketRow, TICKET_PRIORITIES, TICKET_TYPES,
  type ReplyRow, type TicketDraft, type TicketRow,
} from './ticketRules'
import { ticketWindowTopic, type TicketWindowAction, type TicketWindowResult } from './topics'

export const PAGE_KEY = 'enterprise-tickets'
export const SUBMIT_LABEL = '提交支持工单'
export const SUBMIT_WINDOW = { width: 680, height: 600, minWidth: 560, minHeight: 480 } as const
export const DETAIL_WINDOW = { kind: 'ticket-detail', width: 920, height: 760, minWidth: 760, minHeight: 600 } as const

type Answer = { success: boolean; message: string }
const text = (v: unknown) => (typeof v === 'string' ? v : '')
const emptyDraft = (): TicketDraft => ({ title: '', type: 'technical', priority: 'medium', content: '' })

export function useTicketManagement() {
  const session = useSessionStore()
  const { fallback, can } = useAccess()

  const filters = reactive({ search: '', status: '', priority: '', type: '' })
  const search = useDebouncedText(() => filters.search)
  const page = ref(1)
  const pageSize = ref(10)
  const rows = ref<TicketRow[]>([])
  const total = ref(0)
  const loading = ref(false)
  const footer = computed(() => rangeText(page.value, pageSize.value, rows.value.length, total.value))

  const latest = latestOnly()
  async function load(): Promise<void> {
    const mine = latest.begin()
    loading.value = true
    rows.value = []
    try {
      const answer = await enterpriseApi.listTickets(ticketQuery({ ...filters, search: search.value }, page.value, pageSize.value))
      if (!mine()) return
      total.value = Number(answer.total) || 0
      if (pageBeyondTotal(page.value, pageSize.value, total.value)) return void (page.value = 1)
      rows.value = (answer.data ?? []).map(ticketRow)
    } catch (error) {
      if (!mine()) return
      total.value = 0
      toast('warning', errorText(error, '工单列表加载失败'))
    } finally {
      if (mine()) loading.value = false
    }
  }
  function toFirstPage(): void {
    if (page.value === 1) void load()
    else page.value = 1
  }
  watch(() => [search.value, filters.status, filters.priority, filters.type, pageSize.value], toFirstPage)
  watch(page, () => void load())
  onMounted(() => void load())
  function reset(): void {
    Object.assign(filters, { search: '', status: '', priority: '', type: '' })
  }

  // Submitting.
  // `key`: one per opened form, sent with the ticket
  const dialog = reactive({ open: false, draft: emptyDraft(), saving: false, key: '' })
  async function submit(draft: TicketDraft, strict: boolean, key = ''): Promise<Answer> {
    const refusal = draftRefusal(draft, can('ticket.create'), strict)
    if (refusal) return { success: false, message: refusal }
    await enterpriseApi.submitTicket(submitBody(draft), key)
    toFirstPage()
    return { success: true, message: '工单提交成功' }
  }
  async function openSubmit(): Promise<void> {
    if (!can('ticket.create')) return void toast('warning', '当前账号暂无提交工单权限')
    const model: ActionDialogModel = {
      title: SUBMIT_LABEL,
      subtitle: '请说明问题背景、影响范围和复现方式，支持团队会在工单内回复。',
      width: '620px',
      primaryText: '提交',
      pageKey: PAGE_KEY,
      actionLabel: SUBMIT_LABEL,
      actionKind: 'edit',
      fields: [
        { key: 'title', label: '工单标题', type: 'text', placeholder: '请简要描述问题', value: '' },
        { key: 'type', label: '工单类型', type: 'select', options: TICKET_TYPES.map((t) => ({ label: t.label, value: t.value })), value: 'technical' },
        { key: 'priority', label: '优先级', type: 'select', options: TICKET_PRIORITIES.map((p) => ({ label: p.label, value: p.value })), value: 'medium' },
        { key: 'content', label: '问题描述', type: 'textarea', rows: 5, placeholder: '请描述问题背景、影响范围和复现方式', value: '' },
      ],
    }
    await openWindowOrDialog({ kind: 'action', title: SUBMIT_LABEL, payload: model, ...SUBMIT_WINDOW }, () => Object.assign(dialog, { open: true, saving: false, key: newFormKey(PAGE_KEY) }))
  }
  async function submitInPage(): Promise<void> {
    if (dialog.saving) return
    dialog.saving = true
    try {
      const answer = await submit(dialog.draft, false, dialog.key)
      if (!answer.success) return void toast('warning', answer.message)
      Object.assign(dialog, { open: false, draft: emptyDraft() })
      toast('success', answer.message)
    } catch (error) {
      toast('error', errorText(error, '工单提交失败'))
    } finally {
      dialog.saving = false
    }
  }
  useModuleActionAnswerer({
    pageKey: PAGE_KEY,
    from: ['action'],
    actionLabels: [SUBMIT_LABEL],
    user: () => session.user,
    roleCodes: () => fallback.value,
    singleFlight: true,
    failureMessage: '工单提交失败',
    handle: (s) => {
      const v = (s.values ?? {}) as Record<string, unknown>
      return submit({ title: text(v.title), type: text(v.type), priority: text(v.priority), content: text(v.content) }, true, text(s.dialog.idempotencyKey))
    },
  })

  // The shown ticket.
  const shown = ref<TicketRow | null>(null)
  const replies = ref<ReplyRow[]>([])
  const detail = ref(false)
  // `replyKey`/`rateKey`: one per opened reply or rating form, renewed once it has been sent
  const forms = reactive({ reply: '', score: 5, comment: '', busy: false, replyKey: '', rateKey: '' })
  const rights = computed(() => (shown.value ? ticketRights(shown.value, can) : { canReply: false, canClose: false, canRate: false }))

  function replaceRow(row: TicketRow): void {
    rows.value = rows.value.map((r) => (r.id === row.id ? row : r))
    if (shown.value?.id === row.id) shown.value = row
  }
  async function reread(id: string): Promise<{ ticket: Record<string, unknown>; replies: Record<string, unknown>[] }> {
    const [ticket, list] = await Promise.all([enterpriseApi.getTicket(id), enterpriseApi.ticketReplies(id)])
    replaceRow(ticketRow(ticket))
    return { ticket, replies: list }
  }

  async function open(row: TicketRow): Promise<void> {
    shown.value = row
    Object.assign(forms, { reply: '', score: row.satisfaction_score ?? 5, comment: row.satisfaction_comment, busy: false, replyKey: newFormKey(PAGE_KEY), rateKey: newFormKey(PAGE_KEY) })
    replies.value = []
    detail.value = true
    try {
      const fresh = await reread(row.id)
      if (shown.value?.id !== row.id) return
      replies.value = fresh.replies.map(replyRow)
      if (!isDesktopRuntime()) return
      // the detail shows in the page while it loads; in its window it leaves the page
      const payload = { record: shown.value, replies: replies.value, ...ticketRights(shown.value, can) }
      if (await openWindowOrDialog({ ...DETAIL_WINDOW, title: '工单详情', payload }, () => (detail.value = true))) detail.value = false
    } catch (error) {
      toast('warning', errorText(error, '工单详情加载失败'))
    }
  }

  async function act(work: () => Promise<{ kind: 'success' | 'warning'; message: string }>, failure: string): Promise<void> {
    if (forms.busy) return
    forms.busy = true
    try {
      const notice = await work()
      toast(notice.kind, notice.message)
    } catch (error) {
      toast('error', errorText(error, failure))
    } finally {
      forms.busy = false
    }
  }
  function replyInPage(): Promise<void> {
    const t = shown.value
    if (!t || !rights.value.canReply) return Promise.resolve(void toast('warning', '当前工单不能继续回复'))
    if (!forms.reply.trim()) return Promise.resolve(void toast('warning', '请输入回复内容'))
    return act(async () => {
      const reply = await enterpriseApi.replyTicket(t.id, forms.reply.trim(), forms.replyKey)
      replies.value = [...replies.value, replyRow(reply)]
      Object.assign(forms, { reply: '', replyKey: newFormKey(PAGE_KEY) })
      const after = await readBack(() => reread(t.id))
      toFirstPage()
      return afterWriteNotice('回复成功', after, '工单')
    }, '回复失败')
  }
  function closeInPage(): Promise<void> {
    const t = shown.value
    if (!t || !rights.value.canClose) return Promise.resolve(void toast('warning', '当前账号暂无关闭工单权限'))
    return act(async () => {
      replaceRow(ticketRow(await enterpriseApi.closeTicket(t.id)))
      toFirstPage()
      return { kind: 'success', message: '工单已关闭' }
    }, '关闭工单失败')
  }
  function rateInPage(): Promise<void> {
    const t = shown.value
    if (!t || !rights.value.canRate) return Promise.resolve(void toast('warning', '当前工单暂不可评价'))
    return act(async () => {
      await enterpriseApi.rateTicket(t.id, forms.score, forms.comment.trim(), forms.rateKey)
      forms.rateKey = newFormKey(PAGE_KEY)
      return afterWriteNotice('评价提交成功', await readBack(() => reread(t.id)), '工单')
    }, '评价提交失败')
  }

  /** A ticket window's action: the rights as they are now, then the fresh ticket and replies. */
  async function answerWindow(a: TicketWindowAction): Promise<TicketWindowResult> {
    const refuse = (message: string) => ({ ticketID: a.ticketID, replyTo: a.replyTo, success: false, message })
    let message: string
    if (a.action === 'reply') {
      if (!can('ticket.reply')) return refuse('当前工单不能继续回复')
      const content = text(a.content).trim()
      if (!content) return refuse('请输入回复内容')
      await enterpriseApi.replyTicket(a.ticketID, content, text(a.idempotencyKey))
      message = '回复成功'
    } else if (a.action === 'close') {
      if (!can('ticket.close')) return refuse('当前账号暂无关闭工单权限')
      await enterpriseApi.closeTicket(a.ticketID)
      message = '工单已关闭'
    } else {
      if (!can('ticket.satisfaction')) return refuse('当前账号暂无评价工单权限')
      const score = typeof a.score === 'number' ? a.score : 5
      await enterpriseApi.rateTicket(a.ticketID, score, text(a.comment).trim(), text(a.idempotencyKey))
      message = '评价提交成功'
    }
    // done: a re-read that fails says so, and the window keeps what it shows
    const fresh = await readBack(() => reread(a.ticketID))
    toFirstPage()
    if (!fresh.refreshed) return { ticketID: a.ticketID, replyTo: a.replyTo, success: true, message: afterWriteNotice(message, fresh, '工单').message }
    return { ticketID: a.ticketID, replyTo: a.replyTo, success: true, message, ticket: ticketRow(fresh.value.ticket), replies: fresh.value.replies }
  }
  useBridgeAnswerer(ticketWindowTopic, answerWindow)

  return {
    can, filters, page, pageSize, rows, total, loading, footer, reset, toFirstPage,
    dialog, openSubmit, submitInPage, shown, replies, detail, forms, rights, open, replyInPage, closeInPage, rateInPage, answerWindow,
  }
}
