// Profiles of a set of employees, fetched lazily and at most six at a time,
// for pages that name employees without loading the whole staff list.
import { latestOnly, type LatestOnly } from '../core/utils/latest'
import { errorText } from '../core/utils/errorText'
import { getCurrentInstance, onBeforeUnmount, ref, watch } from 'vue'
import { enterpriseApi, type ServerEmployeeRecord } from './api'

export const DIRECTORY_PARALLEL = 6
export const TEXT_DIRECTORY_PARTLY = '部分员工资料暂不可用，请重试'

const idOf = (record: ServerEmployeeRecord) => String(record.employee_id ?? '')

export function useEmployeeDirectory(enabled: () => boolean) {
  const employees = ref<ServerEmployeeRecord[]>([])
  const unavailable = ref<string[]>([])
  const error = ref('')
  // every answer carries the epoch it was asked in; a change of right or the unmount ends the epoch
  const epochs = latestOnly()
  let epoch = epochs.begin()
  // of one id, the latest look-up counts
  const lookups = new Map<string, LatestOnly>()

  function clear(): void {
    epoch = epochs.begin()
    lookups.clear()
    employees.value = []
    unavailable.value = []
    error.value = ''
  }

  function settle(id: string, record: ServerEmployeeRecord | null, failure: unknown): void {
    if (record) {
      const rest = employees.value.filter((e) => idOf(e) !== id)
      employees.value = [...rest, { ...record, employee_id: id }]
      unavailable.value = unavailable.value.filter((x) => x !== id)
    } else {
      if (!unavailable.value.includes(id)) unavailable.value = [...unavailable.value, id]
      error.value = errorText(failure, TEXT_DIRECTORY_PARTLY)
    }
  }

  async function fetchOne(id: string, asked: () => boolean): Promise<void> {
    const lookup = lookups.get(id) ?? latestOnly()
    lookups.set(id, lookup)
    const mine = lookup.begin()
    let record: ServerEmployeeRecord | null = null
    let failure: unknown = null
    try {
      record = (await enterpriseApi.getEmployee(id)) ?? null
      if (!record) failure = new Error(TEXT_DIRECTORY_PARTLY)
    } catch (reason) {
      failure = reason
    }
    if (!asked() || !mine()) return
    settle(id, record, failure)
  }

  async function ensure(ids: readonly unknown[], force = false): Promise<void> {
    if (!enabled()) return
    const known = new Set(employees.value.map(idOf))
    const wanted: string[] = []
    for (const raw of ids) {
      const id = typeof raw === 'string' || typeof raw === 'number' ? String(raw).trim() : ''
      if (id && !wanted.includes(id) && (force || !known.has(id))) wanted.push(id)
    }
    error.value = ''
    const asked = epoch
    let next = 0
    const worker = async () => {
      while (next < wanted.length && asked()) {
        const id = wanted[next++] as string
        await fetchOne(id, asked)
      }
    }
    await Promise.all(Array.from({ length: Math.min(DIRECTORY_PARALLEL, wanted.length) }, worker))
  }

  watch(enabled, clear)
  if (getCurrentInstance()) onBeforeUnmount(clear)

  return { employees, unavailable, error, ensure }
}
