// The search both customer pickers share: the shell's paged remote search
// (an older answer is dropped) over the customer look-up; a failure is also
// shown as an error toast, and the list stays empty.
import { ElMessage } from 'element-plus'
import { watch } from 'vue'
import { useRemotePagedSearch } from '../../shell/pickers/remoteSearch'
import { lookupCustomers, type CustomerLookupQuery } from '../customerLookupBridge'
import type { ServerCustomerRecord } from '../types'

export interface PickedCustomer {
  customer_id: string
  customer_name: string
  phone: string
  [key: string]: unknown
}

const text = (value: unknown) => (typeof value === 'string' ? value.trim() : typeof value === 'number' ? String(value) : '')

/** A row of a look-up page as the pickers read it; null without an id. */
export function pickedCustomer(row: ServerCustomerRecord): PickedCustomer | null {
  const id = text(row?.customer_id)
  if (!id) return null
  return { ...row, customer_id: id, customer_name: text(row.customer_name) || text(row.name), phone: text(row.phone) }
}

export function pickedRows(rows: unknown): PickedCustomer[] {
  return (Array.isArray(rows) ? rows : []).map((row) => pickedCustomer(row as ServerCustomerRecord)).filter((c): c is PickedCustomer => c !== null)
}

/** The option label: the name, then "（phone）" when there is one. */
export function customerOptionLabel(customer: Pick<PickedCustomer, 'customer_name' | 'phone'>): string {
  return customer.phone ? `${customer.customer_name}（${customer.phone}）` : customer.customer_name
}


export function useCustomerSearch(extra: () => Partial<CustomerLookupQuery> = () => ({})) {
  const search = useRemotePagedSearch<PickedCustomer>({
    search: async (keyword, page) => {
      const answer = await lookupCustomers({ ...extra(), keyword, page })
      const data = pickedRows(answer?.data)
      return { data, total: typeof answer?.total === 'number' && Number.isFinite(answer.total) ? answer.total : data.length }
    },
    failureText: '查询客户失败',
  })
  watch(search.error, (message) => {
    if (message) ElMessage.error(message)
  })
  return search
}
