// The `goods` store: the category and store look-ups of the goods pages. Loaded when a goods
// page opens; categories again after one is created or deleted.
import { loadReferenceLists } from '../core/api/references'
import { defineStore } from 'pinia'
import { ref } from 'vue'
import { enterpriseApi } from '../enterprise/api'
import type { ServerStoreRecord } from '../enterprise/api'
import { goodsInventory } from './api'
import { categoryRecord, pageRows, type GoodsCategory } from './records'
import { readWholeList } from '../core/api/pages'

export const useGoodsStore = defineStore('goods', () => {
  const categories = ref<GoodsCategory[]>([])
  const stores = ref<ServerStoreRecord[]>([])

  /** Errors pass to the caller. */
  async function loadCategories(): Promise<GoodsCategory[]> {
    const answer = await readWholeList((page, perPage) => goodsInventory.listGoodsCategories({ page, per_page: perPage }))
    categories.value = pageRows(answer).map(categoryRecord)
    return categories.value
  }

  /** Categories and the active stores side by side; never fails. */
  async function loadLookups(): Promise<void> {
    const lists = await loadReferenceLists({
      categories: () => loadCategories(),
      stores: () => enterpriseApi.listStores({ page: 1, per_page: 100, status: 'active' }),
    })
    if (!lists.categories.ok) categories.value = []
    if (lists.stores.ok && Array.isArray(lists.stores.value)) stores.value = lists.stores.value
  }

  return { categories, stores, loadCategories, loadLookups }
})
