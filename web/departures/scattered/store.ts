// The `scattered-tour` store: the plan page's rows, used only by that page.
import { latestOnly } from '../../core/utils/latest'
import { defineStore } from 'pinia'
import { computed, ref } from 'vue'
import type { ApiQuery } from '../../core/api/types'
import { scatteredPlansApi } from './api'
import { scatteredTourPlan, validTravelDays, type ScatteredTourPlan } from './rules'

const isDoc = (v: unknown): v is Record<string, unknown> => !!v && typeof v === 'object' && !Array.isArray(v)

export const useScatteredTourStore = defineStore('scattered-tour', () => {
  const items = ref<ScatteredTourPlan[]>([])
  const total = ref(0)
  const loads = latestOnly()
  const loaded = ref(false)
  const getByOrderID = computed(() => (orderId: string) => items.value.find((p) => p.order_id === orderId))

  function put(plan: ScatteredTourPlan): ScatteredTourPlan {
    const at = items.value.findIndex((p) => p.order_id === plan.order_id)
    const next = [...items.value]
    if (at >= 0) next[at] = plan
    else next.unshift(plan)
    items.value = next
    return plan
  }

  async function load(filters: ApiQuery = {}, force = false): Promise<ScatteredTourPlan[]> {
    if (loaded.value && !force && Object.keys(filters).length === 0) return items.value
    const mine = loads.begin()
    items.value = []
    const answer = await scatteredPlansApi.listScatteredPlans({ page: 1, per_page: 100, ...filters })
    const rows = (Array.isArray(answer?.data) ? answer.data : []).filter(isDoc).map(scatteredTourPlan)
    if (mine()) {
      items.value = rows
      total.value = typeof answer?.total === 'number' ? answer.total : rows.length
      loaded.value = true
    }
    return rows
  }

  async function loadDetail(orderId: string): Promise<ScatteredTourPlan> {
    const doc = await scatteredPlansApi.getScatteredPlan(orderId)
    return put(scatteredTourPlan(isDoc(doc) ? doc : {}))
  }

  async function confirm(orderId: string, travelDays: unknown, remark: string): Promise<{ success: boolean; message: string }> {
    if (!validTravelDays(travelDays)) return { success: false, message: '请输入 1 至 365 天的行程天数' }
    const doc = await scatteredPlansApi.confirmScatteredPlan(orderId, remark, travelDays)
    if (isDoc(doc)) put(scatteredTourPlan(doc))
    return { success: true, message: '散客计划已确认' }
  }

  async function reject(orderId: string, remark: string): Promise<{ success: boolean; message: string }> {
    const doc = await scatteredPlansApi.rejectScatteredPlan(orderId, remark)
    if (isDoc(doc)) put(scatteredTourPlan(doc))
    return { success: true, message: '散客计划已驳回' }
  }

  return { items, total, loaded, getByOrderID, load, loadDetail, confirm, reject }
})
