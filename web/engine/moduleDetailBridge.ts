// Opens a record description in a `module-detail` window, else `showInPage`
// shows it in the page.
import { openWindowOrDialog } from '../shell/windows/openDialogWindow'
import { moduleDetailWindowSize, type ModuleDetailPayload, type WindowSize } from './moduleDetail'

export const MODULE_DETAIL_WINDOW_KIND = 'module-detail'

/**
 * True once the window has been created; false after `showInPage` had the
 * payload (a plain browser, an error notice, or no outcome within the
 * opener's 5 seconds). Pages with their own window size pass it.
 */
export function openModuleDetail(payload: ModuleDetailPayload, showInPage: (payload: ModuleDetailPayload) => unknown, size?: Partial<WindowSize>): Promise<boolean> {
  const pageKey = typeof payload?.pageKey === 'string' ? payload.pageKey : ''
  const chosen = { ...moduleDetailWindowSize(pageKey), ...(size ?? {}) }
  return openWindowOrDialog(
    {
      kind: MODULE_DETAIL_WINDOW_KIND,
      title: String(payload?.title ?? ''),
      payload,
      width: chosen.width,
      height: chosen.height,
      minWidth: chosen.minWidth,
      minHeight: chosen.minHeight,
    },
    showInPage,
  )
}
