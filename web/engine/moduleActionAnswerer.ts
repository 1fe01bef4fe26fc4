// The page side of window submissions: a page in the main window answers the
// forms whose page key is its own while it is shown. Every check that answering
// pages share lives here; the work itself is the page's.
import { errorText } from '../core/utils/errorText'
import { getCurrentInstance, onBeforeUnmount, type Ref } from 'vue'
import { currentWindowLabel, isDesktopRuntime } from '../core/desktop/bridge'
import type { PermissionSubject } from '../core/permissions'
import { permits } from '../shell/useAccess'
import { answerBridgeRequests, type BridgeRequestContext } from '../shell/bridge/answerer'
import { ANSWERED_FOR_OTHER_VALUES, createAnswerMemory, fingerprintDigest, REPEAT_OTHER_VALUES_MESSAGE as MODULE_ACTION_REPEAT_MESSAGE, withoutSecrets } from '../shell/bridge/answerMemory'
export { fingerprintDigest, valuesFingerprint } from '../shell/bridge/answerMemory'
import { MAIN_WINDOW_LABEL } from '../shell/windows/labels'
import { actionValuesRefusal } from './actionField'
import {
  moduleActionTopic,
  type MODULE_ACTION_WINDOWS,
  type ModuleActionResult,
  type ModuleActionSubmission,
} from './moduleActionBridge'

export type ModuleActionAnswer = Omit<ModuleActionResult, 'submissionId'>

export const MODULE_ACTION_BUSY_MESSAGE = '操作正在提交，请勿重复提交'
export { MODULE_ACTION_REPEAT_MESSAGE }
export const MODULE_ACTION_DENIED_MESSAGE = '当前账号无权执行该操作'
export const MODULE_ACTION_EMPTY_LABEL_MESSAGE = '当前页面无法处理该操作'

export type ModuleActionWindow = (typeof MODULE_ACTION_WINDOWS)[number]

export interface ModuleActionAnswererOptions {
  pageKey: string
  /**
   * The kinds of window this page takes submissions from, or per submission
   * (the kinds that send that action label). A submission from any other
   * window is left unanswered, before any check or work.
   */
  from: readonly ModuleActionWindow[] | ((submission: ModuleActionSubmission) => readonly ModuleActionWindow[])
  /** Only these labels are taken; submissions with other labels are left unanswered, or refused with `unknownLabelMessage`. */
  actionLabels?: readonly string[]
  /** The answer to a submission of this page whose label is not among `actionLabels` (none: left unanswered, for another answerer). */
  unknownLabelMessage?: string
  /** Further filter (e.g. the record the panel shows); others are left unanswered. */
  accepts?: (submission: ModuleActionSubmission) => boolean
  /**
   * The permission codes the action needs (all of them), re-checked against
   * the signed-in user when the submission arrives; null or empty: none.
   */
  permission?: (submission: ModuleActionSubmission) => string | readonly string[] | null | undefined
  /** The signed-in user at the time of the check. */
  user: () => PermissionSubject | null | undefined
  /** Codes of the user's role, used when the user record carries none. */
  roleCodes?: () => readonly string[] | undefined
  deniedMessage?: string | ((submission: ModuleActionSubmission) => string)
  /** A refusal text for submissions the page cannot take (a record not shown, ...), or null. */
  check?: (submission: ModuleActionSubmission) => string | null | undefined
  /**
   * One submission at a time (a flag shared with the page's in-page form
   * when given). Repeats of one submission never run twice either way: each
   * success is kept by idempotency key (else submission id) and a repeat gets
   * it, or waits for the first while that still runs.
   */
  singleFlight?: boolean
  busy?: Ref<boolean>
  busyMessage?: string
  handle: (submission: ModuleActionSubmission, context: BridgeRequestContext) => ModuleActionAnswer | Promise<ModuleActionAnswer>
  failureMessage?: string
  /** Told when the page's listener could not be registered: its windows will get no answer. */
  onListenFailed?: () => void
}


export interface ModuleActionAnswerer {
  stop(): void
  /** Results remembered so far (for tests and diagnostics; secrets already removed). */
  remembered(): ReadonlyMap<string, { digest: string; result: ModuleActionAnswer }>
}

