// What the orders give the customer pages (customers/contributions.ts): a
// customer's orders, the quick order and a lead's order, the order-create
// window asked of `main`, and the order form a lead page shows in place.
import type { CustomerOrdersContribution } from '../customers/contributions'
import { launchAfterSave } from '../payments/orderOnlinePaymentLauncher'
import { ordersApi } from './api'
import { sendOrderCreateOpen } from './orderStateBridge'
import { orderReferences } from './orderWindows'
import { useOrderStore } from './store'
import { readWholeList } from '../core/api/pages'

const orders: CustomerOrdersContribution = {
  listOrders: (customerID) => readWholeList((page, perPage) => ordersApi.listOrders({ customer_id: customerID, page, per_page: perPage })),
  createOrder: async (record) => (await useOrderStore().createRemote(record)) as unknown as Record<string, unknown>,
  openOrderWindow: (request) => sendOrderCreateOpen(request),
  orderReferences: () => orderReferences(true),
  collectOnline: (saved, record) => launchAfterSave(saved, record),
  orderForm: () => import('./components/OrderCreateDialog.vue'),
}

export const customerContributions = { orders }
