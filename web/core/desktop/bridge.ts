// The only module that touches the host's injected script bridge. Everything
// else goes through the typed helpers of this folder.

/** What a listener hears: the event's name, its payload and the real label of the sending window. */
export interface HostEvent<T = unknown> {
  event: string
  payload: T
  source: string
}

export type Unlisten = () => Promise<void>

export interface HostBridge {
  readonly label: string
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>
  listen(event: string, handler: (event: HostEvent) => void): Promise<Unlisten>
  emit(event: string, payload?: unknown): Promise<void>
  emitTo(label: string, event: string, payload?: unknown): Promise<void>
}

declare global {
  interface Window {
    __hostBridge?: HostBridge
  }
}

/** Failure of a host or framework command; the message is the host's own Chinese text. */
export class HostCommandError extends Error {
  readonly command: string
  constructor(command: string, message: string) {
    super(message)
    this.name = 'HostCommandError'
    this.command = command
  }
}

export function hostBridge(): HostBridge | null {
  if (typeof window === 'undefined') return null
  const bridge = window.__hostBridge
  if (!bridge || typeof bridge !== 'object' || typeof bridge.invoke !== 'function') return null
  return bridge
}

/** True inside the desktop host's web view (the script bridge is present), false in a plain browser. */
export function isDesktopRuntime(): boolean {
  return hostBridge() !== null
}

function requireBridge(what: string): HostBridge {
  const bridge = hostBridge()
  if (!bridge) throw new HostCommandError(what, '当前环境不是桌面客户端，无法调用桌面功能')
  return bridge
}

function errorText(reason: unknown): string {
  if (typeof reason === 'string') return reason
  if (reason instanceof Error) return reason.message
  if (reason && typeof reason === 'object' && typeof (reason as { message?: unknown }).message === 'string') {
    return (reason as { message: string }).message
  }
  return String(reason)
}

/**
 * The value with every text made well-formed: a lone UTF-16 surrogate (half
 * of an emoji cut by a text limit) becomes U+FFFD, so the host never gets
 * text it cannot use. Unchanged values are returned as they are, uncopied;
 * objects with toJSON (dates) are left to it.
 */
export function wellFormed<T>(value: T): T {
  if (typeof value === 'string') return (value.isWellFormed() ? value : value.toWellFormed()) as T
  if (!value || typeof value !== 'object' || typeof (value as { toJSON?: unknown }).toJSON === 'function') return value
  if (Array.isArray(value)) {
    let copy: unknown[] | null = null
    value.forEach((item, i) => {
      const fixed = wellFormed(item)
      if (fixed !== item) (copy ??= value.slice())[i] = fixed
    })
    return (copy ?? value) as T
  }
  let copy: Record<string, unknown> | null = null
  for (const [key, item] of Object.entries(value as Record<string, unknown>)) {
    const fixedKey = wellFormed(key)
    const fixed = wellFormed(item)
    if (fixed === item && fixedKey === key) continue
    copy ??= { ...(value as Record<string, unknown>) }
    if (fixedKey !== key) delete copy[key]
    copy[fixedKey] = fixed
  }
  return (copy ?? value) as T
}

/** Calls a host command or a framework command (`plugin:<module>|<command>`). */
export async function invokeCommand<T = unknown>(cmd: string, args?: Record<string, unknown>): Promise<T> {
  const bridge = requireBridge(cmd)
  try {
    return (await bridge.invoke(cmd, wellFormed(args))) as T
  } catch (reason) {
    throw new HostCommandError(cmd, errorText(reason))
  }
}

/** The label of this window: `main`, `dialog-<kind>-<ms>-<n>`, or the empty text in a browser. */
export function currentWindowLabel(): string {
  return hostBridge()?.label ?? ''
}

/** The main window, or the only window a browser has. */
export function isMainWindow(): boolean {
  const bridge = hostBridge()
  return bridge === null || bridge.label === 'main'
}

/** A secondary window of the desktop (label beginning `dialog-`). */
export function isDialogWindow(): boolean {
  return currentWindowLabel().startsWith('dialog-')
}
