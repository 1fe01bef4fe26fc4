import { afterEach, describe, expect, test, vi } from 'vitest'
import { defineStore, setActivePinia } from 'pinia'
import { createApp, ref } from 'vue'
import {
  createStoreContainer,
  registeredStoreIds,
  resetAllStores,
  resetAllStoresWhenIdle,
  storeActionsInFlight,
} from '../../../core/stores/container'

const useOrders = defineStore('order', {
  state: () => ({ rows: [] as string[], page: 1 }),
  actions: {
    async load(delayMs: number, rows: string[]) {
      // eslint-disable-next-line waits/test-waits -- the tests move a fake clock
      await new Promise((r) => setTimeout(r, delayMs))
      this.rows = rows
    },
    async fail() {
      throw new Error('x')
    },
  },
})
const useCustomers = defineStore('customer', () => {
  const list = ref<Array<{ id: string }>>([])
  const meta = ref({ total: 0 })
  return { list, meta }
})
const useSession = defineStore('session', { state: () => ({ name: '' }) })

function fresh() {
  const pinia = createStoreContainer()
  // plugins run once the container is installed in an application
  createApp({}).use(pinia)
  setActivePinia(pinia)
  return pinia
}

afterEach(() => {
  vi.useRealTimers()
})

describe('reset registry', () => {
  test('every store but session registers on first use; reset restores initial state, setup stores too', () => {
    fresh()
    const orders = useOrders()
    const customers = useCustomers()
    const session = useSession()
    expect(registeredStoreIds().sort()).toEqual(['customer', 'order'])
    orders.rows.push('a')
    orders.page = 3
    customers.list.push({ id: '1' })
    customers.meta.total = 9
    session.name = '张三'
    resetAllStores()
    expect(orders.$state).toEqual({ rows: [], page: 1 })
    expect(customers.list).toEqual([])
    expect(customers.meta).toEqual({ total: 0 })
    expect(session.name).toBe('张三')
  })

  test('a disposed store leaves the registry', () => {
    fresh()
    useOrders().$dispose()
    expect(registeredStoreIds()).toEqual([])
  })

  test('resetAllStoresWhenIdle waits for running actions, also failing ones', async () => {
    vi.useFakeTimers()
    fresh()
    const orders = useOrders()
    void orders.load(300, ['late'])
    void orders.fail().catch(() => undefined)
    expect(storeActionsInFlight()).toBe(2)
    let done = false
    const reset = resetAllStoresWhenIdle().then(() => (done = true))
    await vi.advanceTimersByTimeAsync(299)
    expect(done).toBe(false)
    await vi.advanceTimersByTimeAsync(1)
    await reset
    // the late answer arrived before the reset, so it is gone
    expect(orders.rows).toEqual([])
  })

  test('an action that never ends does not hold the reset beyond its bound', async () => {
    vi.useFakeTimers()
    fresh()
    const orders = useOrders()
    orders.page = 5
    void orders.load(10_000_000, [])
    const reset = resetAllStoresWhenIdle(1000)
    await vi.advanceTimersByTimeAsync(1000)
    await reset
    expect(orders.page).toBe(1)
  })
})
