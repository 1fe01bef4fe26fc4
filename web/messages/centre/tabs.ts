// Tabs and window answers the message centre takes from other parts of the
// messages folder: an entry here is enough for the page to show the tab (with
// its permission) and to answer the label. A tab without a component is not
// shown. Each entry's `load` reads its own data: on opening the page, when its
// tab is chosen or refreshed, and (for statistics) after inbox or send changes.
import type { Component, Ref } from 'vue'
import type { ModuleActionAnswer } from '../../engine/moduleActionAnswerer'
import type { ModuleActionSubmission } from '../../engine/moduleActionBridge'
import { SAVE_RULE } from '../automation'
import type { useMessageStore } from '../store'
import { answerRuleSubmission, loadMessageRules, loadMessageStatistics, STATISTICS_VIEW } from '../useMessageRules'

export type MessageCentreTabName = 'inbox' | 'types' | 'templates' | 'send' | 'sms' | 'logs' | 'rules' | 'statistics'

export interface MessageCentreContext {
  /** The permission test with the user's own codes. */
  may: (code: string) => boolean
  /** The signed-in user's id (a new rule's own recipient). */
  userId: () => string
  store: ReturnType<typeof useMessageStore>
  /** The statistics answer the summary cards read; null until loaded. */
  statistics: Ref<Record<string, unknown> | null>
  /** Runs the statistics tab's load, when one is registered and allowed. */
  reloadStatistics: () => Promise<void>
}

export interface MessageCentreExtraTab {
  name: 'rules' | 'statistics'
  label: string
  /** Shown only with this code. */
  permission: string
  /** The tab's content; it gets the `context` property. */
  component?: () => Promise<Component | { default: Component }>
  load?: (context: MessageCentreContext) => Promise<void>
}

export interface MessageCentreAnswer {
  label: string
  answer: (submission: ModuleActionSubmission, context: MessageCentreContext) => Promise<ModuleActionAnswer>
}

export const extraTabs: MessageCentreExtraTab[] = [
  { name: 'rules', label: '自动规则', permission: 'message.rule.view', component: () => import('../components/MessageRulesPanel.vue'), load: loadMessageRules },
  { name: 'statistics', label: '统计概览', permission: STATISTICS_VIEW, component: () => import('../components/MessageStatisticsPanel.vue'), load: loadMessageStatistics },
]
export const extraAnswers: MessageCentreAnswer[] = [{ label: SAVE_RULE, answer: answerRuleSubmission }]
