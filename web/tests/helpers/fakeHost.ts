// A fake of the host's script bridge: commands answer from handlers, events
// are delivered to every listener with the sender's label stamped as source.
import type { HostBridge, HostEvent } from '../../core/desktop/bridge'
import { WAIT_BUDGET_MS } from '../timeScale'
import { within } from './wait'

type Handler = (event: HostEvent) => void
type CommandHandler = (args: Record<string, unknown> | undefined, caller: string) => unknown

export interface SentEvent {
  from: string
  to: string | null
  event: string
  payload: unknown
}

export class FakeHost {
  readonly calls: Array<{ from: string; cmd: string; args?: Record<string, unknown> }> = []
  readonly sent: SentEvent[] = []
  private readonly listeners = new Map<string, Set<{ owner: string; handler: Handler }>>()
  private readonly commands = new Map<string, CommandHandler>()
  private readonly watchers = new Set<() => void>()
  /** Events whose listeners the host refuses to register. */
  readonly refusedEvents = new Set<string>()

  on(cmd: string, handler: CommandHandler): this {
    this.commands.set(cmd, handler)
    return this
  }

  /** Every window asked for is reported created, or failed, as the host would after creating it. */
  windowsOpen(opened: boolean): this {
    return this.on('plugin:webview|create_webview_window', (args) => {
      const label = (args!.options as { label: string }).label
      queueMicrotask(() => this.deliver(opened ? 'host://window-created' : 'host://window-error', { label, error: '失败' }, 'host'))
      return null
    })
  }

  /** Delivers an event to every window's listeners, as if `source` had sent it. */
  deliver(event: string, payload: unknown, source: string): void {
    for (const { handler } of [...(this.listeners.get(event) ?? [])]) handler({ event, payload, source })
  }

  /** Where the sent events stand now: pass it to next() to wait only for what comes after. */
  mark(): number {
    return this.sent.length
  }

  /**
   * The first event named `event` (and matching, when given) sent from
   * position `since` on: at once when there is one already, else when it is
   * sent. After the wait budget it fails, listing what was sent instead.
   */
  next(event: string, match?: (payload: unknown, sent: SentEvent) => boolean, since = 0, budgetMs = WAIT_BUDGET_MS): Promise<SentEvent> {
    const found = () => this.sent.slice(since).find((s) => s.event === event && (!match || match(s.payload, s)))
    let watcher = () => undefined as void
    const arrived = new Promise<SentEvent>((resolve) => {
      watcher = () => {
        const hit = found()
        if (hit) resolve(hit)
      }
      this.watchers.add(watcher)
      watcher()
    })
    const instead = () => {
      const others = this.sent.slice(since).map((s) => `${s.event} ${JSON.stringify(s.payload)}`)
      return others.length ? others.join('\n') : '(no event sent)'
    }
    return within(`event ${event}${match ? ' (matching)' : ''}`, arrived, instead, budgetMs).finally(() => this.watchers.delete(watcher))
  }

  private record(sent: SentEvent): void {
    this.sent.push(sent)
    for (const watcher of [...this.watchers]) watcher()
  }

  listenerCount(event: string): number {
    return this.listeners.get(event)?.size ?? 0
  }

  bridge(label: string): HostBridge {
    return Object.freeze({
      label,
      invoke: async (cmd: string, args?: Record<string, unknown>) => {
        this.calls.push({ from: label, cmd, args: args === undefined ? undefined : JSON.parse(JSON.stringify(args)) })
        const handler = this.commands.get(cmd)
        if (!handler) throw `未知命令：${cmd}`
        return handler(args, label)
      },
      listen: async (event: string, handler: Handler) => {
        if (this.refusedEvents.has(event)) throw `无法监听：${event}`
        const entry = { owner: label, handler }
        if (!this.listeners.has(event)) this.listeners.set(event, new Set())
        this.listeners.get(event)!.add(entry)
        return async () => {
          this.listeners.get(event)?.delete(entry)
        }
      },
      emit: async (event: string, payload?: unknown) => {
        this.record({ from: label, to: null, event, payload })
        queueMicrotask(() => this.deliver(event, payload, label))
      },
      emitTo: async (to: string, event: string, payload?: unknown) => {
        this.record({ from: label, to, event, payload })
        queueMicrotask(() => this.deliver(event, payload, label))
      },
    })
  }

  install(label: string): HostBridge {
    const bridge = this.bridge(label)
    window.__hostBridge = bridge
    return bridge
  }
}

export function uninstallHost(): void {
  delete window.__hostBridge
}

export const flush = () => new Promise<void>((resolve) => setTimeout(resolve, 0))
