// The `departure` store: the departures of the current list page, the
// references that departure and order forms offer, and the departure writes.
import { latestOnly } from '../core/utils/latest'
import { isUuid } from '../core/utils/ids'
import { defineStore } from 'pinia'
import { computed, ref } from 'vue'
import { readAllPages } from '../core/api/pages'
import { loadReferenceLists, REFERENCE_REFUSED_NOTE, referenceNotes as loadedNotes } from '../core/api/references'
import type { ApiQuery } from '../core/api/types'
import { thenReadBack } from '../core/utils/afterWrite'
import { enterpriseApi } from '../enterprise/api'
import { departuresApi } from './api'
import {
  departureFinance,
  departurePayload,
  departureRecord,
  employeeOption,
  isDoc,
  productOption,
  reservedOrderRow,
  resolveLeaderID,
  rosterWriteBody,
  text,
} from './mappers'
import type { DepartureFinance, DepartureRecord, EmployeeOption, ProductOption, ReservedOrderRow, RosterTourist } from './types'

/** A record the server knows carries a server id; a new one carries a local placeholder. */
export function isServerDepartureId(id: string): boolean {
  return isUuid(id)
}

export interface DeparturePage {
  items: DepartureRecord[]
  total: number
  currentPage: number
  perPage: number
}

function docs(value: unknown): Record<string, unknown>[] {
  return (Array.isArray(value) ? value : []).filter(isDoc)
}

