// The settlement panel's state and actions. In a secondary window every call goes through
// the main window; in the main window the panel calls the family itself. Questions to the
// user (the exception reason, the final confirmation) come through `ask`, so the rules run
// the same in a test.
import { errorText } from '../../core/utils/errorText'
import { computed, ref, watch, type Ref } from 'vue'
import { useAccess } from '../../shell/useAccess'
import { orderSettlementsApi } from './api'
import { loadSettlementHistory } from './load'
import { requestOrderSettlement } from './requestThroughMain'
import {
  blockingItems,
  expectedVersion,
  isPermissionFailure,
  needsException,
  openPrecheck,
  precheckAllowsFinalize,
  precheckItemsOf,
  revisionBody,
  settledVersion,
  withException,
  withoutException,
  type PrecheckItem,
  type Row,
  type SettlementException,
  type SettlementPrecheck,
  type SettlementVersion,
} from './rules'

export const TEXT_NO_RIGHTS = '当前账号没有订单经营结算权限'
export const TEXT_PRECHECK_DENIED = '当前账号没有执行结算预检的权限'
export const TEXT_FINALIZE_DENIED = '当前账号没有确认最终结算的权限'
export const TEXT_REVISE_DENIED = '当前账号没有创建结算修订的权限'
export const TEXT_PRECHECK_FIRST = '请先执行预检，并处理全部必填项或填写允许豁免项的财务说明'
export const TEXT_NOTHING_TO_REVISE = '未找到可修订的结算版本'
export const TEXT_REVISION_REASON = '请填写结算修订原因'
export const TEXT_REVISED = '已创建新的结算修订版本'
export const FINALIZE_QUESTION =
  '最终确认后将锁定本版本的收入、优惠券、直接成本与订单净利，并生成可结算提成记录。后续更正只能创建新修订版本。'

export interface SettlementAsk {
  /** The exception reason for an item; null when the user cancels. Throws on any other failure. */
  exceptionReason(item: PrecheckItem, current: string): Promise<string | null>
  confirmFinalize(): Promise<boolean>
  notify(kind: 'success' | 'warning' | 'error', message: string): void
}

export interface RevisionOutcome {
  success: boolean
  message: string
}

