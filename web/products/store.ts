// The `product` store: the main window's rows of the tour product list and
// the route types, and the server operations of the products family.
import { defineStore } from 'pinia'
import { computed, ref, toRaw } from 'vue'
import { readAllPages } from '../core/api/pages'
import { modulePages, type ModuleRow } from '../engine/modulePages'
import { productsApi, type ProductListQuery } from './api'
import { DEFAULT_TOUR_TYPES, productRecord, productWriteBody, sortTourTypes, text, tourType, tourTypeBody } from './rules'
import type { ProductRecord, ServerProduct, TourType } from './types'

export const PRODUCT_PAGE_KEY = 'tour-products'

function copyRow<T extends ModuleRow>(row: T): T {
  const copy = structuredClone(row)
  copy.tags = Array.isArray(row.tags) ? [...row.tags] : []
  return copy
}

function positiveNumber(value: unknown): number | undefined {
  return typeof value === 'number' && Number.isFinite(value) && value > 0 ? value : undefined
}

export const useProductStore = defineStore('product', () => {
  const pages = ref<Record<string, ModuleRow[]>>({ [PRODUCT_PAGE_KEY]: [...(modulePages[PRODUCT_PAGE_KEY]?.rows ?? [])] })
  const tourTypes = ref<TourType[]>(DEFAULT_TOUR_TYPES.map((t) => ({ ...t })))
  const tourProductTotal = ref(0)
  const tourProductCurrentPage = ref(1)
  const tourProductPageSize = ref(20)
  const loading = ref(false)

  const rows = computed(() => (pageKey: string): ModuleRow[] => pages.value[pageKey] ?? [])
  const sortedTourTypes = computed(() => sortTourTypes(tourTypes.value))

  function save(pageKey: string, row: ModuleRow): ModuleRow {
    const copy = copyRow(row)
    const list = [...(pages.value[pageKey] ?? [])]
    const at = list.findIndex((r) => r.id === copy.id)
    if (at >= 0) list[at] = copy
    else list.unshift(copy)
    pages.value = { ...pages.value, [pageKey]: list }
    return copy
  }

  function remove(pageKey: string, id: string): ModuleRow | undefined {
    const list = pages.value[pageKey] ?? []
    const found = list.find((r) => r.id === id)
    if (!found) return undefined
    pages.value = { ...pages.value, [pageKey]: list.filter((r) => r !== found) }
    return found
  }

  /** Without a query: every product, 500 at a time (the order forms' references). */
  async function loadTourProducts(query?: ProductListQuery): Promise<ProductRecord[]> {
    loading.value = true
    try {
      let answer
      let found: ServerProduct[]
      if (query) {
        answer = await productsApi.listProducts(query)
        found = Array.isArray(answer?.data) ? answer.data : []
      } else {
        query = { page: 1, per_page: 500 }
        const all = await readAllPages((page, perPage) => productsApi.listProducts({ page, per_page: perPage }))
        answer = all.first
        found = all.rows
      }
      const list = found
        .filter((r): r is ServerProduct => r !== null && typeof r === 'object')
        .map(productRecord)
      pages.value = { ...pages.value, [PRODUCT_PAGE_KEY]: list }
      tourProductTotal.value = positiveNumber(answer?.total) ?? (typeof answer?.total === 'number' ? answer.total : list.length)
      tourProductCurrentPage.value = positiveNumber(answer?.current_page) ?? positiveNumber(query.page) ?? 1
      tourProductPageSize.value = positiveNumber(answer?.per_page) ?? positiveNumber(query.per_page) ?? (list.length || 20)
      return list
    } finally {
      loading.value = false
    }
  }

  async function loadTourTypes(): Promise<TourType[]> {
    const answer = await productsApi.listTourTypes()
    const list = (Array.isArray(answer) ? answer : []).map((t) => tourType(t)).filter((t): t is TourType => t !== null)
    tourTypes.value = list
    return list
  }

  async function getTourProduct(id: string): Promise<ProductRecord> {
    const row = productRecord(await productsApi.getProduct(id))
    save(PRODUCT_PAGE_KEY, row)
    return row
  }

  /** One key per opened form: a retried create replays the first one instead of adding another. */
  async function createTourProductAPI(record: Record<string, unknown>, idempotencyKey = ''): Promise<ProductRecord> {
    const row = productRecord(await productsApi.createProduct(productWriteBody(record), idempotencyKey))
    save(PRODUCT_PAGE_KEY, row)
    return row
  }

  async function updateTourProductAPI(id: string, record: Record<string, unknown>): Promise<ProductRecord> {
    const row = productRecord(await productsApi.updateProduct(id, productWriteBody(record)))
    save(PRODUCT_PAGE_KEY, row)
    return row
  }

  async function createTourProductShareAPI(id: string): Promise<ProductRecord> {
    const answer = await productsApi.shareProduct(id)
    // the held row is reactive: its raw form can be cloned
    const existing = toRaw(rows.value(PRODUCT_PAGE_KEY).find((r) => r.id === id || r.product_id === id)) ?? {}
    const row = productRecord({ ...existing, ...(answer && typeof answer === 'object' ? answer : {}), product_id: id })
    save(PRODUCT_PAGE_KEY, row)
    return row
  }

  async function removeTourProductAPI(id: string): Promise<void> {
    await productsApi.deleteProduct(id)
    remove(PRODUCT_PAGE_KEY, id)
  }

  async function saveTourTypeAPI(type: Partial<TourType>, idempotencyKey = ''): Promise<TourType> {
    const body = tourTypeBody(type)
    const id = text(type.id)
    const answer = id ? await productsApi.updateTourType(id, body) : await productsApi.createTourType(body, idempotencyKey)
    const saved = tourType(answer, { ...body, id }) ?? { ...body, id }
    const at = tourTypes.value.findIndex((t) => t.id === saved.id)
    const next = [...tourTypes.value]
    if (at >= 0) next[at] = saved
    else next.push(saved)
    tourTypes.value = next
    return saved
  }

  async function removeTourTypeAPI(id: string): Promise<void> {
    await productsApi.deleteTourType(id)
    tourTypes.value = tourTypes.value.filter((t) => t.id !== id)
  }

  return {
    pages,
    tourTypes,
    tourProductTotal,
    tourProductCurrentPage,
    tourProductPageSize,
    loading,
    rows,
    sortedTourTypes,
    save,
    remove,
    loadTourProducts,
    loadTourTypes,
    getTourProduct,
    createTourProductAPI,
    updateTourProductAPI,
    createTourProductShareAPI,
    removeTourProductAPI,
    saveTourTypeAPI,
    removeTourTypeAPI,
  }
})
