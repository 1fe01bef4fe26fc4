// Only in builds made for the end-to-end tests (VITE_E2E_HOOKS=1): lets a
// desktop test drive the engine from the main window as a page would, with
// a test-only answering page and an in-page fallback dialog.
import { getActivePinia } from 'pinia'
import { createApp, h, ref, type App } from 'vue'
import { WebModeDialog } from '../core/ui/WebModeDialog'
import { openDesktopDialogWindow } from '../shell/windows/openDialogWindow'
import type { ActionDialogModel } from './actionField'
import { requestModuleAction, type ModuleActionSubmission } from './moduleActionBridge'
import { startModuleActionAnswerer, type ModuleActionAnswerer } from './moduleActionAnswerer'
import type { ModuleDetailPayload } from './moduleDetail'
import { openModuleDetail } from './moduleDetailBridge'
import ModuleDetailDialog from './ModuleDetailDialog.vue'

interface AnswerMode {
  /** Never answer (the window runs into its limit). */
  silent?: boolean
  message?: string
  success?: boolean
}

const received: Array<{ actionLabel: string; submissionId: string; values: unknown }> = []
let answerer: ModuleActionAnswerer | null = null
let fallbackApp: App | null = null

function showInPage(payload: ModuleDetailPayload): void {
  fallbackApp?.unmount()
  document.getElementById('e2e-detail-fallback')?.remove()
  const host = document.createElement('div')
  host.id = 'e2e-detail-fallback'
  document.body.appendChild(host)
  const open = ref(true)
  fallbackApp = createApp({
    setup: () => () => h(ModuleDetailDialog, { modelValue: open.value, payload, 'onUpdate:modelValue': (v: boolean) => (open.value = v) }),
  })
  fallbackApp.component('ElDialog', WebModeDialog)
  const pinia = getActivePinia()
  if (pinia) fallbackApp.use(pinia)
  fallbackApp.mount(host)
}

export const engineTestHooks = {
  /** As a page does: the window, else the in-page dialog. Gives whether the window opened. */
  async showModuleDetail(payload: ModuleDetailPayload): Promise<boolean> {
    return openModuleDetail(payload, showInPage)
  },
  openActionWindow(model: ActionDialogModel): Promise<boolean> {
    const width = Math.max(680, (Number.parseInt(String(model.width ?? ''), 10) || 600) + 80)
    return openDesktopDialogWindow({ kind: 'action', title: model.title, payload: model, width, height: 720, minWidth: 640, minHeight: 520 })
  },
  /** A test-only page answering submissions of page key `e2e-engine`. */
  answerModuleActions(mode: AnswerMode = {}): void {
    answerer?.stop()
    received.length = 0
    answerer = startModuleActionAnswerer({
      pageKey: 'e2e-engine',
      from: ['action'],
      user: () => null,
      handle: (submission: ModuleActionSubmission) => {
        received.push({ actionLabel: submission.dialog.actionLabel, submissionId: submission.submissionId, values: submission.values })
        if (mode.silent) return new Promise(() => undefined)
        return { success: mode.success !== false, message: mode.message ?? '', echoed: submission.values }
      },
    })
  },
  received: () => received.map((entry) => ({ ...entry })),
  requestModuleAction,
}
