// One numbered, paged table of customers (the list and the pool): loads whose
// superseded answers are dropped, a page past the end sent back to page 1,
// and the ticks of the page.
import { latestOnly } from '../../core/utils/latest'
import { errorText } from '../../core/utils/errorText'
import { computed, ref } from 'vue'
import { toast } from '../../shell/workbench/toast'
import type { CustomerPage, CustomerRecord } from '../types'

export function usePagedCustomers(fetchPage: (page: number, perPage: number) => Promise<CustomerPage<CustomerRecord>>, failure: string, pageSize = 10) {
  const page = ref(1)
  const size = ref(pageSize)
  const rows = ref<CustomerRecord[]>([])
  const total = ref(0)
  const loading = ref(false)
  const selection = ref<string[]>([])
  // the ticked customers as last shown: ticks outlive a page change, and a
  // batch names the customers of the other pages too
  const seen = new Map<string, CustomerRecord>()
  const latest = latestOnly()

  async function loadPage(): Promise<void> {
    const mine = latest.begin()
    loading.value = true
    try {
      const answer = await fetchPage(page.value, size.value)
      if (!mine()) return
      if (page.value > 1 && answer.data.length === 0) {
        page.value = 1
        return
      }
      rows.value = answer.data
      for (const row of answer.data) if (seen.has(row.customer_id)) seen.set(row.customer_id, row)
      total.value = Number(answer.total) || 0
    } catch (error) {
      if (!mine()) return
      rows.value = []
      total.value = 0
      toast('error', errorText(error, failure))
    } finally {
      if (mine()) loading.value = false
    }
  }

  /** Page 1: loads it, or goes there (which loads through the caller's page watch). */
  function firstPage(): void {
    selection.value = []
    if (page.value !== 1) page.value = 1
    else void loadPage()
  }

  const allOnPage = computed(() => rows.value.length > 0 && rows.value.every((r) => selection.value.includes(r.customer_id)))
  function selectPage(on: boolean): void {
    const ids = rows.value.map((r) => r.customer_id)
    if (on) for (const row of rows.value) seen.set(row.customer_id, row)
    selection.value = on ? [...new Set([...selection.value, ...ids])] : selection.value.filter((id) => !ids.includes(id))
  }
  function toggle(row: CustomerRecord, on: boolean): void {
    if (on) seen.set(row.customer_id, row)
    selection.value = on ? [...new Set([...selection.value, row.customer_id])] : selection.value.filter((id) => id !== row.customer_id)
  }

  /** Every ticked customer, of whichever page it was ticked on. */
  function tickedRows(): CustomerRecord[] {
    return selection.value.flatMap((id) => {
      const row = rows.value.find((r) => r.customer_id === id) ?? seen.get(id)
      return row ? [row] : []
    })
  }

  return { page, pageSize: size, rows, total, loading, selection, loadPage, firstPage, allOnPage, selectPage, toggle, tickedRows }
}
