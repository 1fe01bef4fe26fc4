// `product-departure-window`: the departure window of one product asks the
// tour product page in the main window to list or create that product's
// departures (15 s for a list, 60 s for a create).
import { errorText } from '../core/utils/errorText'
import { isDesktopRuntime } from '../core/desktop/bridge'
import { emitEventTo } from '../core/desktop/events'
import { useBridgeAnswerer } from '../shell/bridge/answerer'
import { prefixedRequestId } from '../shell/bridge/ids'
import { BridgeRequestError, requestOverBridge } from '../shell/bridge/requester'
import { defineBridgeTopic, isRecord, isText } from '../shell/bridge/topics'
import type { useDepartureStore } from './store'
import type { DepartureRecord } from './types'
import { limits } from '../core/limits'

export type ProductDepartureAction = 'list-departures' | 'create-departure'

export const LIST_TIMEOUT_MS = limits.departureListMs
export const CREATE_TIMEOUT_MS = limits.departureCreateMs
export const TEXT_TIMEOUT = '主窗口未完成团期操作，请关闭后重新打开线路页面重试'
export const TEXT_UNAVAILABLE = '当前窗口不支持独立团期操作'
export const TEXT_UNSENDABLE = '团期操作未能同步到主窗口，请关闭后重新打开线路页面重试'

export interface ProductDepartureRequest extends Record<string, unknown> {
  action: ProductDepartureAction
  productID: string
  requestId: string
  sourceWindowLabel: string
  page?: number
  perPage?: number
  departure?: DepartureRecord
  /** One per opened create form, resent on a retry. */
  idempotencyKey?: string
}

export interface ProductDepartureResult extends Record<string, unknown> {
  requestId: string
  action: ProductDepartureAction
  success: boolean
  message: string
  departures?: DepartureRecord[]
  total?: number
  currentPage?: number
  perPage?: number
  departure?: DepartureRecord
}

const nonEmpty = (v: unknown): v is string => isText(v) && v.trim() !== ''
const positiveWhole = (v: unknown) => v === undefined || (typeof v === 'number' && Number.isInteger(v) && v > 0)
const whole = (v: unknown) => v === undefined || (typeof v === 'number' && Number.isInteger(v) && v >= 0)

export function isProductDepartureRequest(v: unknown): v is ProductDepartureRequest {
  if (!isRecord(v) || !nonEmpty(v.requestId) || !nonEmpty(v.sourceWindowLabel) || !nonEmpty(v.productID)) return false
  if (v.action === 'list-departures') return positiveWhole(v.page) && positiveWhole(v.perPage)
  if (v.action === 'create-departure') return isRecord(v.departure)
  return false
}

export function isProductDepartureResult(v: unknown): v is ProductDepartureResult {
  return (
    isRecord(v) && nonEmpty(v.requestId) && (v.action === 'list-departures' || v.action === 'create-departure') &&
    typeof v.success === 'boolean' && isText(v.message) &&
    (v.departures === undefined || Array.isArray(v.departures)) && (v.total === undefined || typeof v.total === 'number') &&
    whole(v.currentPage) && whole(v.perPage) && (v.departure === undefined || isRecord(v.departure))
  )
}

export const productDepartureTopic = defineBridgeTopic<ProductDepartureRequest, ProductDepartureResult>({
  topic: 'product-departure-window',
  owner: 'departures',
  answeredBy: 'page',
  from: ['tour-departure'],
  address: 'sourceWindowLabel',
  correlation: 'requestId',
  newCorrelationId: () => prefixedRequestId('product-departure'),
  timeoutMs: CREATE_TIMEOUT_MS,
  timeoutMessage: TEXT_TIMEOUT,
  sendFailureMessage: TEXT_UNSENDABLE,
  unavailableMessage: TEXT_UNAVAILABLE,
  answerStyle: 'success',
  isRequest: isProductDepartureRequest,
  isResult: isProductDepartureResult,
  echo: (request) => ({ action: request.action }),
  // a create form sent again after the window's time-out is one departure
  repeat: {
    key: (request) => (request.action === 'create-departure' && isText(request.idempotencyKey) ? request.idempotencyKey : ''),
    values: (request) => ({ productID: request.productID, departure: request.departure }),
  },
})

