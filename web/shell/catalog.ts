// Catalogue look-up for pickers: tour products, coupon batches, gifts and
// employees, 20 rows at a time. The main window (and a browser) asks the
// server; a secondary window asks the main window, whose responder lives in
// the shell.
import { getAuthToken } from '../core/api/client'
import { apiRequest, pathSegment } from '../core/api'
import type { ApiPage } from '../core/api/types'
import { isDesktopRuntime, isDialogWindow } from '../core/desktop/bridge'
import { useSessionStore } from '../core/session/store'
import { answerBridgeRequests } from './bridge/answerer'
import { requestOverBridge } from './bridge/requester'
import { defineBridgeTopic, isRecord, isText } from './bridge/topics'
import { useAccess } from './useAccess'
import { limits } from '../core/limits'

export type CatalogKind = 'products' | 'coupons' | 'gifts' | 'employees'

export interface CatalogQuery {
  kind: CatalogKind | string
  id?: string
  keyword?: string
  page?: number | string
  departmentId?: string
  status?: string
}

export interface CatalogPage<T = Record<string, unknown>> {
  data: T[]
  total: number
}

export const CATALOG_PAGE_SIZE = 20
export const CATALOG_KEYWORD_LIMIT = 200

const KINDS: Readonly<Record<CatalogKind, { path: string; permission: string }>> = {
  products: { path: 'products', permission: 'product.view' },
  coupons: { path: 'coupon-batches', permission: 'coupon.view' },
  gifts: { path: 'coupon-gifts', permission: 'gift.view' },
  employees: { path: 'employees', permission: 'employee.view' },
}

const DEPARTMENT_ID = /^[0-9a-fA-F-]{36}$/
// identifiers reach a request path: plain tokens only (UUIDs, numbers, codes)
const RECORD_ID = /^[A-Za-z0-9][A-Za-z0-9_-]{0,63}$/

export const TEXT_INVALID_KIND = '查询类型无效'
export const TEXT_INVALID_DEPARTMENT = '部门ID格式错误'
export const TEXT_INVALID_ID = '目录项ID格式错误'
export const TEXT_NO_PERMISSION = '当前账号无权查询目录项'
export const TEXT_SESSION_CHANGED = '登录状态已变更，请重新查询'
export const TEXT_LOOKUP_FAILED = '目录项查询失败'
export const TEXT_LOOKUP_TIMEOUT = '目录项查询超时，请重试'
export const TEXT_LOOKUP_INVALID = '目录项查询响应无效'

function isKind(kind: unknown): kind is CatalogKind {
  return typeof kind === 'string' && Object.prototype.hasOwnProperty.call(KINDS, kind)
}

/** Page number: at least 1, fractions cut down; missing or invalid means 1. */
export function normalizeCatalogPage(page: unknown): number {
  const value = typeof page === 'number' ? page : typeof page === 'string' && page.trim() !== '' ? Number(page) : NaN
  if (!Number.isFinite(value)) return 1
  const whole = Math.floor(value)
  return whole >= 1 ? whole : 1
}

export interface CatalogRequestPlan {
  path: string
  query?: Record<string, string | number>
  single: boolean
}

/** Checks and normalises a query into the request to send; throws with the user's text. */
export function planCatalogRequest(query: CatalogQuery): CatalogRequestPlan {
  if (!query || !isKind(query.kind)) throw new Error(TEXT_INVALID_KIND)
  const { path } = KINDS[query.kind]
  if (query.id !== undefined && query.id !== null && query.id !== '') {
    const id = typeof query.id === 'number' ? String(query.id) : query.id
    if (typeof id !== 'string' || !RECORD_ID.test(id)) throw new Error(TEXT_INVALID_ID)
    return { path: `${path}/${pathSegment(id)}`, single: true }
  }
  const page = normalizeCatalogPage(query.page)
  const departmentId = query.departmentId
  if (departmentId !== undefined && departmentId !== null && departmentId !== '') {
    if (typeof departmentId !== 'string' || !DEPARTMENT_ID.test(departmentId)) throw new Error(TEXT_INVALID_DEPARTMENT)
  }
  const keyword = typeof query.keyword === 'string' ? query.keyword.slice(0, CATALOG_KEYWORD_LIMIT) : ''
  const params: Record<string, string | number> = { keyword, page, per_page: CATALOG_PAGE_SIZE }
  if (query.kind === 'employees') {
    if (query.status === 'active') params.status = 'active'
    if (departmentId) params.department_id = departmentId
  }
  return { path, query: params, single: false }
}

