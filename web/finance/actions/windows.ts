// The finance centre's side of its windows: opening them at their sizes, answering their
// finance actions while the page is shown, and reloading when one reports a change.
import { fingerprintDigest, MODULE_ACTION_REPEAT_MESSAGE } from '../../engine/moduleActionAnswerer'
import { listenBridgeNotice, useBridgeAnswerer } from '../../shell/bridge/answerer'
import { ANSWERED_FOR_OTHER_VALUES, createAnswerMemory } from '../../shell/bridge/answerMemory'
import { openWindowOrDialog } from '../../shell/windows/openDialogWindow'
import { getCurrentInstance, onBeforeUnmount } from 'vue'
import type { FinanceRow } from '../rows'
import { retryKeyOf, runFinanceAction, type AnswerDeps } from './answer'
import { MODE_TEXTS, type BusinessMode } from './business'
import { financeActionTopic, financeUpdateNotice } from './topic'

export const WINDOW_SIZES = {
  'finance-detail': { width: 980, height: 780, minWidth: 860, minHeight: 620 },
  'finance-create': { width: 760, height: 720, minWidth: 680, minHeight: 560 },
  'finance-action': { width: 720, height: 760, minWidth: 620, minHeight: 560 },
  'finance-order-correction': { width: 860, height: 800, minWidth: 720, minHeight: 620 },
} as const

type ShowInPage = () => unknown
const open = (kind: keyof typeof WINDOW_SIZES, title: string, payload: unknown, showInPage: ShowInPage) =>
  openWindowOrDialog({ kind, title, payload, ...WINDOW_SIZES[kind] }, showInPage)

/** Each in its window, else `showInPage` shows the page's own dialog; true when the window opened. */
export const openActionWindow = (mode: BusinessMode, row: FinanceRow | null, showInPage: ShowInPage) =>
  open('finance-action', MODE_TEXTS[mode].title, { mode, row: row ? { ...row } : null }, showInPage)
export const openCreateWindow = (showInPage: ShowInPage) => open('finance-create', '新增收支明细', {}, showInPage)
export const openDetailWindow = (row: FinanceRow, showInPage: ShowInPage) => open('finance-detail', '财务详情', { ...row }, showInPage)
export const openCorrectionWindow = (row: FinanceRow, showInPage: ShowInPage) => open('finance-order-correction', '修正订单信息', { ...row }, showInPage)

/** While the page is mounted: answers the finance windows and hears their updates. */
export function useFinanceWindows(deps: AnswerDeps, onUpdate: () => void): void {
  // a window that asks again with its key (after its time-out) gets the first answer, or waits for it
  const memory = createAnswerMemory<unknown>({ keep: () => true })
  useBridgeAnswerer(financeActionTopic, async (request) => {
    const key = retryKeyOf(request.payload)
    const run = () => runFinanceAction(request.action, request.payload, deps)
    const data = key ? await memory.answer(`${request.action}\n${key}`, await fingerprintDigest(request.payload), run) : await run()
    if (data === ANSWERED_FOR_OTHER_VALUES) throw new Error(MODULE_ACTION_REPEAT_MESSAGE)
    return { action: request.action, success: true, message: '', data }
  })
  const stop = listenBridgeNotice(financeUpdateNotice, () => onUpdate())
  if (getCurrentInstance()) onBeforeUnmount(stop)
}
