// The order windows' loaders of a customer's relatives and available balance
// (module `useOrderCustomerRelativesBridge`). In a secondary window they ask
// the main window; calls for one customer share one request; when the
// component goes, pending calls fail. In the main window and a browser they
// ask the server directly.
import { getCurrentInstance, onBeforeUnmount } from 'vue'
import { isDesktopRuntime, isDialogWindow } from '../core/desktop/bridge'
import { BridgeRequestError, requestOverBridge } from '../shell/bridge/requester'
import type { BridgeTopic } from '../shell/bridge/topics'
import { customerBalancesApi, customersApi } from './api'
import { customerRelative, type CustomerRelative } from './relations'
import {
  TEXT_BALANCE_FAILED,
  TEXT_NOT_READY,
  TEXT_RELATIVES_FAILED,
  TEXT_WINDOW_CLOSED,
  customerBalanceTopic,
  customerRelativesTopic,
  type CustomerLoadRequest,
} from './topics'

type Row = Record<string, unknown>

interface LoaderSpec<Res extends Row, T> {
  topic: BridgeTopic<CustomerLoadRequest, Res>
  failed: string
  /** The value of a result, or undefined when it has none. */
  read: (result: Res) => T | undefined
  direct: (customerId: string) => Promise<T>
  copy: (value: T) => T
}

export interface CustomerLoader<T> {
  load: (customerId: string) => Promise<T>
  /** Ends every pending call (the component went). */
  close: () => void
}

export function createCustomerLoader<Res extends Row, T>(spec: LoaderSpec<Res, T>): CustomerLoader<T> {
  const pending = new Map<string, Promise<T>>()
  const aborts = new Set<AbortController>()
  let closed = false

  async function ask(customerId: string): Promise<T> {
    const abort = new AbortController()
    aborts.add(abort)
    try {
      const result = await requestOverBridge(spec.topic, { customerID: customerId }, { signal: abort.signal })
      if (typeof result.error === 'string' || result.error !== undefined) throw new Error(typeof result.error === 'string' && result.error ? result.error : spec.failed)
      const value = spec.read(result)
      if (value === undefined) throw new Error(spec.failed)
      return value
    } catch (error) {
      if (error instanceof BridgeRequestError && error.kind === 'cancelled') throw new Error(TEXT_WINDOW_CLOSED)
      throw error
    } finally {
      aborts.delete(abort)
    }
  }

  return {
    load: async (rawId: string) => {
      const customerId = typeof rawId === 'string' ? rawId.trim() : ''
      if (closed) throw new Error(TEXT_WINDOW_CLOSED)
      const windowed = isDesktopRuntime() && isDialogWindow()
      if (!customerId) throw new Error(TEXT_NOT_READY)
      if (!windowed) return spec.copy(await spec.direct(customerId))
      let shared = pending.get(customerId)
      if (!shared) {
        shared = ask(customerId).finally(() => pending.delete(customerId))
        pending.set(customerId, shared)
      }
      // every caller gets its own copy
      return spec.copy(await shared)
    },
    close: () => {
      closed = true
      for (const abort of [...aborts]) abort.abort()
    },
  }
}

function inComponent<T>(loader: CustomerLoader<T>): CustomerLoader<T> {
  if (getCurrentInstance()) onBeforeUnmount(loader.close)
  return loader
}

const relativesOf = (list: unknown): CustomerRelative[] | undefined => (Array.isArray(list) ? list.map((item) => customerRelative(item)) : undefined)

export function customerRelativesLoader(): CustomerLoader<CustomerRelative[]> {
  return createCustomerLoader({
    topic: customerRelativesTopic,
    failed: TEXT_RELATIVES_FAILED,
    read: (result) => relativesOf(result.relatives),
    direct: async (id) => relativesOf(await customersApi.listCustomerRelatives(id)) ?? [],
    copy: (list) => list.map((item) => ({ ...item })),
  })
}

export function customerBalanceLoader(): CustomerLoader<Row> {
  const isObject = (v: unknown): v is Row => !!v && typeof v === 'object' && !Array.isArray(v)
  return createCustomerLoader({
    topic: customerBalanceTopic,
    failed: TEXT_BALANCE_FAILED,
    read: (result) => (isObject(result.balance) ? result.balance : undefined),
    direct: async (id) => {
      const balance = await customerBalancesApi.getCustomerBalance(id)
      return isObject(balance) ? balance : {}
    },
    copy: (balance) => JSON.parse(JSON.stringify(balance)) as Row,
  })
}

/** In an order form: `loadCustomerRelatives(customerId)`; pending calls fail when the form goes. */
export function useCustomerRelativesLoader(): { loadCustomerRelatives: (customerId: string) => Promise<CustomerRelative[]> } {
  const loader = inComponent(customerRelativesLoader())
  return { loadCustomerRelatives: loader.load }
}

/** In an order form: `loadCustomerBalance(customerId)` gives the balance object of GET `customer-balances/{id}`. */
export function useCustomerBalanceLoader(): { loadCustomerBalance: (customerId: string) => Promise<Row> } {
  const loader = inComponent(customerBalanceLoader())
  return { loadCustomerBalance: loader.load }
}
