import { isDesktopRuntime } from '../core/desktop/bridge'
import { closeWindow } from '../core/desktop/windows'

/** Closes this window: through the host framework, else the browser's own close. */
export async function closeOwnWindow(): Promise<void> {
  if (isDesktopRuntime()) {
    try {
      await closeWindow()
      return
    } catch {
      // fall back to the page's own close
    }
  }
  if (typeof window !== 'undefined') window.close()
}
