// A fake of the host's script bridge: commands answer from handlers, events
// are delivered to every listener with the sender's label stamped as source.
import type { HostBridge, HostEvent } from '../../core/desktop/bridge'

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

  on(cmd: string, handler: CommandHandler): this {
    this.commands.set(cmd, handler)
    return this
  }

  /** Delivers an event to every window's listeners, as if `source` had sent it. */
  deliver(event: string, payload: unknown, source: string): void {
    for (const { handler } of [...(this.listeners.get(event) ?? [])]) handler({ event, payload, source })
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
        const entry = { owner: label, handler }
        if (!this.listeners.has(event)) this.listeners.set(event, new Set())
        this.listeners.get(event)!.add(entry)
        return async () => {
          this.listeners.get(event)?.delete(entry)
        }
      },
      emit: async (event: string, payload?: unknown) => {
        this.sent.push({ from: label, to: null, event, payload })
        queueMicrotask(() => this.deliver(event, payload, label))
      },
      emitTo: async (to: string, event: string, payload?: unknown) => {
        this.sent.push({ from: label, to, event, payload })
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
