// Opens a record description in a `module-detail` window. The caller shows
// the in-page dialog when this yields false.
import { openDesktopDialogWindow } from '../shell/windows/openDialogWindow'
import { moduleDetailWindowSize, type ModuleDetailPayload, type WindowSize } from './moduleDetail'

export const MODULE_DETAIL_WINDOW_KIND = 'module-detail'

/**
 * True once the window has been created; false in a plain browser, on an
 * error notice or when no outcome came within the opener's 5 seconds. Pages
 * with their own window size pass it.
 */
export async function openModuleDetail(payload: ModuleDetailPayload, size?: Partial<WindowSize>): Promise<boolean> {
  const pageKey = typeof payload?.pageKey === 'string' ? payload.pageKey : ''
  const chosen = { ...moduleDetailWindowSize(pageKey), ...(size ?? {}) }
  try {
    return await openDesktopDialogWindow({
      kind: MODULE_DETAIL_WINDOW_KIND,
      title: String(payload?.title ?? ''),
      payload,
      width: chosen.width,
      height: chosen.height,
      minWidth: chosen.minWidth,
      minHeight: chosen.minHeight,
    })
  } catch {
    return false
  }
}
