// The `message` store: the message centre's rows and the unread count of
// the shell's notification bell.
import { defineStore } from 'pinia'
import { computed, ref } from 'vue'
import { messagesApi } from './api'
import type { ModuleRow } from '../engine/modulePages'

export type MessageTab = 'inbox' | 'types' | 'templates' | 'logs' | 'rules'

export interface SmsAccount {
  id: string
  title: string
  balance: number
  frozenBalance: number
  segmentPrice: number
  totalConsumedSegments: number
  status: string
  updatedAt: string
}

export interface MessageTaskLog {
  id: string
  ruleID: string
  ruleTitle: string
  ruleType: string
  status: string
  result: string
  startedAt: string
}

export function emptySmsAccount(): SmsAccount {
  return { id: '', title: '企业短信账户', balance: 0, frozenBalance: 0, segmentPrice: 0, totalConsumedSegments: 0, status: '未加载', updatedAt: '' }
}

/** The answer's `count` rounded down; 0 when negative or not a number. */
export function unreadCountOf(answer: unknown): number {
  const count = answer && typeof answer === 'object' ? (answer as { count?: unknown }).count : undefined
  if (typeof count !== 'number' || !Number.isFinite(count) || count < 0) return 0
  return Math.floor(count)
}

export const useMessageStore = defineStore('message', () => {
  const items = ref<ModuleRow[]>([])
  const unreadCount = ref(0)
  const smsAccount = ref<SmsAccount>(emptySmsAccount())
  const taskLogs = ref<MessageTaskLog[]>([])

  const ofTab = (tab: MessageTab) => computed(() => items.value.filter((row) => row.tab === tab))
  const inboxItems = ofTab('inbox')
  const messageTypes = ofTab('types')
  const messageTemplates = ofTab('templates')
  const sendLogs = ofTab('logs')
  const messageRules = ofTab('rules')
  const unreadItems = computed(() => inboxItems.value.filter((row) => row.status === '未读'))

  /** Errors go to the caller; the previous count stays. */
  async function refreshUnreadCount(): Promise<number> {
    const answer = await messagesApi.getUnreadMessageCount()
    unreadCount.value = unreadCountOf(answer)
    return unreadCount.value
  }

  function setTabItems(tab: MessageTab, rows: ModuleRow[]): void {
    items.value = [...items.value.filter((row) => row.tab !== tab), ...rows.map((row) => ({ ...row, tab }))]
  }

  function setTaskLogs(logs: MessageTaskLog[]): void {
    taskLogs.value = [...logs]
  }

  function setSmsAccount(fields: Partial<SmsAccount>): void {
    smsAccount.value = { ...smsAccount.value, ...fields }
  }

  function save(row: ModuleRow): void {
    const index = items.value.findIndex((item) => item.id === row.id)
    if (index >= 0) items.value = items.value.map((item, i) => (i === index ? row : item))
    else items.value = [row, ...items.value]
  }

  return {
    items,
    unreadCount,
    smsAccount,
    taskLogs,
    inboxItems,
    messageTypes,
    messageTemplates,
    sendLogs,
    messageRules,
    unreadItems,
    refreshUnreadCount,
    setTabItems,
    setTaskLogs,
    setSmsAccount,
    save,
  }
})
