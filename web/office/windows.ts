// Every office window opens here: true when it opened, false when the page
// should show its own dialog instead (browser, refused or failed window).
import { isDesktopRuntime } from '../core/desktop/bridge'
import { openDesktopDialogWindow, type DialogWindowRequest } from '../shell/windows/openDialogWindow'

let repeatedLabel = ''

/** End-to-end builds only: the next office window of that label's kind reuses it while it is live, so the host refuses it. */
export function repeatLabelForNextOfficeWindow(label: string): void {
  repeatedLabel = label
}

export async function openOfficeWindow(request: DialogWindowRequest): Promise<boolean> {
  if (!isDesktopRuntime()) return false
  const label = repeatedLabel.startsWith(`dialog-${request.kind}-`) ? repeatedLabel : ''
  if (label) repeatedLabel = ''
  try {
    return await openDesktopDialogWindow({ ...request, ...(label ? { label } : {}) })
  } catch {
    return false
  }
}
