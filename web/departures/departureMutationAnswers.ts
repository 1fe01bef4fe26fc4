// The departure page's answers to its windows (`departure:mutation`): each
// request is checked against the user's rights again here, since the window
// only hides what it may not do.
import { readBackFailedText, thenReadBack } from '../core/utils/afterWrite'
import { bytesToBase64 } from '../core/utils/exportFile'
import { answerBridgeRequests, useBridgeAnswerer, type BridgeAnswerBody } from '../shell/bridge/answerer'
import { departuresApi } from './api'
import { successText } from './departureMutationClient'
import { departureMutationTopic, ROSTER_FILE_TYPE, type DepartureMutationRequest, type DepartureMutationResult } from './departureStateBridge'
import { confirmedSeats } from './ledger'
import { isServerDepartureId, useDepartureStore } from './store'

type Store = ReturnType<typeof useDepartureStore>
type Answer = BridgeAnswerBody<DepartureMutationResult>

export interface MutationAnswerContext {
  store: Store
  /** Whether the signed-in user holds a right now. */
  can: (code: string) => boolean
  /** The page reloads its list after a write. */
  changed?: () => void
}

const fail = (message: string): never => {
  throw new Error(message)
}

const positive = (value: unknown, fallback: number) => (typeof value === 'number' && Number.isFinite(value) ? Math.max(1, Math.floor(value)) : fallback)

function need(context: MutationAnswerContext, code: string, message: string): void {
  if (!context.can(code)) fail(message)
}

async function blobBytes(blob: Blob): Promise<Uint8Array> {
  return new Uint8Array(await new Response(blob).arrayBuffer())
}

/** The work of one valid request; a thrown error becomes the answer's `error`, a write whose read-back failed a `refreshFailed`. */
export async function departureMutationAnswer(request: DepartureMutationRequest, context: MutationAnswerContext): Promise<Answer> {
  try {
    return await answerOf(request, context)
  } catch (error) {
    const notRead = readBackFailedText(error, successText({ action: request.action }), '团期')
    if (!notRead) throw error
    context.changed?.()
    return { refreshFailed: notRead }
  }
}

async function answerOf(request: DepartureMutationRequest, context: MutationAnswerContext): Promise<Answer> {
  const { store } = context
  const id = request.departureID
  let answer: Answer
  switch (request.action) {
    case 'save-departure': {
      const departure = request.departure ?? fail('团期保存参数不完整')
      const creating = !isServerDepartureId(departure.id)
      if (creating) need(context, 'tour_departure.create', '当前账号暂无创建团期权限')
      else need(context, 'tour_departure.update', '当前账号暂无编辑团期权限')
      const key = typeof request.idempotencyKey === 'string' ? request.idempotencyKey : ''
      answer = { departure: await store.save(departure, creating && key ? { idempotencyKey: key } : {}) }
      context.changed?.()
      break
    }
    case 'save-tourist': {
      const tourist = request.tourist ?? fail('游客保存参数不完整')
      need(context, 'tour_departure.update', '当前账号暂无编辑团期权限')
      const key = typeof request.idempotencyKey === 'string' ? request.idempotencyKey : ''
      answer = { departure: await store.saveTourist(id, tourist, request.isNew === true, key) }
      break
    }
    case 'remove-tourist': {
      const resourceID = typeof request.resourceID === 'string' && request.resourceID ? request.resourceID : fail('未找到游客记录')
      need(context, 'tour_departure.update', '当前账号暂无编辑团期权限')
      answer = { departure: await store.removeTourist(id, resourceID) }
      break
    }
    case 'export-roster': {
      need(context, 'tour_departure.export', '当前账号暂无导出团期权限')
      const blob = await departuresApi.exportDepartureRoster(id)
      if (!blob || blob.size === 0) fail('导出文件为空，请稍后重试')
      answer = { rosterExport: { contentType: blob.type || ROSTER_FILE_TYPE, base64: bytesToBase64(await blobBytes(blob)) } }
      break
    }
    case 'load-finance':
      answer = { finance: await store.loadFinance(id) }
      break
    case 'list-reserved-orders':
      need(context, 'tour_departure.capacity_confirm', '当前账号暂无查看团期容量权限')
      answer = { reservedOrders: await store.listReservedOrders(id, positive(request.page, 1), positive(request.perPage, 10)) }
      break
    case 'account':
      need(context, 'tour_departure.update', '当前账号暂无编辑团期权限')
      answer = { departure: await store.markAccounted(id) }
      context.changed?.()
      break
    case 'confirm-capacity': {
      need(context, 'tour_departure.capacity_confirm', '当前账号暂无确认团期容量权限')
      const ids = Array.isArray(request.orderIDs) ? request.orderIDs.filter((v): v is string => typeof v === 'string') : []
      // the seats are those of the orders confirmed, not their number
      const before = store.getByID(id)?.capacityOrders ?? []
      const orders = before.length ? before : (await store.loadDetail(id)).capacityOrders
      const seats = confirmedSeats(orders, ids)
      await store.confirmCapacity(id, ids, typeof request.remark === 'string' ? request.remark : '')
      answer = { departure: store.getByID(id) ?? (await thenReadBack(() => store.loadDetail(id))), confirmedSeats: seats }
      context.changed?.()
      break
    }
    case 'reject-capacity': {
      need(context, 'tour_departure.capacity_confirm', '当前账号暂无确认团期容量权限')
      const first = Array.isArray(request.orderIDs) && typeof request.orderIDs[0] === 'string' ? request.orderIDs[0] : ''
      answer = { departure: await store.rejectCapacityOrder(id, first, typeof request.remark === 'string' ? request.remark : '') }
      break
    }
  }
  if (!answer.departure && !answer.finance && !answer.rosterExport && !answer.reservedOrders) fail('未找到团期数据')
  return answer
}

/** Answers the windows until the returned function is called (tests, non-component callers). */
export function answerDepartureMutations(context: MutationAnswerContext): () => void {
  return answerBridgeRequests(departureMutationTopic, (request) => departureMutationAnswer(request, context))
}

/** In the departure page: answers while it is mounted. */
export function useDepartureMutationAnswerer(context: MutationAnswerContext): () => void {
  return useBridgeAnswerer(departureMutationTopic, (request) => departureMutationAnswer(request, context))
}
