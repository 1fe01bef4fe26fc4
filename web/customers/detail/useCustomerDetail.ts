// The detail's working copy: a copy of the shown customer, merged with the
// associations a window was handed or with the records loaded here. Loads
// that a newer customer superseded are dropped.
import { latestOnly } from '../../core/utils/latest'
import { ref, watch, type Ref } from 'vue'
import { customersApi } from '../api'
import { customerContribution } from '../contributions'
import { copyCustomerRecord, customerRecord } from '../rules'
import type { CustomerRecord } from '../types'
import { mergeDetail, type CustomerAssociations } from './rules'
import { readWholeList } from '../../core/api/pages'

type Row = Record<string, unknown>

export const DETAIL_LOAD_FAILED = '加载客户关联数据失败'
export const COUPON_LOAD_FAILED = '加载客户礼品和优惠券记录失败'

const dataOf = (page: unknown): Row[] => {
  const data = (page as { data?: unknown } | null)?.data
  return Array.isArray(data) ? (data as Row[]) : []
}

export function useCustomerDetail(
  customer: () => CustomerRecord | Row | null | undefined,
  associations: () => CustomerAssociations | null | undefined,
  /** The window view in the desktop loads nothing itself: the main window hands it everything. */
  loadsDirectly: () => boolean,
): { working: Ref<CustomerRecord | null>; balance: Ref<string>; reload: () => void } {
  const orders = customerContribution('orders')
  const coupons = customerContribution('coupons')
  const working = ref<CustomerRecord | null>(null)
  const balance = ref('0.00')
  const latest = latestOnly()

  async function loadFor(base: CustomerRecord, mine: () => boolean): Promise<void> {
    const id = base.customer_id
    const logged = (error: unknown) => {
      console.warn(DETAIL_LOAD_FAILED, error instanceof Error ? error.message : error)
      return null
    }
    void coupons.loadHeld(id).catch((error: unknown) => console.warn(COUPON_LOAD_FAILED, error instanceof Error ? error.message : error))
    const [profile, ordered, followUps, relatives] = await Promise.all([
      customersApi.getCustomerProfile(id).catch(logged),
      orders.listOrders(id).catch(logged),
      readWholeList((page, perPage) => customersApi.listCustomerFollowUps(id, { page, per_page: perPage })).catch(logged),
      customersApi.listCustomerRelatives(id).catch(logged),
    ])
    if (!mine() || working.value?.customer_id !== id) return
    working.value = mergeDetail(base, {
      profile: profile ?? {},
      orders: dataOf(ordered),
      followUps: dataOf(followUps),
      relatives: Array.isArray(relatives) ? relatives : null,
    })
  }

  function reload(): void {
    const shown = customer()
    const mine = latest.begin()
    if (!shown || typeof shown !== 'object') {
      working.value = null
      return
    }
    const base = 'custom_fields' in shown && Array.isArray((shown as CustomerRecord).custom_fields?.tag_ids)
      ? copyCustomerRecord(shown as CustomerRecord)
      : customerRecord(shown as Row)
    balance.value = base.balance_available || '0.00'
    working.value = base
    const given = associations()
    if (given && given.customerID && given.customerID === base.customer_id) {
      working.value = mergeDetail(base, {
        profile: given.profile,
        orders: given.orders,
        followUps: given.followUps,
        relatives: Array.isArray(given.relatives) ? given.relatives : null,
      })
      return
    }
    if (base.customer_id && loadsDirectly()) void loadFor(base, mine)
  }

  watch([customer, associations], reload, { immediate: true })
  return { working, balance, reload }
}
