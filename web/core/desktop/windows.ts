// Window operations of the framework. On any window but `main` the framework
// always acts on the calling window, so `label` matters only in `main`.
import { hostBridge, invokeCommand } from './bridge'
import { listenEvent } from './events'
import { limits } from '../limits'

export const WINDOW_CREATED_EVENT = 'host://window-created'
export const WINDOW_ERROR_EVENT = 'host://window-error'
/** The sender of the framework's own notices; no page can send under it or under a `host://` name. */
export const HOST_SOURCE = 'host'

export interface WebviewWindowOptions {
  label: string
  url: string
  title: string
  width: number
  height: number
  minWidth?: number
  minHeight?: number
  center?: boolean
  resizable?: boolean
  decorations?: boolean
  focus?: boolean
}

export type WindowCreation = { created: true } | { created: false; error: string }

/**
 * Creates a web-view window and waits for its created or error notice (the
 * framework answers the command at once and reports the outcome later). Gives
 * up after `timeoutMs` with an error outcome; only the first outcome counts.
 */
export async function createWebviewWindow(options: WebviewWindowOptions, timeoutMs = limits.windowCreateMs): Promise<WindowCreation> {
  if (!hostBridge()) return { created: false, error: '当前环境不是桌面客户端' }
  return new Promise<WindowCreation>((resolve) => {
    let settled = false
    const stops: Array<() => Promise<void>> = []
    const finish = (outcome: WindowCreation) => {
      if (settled) return
      settled = true
      clearTimeout(timer)
      for (const stop of stops) void stop().catch(() => undefined)
      resolve(outcome)
    }
    const matches = (e: { payload: unknown; source: string }) =>
      e.source === HOST_SOURCE &&
      !!e.payload &&
      typeof e.payload === 'object' &&
      (e.payload as { label?: unknown }).label === options.label
    const timer = setTimeout(() => finish({ created: false, error: '窗口创建超时' }), timeoutMs)
    // Listen to both notices before asking, so a fast notice is not missed.
    Promise.all([
      listenEvent(WINDOW_CREATED_EVENT, (e) => {
        if (matches(e)) finish({ created: true })
      }),
      listenEvent(WINDOW_ERROR_EVENT, (e) => {
        if (matches(e)) {
          const error = (e.payload as { error?: unknown }).error
          finish({ created: false, error: typeof error === 'string' ? error : '窗口创建失败' })
        }
      }),
    ])
      .then((unlisteners) => {
        stops.push(...unlisteners)
        if (settled) {
          for (const stop of unlisteners) void stop().catch(() => undefined)
          return
        }
        return invokeCommand('plugin:webview|create_webview_window', { options: { ...options } })
      })
      .catch((reason: unknown) => finish({ created: false, error: (reason as Error)?.message ?? String(reason) }))
  })
}

function withLabel(label: string | undefined, args: Record<string, unknown> = {}): Record<string, unknown> {
  return label === undefined ? args : { label, ...args }
}

export async function getAllWindows(): Promise<string[]> {
  const answer = await invokeCommand<unknown>('plugin:window|get_all_windows')
  return Array.isArray(answer) ? answer.filter((x): x is string => typeof x === 'string') : []
}

export async function closeWindow(label?: string): Promise<void> {
  await invokeCommand('plugin:window|close', withLabel(label))
}

export async function destroyWindow(label?: string): Promise<void> {
  await invokeCommand('plugin:window|destroy', withLabel(label))
}

export async function centerWindow(label?: string): Promise<void> {
  await invokeCommand('plugin:window|center', withLabel(label))
}

export async function setWindowSize(width: number, height: number, label?: string): Promise<void> {
  await invokeCommand('plugin:window|set_size', withLabel(label, { width, height }))
}

export async function setWindowMinSize(width: number, height: number, label?: string): Promise<void> {
  await invokeCommand('plugin:window|set_min_size', withLabel(label, { width, height }))
}

export async function setWindowResizable(value: boolean, label?: string): Promise<void> {
  await invokeCommand('plugin:window|set_resizable', withLabel(label, { value }))
}

export async function windowInnerSize(label?: string): Promise<{ width: number; height: number }> {
  return invokeCommand<{ width: number; height: number }>('plugin:window|inner_size', withLabel(label))
}

export async function isWindowResizable(label?: string): Promise<boolean> {
  return (await invokeCommand<unknown>('plugin:window|is_resizable', withLabel(label))) === true
}

export async function windowTitle(label?: string): Promise<string> {
  return String(await invokeCommand<unknown>('plugin:window|title', withLabel(label)))
}
