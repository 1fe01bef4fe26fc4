// The search state both customer pickers share: keyword, page, total and the
// loaded rows, one request number per load so that an older answer is dropped.
import { ElMessage } from 'element-plus'
import { ref } from 'vue'
import { LOOKUP_PAGE_SIZE, lookupCustomers, type CustomerLookupQuery } from '../customerLookupBridge'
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

/** The option label: the name, then "（phone）" when there is one. */
export function customerOptionLabel(customer: Pick<PickedCustomer, 'customer_name' | 'phone'>): string {
  return customer.phone ? `${customer.customer_name}（${customer.phone}）` : customer.customer_name
}

export function errorText(error: unknown, fallback: string): string {
  return error instanceof Error && error.message ? error.message : fallback
}

export function useCustomerSearch(extra: () => Partial<CustomerLookupQuery> = () => ({})) {
  const keyword = ref('')
  const page = ref(1)
  const total = ref(0)
  const rows = ref<PickedCustomer[]>([])
  const loading = ref(false)
  let latest = 0

  async function load(): Promise<void> {
    const mine = ++latest
    loading.value = true
    try {
      const answer = await lookupCustomers({ ...extra(), keyword: keyword.value, page: page.value })
      if (mine !== latest) return
      const data = Array.isArray(answer?.data) ? answer.data : []
      rows.value = data.map(pickedCustomer).filter((c): c is PickedCustomer => c !== null)
      total.value = typeof answer?.total === 'number' && Number.isFinite(answer.total) ? answer.total : rows.value.length
    } catch (error) {
      if (mine !== latest) return
      rows.value = []
      total.value = 0
      ElMessage.error(errorText(error, '查询客户失败'))
    } finally {
      if (mine === latest) loading.value = false
    }
  }

  function search(next: string): Promise<void> {
    keyword.value = next ?? ''
    page.value = 1
    return load()
  }

  function goTo(next: number): Promise<void> {
    const last = Math.max(1, Math.ceil(total.value / LOOKUP_PAGE_SIZE))
    page.value = Math.min(Math.max(1, next), last)
    return load()
  }

  const lastPage = () => Math.max(1, Math.ceil(total.value / LOOKUP_PAGE_SIZE))

  return { keyword, page, total, rows, loading, load, search, goTo, lastPage }
}
