// Saving in the goods window: one save at a time, questions through `main`'s confirmation
// window (the window's own message box when none can open), the reload notices of the action
// that succeeded, and the texts of each outcome.
import { errorText } from '../../core/utils/errorText'
import { ElMessageBox } from 'element-plus/es'
import 'element-plus/es/components/message-box/style/css'
import { ref, type Ref } from 'vue'
import { goodsReloadScopes, GOODS_RISK_LIMIT_MS, type GoodsAction } from '../dialogActions'
import { requestGoods, sendGoodsReload } from '../goodsDialogBridge'
import { TEXT_CANCELLED, TEXT_SAVE_FAILED } from './modes'

export interface RiskQuestion {
  title: string
  message: string
  confirmText?: string
  cancelText?: string
  danger?: boolean
}

/** A question the user did not confirm: the save ends with the mode's cancel text. */
export class GoodsSaveCancelled extends Error {
  constructor(message = TEXT_CANCELLED) {
    super(message)
    this.name = 'GoodsSaveCancelled'
  }
}

/**
 * A save whose main write went through and a later step of it failed: the
 * outcome says both, and the lists reload, since what went through changed them.
 */
export class GoodsSavedPartly extends Error {
  constructor(
    readonly action: GoodsAction,
    message: string,
  ) {
    super(message)
    this.name = 'GoodsSavedPartly'
  }
}

export type MessageBoxAsk = (question: Required<RiskQuestion>) => Promise<boolean>

const messageBoxAsk: MessageBoxAsk = (q) =>
  ElMessageBox.confirm(q.message, q.title, {
    type: q.danger ? 'warning' : 'info',
    confirmButtonText: q.confirmText,
    cancelButtonText: q.cancelText,
    confirmButtonClass: q.danger ? 'el-button--danger' : undefined,
  }).then(
    () => true,
    () => false,
  )

/**
 * Asks through `main` (310 s, as the confirmation window itself waits 300 s), naming the action
 * the answer leads to (`main` lets whoever may run it be asked). When no confirmation window
 * could open `main` answers null: the same question is then asked here.
 */
export async function askRisk(about: GoodsAction, question: RiskQuestion, ask: MessageBoxAsk = messageBoxAsk): Promise<boolean> {
  const full: Required<RiskQuestion> = {
    title: question.title,
    message: question.message,
    confirmText: question.confirmText ?? '确认',
    cancelText: question.cancelText ?? '返回修改',
    danger: question.danger === true,
  }
  const answer = await requestGoods<boolean | null>('confirm-risk', { ...full, about }, GOODS_RISK_LIMIT_MS)
  if (answer === null || answer === undefined) return ask(full)
  return answer === true
}

/** Asks, and ends the save unless the answer is yes. */
export async function confirmOrCancel(about: GoodsAction, question: RiskQuestion, cancelText = TEXT_CANCELLED, ask?: MessageBoxAsk): Promise<void> {
  if (!(await askRisk(about, question, ask))) throw new GoodsSaveCancelled(cancelText)
}

/** The reload notices of an action that succeeded, side by side; a created order id rides along. */
export async function sendReloadsAfter(action: GoodsAction, createdOrderID?: string): Promise<void> {
  await Promise.all(goodsReloadScopes(action).map((scope) => sendGoodsReload(scope, scope === 'orders' ? createdOrderID : undefined)))
}

export type SaveOutcome =
  | { kind: 'saved'; data: unknown }
  | { kind: 'partial'; message: string }
  | { kind: 'cancelled'; message: string }
  | { kind: 'failed'; message: string }
  | { kind: 'busy' }

export interface SaveWork {
  /** The action that saved, and its answer. */
  run: () => Promise<{ action: GoodsAction; data: unknown; createdOrderID?: string }>
}

/** One save at a time; the outcome says what to show. `notify` false: no reload notices (the in-page dialog reloads its page itself). */
export function useGoodsSave(notify = true): { busy: Ref<boolean>; save: (work: SaveWork) => Promise<SaveOutcome> } {
  const busy = ref(false)
  async function save(work: SaveWork): Promise<SaveOutcome> {
    if (busy.value) return { kind: 'busy' }
    busy.value = true
    try {
      const done = await work.run()
      if (notify) await sendReloadsAfter(done.action, done.createdOrderID)
      return { kind: 'saved', data: done.data }
    } catch (error) {
      if (error instanceof GoodsSaveCancelled) return { kind: 'cancelled', message: error.message }
      if (error instanceof GoodsSavedPartly) {
        if (notify) await sendReloadsAfter(error.action).catch(() => undefined)
        return { kind: 'partial', message: error.message }
      }
      return { kind: 'failed', message: errorText(error, TEXT_SAVE_FAILED) }
    } finally {
      busy.value = false
    }
  }
  return { busy, save }
}
