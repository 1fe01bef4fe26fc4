// The main window's marketing answers: the data of event panels and invitation
// windows (which hold no token), and the order reloads they need to hear of.
import { isDesktopRuntime } from '../core/desktop/bridge'
import { emitEventTo } from '../core/desktop/events'
import { getAuthToken } from '../core/api/client'
import { useSessionStore } from '../core/session/store'
import { orderListReloadNotice } from '../orders/topics'
import { answerBridgeRequests, listenBridgeNotice, senderAllowed } from '../shell/bridge/answerer'
import { registerMainWindowHandler } from '../shell/handlers/registry'
import { useAccess } from '../shell/useAccess'
import { windowKindOf } from '../shell/windows/labels'
import { directActivityData, type ActivityPanelData } from './panel/dataSource'
import { activityDataTopic, type ActivityDataRequest, type ActivityOperation } from './topics'

type Row = Record<string, unknown>
export const TEXT_DATA_DENIED = '当前账号无权执行该操作'
export const TEXT_DATA_REFUSED = '当前窗口不能执行该操作'

/** Which operations each window kind may ask for. */
const PICKER_READS: readonly ActivityOperation[] = ['listInvitations', 'listCustomers', 'listCustomerTags', 'listCustomerCategories', 'listCurrentStores', 'listActiveEmployees']
const WINDOW_OPERATIONS: Readonly<Record<string, readonly ActivityOperation[] | 'all'>> = {
  'module-detail': 'all',
  'activity-invitations': PICKER_READS,
  'activity-temporary-invitation': ['listCurrentStores'],
}

/** The window kinds that may ask for an operation (the topic's senders, narrowed). */
export function kindsAsking(operation: ActivityOperation): string[] {
  return Object.entries(WINDOW_OPERATIONS)
    .filter(([, operations]) => operations === 'all' || operations.includes(operation))
    .map(([kind]) => kind)
}

/** The code an operation needs; writes need the panel's own codes. */
export function operationCodes(operation: ActivityOperation, args: readonly unknown[]): string[] {
  switch (operation) {
    case 'getEvent': case 'listEventProducts': case 'getEventStats': case 'listInvitations': return ['huixiao.view']
    case 'createInvitations': case 'createTemporaryInvitation': case 'listCurrentStores': return ['huixiao.invite']
    case 'updateInvitation': {
      const body = args[1] as Row | undefined
      return body && body.checkin_status !== undefined ? ['huixiao.checkin'] : ['huixiao.invite', 'huixiao.checkin']
    }
    case 'deleteInvitation': return ['huixiao.invitation.delete']
    case 'listTourProducts': return ['product.view']
    case 'listActiveEmployees': return ['employee.view']
    case 'listEventOrders': return ['order.view']
    case 'listDepartures': return ['tour_departure.view']
    case 'listCustomers': case 'listCustomerTags': case 'listCustomerCategories': return ['customer.view']
  }
}

export function windowMayAsk(source: string, operation: ActivityOperation): boolean {
  return senderAllowed(activityDataTopic.from, source, kindsAsking(operation))
}

const isId = (v: unknown): v is string => typeof v === 'string' && v.trim() !== '' && v.length <= 128
const isRow = (v: unknown): v is Row => typeof v === 'object' && v !== null && !Array.isArray(v)

/** Runs one checked operation; `staff_id` is always the signed-in user. */
export async function runActivityOperation(data: ActivityPanelData, request: Pick<ActivityDataRequest, 'operation' | 'args'>, userId: string): Promise<unknown> {
  const [a, b, c] = request.args
  const id = () => {
    if (!isId(a)) throw new Error(TEXT_DATA_REFUSED)
    return a
  }
  const row = (v: unknown) => (isRow(v) ? v : {})
  const key = (v: unknown) => (typeof v === 'string' ? v.trim().slice(0, 200) : '')
  switch (request.operation) {
    case 'getEvent': return data.getEvent(id())
    case 'listEventProducts': return data.listEventProducts(id())
    case 'getEventStats': return data.getEventStats(id())
    case 'listInvitations': return data.listInvitations(id(), row(b) as never)
    case 'createInvitations': return data.createInvitations(id(), { ...row(b), staff_id: userId }, key(c))
    case 'createTemporaryInvitation': return data.createTemporaryInvitation(id(), { ...row(b), staff_id: userId }, key(c))
    case 'updateInvitation': return data.updateInvitation(id(), row(b))
    case 'deleteInvitation': return data.deleteInvitation(id())
    case 'listTourProducts': return data.listTourProducts()
    case 'listActiveEmployees': return data.listActiveEmployees()
    case 'listEventOrders': return data.listEventOrders(id())
    case 'listDepartures': return data.listDepartures(row(a) as never)
    case 'listCustomers': return data.listCustomers(row(a) as never)
    case 'listCustomerTags': return data.listCustomerTags()
    case 'listCustomerCategories': return data.listCustomerCategories()
    case 'listCurrentStores': return data.listCurrentStores()
  }
}

/** Windows that asked for event data: they hear of orders made elsewhere. */
const askingWindows = new Set<string>()

export function startActivityDataResponder(): () => void {
  const data = directActivityData()
  const stopAnswers = answerBridgeRequests(activityDataTopic, async (request, { source }) => {
    const session = useSessionStore()
    const { canAny } = useAccess()
    const userId = String(session.user.user_id ?? '')
    const codes = operationCodes(request.operation, request.args)
    if (!getAuthToken() || !session.authenticated || !userId || !canAny(codes)) {
      throw new Error(TEXT_DATA_DENIED)
    }
    if (windowKindOf(source) === 'module-detail') askingWindows.add(source)
    return { data: (await runActivityOperation(data, request, userId)) ?? null }
  }, { from: (request) => kindsAsking(request.operation) })
  const stopReloads = listenBridgeNotice(orderListReloadNotice, () => {
    if (!isDesktopRuntime()) return
    for (const label of [...askingWindows]) {
      void emitEventTo(label, orderListReloadNotice.event, {}).catch(() => askingWindows.delete(label))
    }
  })
  return () => {
    stopAnswers()
    stopReloads()
    askingWindows.clear()
  }
}

registerMainWindowHandler('marketing-activity:request', startActivityDataResponder)