export function useOrderSettlement(orderId: Ref<string>, embedded: Ref<boolean>, ask: SettlementAsk) {
  const { can } = useAccess()
  const canView = computed(() => can('finance.order_settlement.view'))
  const canPrecheck = computed(() => can('finance.order_settlement.precheck'))
  const canFinalize = computed(() => can('finance.order_settlement.finalize'))
  const canRevise = computed(() => can('finance.order_settlement.revise'))

  const loading = ref(false)
  const prechecking = ref(false)
  const finalizing = ref(false)
  const revising = ref(false)
  const permissionDenied = ref(false)
  const loadError = ref('')
  const history = ref<SettlementVersion[]>([])
  const commissions = ref<Row[]>([])
  const precheck = ref<SettlementPrecheck | null>(null)
  const exceptions = ref<SettlementException[]>([])

  const settled = computed(() => settledVersion(history.value))
  const open = computed(() => openPrecheck(history.value))
  const items = computed(() => precheckItemsOf(precheck.value))
  const blocking = computed(() => blockingItems(items.value))
  const allowsFinalize = computed(() => precheckAllowsFinalize(precheck.value, exceptions.value))
  const finalizeEnabled = computed(() => canFinalize.value && allowsFinalize.value && !settled.value)
  const showWarning = computed(() => !canView.value || permissionDenied.value)

  const reasonOf = (code: string) => exceptions.value.find((e) => e.code === code)?.reason ?? ''
  const offersException = (item: PrecheckItem) => canFinalize.value && needsException(item, exceptions.value)

  async function callLoad() {
    if (embedded.value) {
      const result = await requestOrderSettlement('load', orderId.value)
      return { history: result.history ?? [], commissions: result.commissions ?? [] }
    }
    return loadSettlementHistory(orderId.value)
  }

  async function load(): Promise<void> {
    if (!orderId.value || !canView.value) return
    loading.value = true
    loadError.value = ''
    const id = orderId.value
    try {
      const answer = await callLoad()
      if (id !== orderId.value) return
      history.value = answer.history
      commissions.value = answer.commissions.filter((c) => c.order_id === id)
      permissionDenied.value = false
    } catch (error) {
      if (id !== orderId.value) return
      history.value = []
      commissions.value = []
      if (isPermissionFailure(error)) permissionDenied.value = true
      else loadError.value = errorText(error, '经营结算数据加载失败')
    } finally {
      if (id === orderId.value) loading.value = false
    }
  }

  async function runPrecheck(): Promise<void> {
    if (!canPrecheck.value) return ask.notify('warning', TEXT_PRECHECK_DENIED)
    prechecking.value = true
    try {
      const result = embedded.value
        ? (await requestOrderSettlement('precheck', orderId.value)).precheck
        : await orderSettlementsApi.precheckOrderSettlement(orderId.value)
      if (!result) throw new Error('未获取到结算预检结果')
      precheck.value = result
      exceptions.value = []
      await load()
      ask.notify(result.can_finalize === true ? 'success' : 'warning', result.can_finalize === true ? '结算预检已通过' : '预检已完成，请处理未通过项目')
    } catch (error) {
      ask.notify('error', errorText(error, '结算预检失败'))
    } finally {
      prechecking.value = false
    }
  }

  async function recordException(item: PrecheckItem): Promise<void> {
    if (!canFinalize.value) return ask.notify('warning', TEXT_FINALIZE_DENIED)
    try {
      const reason = await ask.exceptionReason(item, reasonOf(item.code))
      if (reason === null) return
      if (!reason.trim()) return ask.notify('warning', '必须填写例外处理说明')
      exceptions.value = withException(exceptions.value, item.code, reason)
    } catch {
      ask.notify('error', '例外说明设置失败')
    }
  }

  function revokeException(code: string): void {
    if (!canFinalize.value) return ask.notify('warning', TEXT_FINALIZE_DENIED)
    exceptions.value = withoutException(exceptions.value, code)
  }

  async function finalize(): Promise<void> {
    if (!canFinalize.value) return ask.notify('warning', TEXT_FINALIZE_DENIED)
    if (!allowsFinalize.value) return ask.notify('warning', TEXT_PRECHECK_FIRST)
    if (!(await ask.confirmFinalize())) return
    finalizing.value = true
    const body = { expected_version: expectedVersion(history.value), remark: '桌面端财务最终确认', exceptions: [...exceptions.value] }
    try {
      if (embedded.value) await requestOrderSettlement('finalize', orderId.value, { payload: body })
      else await orderSettlementsApi.finalizeOrderSettlement(orderId.value, body)
      precheck.value = null
      exceptions.value = []
      await load()
      ask.notify('success', '订单已完成最终结算')
    } catch (error) {
      ask.notify('error', errorText(error, '最终结算失败'))
    } finally {
      finalizing.value = false
    }
  }

  /** Creates a revision of the settled version; the outcome is also the answer to a revision window. */
  async function revise(reason: string, remark: string): Promise<RevisionOutcome> {
    if (!canRevise.value) return { success: false, message: TEXT_REVISE_DENIED }
    const current = settled.value
    if (!current || typeof current.settlement_id !== 'string') return { success: false, message: TEXT_NOTHING_TO_REVISE }
    if (!reason.trim()) return { success: false, message: TEXT_REVISION_REASON }
    revising.value = true
    const body = revisionBody(current, reason, remark)
    try {
      if (embedded.value) await requestOrderSettlement('revise', orderId.value, { settlementID: current.settlement_id, payload: body })
      else await orderSettlementsApi.reviseOrderSettlement(current.settlement_id, body)
      precheck.value = null
      await load()
      ask.notify('success', TEXT_REVISED)
      return { success: true, message: TEXT_REVISED }
    } catch (error) {
      const message = errorText(error, '结算修订失败')
      ask.notify('warning', message)
      return { success: false, message }
    } finally {
      revising.value = false
    }
  }

  watch(
    orderId,
    () => {
      precheck.value = null
      exceptions.value = []
      history.value = []
      commissions.value = []
      permissionDenied.value = false
      void load()
    },
    { immediate: true },
  )

  return {
    canView, canPrecheck, canFinalize, canRevise, loading, prechecking, finalizing, revising, permissionDenied, loadError,
    history, commissions, precheck, exceptions, settled, open, items, blocking, allowsFinalize, finalizeEnabled, showWarning,
    reasonOf, offersException, load, runPrecheck, recordException, revokeException, finalize, revise,
  }
}
