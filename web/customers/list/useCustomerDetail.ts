// The customer detail the list and the pool open from a row: its window where
// one opens (the page's own dialog otherwise), and the merge and gift
// redemption asked from it.
import { errorText } from '../../core/utils/errorText'
import { ref } from 'vue'
import { getAuthToken } from '../../core/api/client'
import { useSessionStore } from '../../core/session/store'
import { toast } from '../../shell/workbench/toast'
import { openCustomerDetail, type CustomerDetailPayload } from '../customerDetailBridge'
import { customerContribution } from '../contributions'
import { ASSIGN_OWNER_CODE, copyCustomerRecord } from '../rules'
import { useCustomerStore } from '../store'
import type { CustomerRecord } from '../types'

export function useCustomerDetail(may: (code: string) => boolean, refresh: () => void) {
  const store = useCustomerStore()
  const session = useSessionStore()
  const selected = ref<CustomerRecord | null>(null)
  const detailOpen = ref(false)

  /**
   * Opens `row` under `title`; `more` is read once the owners are in. Nothing
   * opens when another user signed in meanwhile.
   */
  async function openDetail(row: CustomerRecord, title: string, more: () => Partial<CustomerDetailPayload> = () => ({})): Promise<void> {
    const token = getAuthToken()
    const userID = session.user.user_id
    selected.value = copyCustomerRecord(row)
    if (may('customer.assign')) await store.loadOwners().catch((error) => console.warn('owners not loaded', errorText(error, '')))
    if (!session.authenticated || getAuthToken() !== token || session.user.user_id !== userID) return
    await openCustomerDetail({
      customer: copyCustomerRecord(row),
      title,
      tagOptions: store.tags.map((t) => ({ ...t })),
      ownerOptions: store.owners.map((o) => ({ ...o })),
      mergeCandidates: store.items.map(copyCustomerRecord),
      canAssignOwner: may(ASSIGN_OWNER_CODE),
      canMergeCustomers: may('customer.update'),
      ...more(),
    }, () => (detailOpen.value = true))
  }

  async function mergeDetail(record: CustomerRecord, sourceID: string): Promise<void> {
    try {
      selected.value = copyCustomerRecord(await store.mergeRemoteCustomer(record.customer_id, sourceID))
      refresh()
      toast('success', '客户已合并')
    } catch (error) {
      toast('error', errorText(error, '客户合并失败'))
    }
  }

  async function redeemGift(recordID: string): Promise<void> {
    try {
      const answer = await customerContribution('coupons').redeemGift(recordID)
      toast(answer.success && !answer.refreshFailed ? 'success' : 'warning', answer.message)
    } catch (error) {
      toast('warning', errorText(error, '礼品兑换失败'))
    }
  }

  return { selected, detailOpen, openDetail, mergeDetail, redeemGift }
}