/**
 * What the answers of one submission are kept by: its action and the form's
 * idempotency key, else its submission id (a window that sends a look-up and a
 * save with one model keeps them apart).
 */
export function submissionKey(submission: ModuleActionSubmission): string {
  const key = submission.dialog.idempotencyKey
  return `${submission.dialog.actionLabel}\n${typeof key === 'string' && key.trim() ? key.trim() : submission.submissionId}`
}

/**
 * Answers module-action submissions for one page until stopped. Only in the
 * desktop's main window. A submission is ignored (no answer) when it is not
 * well formed, is not addressed from a window of a kind the page takes that
 * really sent it, or is for another page key or label; otherwise it is answered, with a
 * refusal when the user lacks the permission the action needs.
 */
export function startModuleActionAnswerer(options: ModuleActionAnswererOptions): ModuleActionAnswerer {
  const memory = createAnswerMemory<ModuleActionAnswer>({
    keep: (result) => result.success === true,
    stored: (result) => withoutSecrets(result) as ModuleActionAnswer,
  })
  const remembered = () => memory.kept()
  let ownBusy = false
  const busy = {
    get: () => (options.busy ? options.busy.value : ownBusy),
    set: (value: boolean) => {
      if (options.busy) options.busy.value = value
      else ownBusy = value
    },
  }
  if (!isDesktopRuntime() || currentWindowLabel() !== MAIN_WINDOW_LABEL) return { stop: () => undefined, remembered }

  async function work(submission: ModuleActionSubmission, context: BridgeRequestContext): Promise<ModuleActionAnswer> {
    const refusal = options.check?.(submission) || actionValuesRefusal(submission.dialog.fields, submission.values)
    if (refusal) return { success: false, message: refusal }

    const singleFlight = options.singleFlight !== false
    if (singleFlight && busy.get()) return { success: false, message: options.busyMessage || MODULE_ACTION_BUSY_MESSAGE }
    if (singleFlight) busy.set(true)
    try {
      return await options.handle(submission, context)
    } catch (error) {
      return { success: false, message: errorText(error, '') || options.failureMessage || '操作失败' }
    } finally {
      if (singleFlight) busy.set(false)
    }
  }

  const stop = answerBridgeRequests(
    moduleActionTopic,
    async (submission, context) => {
      const label = submission.dialog.actionLabel
      if (!label) return { success: false, message: MODULE_ACTION_EMPTY_LABEL_MESSAGE }
      if (options.actionLabels && !options.actionLabels.includes(label)) return { success: false, message: options.unknownLabelMessage ?? '' }

      const needed = options.permission?.(submission)
      const codes = needed == null ? [] : typeof needed === 'string' ? [needed] : [...needed]
      const user = options.user()
      const roleCodes = options.roleCodes?.()
      if (!permits(user, codes.filter(Boolean), roleCodes)) {
        const denied = options.deniedMessage
        return { success: false, message: typeof denied === 'function' ? denied(submission) : denied || MODULE_ACTION_DENIED_MESSAGE }
      }

      // a repeat of a saved submission gets its stored answer even when the
      // record has left the page meanwhile: it was saved, not refused
      const digest = await fingerprintDigest(submission.values)
      const answer = await memory.answer(submissionKey(submission), digest, () => work(submission, context))
      return answer === ANSWERED_FOR_OTHER_VALUES ? { success: false, message: MODULE_ACTION_REPEAT_MESSAGE } : { ...answer }
    },
    {
      from: options.from,
      onListenFailed: options.onListenFailed,
      accepts: (submission) =>
        submission.dialog.pageKey === options.pageKey &&
        (!options.actionLabels || options.unknownLabelMessage !== undefined || options.actionLabels.includes(submission.dialog.actionLabel)) &&
        (!options.accepts || options.accepts(submission)),
    },
  )
  return { stop, remembered }
}

/** In a page component: answers while it is mounted. */
export function useModuleActionAnswerer(options: ModuleActionAnswererOptions): ModuleActionAnswerer {
  const answerer = startModuleActionAnswerer(options)
  if (getCurrentInstance()) onBeforeUnmount(answerer.stop)
  return answerer
}
