// Named events between windows. Every window hears every event of a name it
// listens to, so handlers filter by payload and by the sender's real label.
import { hostBridge, HostCommandError, wellFormed, type HostEvent, type Unlisten } from './bridge'

export type { HostEvent, Unlisten }

/**
 * Listens to an event from every window. Resolves once the listener is
 * registered, with a function that stops it (safe to call more than once).
 */
export async function listenEvent<T = unknown>(
  event: string,
  handler: (event: HostEvent<T>) => void,
): Promise<Unlisten> {
  const bridge = hostBridge()
  if (!bridge) throw new HostCommandError('listen', '当前环境不是桌面客户端，无法监听窗口事件')
  let stopped = false
  let unlisten: Unlisten
  try {
    unlisten = await bridge.listen(event, (raw) => {
      if (stopped) return
      handler({ event: raw.event, payload: raw.payload as T, source: String(raw.source ?? '') })
    })
  } catch (reason) {
    throw new HostCommandError('listen', typeof reason === 'string' ? reason : String((reason as Error)?.message ?? reason))
  }
  return async () => {
    if (stopped) return
    stopped = true
    await unlisten()
  }
}

/** Sends an event to every window that listens to it. */
export async function emitEvent(event: string, payload?: unknown): Promise<void> {
  const bridge = hostBridge()
  if (!bridge) throw new HostCommandError('emit', '当前环境不是桌面客户端，无法发送窗口事件')
  try {
    await bridge.emit(wellFormed(event), wellFormed(payload))
  } catch (reason) {
    throw new HostCommandError('emit', typeof reason === 'string' ? reason : String((reason as Error)?.message ?? reason))
  }
}

/** Sends an event to the window with the given label only. */
export async function emitEventTo(label: string, event: string, payload?: unknown): Promise<void> {
  const bridge = hostBridge()
  if (!bridge) throw new HostCommandError('emitTo', '当前环境不是桌面客户端，无法发送窗口事件')
  try {
    await bridge.emitTo(label, wellFormed(event), wellFormed(payload))
  } catch (reason) {
    throw new HostCommandError('emitTo', typeof reason === 'string' ? reason : String((reason as Error)?.message ?? reason))
  }
}

/**
 * Registers a listener for the lifetime of its owner. When the owner goes
 * away before the registration completed, the listener is removed as soon as
 * it completes. Errors while listening or stopping are swallowed.
 */
export function scopedListener<T = unknown>(event: string, handler: (event: HostEvent<T>) => void, onFailed?: (error: unknown) => void): () => void {
  let disposed = false
  let stop: Unlisten | null = null
  listenEvent<T>(event, (e) => {
    if (!disposed) handler(e)
  })
    .then((unlisten) => {
      if (disposed) void unlisten().catch(() => undefined)
      else stop = unlisten
    })
    .catch((error: unknown) => {
      if (!disposed) onFailed?.(error)
    })
  return () => {
    if (disposed) return
    disposed = true
    if (stop) void stop().catch(() => undefined)
  }
}
