// What marketing gives the customer pages (customers/contributions.ts): a
// customer's coupon and gift records, held by the marketing store, and
// redeeming a gift.
import type { CustomerCouponsContribution } from '../customers/contributions'
import { couponsApi } from './api'
import { useMarketingStore } from './store'

const query = (customerID: string) => ({ customer_id: customerID, page: 1, per_page: 500 })

const coupons: CustomerCouponsContribution = {
  issueRecords: (customerID) => couponsApi.listCouponIssueRecords(query(customerID)),
  usageRecords: (customerID) => couponsApi.listCouponUsageRecords(query(customerID)),
  loadHeld: (customerID) => useMarketingStore().loadCustomerCouponRecords(customerID),
  held: () => useMarketingStore().customerCoupons,
  redeemGift: (recordID) => useMarketingStore().redeemGiftRecord(recordID),
}

export const customerContributions = { coupons }
