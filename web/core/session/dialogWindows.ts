// Secondary windows are closed at every sign-in and sign-out.
import { currentWindowLabel, isDesktopRuntime } from '../desktop/bridge'
import { destroyWindow, getAllWindows } from '../desktop/windows'

let running: Promise<void> | null = null

/** Destroys every `dialog-*` window (main window, desktop only); a call during a running one shares it. */
export function destroyDialogWindows(): Promise<void> {
  if (!isDesktopRuntime() || currentWindowLabel() !== 'main') return Promise.resolve()
  if (running) return running
  running = (async () => {
    const labels = (await getAllWindows()).filter((label) => label.startsWith('dialog-'))
    const outcomes = await Promise.allSettled(labels.map((label) => destroyWindow(label)))
    const failed = outcomes.find((outcome): outcome is PromiseRejectedResult => outcome.status === 'rejected')
    if (failed) throw failed.reason
  })().finally(() => {
    running = null
  })
  return running
}
