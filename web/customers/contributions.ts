// What the folders above put into the customer pages: the orders (the
// detail's 订单 tab, the quick order, a lead's order and its window) and the
// coupons (the detail's 礼品 and 优惠券 tabs, gift redemption). A folder
// contributes by exporting `customerContributions` from
// `web/<folder>/customerContributions.ts`; nothing registers itself, and a
// contribution imports only the types of this file.
import type { ComponentLoader } from '../core/pages/lazyDesktopPage'

type Row = Record<string, unknown>

/** The customer an order form starts with (a lead has no id). */
export interface OrderCustomer {
  id: string
  name: string
  phone: string
}

export interface CustomerOrdersContribution {
  /** The customer's orders, one page of 500. */
  listOrders(customerID: string): Promise<unknown>
  /** Makes an order in this window's sign-in; the saved order. */
  createOrder(record: Row): Promise<Row>
  /** Asks `main` for an order-create window for the customer; false when none was asked for (outside the desktop, a failed send). */
  openOrderWindow(request: { originWindowLabel: string; initialCustomer: OrderCustomer }): Promise<boolean>
  /** The order form's lists, read afresh, with the payment channels: what a lead's order window is handed. */
  orderReferences(): Promise<Row>
  /** What follows a saved order marked for online collection: its QR window. */
  collectOnline(saved: Row, record: Row): Promise<unknown>
  /** The order form as a page dialog (the lead page's, where its window does not open). */
  orderForm: ComponentLoader
}

export interface CustomerCouponsContribution {
  /** The customer's coupon and gift issue records, one page of 500, as the service gives them. */
  issueRecords(customerID: string): Promise<unknown>
  /** The customer's usage and redemption records, likewise. */
  usageRecords(customerID: string): Promise<unknown>
  /** Reads the customer's records into the held ones. */
  loadHeld(customerID: string): Promise<unknown>
  /** The held records of every customer loaded so far. */
  held(): readonly Row[]
  /** Redeems a held gift record. */
  redeemGift(recordID: string): Promise<{ success: boolean; message: string; refreshFailed?: true }>
}

export interface CustomerContributions {
  orders: CustomerOrdersContribution
  coupons: CustomerCouponsContribution
}

// eager, as the imports they replace were: the requests leave when the page asks, not a module load later
const found = import.meta.glob<Partial<CustomerContributions>>('../*/customerContributions.ts', { eager: true, import: 'customerContributions' })
const given: Partial<CustomerContributions> = Object.assign({}, ...Object.values(found))

/** The contribution of that name; a build without it fails here. */
export function customerContribution<K extends keyof CustomerContributions>(name: K): CustomerContributions[K] {
  const contribution = given[name]
  if (!contribution) throw new Error(`no folder contributes ${name} to the customer pages`)
  return contribution
}
