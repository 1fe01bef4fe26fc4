// What other folders use of marketing: the store (customer coupons and gift
// redemption) and the rules of events, batches and records.
export { useMarketingStore } from './store'
export { eventStatus, eventWriteBody, serverDay, couponType, customerCouponRecord, EVENT_STATUS_LABELS, COUPON_TYPE_LABELS } from './rules'
