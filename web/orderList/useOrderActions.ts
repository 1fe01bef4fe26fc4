// The order list's buttons, row actions and record detail, and the answers
// the page gives its windows while it is shown: the order-create window in
// the desktop (else the in-page form), the payment form in an action window
// (else in the page), refunds, delete, detail and edit.
import { latestOnly } from '../core/utils/latest'
import { errorText } from '../core/utils/errorText'
import { ElMessage, ElMessageBox } from 'element-plus'
import { computed, onBeforeUnmount, reactive, ref } from 'vue'
import { useSessionStore } from '../core/session/store'
import { afterWriteNotice, readBack, type ReadBack } from '../core/utils/afterWrite'
import { useCustomerStore } from '../customers/store'
import { newPaymentIdempotencyKey } from '../orders/record'
import { batchDoneNotice } from '../orders/batch/submitThroughMain'
import { openOrderBatchWindow, openOrderCreateWindow } from '../orders/orderWindows'
import { ordersApi } from '../orders/api'
import { useOrderStore } from '../orders/store'
import { launchAfterSave } from '../payments/orderOnlinePaymentLauncher'
import { listenBridgeNotice } from '../shell/bridge/answerer'
import { useShellPermissionFallback } from '../shell/permissionFallback'
import { openWindowOrDialog } from '../shell/windows/openDialogWindow'
import { copyValues, initialValues, type ActionDialogModel, type ActionValues } from '../engine/actionField'
import { orderActionPermission } from '../engine/actionPermission'
import { moduleDetailActionNotice, type ModuleActionSubmission } from '../engine/moduleActionBridge'
import { useModuleActionAnswerer, type ModuleActionAnswer } from '../engine/moduleActionAnswerer'
import type { ModuleDetailPayload } from '../engine/moduleDetail'
import { openModuleDetail } from '../engine/moduleDetailBridge'
import type { ListAction, ModulePageDefinition, ModuleRow } from '../engine/modulePages'
import { buildOrderActionForm } from '../engine/orderActionForm'
import { buildOrderDetail } from '../engine/orderDetail'
import {
  actionColumnWidth,
  actionWindowSize,
  ORDER_BATCH_ACTIONS,
  ORDER_ROW_ACTIONS,
  ORDER_TOOLBAR_ACTIONS,
  offeredRowActions,
  orderHasMoneyRecords,
  paymentFormValues,
  permittedActions,
  rowClickAction,
} from './listActions'
import { useOrderRefund } from './useOrderRefund'

type Doc = Record<string, unknown>

export const TEXT_PICK_FIRST = '请先勾选要处理的记录'
export const TEXT_DELETE_FAILED = '记录删除未完成，请确认该记录未被其它业务引用'
export const TEXT_EDIT_MISMATCH = '读取订单详情与当前订单不一致'
export const TEXT_EDIT_READ_FAILED = '读取订单详情失败，请重试'
export const TEXT_RECORD_GONE = '原始记录已不存在，请关闭后重新打开页面'
export const TEXT_BUSY = '操作正在提交，请勿重复提交'
export const TEXT_DELETE_KEPT = '订单已有收款或退款记录，不能删除'

const CREATE_WORDS = ['新增订单', '新建旅游订单', '创建订单']
const has = (label: string, words: readonly string[]) => words.some((w) => label.includes(w))
export interface OrderListContext {
  definition: () => ModulePageDefinition | undefined
  rows: () => ModuleRow[]
  selectedRows: () => ModuleRow[]
  select: (row: ModuleRow | null) => void
  unselect: (id: string) => void
  /** Filters reset, page 1 reloaded. */
  resetList: () => void
  exportRows: (rows: readonly ModuleRow[], label: string) => Promise<void>
}