export const useDepartureStore = defineStore('departure', () => {
  const items = ref<DepartureRecord[]>([])
  const total = ref(0)
  const loads = latestOnly()
  const productOptions = ref<ProductOption[]>([])
  const employeeOptions = ref<EmployeeOption[]>([])
  const groundAgentNames = ref<Record<string, string>>({})
  const loading = ref(false)
  const loaded = ref(false)

  const getByID = computed(() => (id: string) => items.value.find((d) => d.id === id))

  function replace(record: DepartureRecord): DepartureRecord {
    const at = items.value.findIndex((d) => d.id === record.id)
    const next = [...items.value]
    if (at >= 0) next[at] = record
    else next.unshift(record)
    items.value = next
    return record
  }

  /** Lists the references could not give, by key, with the note for the field that offers them. */
  const referenceNotes = ref<Partial<Record<'products' | 'employees' | 'groundAgents', string>>>({})
  const referencesSettled = ref(false)

  /** Each list on its own: one the account may not read stays empty with its note; the rest still load. */
  async function ensureReferences(): Promise<void> {
    if (referencesSettled.value) return
    const lists = await loadReferenceLists({
      products: () => readAllPages((page, perPage) => departuresApi.listRouteProducts({ page, per_page: perPage })),
      employees: () => readAllPages((page, perPage) => enterpriseApi.listEmployees({ page, per_page: perPage })),
      groundAgents: () => readAllPages((page, perPage) => departuresApi.listGroundAgents({ page, per_page: perPage })),
    })
    if (lists.products.ok) productOptions.value = docs(lists.products.value.rows).map(productOption).filter((o): o is ProductOption => o !== null)
    if (lists.employees.ok) employeeOptions.value = docs(lists.employees.value.rows).map(employeeOption).filter((o): o is EmployeeOption => o !== null)
    if (lists.groundAgents.ok) {
      const names: Record<string, string> = {}
      for (const agent of docs(lists.groundAgents.value.rows)) {
        const id = text(agent.agent_id) || text(agent.id)
        const name = text(agent.name)
        if (id && name) names[id] = name
      }
      groundAgentNames.value = names
    }
    referenceNotes.value = loadedNotes(lists)
    // A refused list stays refused for this sign-in; one that failed otherwise is asked again next time.
    referencesSettled.value = Object.values(lists).every((l) => l.ok || l.note === REFERENCE_REFUSED_NOTE)
  }

  function pageOf(answer: { data?: unknown; total?: unknown; current_page?: unknown; per_page?: unknown } | null | undefined, query: ApiQuery): DeparturePage {
    const list = docs(answer?.data).map((d) => departureRecord(d, { groundAgentNames: groundAgentNames.value }))
    return {
      items: list,
      total: typeof answer?.total === 'number' ? answer.total : list.length,
      currentPage: typeof answer?.current_page === 'number' ? answer.current_page : Number(query.page) || 1,
      perPage: typeof answer?.per_page === 'number' ? answer.per_page : Number(query.per_page) || 20,
    }
  }

  async function load(filters: ApiQuery = {}): Promise<DepartureRecord[]> {
    const mine = loads.begin()
    loading.value = true
    items.value = []
    const query = { page: 1, per_page: 20, ...filters }
    try {
      const page = pageOf(await departuresApi.listDepartures(query), query)
      if (!mine()) return items.value
      items.value = page.items
      total.value = page.total
      loaded.value = true
      return page.items
    } finally {
      if (mine()) loading.value = false
    }
  }

  async function listPage(query: ApiQuery): Promise<DeparturePage> {
    return pageOf(await departuresApi.listDepartures(query), query)
  }

  async function loadDetail(id: string): Promise<DepartureRecord> {
    await ensureReferences()
    const [detail, roster, capacity, arrangements] = await Promise.all([
      departuresApi.getDepartureDetail(id),
      departuresApi.getDepartureRoster(id),
      departuresApi.listCapacityOrders(id),
      departuresApi.listGroundArrangements(id),
    ])
    const record = departureRecord(isDoc(detail) ? detail : {}, {
      tourists: isDoc(roster) && Array.isArray(roster.tourists) ? roster.tourists : [],
      capacityOrders: capacity,
      agencies: arrangements,
      groundAgentNames: groundAgentNames.value,
    })
    return replace(record)
  }

  async function listReservedOrders(id: string, page: number, perPage: number): Promise<{ items: ReservedOrderRow[]; total: number; currentPage: number; perPage: number }> {
    const answer = await departuresApi.listDepartureOrders(id, { order_type: 'reserved', page, per_page: perPage })
    const list = docs(answer?.data).map(reservedOrderRow)
    return {
      items: list,
      total: typeof answer?.total === 'number' ? answer.total : list.length,
      currentPage: typeof answer?.current_page === 'number' ? answer.current_page : page,
      perPage: typeof answer?.per_page === 'number' ? answer.per_page : perPage,
    }
  }

  async function loadFinance(id: string): Promise<DepartureFinance> {
    const [summary, income, costs] = await Promise.all([
      departuresApi.getDepartureFinanceSummary(id),
      departuresApi.getDepartureIncomeDetails(id),
      departuresApi.getDepartureCostDetails(id),
    ])
    const finance = departureFinance(id, summary, income, costs)
    const at = items.value.findIndex((d) => d.id === id)
    if (at >= 0) replace({ ...items.value[at]!, finance })
    return finance
  }

  /** `idempotencyKey`: one per opened create form, sent again on a retry so the departure is made once. */
  async function save(record: DepartureRecord, options: { idempotencyKey?: string } = {}): Promise<DepartureRecord> {
    await ensureReferences()
    const body = departurePayload(record, employeeOptions.value)
    let savedId = record.id
    if (isServerDepartureId(record.id)) {
      await departuresApi.updateDeparture(record.id, body)
    } else {
      const created = await departuresApi.createDeparture(body, options.idempotencyKey ?? '')
      savedId = (isDoc(created) ? text(created.departure_id) || text(created.id) : '') || record.id
    }
    return thenReadBack(() => loadDetail(savedId))
  }

  async function remove(id: string): Promise<void> {
    await departuresApi.deleteDeparture(id)
    items.value = items.value.filter((d) => d.id !== id)
  }

  async function markAccounted(id: string): Promise<DepartureRecord> {
    await departuresApi.accountDeparture(id)
    return thenReadBack(() => loadDetail(id))
  }

  async function confirmCapacity(id: string, orderIds: string[], remark = ''): Promise<number> {
    await departuresApi.confirmDepartureCapacity(id, orderIds, remark)
    await thenReadBack(() => loadDetail(id))
    return orderIds.length
  }

  async function rejectCapacityOrder(id: string, orderId: string, remark = ''): Promise<DepartureRecord> {
    await departuresApi.rejectDepartureCapacity(id, orderId, remark)
    return thenReadBack(() => loadDetail(id))
  }

  /** `idempotencyKey`: the opened form's, kept across its retries (a new tourist is registered once). */
  async function saveTourist(id: string, tourist: Partial<RosterTourist>, isNew: boolean, idempotencyKey = ''): Promise<DepartureRecord> {
    const body = rosterWriteBody(tourist)
    if (isNew) await departuresApi.registerDepartureTourists(id, [body], idempotencyKey)
    else await departuresApi.updateDepartureTourist(id, text(tourist.id), body)
    return thenReadBack(() => loadDetail(id))
  }

  async function removeTourist(id: string, rosterId: string): Promise<DepartureRecord> {
    await departuresApi.deleteDepartureTourist(id, rosterId)
    return thenReadBack(() => loadDetail(id))
  }

  return {
    items,
    total,
    productOptions,
    employeeOptions,
    groundAgentNames,
    referenceNotes,
    referencesSettled,
    loading,
    loaded,
    getByID,
    replace,
    ensureReferences,
    load,
    listPage,
    loadDetail,
    listReservedOrders,
    loadFinance,
    resolveLeaderID: (record: DepartureRecord) => resolveLeaderID(record, employeeOptions.value),
    departurePayload: (record: DepartureRecord) => departurePayload(record, employeeOptions.value),
    save,
    remove,
    markAccounted,
    confirmCapacity,
    rejectCapacityOrder,
    saveTourist,
    removeTourist,
  }
})
