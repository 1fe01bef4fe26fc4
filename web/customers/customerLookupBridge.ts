// Customer look-up for the pickers (module `customerLookupBridge`): 20
// customers a page. The main window and a plain browser ask the server; a
// secondary window asks the main window, whose shell answers with the
// signed-in user's permission.
import { getCurrentInstance, onBeforeUnmount } from 'vue'
import { apiRequest } from '../core/api/client'
import type { ApiQuery } from '../core/api/types'
import { isDesktopRuntime, isDialogWindow } from '../core/desktop/bridge'
import { requestOverBridge } from '../shell/bridge/requester'
import { isRecord } from '../shell/bridge/topics'
import { answerGuarded } from '../shell/bridge/guardedAnswer'
import type { CustomerPage, ServerCustomerRecord } from './types'
import { TEXT_LOOKUP_DENIED, TEXT_LOOKUP_INVALID, customerLookupTopic } from './topics'

export const LOOKUP_PAGE_SIZE = 20
export const LOOKUP_KEYWORD_LIMIT = 200

export interface CustomerLookupQuery {
  keyword?: string
  page?: number | string
  /** A customer id to leave out. */
  excludeID?: string
  /** One id, or several joined by ",". */
  customerID?: string
  matchField?: string
  matchValue?: string
}

export type CustomerLookupPage = CustomerPage<ServerCustomerRecord>

/** Page number: a whole number of at least 1; anything else 1. */
export function lookupPageNumber(page: unknown): number {
  const value = typeof page === 'number' ? page : typeof page === 'string' && page.trim() !== '' ? Number(page) : NaN
  if (!Number.isFinite(value)) return 1
  return Math.max(1, Math.floor(value))
}

const textOr = (value: unknown) => (typeof value === 'string' ? value : '')

/** The query of GET `customers` for a look-up (also for one that came from another window). */
export function lookupRequestQuery(query: CustomerLookupQuery | Record<string, unknown>): ApiQuery {
  const q = query as Record<string, unknown>
  const out: ApiQuery = {
    keyword: textOr(q.keyword).slice(0, LOOKUP_KEYWORD_LIMIT),
    page: lookupPageNumber(q.page),
    per_page: LOOKUP_PAGE_SIZE,
  }
  const excluded = textOr(q.excludeID).trim()
  if (excluded) out.excluded_customer_ids = excluded
  const ids = textOr(q.customerID).trim()
  if (ids) out.customer_ids = ids
  const field = textOr(q.matchField).trim()
  if (field) {
    out.match_field = field
    out.match_value = textOr(q.matchValue)
  }
  return out
}

/** The look-up against the server (main window or browser). */
export function lookupCustomersDirect(query: CustomerLookupQuery | Record<string, unknown>): Promise<CustomerLookupPage> {
  return apiRequest<CustomerLookupPage>('customers', { query: lookupRequestQuery(query) })
}

function isPage(value: unknown): value is CustomerLookupPage {
  return isRecord(value) && Array.isArray(value.data)
}

/** Finds customers from any window; fails with the text the picker shows. */
export async function lookupCustomers(query: CustomerLookupQuery): Promise<CustomerLookupPage> {
  if (!(isDesktopRuntime() && isDialogWindow())) return lookupCustomersDirect(query)
  const answer = await requestOverBridge(customerLookupTopic, { query: { ...query } })
  if (typeof answer.error === 'string') throw new Error(answer.error)
  if (isPage(answer.page)) return answer.page
  throw new Error(TEXT_LOOKUP_INVALID)
}

/** The main window's answer to look-ups until the returned function is called. */
export function startCustomerLookupResponder(): () => void {
  return answerGuarded(customerLookupTopic, {
    permission: 'customer.view',
    denied: TEXT_LOOKUP_DENIED,
    work: async (request) => ({ page: await lookupCustomersDirect(request.query) }),
  })
}

/** In a component (the shell): answers look-ups while it is mounted. */
export function installCustomerLookupHandler(): () => void {
  const stop = startCustomerLookupResponder()
  if (getCurrentInstance()) onBeforeUnmount(stop)
  return stop
}
