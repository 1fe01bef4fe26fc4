// The scattered-tour plan page: filters, paging, export, the review dialog (or
// its window in the desktop) and the page's answers to that window.
import { latestOnly } from '../../core/utils/latest'
import { ElMessage } from 'element-plus'
import { computed, reactive, ref, watch } from 'vue'
import { hasView } from '../../core/pages/views'
import { CLAIM_WRITE_CODES } from '../../core/permissions'
import { useSessionStore } from '../../core/session/store'
import { downloadCsv } from '../../core/utils/exportFile'
import { useModuleActionAnswerer } from '../../engine/moduleActionAnswerer'
import { failureText } from '../../shell/pickers/remoteSearch'
import { useAccess } from '../../shell/useAccess'
import { openDesktopDialogWindow, openWindowOrDialog } from '../../shell/windows/openDialogWindow'
import { listStoreOptions } from './api'
import { emptyPlanFilters, PLAN_TITLES, PLAN_WINDOW_SIZE, planCsvName, planCsvRows, planListQuery, type PlanWindowMode, type ScatteredTourPlan } from './rules'
import { useScatteredTourStore } from './store'

export const PAGE_KEY = 'tour-scattered-plans'
export const DECIDE_LABEL = '处理散客计划'
export const COST_CLAIM_LABEL = '打开散客成本报账'
export const DECISION_FAILED = '散拼团计划操作未完成，请检查团期、游客和费用信息'