/** The look-up against the server (main window or browser). */
export async function lookupCatalogDirect(query: CatalogQuery): Promise<CatalogPage> {
  const plan = planCatalogRequest(query)
  if (plan.single) {
    const record = await apiRequest<Record<string, unknown>>(plan.path)
    return { data: [record], total: 1 }
  }
  const answer = await apiRequest<ApiPage<Record<string, unknown>>>(plan.path, { query: plan.query })
  const data = Array.isArray(answer?.data) ? answer.data : []
  const total = typeof answer?.total === 'number' ? answer.total : data.length
  return { data, total }
}

interface LookupRequest extends Record<string, unknown> {
  requestID: string
  replyTo: string
  query: Record<string, unknown>
}
interface LookupResult extends Record<string, unknown> {
  requestID: string
  page?: unknown
  error?: unknown
}

export const catalogLookupTopic = defineBridgeTopic<LookupRequest, LookupResult>({
  topic: 'catalog:lookup',
  owner: 'shell',
  answeredBy: 'shell',
  from: ['action', 'module-detail', 'customer-detail'],
  correlation: 'requestID',
  timeoutMs: limits.catalogLookupMs,
  timeoutMessage: TEXT_LOOKUP_TIMEOUT,
  sendFailureMessage: '目录项查询请求发送失败，请重试',
  failureMessage: TEXT_LOOKUP_FAILED,
  answerStyle: 'error',
  isRequest: (v): v is LookupRequest => isRecord(v) && isText(v.requestID) && isText(v.replyTo) && isRecord(v.query),
  isResult: (v): v is LookupResult => isRecord(v) && isText(v.requestID),
})

function isCatalogPage(value: unknown): value is CatalogPage {
  return isRecord(value) && Array.isArray(value.data) && typeof value.total === 'number'
}

/** Finds catalogue rows from any window; fails with the text the picker shows. */
export async function lookupCatalog(query: CatalogQuery): Promise<CatalogPage> {
  if (!(isDesktopRuntime() && isDialogWindow())) return lookupCatalogDirect(query)
  const answer = await requestOverBridge(catalogLookupTopic, { query: { ...query } })
  if (typeof answer.error === 'string') throw new Error(answer.error)
  if (isCatalogPage(answer.page)) return answer.page
  throw new Error(TEXT_LOOKUP_INVALID)
}

/**
 * The main window's responder. Answers only for the signed-in session that
 * was current when the request came; answers after a sign-out or a new
 * sign-in fail instead of handing over another session's rows.
 */
export function startCatalogResponder(): () => void {
  let active = true
  const session = useSessionStore()
  const { can } = useAccess()
  const stop = answerBridgeRequests(catalogLookupTopic, async (request) => {
    const token = getAuthToken()
    const query = request.query as unknown as CatalogQuery
    if (!isKind(query.kind)) throw new Error(TEXT_INVALID_KIND)
    if (!token || !session.authenticated || !can(KINDS[query.kind].permission)) {
      throw new Error(TEXT_NO_PERMISSION)
    }
    const page = await lookupCatalogDirect(query).catch((error: unknown) => {
      if (!active || getAuthToken() !== token) throw new Error(TEXT_SESSION_CHANGED)
      throw error
    })
    if (!active || getAuthToken() !== token) throw new Error(TEXT_SESSION_CHANGED)
    return { page }
  })
  return () => {
    active = false
    stop()
  }
}
