// The opener of secondary windows. Pages open a form or record view with
// openWindowOrDialog: its window, else the page's own dialog with the same
// payload. openDesktopDialogWindow alone is for callers whose answer to a
// window that did not open is not a dialog of their page.
import { invokeCommand, isDesktopRuntime } from '../../core/desktop/bridge'
import { listenEvent, type Unlisten } from '../../core/desktop/events'
import { destroyWindow, HOST_SOURCE, WINDOW_CREATED_EVENT, WINDOW_ERROR_EVENT } from '../../core/desktop/windows'
import { DIALOG_KIND_PATTERN, isDialogWindowLabel, makeDialogWindowLabel } from './labels'
import { encodeDialogPayload } from './payload'
import { limits } from '../../core/limits'

export const DIALOG_OPEN_TIMEOUT_MS = limits.dialogOpenMs
/** How long a window that was given up on is still watched, to destroy it should it appear after all. */
export const LATE_WINDOW_WATCH_MS = limits.lateWindowWatchMs

export interface DialogWindowRequest {
  kind: string
  title: string
  payload?: unknown
  width?: number
  height?: number
  minWidth?: number
  minHeight?: number
  /** A label made beforehand with nextDialogWindowLabel (for callers that must know it); must fit the kind. */
  label?: string
}

export const DEFAULT_DIALOG_SIZE = { width: 840, height: 760, minWidth: 720, minHeight: 560 } as const

/** The address of a window of that kind with its payload. */
export function dialogWindowUrl(kind: string, payload?: unknown): string {
  return `/#/desktop-dialog/${kind}?payload=${encodeURIComponent(encodeDialogPayload(payload))}`
}

function labelFitsKind(label: string, kind: string): boolean {
  return isDialogWindowLabel(label) && label.startsWith(`dialog-${kind}-`) && /^\d+-\d+$/.test(label.slice(`dialog-${kind}-`.length))
}

// End-to-end builds only (app/testHooks.ts): the next window of this label's
// kind takes the label of that live window, so the host refuses to create it
// (a real creation failure, whichever page opens it).
let refusedLabel = ''
export function failNextWindowWithLabelOf(label: string): void {
  refusedLabel = isDialogWindowLabel(label) ? label : ''
}

/** The label of the next window of that kind (for callers that must know it before it opens). */
export function nextDialogWindowLabel(kind: string): string {
  if (refusedLabel && labelFitsKind(refusedLabel, kind)) {
    const label = refusedLabel
    refusedLabel = ''
    return label
  }
  return makeDialogWindowLabel(kind)
}

/** The label a notice is about; only the host's own notices count. */
function labelOf({ payload, source }: { payload: unknown; source: string }): unknown {
  if (source !== HOST_SOURCE) return undefined
  return payload && typeof payload === 'object' ? (payload as { label?: unknown }).label : undefined
}

/**
 * Opens a secondary window; true when the framework reported it created
 * within 5 s, false on an error notice, a throw, a time-out or in a browser.
 * Only the first outcome counts. A window that is reported created after the
 * opener gave false is destroyed at once, so the in-page view the caller
 * shows is never beside a live window.
 */
export function openDesktopDialogWindow(request: DialogWindowRequest): Promise<boolean> {
  if (!isDesktopRuntime()) return Promise.resolve(false)
  if (typeof request?.kind !== 'string' || !DIALOG_KIND_PATTERN.test(request.kind)) return Promise.resolve(false)

  if (request.label !== undefined && !labelFitsKind(request.label, request.kind)) return Promise.resolve(false)
  const label = request.label ?? nextDialogWindowLabel(request.kind)
  let outcome: boolean | null = null
  let resolveOutcome!: (value: boolean) => void
  const result = new Promise<boolean>((resolve) => (resolveOutcome = resolve))
  const unlisteners: Unlisten[] = []
  let released = false
  let lateTimer: ReturnType<typeof setTimeout> | undefined

  const release = () => {
    if (released) return
    released = true
    clearTimeout(lateTimer)
    for (const stop of unlisteners.splice(0)) void stop().catch(() => undefined)
  }
  const settle = (value: boolean) => {
    if (outcome !== null) return
    outcome = value
    clearTimeout(timer)
    resolveOutcome(value)
    if (value) release()
    else lateTimer = setTimeout(release, LATE_WINDOW_WATCH_MS)
  }
  const destroyLate = () => {
    release()
    void destroyWindow(label).catch(() => undefined)
  }

  const timer = setTimeout(() => settle(false), DIALOG_OPEN_TIMEOUT_MS)

  // Both notices are heard before the window is asked for, so a fast notice is not missed.
  Promise.all([
    listenEvent(WINDOW_CREATED_EVENT, (notice) => {
      if (labelOf(notice) !== label) return
      if (outcome === null) settle(true)
      else if (outcome === false) destroyLate()
    }),
    listenEvent(WINDOW_ERROR_EVENT, (notice) => {
      if (labelOf(notice) === label) settle(false)
    }),
  ])
    .then((stops) => {
      unlisteners.push(...stops)
      // given up before listening was confirmed: the window is never asked for
      if (released || outcome !== null) {
        released = false
        release()
        return
      }
      return invokeCommand('plugin:webview|create_webview_window', {
        options: {
          label,
          url: dialogWindowUrl(request.kind, request.payload),
          title: String(request.title ?? ''),
          width: request.width ?? DEFAULT_DIALOG_SIZE.width,
          height: request.height ?? DEFAULT_DIALOG_SIZE.height,
          minWidth: request.minWidth ?? DEFAULT_DIALOG_SIZE.minWidth,
          minHeight: request.minHeight ?? DEFAULT_DIALOG_SIZE.minHeight,
          center: true,
          resizable: true,
          decorations: true,
          focus: true,
        },
      })
    })
    .catch(() => {
      settle(false)
      release()
    })

  return result
}

/**
 * A form or view in its own window, else inside the page: `showInPage` gets
 * the very payload the window would have had (so whatever the form carries,
 * such as its submission id and idempotency key, is the same either way) in
 * a browser, when the host refused the window, or when it did not come within
 * the opener's limit. True when the window opened.
 */
export async function openWindowOrDialog<P>(
  request: DialogWindowRequest & { payload: P },
  showInPage: (payload: P) => unknown,
): Promise<boolean> {
  if (await openDesktopDialogWindow(request)) return true
  await showInPage(request.payload)
  return false
}
