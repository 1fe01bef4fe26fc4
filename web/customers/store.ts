// The `customer` store: the main window's session copy of customer data — the
// reference lists forms and filters offer, the owners, and the customers this
// window wrote — and every customer write of the pages and the shell.
// The lead half lives in leads/leadState.ts.
import { readCurrentStores } from '../core/api/currentStores'
import { businessDateOf } from '../core/utils/dates'
import { thenReadBack } from '../core/utils/afterWrite'
import { defineStore } from 'pinia'
import { computed, ref } from 'vue'
import type { ApiQuery } from '../core/api/types'
import { enterpriseApi } from '../enterprise/api'
import { customerFieldsApi, customerPoolApi, customersApi } from './api'
import { createLeadState } from './leads/leadState'
import {
  CATEGORY_KEYS,
  DEFAULT_CUSTOMER_TYPES,
  STORE_KEYS,
  TAG_KEYS,
  copyCustomerRecord,
  customerFollowUp,
  customerRecord,
  customerTypesFromFields,
  loadAllPages,
  localMinuteText,
  ownersFrom,
  referenceOptions,
} from './rules'
import type { CustomerFollowUpBody, CustomerOwner, CustomerPage, CustomerRecord, CustomerUpdateBody, ReferenceOption, ServerCustomerRecord } from './types'

type Row = Record<string, unknown>

// The enterprise's active employees; the user's stores come from core (readCurrentStores).
const readActiveEmployees = async (page: number, perPage: number): Promise<CustomerPage<Row>> =>
  (await enterpriseApi.listEmployees({ status: 'active', page, per_page: perPage })) as unknown as CustomerPage<Row>

function normalisedPage(page: CustomerPage<ServerCustomerRecord>): CustomerPage<CustomerRecord> {
  const rows = Array.isArray(page?.data) ? page.data : []
  return { ...page, data: rows.map((row) => customerRecord(row)) }
}

