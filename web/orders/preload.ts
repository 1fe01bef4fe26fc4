// The order list's load before the order pages open (a failure is only logged by the guard).
import { setOrdersPreload } from '../core/router'
import { useOrderStore } from './store'

export function installOrdersPreload(): void {
  setOrdersPreload(() => useOrderStore().loadOrders())
}
