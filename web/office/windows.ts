// Every office window opens here: true when it opened, false when the page
// should show its own dialog instead (browser, refused or failed window).
import { isDesktopRuntime } from '../core/desktop/bridge'
import { openDesktopDialogWindow, type DialogWindowRequest } from '../shell/windows/openDialogWindow'

export async function openOfficeWindow(request: DialogWindowRequest): Promise<boolean> {
  if (!isDesktopRuntime()) return false
  try {
    return await openDesktopDialogWindow(request)
  } catch {
    return false
  }
}