export const useCustomerStore = defineStore('customer', () => {
  const items = ref<CustomerRecord[]>([])
  const listRevision = ref(0)
  const owners = ref<CustomerOwner[]>([])
  const customerOwnersLoaded = ref(false)
  const tags = ref<ReferenceOption[]>([])
  const categories = ref<ReferenceOption[]>([])
  const stores = ref<ReferenceOption[]>([])
  const customerTypes = ref<ReferenceOption[]>(DEFAULT_CUSTOMER_TYPES.map((t) => ({ ...t })))
  const customerReferencesLoaded = ref(false)

  const getByID = computed(() => (id: string): CustomerRecord | undefined => items.value.find((item) => item.customer_id === id))

  function invalidateLists(): void {
    listRevision.value += 1
  }

  /** Replaces the record with the same id by a copy, or puts a copy first. */
  function save(record: CustomerRecord): CustomerRecord {
    const copy = copyCustomerRecord(record)
    const index = items.value.findIndex((item) => item.customer_id === copy.customer_id)
    items.value = index >= 0 ? items.value.map((item, i) => (i === index ? copy : item)) : [copy, ...items.value]
    return copyCustomerRecord(copy)
  }

  function store(server: ServerCustomerRecord): CustomerRecord {
    return save(customerRecord(server))
  }

  /** `signal` ends the read (an export given up). */
  async function queryCustomerPage(query: ApiQuery = {}, signal?: AbortSignal): Promise<CustomerPage<CustomerRecord>> {
    return normalisedPage(await customersApi.listCustomers(query, signal))
  }

  async function queryPoolPage(query: ApiQuery = {}, signal?: AbortSignal): Promise<CustomerPage<CustomerRecord>> {
    return normalisedPage(await customerPoolApi.listCustomerPool(query, signal))
  }

  /** Employees first, then the owner candidates; rejects only when both fail (with the employees' error). */
  async function loadOwners(force = false): Promise<CustomerOwner[]> {
    if (customerOwnersLoaded.value && !force) return owners.value
    const [employees, candidates] = await Promise.allSettled([
      loadAllPages<Row>(readActiveEmployees),
      customersApi.listIntentCustomerOwnerCandidates(),
    ])
    if (employees.status === 'rejected' && candidates.status === 'rejected') throw employees.reason
    owners.value = ownersFrom(
      employees.status === 'fulfilled' ? employees.value.data : [],
      candidates.status === 'fulfilled' && Array.isArray(candidates.value) ? candidates.value : [],
    )
    customerOwnersLoaded.value = true
    return owners.value
  }

  /** The four reference lists at once; a failed one keeps its state; never rejects. */
  async function loadReferences(force = false): Promise<void> {
    if (customerReferencesLoaded.value && !force) return
    const [tagList, categoryList, storeList, fields] = await Promise.allSettled([
      customersApi.listCustomerTags(),
      customersApi.listCustomerCategories(),
      readCurrentStores(),
      customerFieldsApi.listCustomerFields(),
    ])
    if (tagList.status === 'fulfilled') tags.value = referenceOptions(tagList.value, TAG_KEYS)
    if (categoryList.status === 'fulfilled') categories.value = referenceOptions(categoryList.value, CATEGORY_KEYS)
    if (storeList.status === 'fulfilled') stores.value = referenceOptions(storeList.value, STORE_KEYS)
    if (fields.status === 'fulfilled') customerTypes.value = customerTypesFromFields(fields.value)
    customerReferencesLoaded.value = true
  }

  async function createRemoteCustomer(body: Row, idempotencyKey?: string): Promise<CustomerRecord> {
    return store(await customersApi.createCustomer(body, idempotencyKey))
  }

  async function deleteCustomer(id: string): Promise<void> {
    await customersApi.deleteCustomer(id)
    items.value = items.value.filter((item) => item.customer_id !== id)
  }

  const getCustomerListStatistics = (query: ApiQuery = {}) => customersApi.getCustomerListStatistics(query)
  const exportCustomers = (ids: string[]) => customersApi.exportCustomers(ids)

  async function updateRemoteCustomer(id: string, body: CustomerUpdateBody | Row): Promise<CustomerRecord> {
    return store(await customersApi.updateCustomer(id, body))
  }

  async function updateRemotePoolCustomer(id: string, body: CustomerUpdateBody | Row): Promise<CustomerRecord> {
    return store(await customerPoolApi.updatePoolCustomer(id, body))
  }

  /**
   * Posts the follow-up; a customer this window holds gets it first in its follow-ups.
   * `idempotencyKey`: the follow-up form's, the same on every try of it.
   */
  async function createRemoteFollowUp(id: string, body: CustomerFollowUpBody, inPool = false, idempotencyKey = ''): Promise<Row> {
    const answer = inPool ? await customerPoolApi.createPoolFollowUp(id, body, idempotencyKey) : await customersApi.createCustomerFollowUp(id, body, idempotencyKey)
    const held = items.value.find((item) => item.customer_id === id)
    if (held) {
      const followUp = customerFollowUp(answer && typeof answer === 'object' ? answer : {})
      const at = followUp.created_at || localMinuteText()
      const next = body.next_follow_date ? String(body.next_follow_date) : ''
      const patched = copyCustomerRecord(held)
      patched.follow_ups = [followUp, ...(patched.follow_ups ?? [])]
      patched.follow_up_count = (patched.follow_up_count ?? 0) + 1
      patched.last_follow_up_at = at
      patched.last_follow_up_date = businessDateOf(at, { empty: '' })
      patched.last_interaction_date = patched.last_follow_up_date
      patched.custom_fields = { ...patched.custom_fields, next_action: next ? `下次跟进：${next}` : followUp.content }
      save(patched)
    }
    return answer
  }

  async function assignRemoteCustomer(id: string, ownerID: string): Promise<CustomerRecord> {
    return store(await customersApi.assignCustomer(id, ownerID))
  }

  /** The duplicate leaves `items` before the surviving record is stored. */
  async function mergeRemoteCustomer(id: string, sourceCustomerID: string): Promise<CustomerRecord> {
    const survivor = await customersApi.mergeCustomer(id, sourceCustomerID)
    items.value = items.value.filter((item) => item.customer_id !== sourceCustomerID)
    return store(survivor)
  }

  /** A failed read-back after the claim throws ReadBackFailed: the customer is claimed. */
  async function claimRemotePoolCustomer(id: string): Promise<CustomerRecord> {
    await customerPoolApi.claimPoolCustomer(id)
    return store(await thenReadBack(() => customersApi.getCustomer(id)))
  }

  const leads = createLeadState(owners, store)

  return {
    ...leads,
    items,
    listRevision,
    owners,
    customerOwnersLoaded,
    tags,
    categories,
    stores,
    customerTypes,
    customerReferencesLoaded,
    getByID,
    invalidateLists,
    queryCustomerPage,
    queryPoolPage,
    loadOwners,
    loadReferences,
    createRemoteCustomer,
    deleteCustomer,
    getCustomerListStatistics,
    exportCustomers,
    updateRemoteCustomer,
    updateRemotePoolCustomer,
    createRemoteFollowUp,
    assignRemoteCustomer,
    mergeRemoteCustomer,
    claimRemotePoolCustomer,
    save,
  }
})