export function useScatteredPlans() {
  const store = useScatteredTourStore()
  const session = useSessionStore()
  const { fallback, can } = useAccess()
  const mayDecide = computed(() => can('scattered_tour_plan.confirm'))
  const mayViewClaims = computed(() => can('tour_cost_claim.view') && hasView('ScatteredTourCostClaimWindowView'))

  const filters = reactive(emptyPlanFilters())
  const page = ref(1)
  const pageSize = ref(10)
  const loading = ref(false)
  const stores = ref<Array<{ id: string; name: string }>>([])
  const latest = latestOnly()

  async function load(): Promise<void> {
    const mine = latest.begin()
    loading.value = true
    try {
      await store.load(planListQuery(filters, page.value, pageSize.value), true)
    } catch (error) {
      if (mine()) ElMessage.error(failureText(error, '加载散客计划失败'))
    } finally {
      if (mine()) loading.value = false
    }
  }

  watch(
    () => [filters.keyword, filters.customerName, filters.storeId, filters.departureDate, filters.state],
    () => {
      if (page.value !== 1) page.value = 1
      else void load()
    },
  )
  watch(pageSize, () => {
    if (page.value !== 1) page.value = 1
    else void load()
  })
  watch(page, () => void load())

  async function start(): Promise<void> {
    void load()
    try {
      stores.value = await listStoreOptions()
    } catch {
      ElMessage.warning('加载门店选项失败')
    }
  }

  function reset(): void {
    Object.assign(filters, emptyPlanFilters())
    page.value = 1
  }

  async function exportRows(): Promise<void> {
    if (store.items.length === 0) {
      ElMessage.warning('没有可导出的散客计划')
      return
    }
    try {
      const saved = await downloadCsv(planCsvName(), planCsvRows(store.items))
      if (saved) ElMessage.success(`已导出 ${store.items.length} 条散客计划`)
    } catch (error) {
      ElMessage.error(failureText(error, '导出散客计划失败'))
    }
  }

  // ---- the review ----
  const dialog = reactive({ open: false, mode: 'view' as PlanWindowMode, plan: null as ScatteredTourPlan | null, travelDays: undefined as number | undefined, remark: '', busy: false })

  async function openPlan(row: ScatteredTourPlan, mode: PlanWindowMode): Promise<void> {
    Object.assign(dialog, { open: true, mode, plan: row, travelDays: row.travel_days, remark: '', busy: false })
    let plan = row
    try {
      plan = await store.loadDetail(row.order_id)
      dialog.plan = plan
      if (plan.travel_days) dialog.travelDays = plan.travel_days
    } catch (error) {
      ElMessage.warning(failureText(error, '加载订单详情失败，已显示订单摘要'))
    }
    // the page already shows it: a window replaces it
    const opened = await openWindowOrDialog({ kind: 'scattered-tour-plan', title: `${PLAN_TITLES[mode]} · ${plan.order_no}`, payload: { plan, mode, canCostClaimView: mayViewClaims.value }, ...PLAN_WINDOW_SIZE }, () => undefined)
    if (opened) dialog.open = false
  }

  async function decide(orderId: string, mode: 'confirm' | 'reject', travelDays: unknown, remark: string): Promise<{ success: boolean; message: string }> {
    const answer = mode === 'confirm' ? await store.confirm(orderId, travelDays, remark.trim()) : await store.reject(orderId, remark.trim())
    if (answer.success) {
      if (page.value !== 1) page.value = 1
      else await load()
    }
    return answer
  }

  async function submitDialog(): Promise<void> {
    const plan = dialog.plan
    if (!plan || dialog.mode === 'view' || dialog.busy) return
    dialog.busy = true
    try {
      const answer = await decide(plan.order_id, dialog.mode, dialog.travelDays, dialog.remark)
      if (!answer.success) {
        ElMessage.warning(answer.message)
        return
      }
      ElMessage.success(answer.message)
      dialog.open = false
    } catch (error) {
      ElMessage.error(failureText(error, DECISION_FAILED))
    } finally {
      dialog.busy = false
    }
  }

  // the plan window submits its decision here
  useModuleActionAnswerer({
    pageKey: PAGE_KEY,
    from: ['scattered-tour-plan'],
    actionLabels: [DECIDE_LABEL, COST_CLAIM_LABEL],
    user: () => session.user,
    roleCodes: () => fallback.value,
    permission: (s) => (s.dialog.actionLabel === DECIDE_LABEL ? 'scattered_tour_plan.confirm' : 'tour_cost_claim.view'),
    deniedMessage: (s) => (s.dialog.actionLabel === DECIDE_LABEL ? '当前账号暂无确认散客计划权限' : '当前账号暂无查看成本报账权限'),
    singleFlight: true,
    failureMessage: DECISION_FAILED,
    handle: async (submission) => {
      const orderId = typeof submission.dialog.recordId === 'string' ? submission.dialog.recordId : ''
      if (submission.dialog.actionLabel === COST_CLAIM_LABEL) {
        const plan = store.getByOrderID(orderId)
        if (!plan) return { success: false, message: '未找到散客订单信息' }
        const opened = hasView('ScatteredTourCostClaimWindowView') && (await openDesktopDialogWindow({
          kind: 'scattered-tour-cost-claim',
          title: `成本报账 · ${plan.order_no}`,
          payload: { orderID: plan.order_id, orderNo: plan.order_no, customerName: plan.customer_name, permissions: { canView: can('tour_cost_claim.view'), canCreate: can(CLAIM_WRITE_CODES), canWithdraw: can('tour_cost_claim.withdraw'), canUpload: can('file.create') } },
          width: 1180, height: 820, minWidth: 900, minHeight: 660,
        }))
        return opened ? { success: true, message: '已打开成本报账窗口' } : { success: false, message: '成本报账窗口打开失败，请重试' }
      }
      const mode = submission.values.mode
      if (!orderId || (mode !== 'confirm' && mode !== 'reject')) return { success: false, message: '散客计划操作参数无效' }
      const days = Number(submission.values.travel_days)
      const remark = typeof submission.values.remark === 'string' ? submission.values.remark : ''
      return decide(orderId, mode, Number.isFinite(days) && days !== 0 ? days : undefined, remark)
    },
  })

  const claimPermissions = computed(() => ({ canView: can('tour_cost_claim.view'), canCreate: can(CLAIM_WRITE_CODES), canWithdraw: can('tour_cost_claim.withdraw'), canUpload: can('file.create') }))

  return { store, filters, page, pageSize, loading, stores, mayDecide, mayViewClaims, claimPermissions, dialog, start, load, reset, exportRows, openPlan, submitDialog }
}