export function useOrderActions(page: OrderListContext) {
  const session = useSessionStore()
  const fallback = useShellPermissionFallback()
  const orders = useOrderStore()
  const formOpen = ref(false)
  const batchOpen = ref(false)
  const editing = ref<Doc | null>(null)
  const opening = ref(false)
  const busy = ref(false)
  // the action opened last: the read behind an earlier one (an edit's order) lands nowhere
  const openings = latestOnly()

  const permitted = (list: readonly ListAction[]) => computed(() => permittedActions(list, session.user, fallback.value))
  const toolbar = permitted(ORDER_TOOLBAR_ACTIONS)
  const batch = permitted(ORDER_BATCH_ACTIONS)
  const rowActions = permitted(ORDER_ROW_ACTIONS)
  const actionWidth = computed(() => actionColumnWidth(rowActions.value))
  /** The row actions shown for one order: permitted, and taken by the service in its state. */
  const rowActionsFor = (row: Doc) => offeredRowActions(rowActions.value, row)
  const offeredFor = (row: Doc, label: string) => rowActionsFor(row).find((a) => a.label === label)
  const canCreate = computed(() => toolbar.value.some((a) => a.key === 'create_order'))

  const afterSave = (saved: ModuleRow) => {
    page.select(saved)
    page.resetList()
  }
  const refund = useOrderRefund(afterSave, () => page.definition()?.key === 'orders')

  // in-page detail and action form
  const detail = reactive<{ open: boolean; payload: ModuleDetailPayload | null }>({ open: false, payload: null })
  const action = reactive<{ open: boolean; form: ActionDialogModel | null; record: ModuleRow | null; values: ActionValues }>({
    open: false,
    form: null,
    record: null,
    values: {},
  })

  async function openCreate(record: Doc | null = null): Promise<void> {
    if (opening.value) return
    opening.value = true
    try {
      await openOrderCreateWindow({}, record, () => {
        editing.value = record
        formOpen.value = true
      })
    } finally {
      opening.value = false
    }
  }

  /** 批量下单: its window in the desktop, else (or when it cannot open) the in-page form. */
  async function openBatch(): Promise<void> {
    if (opening.value) return
    opening.value = true
    try {
      await openOrderBatchWindow(() => (batchOpen.value = true))
    } finally {
      opening.value = false
    }
  }

  /** Orders made by the in-page batch form: the lists are stale. */
  /** The in-page batch made orders: the store reads them from the service, the list starts over. */
  async function afterBatch(created: readonly unknown[]): Promise<void> {
    useCustomerStore().invalidateLists()
    page.resetList()
    const after = await readBack(() => orders.loadOrders(true))
    const notice = batchDoneNotice(created.length, after.refreshed, 'page')
    if (notice.kind === 'success') ElMessage.success(notice.text)
    else ElMessage.warning(notice.text)
  }

  /** The in-page form's save: update or create, then the list, then online collection. */
  async function submitInPage(record: Doc): Promise<void> {
    const isEdit = !!editing.value
    const saved = isEdit ? await orders.updateRemote(record) : await orders.createRemote(record)
    afterSave(saved as unknown as ModuleRow)
    editing.value = null
    ElMessage.success(isEdit ? '订单已保存' : '订单创建成功')
    if (isEdit) return
    useCustomerStore().invalidateLists()
    try {
      await launchAfterSave(saved, record)
    } catch (error) {
      const message = error instanceof Error ? error.message : ''
      ElMessage.warning(message ? `订单已创建，但无法打开线上收款：${message}` : '订单已创建，但无法打开线上收款')
    }
  }

  async function openDetail(row: ModuleRow, chosen: ListAction): Promise<void> {
    const definition = page.definition()
    if (!definition) return
    page.select(row)
    const built = buildOrderDetail(definition, row, { label: chosen.label, kind: chosen.kind })
    // the detail offers only what the list offers for this order
    const payload = { ...built, secondaryActions: (built.secondaryActions ?? []).filter((label) => !!offeredFor(row, label)) }
    await openModuleDetail(payload, (shown) => Object.assign(detail, { payload: shown, open: true }))
  }

  async function editOrder(row: ModuleRow, mine: () => boolean): Promise<void> {
    const id = String(row.order_id ?? row.id ?? '')
    let order: Doc
    try {
      order = (await orders.refreshRemoteOrder(id)) as unknown as Doc
    } catch (error) {
      if (mine()) ElMessage.warning(errorText(error, TEXT_EDIT_READ_FAILED))
      return
    }
    // another action was opened meanwhile
    if (!mine()) return
    if (String(order.id ?? '') !== id) {
      ElMessage.warning(TEXT_EDIT_MISMATCH)
      return
    }
    await openCreate(order)
  }

  async function openAction(label: string, record: ModuleRow | null, chosen?: ListAction): Promise<void> {
    const mine = openings.begin()
    const kind = chosen?.kind ?? 'edit'
    const definition = page.definition()
    if (!definition) return
    if (record && (kind === 'detail' || kind === 'list' || kind === 'share')) return openDetail(record, chosen ?? { key: 'detail', label, kind })
    if (record && label.includes('退款')) return refund.openRefund(record)
    if (record && label.includes('编辑')) return editOrder(record, mine)
    if (!record && label.includes('批量下单')) return openBatch()
    if (!record && has(label, CREATE_WORDS)) return openCreate()
    const form = buildOrderActionForm(definition, label, record, page.rows().length)
    form.recordId = record ? record.id : undefined
    form.pageKey = 'orders'
    form.actionLabel = label
    form.actionKind = kind
    if (record && label.includes('收款')) form.idempotencyKey = newPaymentIdempotencyKey()
    const values = record ? paymentFormValues(form, record, initialValues(form.fields)) : initialValues(form.fields)
    // the window's fields start from the values the page dialog would start from
    const payload = { ...form, fields: form.fields.map((f) => (f.key in values ? { ...f, value: values[f.key] } : f)) }
    await openWindowOrDialog({ kind: 'action', title: form.title, payload, ...actionWindowSize(form) }, () => Object.assign(action, { open: true, form, record, values }))
  }

  async function confirmDelete(row: ModuleRow): Promise<void> {
    // the list's sums leave out rejected payments and refunds, which the service keeps the order for;
    // an unread detail leaves the answer to the service
    const detail = await ordersApi.getOrder(row.id).catch(() => null)
    if (detail && orderHasMoneyRecords(detail)) {
      ElMessage.warning(TEXT_DELETE_KEPT)
      return
    }
    try {
      await ElMessageBox.confirm(`确定删除「${row.title}」吗？`, '确认删除', { confirmButtonText: '删除', cancelButtonText: '取消', type: 'warning' })
    } catch {
      return
    }
    try {
      await orders.deleteRemote(row.id)
      page.unselect(row.id)
      ElMessage.success('删除成功')
    } catch (error) {
      ElMessage.warning(errorText(error, TEXT_DELETE_FAILED))
    }
  }

  function onToolbar(chosen: ListAction, selection = false): void {
    const rows = selection ? page.selectedRows() : page.rows()
    if (chosen.requiresSelection && page.selectedRows().length === 0) {
      ElMessage.info(TEXT_PICK_FIRST)
      return
    }
    if (has(chosen.label, ['导出', '下载'])) {
      void page.exportRows(rows, chosen.label)
      return
    }
    void openAction(chosen.label, null, chosen)
  }

  function onRowAction(row: ModuleRow, chosen: ListAction): void {
    // a button drawn before the order changed
    if (!rowActionsFor(row).some((a) => a.key === chosen.key)) return
    if (chosen.danger || chosen.label.includes('删除')) {
      void confirmDelete(row)
      return
    }
    if (chosen.kind !== 'detail') {
      void openAction(chosen.label, row, chosen)
      return
    }
    void openDetail(row, chosen)
  }

  function onRowClick(row: ModuleRow): void {
    void openDetail(row, rowClickAction(rowActions.value))
  }

  /** A write that went through is a success, its order read back or not. */
  function writtenAnswer(title: string, after: ReadBack<unknown>): ModuleActionAnswer {
    const notice = afterWriteNotice(`${title}已提交`, after, '订单状态', `${title}已提交，订单状态已从后端刷新`)
    return { success: true, message: notice.message, ...(notice.kind === 'warning' ? { refreshFailed: true } : {}) }
  }

  /** A form's submission (in the page, or a window's adopted). */
  async function runSubmission(form: ActionDialogModel, values: Doc, record: ModuleRow | null): Promise<ModuleActionAnswer> {
    const title = form.title || '操作'
    const label = form.actionLabel
    const t = (v: unknown) => (typeof v === 'string' ? v.trim() : typeof v === 'number' ? String(v) : '')
    try {
      if (record && label.includes('收款')) {
        const after = await orders.registerPayment(record.id, {
          amount: Number(values.amount),
          paymentMethod: t(values.payment_method) || t(record.payment_method),
          ticketNo: t(values.ticket_no) || t(record.ticket_no),
          paymentDate: t(values.record_date),
          remark: t(values.remark),
          idempotencyKey: t(form.idempotencyKey),
        })
        if (after.refreshed) page.select(after.value as unknown as ModuleRow)
        return writtenAnswer(title, after)
      }
      if (record && label.includes('退款')) {
        const method = t(values.refund_method) || t(values.payment_method)
        const after = await orders.requestRefund(record.id, {
          amount: values.amount,
          reason: t(values.remark),
          refundMethod: /余额/.test(`${t(values.refund_destination)}${method}`) ? 'customer_balance' : method,
        })
        return writtenAnswer(title, after)
      }
      return { success: false, message: `${title}暂不支持直接提交，请补充对应业务流程后再保存` }
    } catch (error) {
      return { success: false, message: errorText(error, '订单操作失败') }
    }
  }

  async function submitAction(): Promise<void> {
    if (!action.form) return
    if (busy.value) {
      ElMessage.warning(TEXT_BUSY)
      return
    }
    busy.value = true
    try {
      const result = await runSubmission(action.form, action.values, action.record)
      if (!result.success) {
        ElMessage.warning(String(result.message ?? ''))
        return
      }
      action.open = false
      if (result.refreshFailed) ElMessage.warning(String(result.message ?? ''))
      else ElMessage.success(String(result.message ?? ''))
    } finally {
      busy.value = false
    }
  }

  const rowOf = (id: unknown) => page.rows().find((r) => r.id === id) ?? null

  // action windows of this page: rights re-checked, one at a time, a resent key answered from memory
  useModuleActionAnswerer({
    pageKey: 'orders',
    from: ['action'],
    user: () => session.user,
    roleCodes: () => fallback.value,
    permission: (s: ModuleActionSubmission) => orderActionPermission({ key: '', label: s.dialog.actionLabel, kind: s.dialog.actionKind as ListAction['kind'] }),
    check: (s: ModuleActionSubmission) => (s.dialog.recordId && !rowOf(s.dialog.recordId) ? TEXT_RECORD_GONE : null),
    singleFlight: true,
    busy,
    busyMessage: TEXT_BUSY,
    handle: async (s: ModuleActionSubmission) => {
      const record = s.dialog.recordId ? rowOf(s.dialog.recordId) : null
      return runSubmission(s.dialog, copyValues(s.values ?? {}), record)
    },
  })

  // an action chosen in a detail window
  const stopDetail = listenBridgeNotice(
    moduleDetailActionNotice,
    (notice) => {
      if (notice.pageKey !== 'orders') return
      const row = rowOf(notice.recordId)
      if (!row) return
      if (notice.actionLabel === '导出订单') {
        void page.exportRows([row], '导出订单')
        return
      }
      const chosen = offeredFor(row, notice.actionLabel)
      if (!chosen) return
      void openAction(notice.actionLabel, row, chosen)
    },
  )
  onBeforeUnmount(() => {
    stopDetail()
    openings.drop()
  })

  /** An action of the in-page detail dialog. */
  function onDetailAction(label: string, selected: ModuleRow | null): void {
    if (!selected) {
      ElMessage.warning('请先选择要操作的记录')
      return
    }
    if (label === '导出订单') {
      void page.exportRows([selected], label)
      return
    }
    const chosen = offeredFor(selected, label)
    if (!chosen) return
    detail.open = false
    void openAction(label, selected, chosen)
  }

  return {
    formOpen, batchOpen, editing, opening, busy, canCreate, toolbar, batch, rowActions, rowActionsFor, actionWidth, detail, action, refund,
    openCreate, openBatch, afterBatch, submitInPage, openAction, onToolbar, onRowAction, onRowClick, onDetailAction, submitAction, runSubmission,
  }
}
