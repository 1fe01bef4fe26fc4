// The `marketing` store: in the main window, the coupon and gift records of
// the customers whose detail was opened, and redeeming a customer's gift.
import { readBack, refreshFailedText } from '../core/utils/afterWrite'
import { defineStore } from 'pinia'
import { computed, ref } from 'vue'
import { couponsApi } from './api'
import { customerCouponRecord, type CustomerCouponRecord } from './rules'
import { readWholeList } from '../core/api/pages'

export interface RedeemAnswer {
  success: boolean
  message: string
  records: CustomerCouponRecord[]
  /** Redeemed, but the records could not be read again (the message says both). */
  refreshFailed?: true
}

const REDEEMED = new Set(['redeemed', 'used', 'claimed_done', 'completed'])

export const useMarketingStore = defineStore('marketing', () => {
  const customerCoupons = ref<CustomerCouponRecord[]>([])

  const getCustomerCouponByID = computed(() => (id: string) => customerCoupons.value.find((record) => record.record_id === id))

  const recordsOf = (customerID: string) => customerCoupons.value.filter((record) => record.customer_id === customerID)

  /** The customer's issue and usage records (issue first), replacing every stored record of that customer. */
  async function loadCustomerCouponRecords(customerID: string): Promise<CustomerCouponRecord[]> {
    const id = typeof customerID === 'string' ? customerID.trim() : ''
    if (!id) return []
    const [issue, usage] = await Promise.all([
      readWholeList((page, perPage) => couponsApi.listCouponIssueRecords({ customer_id: id, page, per_page: perPage })),
      readWholeList((page, perPage) => couponsApi.listCouponUsageRecords({ customer_id: id, page, per_page: perPage })),
    ])
    const rows = (page: { data?: unknown }) => (Array.isArray(page?.data) ? (page.data as Record<string, unknown>[]) : [])
    const records = [
      ...rows(issue).map((row) => customerCouponRecord(row, 'issue-records')),
      ...rows(usage).map((row) => customerCouponRecord(row, 'usage-records')),
    ]
    customerCoupons.value = [...customerCoupons.value.filter((record) => record.customer_id !== id), ...records]
    return records
  }

  async function redeemGiftRecord(recordID: string): Promise<RedeemAnswer> {
    const stored = customerCoupons.value.find((record) => record.record_id === recordID)
    if (stored && stored.record_type === '礼品' && (stored.status === '已领取' || REDEEMED.has(stored.record_status.toLowerCase()))) {
      return { success: false, message: '该礼品已领取，不能重复兑换', records: recordsOf(stored.customer_id) }
    }
    if (!stored || stored.record_type !== '礼品' || stored.tab !== 'issue-records') {
      return { success: false, message: '未找到礼品发放记录', records: stored ? recordsOf(stored.customer_id) : [] }
    }
    await couponsApi.redeemCouponRecord(stored.record_id)
    const after = await readBack(() => loadCustomerCouponRecords(stored.customer_id))
    if (after.refreshed) return { success: true, message: '礼品已领取', records: after.value }
    // redeemed: held as such, so a second press is refused here and not sent again
    stored.status = '已领取'
    return { success: true, message: refreshFailedText('礼品已领取', after.error, '礼品记录'), records: recordsOf(stored.customer_id), refreshFailed: true }
  }

  return { customerCoupons, getCustomerCouponByID, loadCustomerCouponRecords, redeemGiftRecord }
})
