// What marketing gives the customer pages (customers/contributions.ts): a
// customer's coupon and gift records, held by the marketing store, and
// redeeming a gift.
import type { CustomerCouponsContribution } from '../customers/contributions'
import { couponsApi } from './api'
import { useMarketingStore } from './store'
import { readWholeList } from '../core/api/pages'

const coupons: CustomerCouponsContribution = {
  issueRecords: (customerID) => readWholeList((page, perPage) => couponsApi.listCouponIssueRecords({ customer_id: customerID, page, per_page: perPage })),
  usageRecords: (customerID) => readWholeList((page, perPage) => couponsApi.listCouponUsageRecords({ customer_id: customerID, page, per_page: perPage })),
  loadHeld: (customerID) => useMarketingStore().loadCustomerCouponRecords(customerID),
  held: () => useMarketingStore().customerCoupons,
  redeemGift: (recordID) => useMarketingStore().redeemGiftRecord(recordID),
}

export const customerContributions = { coupons }
