// `departure:mutation`: the departure windows ask the departure page in the
// main window to save, account, confirm seats, change the roster, export it,
// and load the ledger or the reserved orders. No correlation value and no
// time limit: one request at a time per window, matched by its label.
import { isDesktopRuntime } from '../core/desktop/bridge'
import { emitEventTo, scopedListener } from '../core/desktop/events'
import { senderAllowed } from '../shell/bridge/answerer'
import { defineBridgeTopic, isRecord, isText } from '../shell/bridge/topics'
import { MAIN_WINDOW_LABEL } from '../shell/windows/labels'
import type { DepartureFinance, DepartureRecord, ReservedOrderRow, RosterTourist } from './types'

export const DEPARTURE_MUTATION_ACTIONS = [
  'save-departure',
  'save-tourist',
  'remove-tourist',
  'export-roster',
  'load-finance',
  'list-reserved-orders',
  'account',
  'confirm-capacity',
  'reject-capacity',
] as const
export type DepartureMutationAction = (typeof DEPARTURE_MUTATION_ACTIONS)[number]

export const ROSTER_FILE_TYPE = 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet'

export interface DepartureMutationRequest extends Record<string, unknown> {
  action: DepartureMutationAction
  departureID: string
  replyTo: string
  departure?: DepartureRecord
  /** One per opened create form, so a retried create makes one departure. */
  idempotencyKey?: string
  tourist?: RosterTourist
  isNew?: boolean
  resourceID?: string
  page?: number
  perPage?: number
  orderIDs?: string[]
  remark?: string
}

export interface ReservedOrdersPage {
  items: ReservedOrderRow[]
  total: number
  currentPage: number
  perPage: number
}

export interface DepartureMutationResult extends Record<string, unknown> {
  action: DepartureMutationAction
  departureID: string
  replyTo: string
  departure?: DepartureRecord
  finance?: DepartureFinance
  rosterExport?: { contentType: string; base64: string }
  reservedOrders?: ReservedOrdersPage
  confirmedSeats?: number
  /** Done, but main could not read the departure again: the window says so and keeps what it shows. */
  refreshFailed?: string
  error?: string
}

const nonEmpty = (v: unknown): v is string => isText(v) && v.trim() !== ''
const isAction = (v: unknown): v is DepartureMutationAction => (DEPARTURE_MUTATION_ACTIONS as readonly unknown[]).includes(v)

export function isDepartureMutationRequest(v: unknown): v is DepartureMutationRequest {
  return isRecord(v) && isAction(v.action) && nonEmpty(v.departureID) && nonEmpty(v.replyTo)
}

export function isDepartureMutationResult(v: unknown): v is DepartureMutationResult {
  if (!isRecord(v) || !isAction(v.action) || !nonEmpty(v.departureID) || !nonEmpty(v.replyTo)) return false
  return isRecord(v.departure) || isRecord(v.finance) || isRecord(v.rosterExport) || isRecord(v.reservedOrders) || isText(v.refreshFailed) || isText(v.error)
}

export const departureMutationTopic = defineBridgeTopic<DepartureMutationRequest, DepartureMutationResult>({
  topic: 'departure:mutation',
  owner: 'departures',
  answeredBy: 'page',
  from: ['tour-departure', 'tour-departure-secondary'],
  correlation: null,
  timeoutMs: null,
  failureMessage: '团期操作失败',
  answerStyle: 'error',
  isRequest: isDepartureMutationRequest,
  isResult: isDepartureMutationResult,
  matchesRequest: (request, result) => request.action === result.action && request.departureID === result.departureID,
  echo: (request) => ({ action: request.action, departureID: request.departureID, replyTo: request.replyTo }),
  // a create form sent again is one departure, a new tourist's form one roster row
  repeat: {
    key: (request) =>
      (request.action === 'save-departure' || (request.action === 'save-tourist' && request.isNew === true)) && isText(request.idempotencyKey) ? request.idempotencyKey : '',
    values: (request) => ({ action: request.action, departureID: request.departureID, departure: request.departure, tourist: request.tourist }),
  },
})

async function emit(target: string, event: string, payload: Record<string, unknown>): Promise<boolean> {
  if (!isDesktopRuntime() || !target) return false
  try {
    await emitEventTo(target, event, payload)
    return true
  } catch {
    return false
  }
}

/** Sends a request to the main window; false outside the desktop or when it cannot be sent. */
export function sendDepartureMutationRequest(request: DepartureMutationRequest): Promise<boolean> {
  return emit(MAIN_WINDOW_LABEL, departureMutationTopic.requestEvent, request)
}

/** Sends a result to the window it names (`replyTo`); false outside the desktop or on failure. */
export function sendDepartureMutationResult(result: DepartureMutationResult): Promise<boolean> {
  return emit(result.replyTo, departureMutationTopic.resultEvent, result)
}

/** Hears valid results addressed to `label` until the returned function is called. */
export function listenDepartureMutationResults(label: string, handler: (result: DepartureMutationResult, source: string) => void): () => void {
  if (!isDesktopRuntime()) return () => undefined
  return scopedListener<unknown>(departureMutationTopic.resultEvent, ({ payload, source }) => {
    if (!isDepartureMutationResult(payload) || payload.replyTo !== label) return
    handler(payload, source)
  })
}

export const SECONDARY_KIND = 'tour-departure-secondary'
/** A forwarded result comes from one of the departure's tourist windows. */
export const fromSecondaryWindow = (source: string): boolean => senderAllowed([SECONDARY_KIND], source)