export type ProductDepartureBody = Pick<ProductDepartureRequest, 'action' | 'productID'> & Partial<Pick<ProductDepartureRequest, 'page' | 'perPage' | 'departure' | 'idempotencyKey'>>

/** Asks the product page; never throws: a failure is an answer with `success` false. */
export async function requestProductDeparture(body: ProductDepartureBody): Promise<ProductDepartureResult> {
  const failed = (message: string): ProductDepartureResult => ({ requestId: '', action: body.action, success: false, message })
  if (!isDesktopRuntime()) return failed(TEXT_UNAVAILABLE)
  try {
    return await requestOverBridge(productDepartureTopic, body, { timeoutMs: body.action === 'list-departures' ? LIST_TIMEOUT_MS : CREATE_TIMEOUT_MS })
  } catch (error) {
    if (error instanceof BridgeRequestError) return failed(error.kind === 'timeout' ? TEXT_TIMEOUT : error.kind === 'unavailable' ? TEXT_UNAVAILABLE : TEXT_UNSENDABLE)
    return failed(TEXT_UNSENDABLE)
  }
}

/** Sends a result to the window that asked; false outside the desktop or on failure. */
export async function sendProductDepartureResult(result: ProductDepartureResult, sourceWindowLabel: string): Promise<boolean> {
  if (!isDesktopRuntime() || !result.requestId || !sourceWindowLabel) return false
  try {
    await emitEventTo(sourceWindowLabel, productDepartureTopic.resultEvent, result)
    return true
  } catch {
    return false
  }
}

const clamp = (value: unknown, low: number, high: number, fallback: number) =>
  typeof value === 'number' && Number.isFinite(value) ? Math.min(high, Math.max(low, Math.floor(value))) : fallback

export interface ProductDepartureContext {
  store: ReturnType<typeof useDepartureStore>
  can: (code: string) => boolean
}

type Answer = Omit<ProductDepartureResult, 'requestId'>

/** The product page's answer to one valid request. */
export async function productDepartureAnswer(request: ProductDepartureRequest, context: ProductDepartureContext): Promise<Answer> {
  const { action } = request
  if (action === 'list-departures') {
    if (!context.can('tour_departure.view')) return { action, success: false, message: '当前账号暂无查看团期权限' }
    const page = clamp(request.page, 1, Number.MAX_SAFE_INTEGER, 1)
    const perPage = clamp(request.perPage, 5, 50, 10)
    try {
      const answer = await context.store.listPage({ product_id: request.productID, page, per_page: perPage })
      return { action, success: true, message: '团期列表已加载', departures: answer.items, total: answer.total, currentPage: answer.currentPage, perPage: answer.perPage }
    } catch (error) {
      return { action, success: false, message: errorText(error, '加载线路团期失败') }
    }
  }
  if (!context.can('tour_departure.create')) return { action, success: false, message: '当前账号暂无创建团期权限' }
  const departure = request.departure as DepartureRecord
  if (departure.productId !== request.productID) return { action, success: false, message: '团期所属线路不一致，无法保存' }
  try {
    const key = typeof request.idempotencyKey === 'string' ? request.idempotencyKey : ''
    return { action, success: true, message: '团期已创建', departure: await context.store.save(departure, key ? { idempotencyKey: key } : {}) }
  } catch (error) {
    return { action, success: false, message: errorText(error, '创建团期失败') }
  }
}

/** The same answer asked in the page itself (the list shown in the page when its window does not open). */
export async function askProductDepartureInPage(body: ProductDepartureBody, context: ProductDepartureContext): Promise<ProductDepartureResult> {
  const answer = await productDepartureAnswer({ ...body, requestId: '', sourceWindowLabel: 'main' } as ProductDepartureRequest, context)
  return { ...answer, requestId: '' } as ProductDepartureResult
}

/** In the tour product page: answers the product's departure windows while it is mounted. */
export function useProductDepartureAnswerer(context: ProductDepartureContext): () => void {
  return useBridgeAnswerer(productDepartureTopic, (request) => productDepartureAnswer(request, context))
}
