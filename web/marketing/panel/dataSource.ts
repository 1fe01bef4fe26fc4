// Where the event panel and its forms read and write. In the main window they
// call the API client; a secondary window holds no token and asks `main` for
// the same operations instead, so both paths share the panel's code.
import { readCurrentStores } from '../../core/api/currentStores'
import type { ApiPage, ApiQuery } from '../../core/api/types'
import { enterpriseApi } from '../../enterprise/api'
import { customersApi } from '../../customers/api'
import { ordersApi } from '../../orders/api'
import { productsApi } from '../../products/api'
import { useDepartureStore, type DeparturePage } from '../../departures/store'
import { isDesktopRuntime, isMainWindow } from '../../core/desktop/bridge'
import { requestOverBridge } from '../../shell/bridge/requester'
import { marketingEventsApi } from '../api'
import { ACTIVITY_OPERATIONS, activityDataTopic, type ActivityOperation } from '../topics'
import { readWholeList } from '../../core/api/pages'

type Row = Record<string, unknown>

export interface ActivityPanelData {
  getEvent(id: string): Promise<Row>
  listEventProducts(id: string): Promise<Row[]>
  getEventStats(id: string): Promise<Row>
  listInvitations(id: string, query: ApiQuery): Promise<ApiPage<Row>>
  /** `key`: the opened form's idempotency key. */
  createInvitations(id: string, body: Row, key: string): Promise<Row[]>
  createTemporaryInvitation(id: string, body: Row, key: string): Promise<Row>
  updateInvitation(id: string, body: Row): Promise<Row>
  deleteInvitation(id: string): Promise<void>
  listTourProducts(): Promise<Row[]>
  listActiveEmployees(): Promise<Row[]>
  listEventOrders(id: string): Promise<Row[]>
  listDepartures(query: ApiQuery): Promise<DeparturePage>
  listCustomers(query: ApiQuery): Promise<ApiPage<Row>>
  listCustomerTags(): Promise<Row[]>
  listCustomerCategories(): Promise<Row[]>
  listCurrentStores(): Promise<Row[]>
}

const rows = (page: unknown): Row[] => {
  const data = (page as { data?: unknown } | null)?.data
  return Array.isArray(data) ? (data as Row[]) : Array.isArray(page) ? (page as Row[]) : []
}

/** The main window's source: the API client itself. */
export function directActivityData(): ActivityPanelData {
  return {
    getEvent: (id) => marketingEventsApi.getHuixiaoEvent(id),
    listEventProducts: async (id) => {
      const answer = await marketingEventsApi.listHuixiaoEventProducts(id)
      return Array.isArray(answer) ? answer : rows(answer)
    },
    getEventStats: (id) => marketingEventsApi.getHuixiaoEventStats(id),
    listInvitations: (id, query) => marketingEventsApi.listHuixiaoInvitations(id, query),
    createInvitations: async (id, body, key) => {
      const answer = await marketingEventsApi.createHuixiaoInvitations(id, body, key)
      return Array.isArray(answer) ? answer : rows(answer)
    },
    createTemporaryInvitation: (id, body, key) => marketingEventsApi.createTemporaryHuixiaoInvitation(id, body, key),
    updateInvitation: (id, body) => marketingEventsApi.updateHuixiaoInvitation(id, body),
    deleteInvitation: (id) => marketingEventsApi.deleteHuixiaoInvitation(id),
    listTourProducts: async () => rows(await readWholeList((page, perPage) => productsApi.listProducts({ page, per_page: perPage }))),
    listActiveEmployees: async () => rows(await readWholeList((page, perPage) => enterpriseApi.listEmployees({ page, per_page: perPage, status: 'active' }))),
    listEventOrders: async (id) => rows(await readWholeList((page, perPage) => ordersApi.listOrders({ page, per_page: perPage, activity_id: id, is_activity_order: true }), 200)),
    listDepartures: (query) => useDepartureStore().listPage(query),
    listCustomers: async (query) => {
      const answer = await customersApi.listCustomers(query)
      return { data: rows(answer), total: Number(answer?.total) || 0, current_page: Number(answer?.current_page) || 1, per_page: Number(answer?.per_page) || 0 }
    },
    listCustomerTags: async () => rows(await customersApi.listCustomerTags()),
    listCustomerCategories: async () => rows(await customersApi.listCustomerCategories()),
    listCurrentStores: () => readCurrentStores<Row>(),
  }
}

/** A secondary window's source: every operation asked of `main` (which holds the token and checks the rights). */
export function bridgedActivityData(): ActivityPanelData {
  const ask = async <T>(operation: ActivityOperation, ...args: unknown[]): Promise<T> => {
    const answer = await requestOverBridge(activityDataTopic, { operation, args })
    if (typeof answer.error === 'string' && answer.error) throw new Error(answer.error)
    return answer.data as T
  }
  const source = {} as Record<ActivityOperation, (...args: unknown[]) => Promise<unknown>>
  for (const operation of ACTIVITY_OPERATIONS) source[operation] = (...args: unknown[]) => ask(operation, ...args)
  return source as unknown as ActivityPanelData
}

/** Direct in `main` (and in a browser), through `main` in a secondary window. */
export function activityPanelData(): ActivityPanelData {
  return isDesktopRuntime() && !isMainWindow() ? bridgedActivityData() : directActivityData()
}
