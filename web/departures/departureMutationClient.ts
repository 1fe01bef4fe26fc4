// The departure window's side of `departure:mutation`: one request at a
// time, answered by the page in the main window or forwarded by one of the
// window's tourist windows. A forwarded result settles only a pending request
// of the same action; otherwise it just replaces the shown record.
import { listenEvent, type Unlisten } from '../core/desktop/events'
import {
  departureMutationTopic,
  fromSecondaryWindow,
  isDepartureMutationResult,
  sendDepartureMutationRequest,
  type DepartureMutationAction,
  type DepartureMutationRequest,
  type DepartureMutationResult,
} from './departureStateBridge'
import type { DepartureRecord } from './types'

export const TEXT_WINDOW_CLOSED = '团期窗口已关闭'
export const TEXT_FAILED = '团期操作失败'

type Group = 'operation' | 'export' | 'ledger' | 'reserved'

const groupOf = (action: DepartureMutationAction): Group =>
  action === 'export-roster' ? 'export' : action === 'load-finance' ? 'ledger' : action === 'list-reserved-orders' ? 'reserved' : 'operation'

const BUSY_TEXT: Record<Group, string> = {
  operation: '团期操作正在处理中，请稍后重试',
  export: '团期导出正在处理中，请稍后重试',
  ledger: '团期经营账正在处理中，请稍后重试',
  reserved: '预留单列表正在加载，请稍后重试',
}
const UNSENDABLE_TEXT: Record<Group, string> = {
  operation: '无法提交团期操作，请检查桌面端连接后重试',
  export: '无法提交团期导出，请检查桌面端连接后重试',
  ledger: '无法刷新团期经营账，请检查桌面端连接后重试',
  reserved: '无法加载预留单列表，请检查桌面端连接后重试',
}

export const busyText = (action: DepartureMutationAction) => BUSY_TEXT[groupOf(action)]
export const unsendableText = (action: DepartureMutationAction) => UNSENDABLE_TEXT[groupOf(action)]

/** What shows once an action answered with a departure. */
export function successText(result: Pick<DepartureMutationResult, 'action' | 'confirmedSeats'>): string {
  switch (result.action) {
    case 'save-departure':
      return '团期已保存'
    case 'save-tourist':
      return '游客信息已保存'
    case 'remove-tourist':
      return '游客已删除'
    case 'account':
      return '团期已报账'
    case 'confirm-capacity':
      return `已确认 ${typeof result.confirmedSeats === 'number' ? result.confirmedSeats : 0} 个名额`
    case 'reject-capacity':
      return '容量申请已驳回'
    default:
      return ''
  }
}

/** A request without its address; the departure id defaults to the shown one. */
export type MutationBody = Partial<Pick<DepartureMutationRequest, 'departureID' | 'departure' | 'idempotencyKey' | 'tourist' | 'isNew' | 'resourceID' | 'page' | 'perPage' | 'orderIDs' | 'remark'>> & {
  action: DepartureMutationAction
}

export interface MutationClientOptions {
  /** This window's label ('' when not known). */
  label: string
  /** The shown departure's id ('' without one). */
  departureID: () => string
  /** A result brought a departure (or a ledger): the window shows it. */
  onDeparture: (departure: DepartureRecord, result: DepartureMutationResult) => void
  onSuccess: (text: string) => void
  /** A write went through and main could not read the departure again (its text says both). */
  onWarning?: (text: string) => void
  /** Sends a request (the bridge's sender by default). */
  send?: (request: DepartureMutationRequest) => Promise<boolean>
}

export interface DepartureMutationClient {
  /** Resolves once results are heard; requests wait for it. */
  ready: Promise<void>
  request(body: MutationBody): Promise<DepartureMutationResult>
  readonly busy: boolean
  /** Stops listening and fails a pending request with "团期窗口已关闭". */
  close(): void
}

interface Pending {
  action: DepartureMutationAction
  resolve: (result: DepartureMutationResult) => void
  reject: (error: Error) => void
}

export function createDepartureMutationClient(options: MutationClientOptions): DepartureMutationClient {
  const send = options.send ?? sendDepartureMutationRequest
  let pending: Pending | null = null
  let closed = false
  let unlisten: Unlisten | null = null

  const settle = (result: DepartureMutationResult) => {
    const waiting = pending
    pending = null
    if (isNonEmptyText(result.error)) {
      waiting?.reject(new Error(result.error))
      return
    }
    if (result.rosterExport || result.reservedOrders) {
      waiting?.resolve(result)
      return
    }
    if (result.finance && !result.departure) {
      waiting?.resolve(result)
      return
    }
    if (isNonEmptyText(result.refreshFailed) && !result.departure) {
      waiting?.resolve(result)
      options.onWarning?.(result.refreshFailed)
      return
    }
    if (!result.departure) {
      waiting?.reject(new Error(typeof result.error === 'string' && result.error ? result.error : TEXT_FAILED))
      return
    }
    options.onDeparture(result.departure, result)
    waiting?.resolve(result)
    const text = successText(result)
    if (text) options.onSuccess(text)
  }

  const onResult = (payload: unknown, source: string) => {
    if (closed || !isDepartureMutationResult(payload) || payload.replyTo !== options.label) return
    if (fromSecondaryWindow(source)) {
      if (pending && pending.action === payload.action) settle(payload)
      else if (payload.departure) options.onDeparture(payload.departure, payload)
      return
    }
    if (source !== 'main') return
    if (!pending) {
      // an answer nobody waits for still brings the newest record
      if (payload.departure) options.onDeparture(payload.departure, payload)
      return
    }
    settle(payload)
  }

  const ready = options.label
    ? listenEvent<unknown>(departureMutationTopic.resultEvent, ({ payload, source }) => onResult(payload, source))
        .then((stop) => {
          if (closed) void stop().catch(() => undefined)
          else unlisten = stop
        })
        .catch(() => undefined)
    : Promise.resolve()

  async function request(body: MutationBody): Promise<DepartureMutationResult> {
    const departureID = body.departureID ?? options.departureID()
    if (!departureID || !options.label || pending || closed) throw new Error(busyText(body.action))
    let resolve!: Pending['resolve']
    let reject!: Pending['reject']
    const answer = new Promise<DepartureMutationResult>((res, rej) => {
      resolve = res
      reject = rej
    })
    const mine: Pending = { action: body.action, resolve, reject }
    pending = mine
    await ready
    const sent = !closed && (await send({ ...body, departureID, replyTo: options.label } as DepartureMutationRequest).catch(() => false))
    if (!sent && pending === mine) {
      pending = null
      throw new Error(closed ? TEXT_WINDOW_CLOSED : unsendableText(body.action))
    }
    return answer
  }

  return {
    ready,
    request,
    get busy() {
      return pending !== null
    },
    close() {
      if (closed) return
      closed = true
      if (unlisten) void unlisten().catch(() => undefined)
      const waiting = pending
      pending = null
      waiting?.reject(new Error(TEXT_WINDOW_CLOSED))
    },
  }
}

function isNonEmptyText(value: unknown): value is string {
  return typeof value === 'string' && value !== ''
}
