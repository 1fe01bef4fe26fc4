// The lead page's windows: opening the form, detail and order windows (the
// page's own dialog, drawer or order form when one does not open), and
// answering what those windows send while the page is shown.
import { errorText } from '../../core/utils/errorText'
import { reactive, type Ref } from 'vue'
import { useBridgeAnswerer } from '../../shell/bridge/answerer'
import { openWindowOrDialog } from '../../shell/windows/openDialogWindow'
import { toast } from '../../shell/workbench/toast'
import { customerContribution } from '../contributions'
import type { useCustomerStore } from '../store'
import { FOLLOW_WAYS, intentCustomerDetailBridge, type LeadDetailPayload, type LeadDetailResult } from './intentCustomerDetailBridge'
import { FORM_STATUSES, intentCustomerFormBridge, type LeadFormResult } from './intentCustomerFormBridge'
import { intentCustomerOrderBridge } from './intentCustomerOrderBridge'
import type { LeadAnswer } from './leadState'
import { leadFormFrom, type LeadForm, type LeadRecord } from './rules'

type Doc = Record<string, unknown>
const copy = <T,>(v: T): T => JSON.parse(JSON.stringify(v)) as T

export const LEAD_FORM_WINDOW = { kind: 'intent-customer-form', width: 760, height: 720, minWidth: 680, minHeight: 560 } as const
export const LEAD_DETAIL_WINDOW = { kind: 'intent-customer-detail', title: '意向客户详情', width: 760, height: 680, minWidth: 680, minHeight: 560 } as const
export const LEAD_ORDER_WINDOW = { kind: 'intent-customer-order', title: '创建订单', width: 1120, height: 860, minWidth: 960, minHeight: 680 } as const

export interface LeadWindowContext {
  store: ReturnType<typeof useCustomerStore>
  may: (code: string) => boolean
  page: Ref<number>
  owners: Ref<Array<{ value: string; label: string }>>
  /** The lead shown in the page's drawer, when it is open. */
  drawerLead: () => LeadRecord | null
  refreshDrawer: (lead: LeadRecord) => void
}

export function useLeadWindows(ctx: LeadWindowContext) {
  const { store, may } = ctx
  const sourceOptions = () => store.leadSources.map((s) => ({ value: s, label: s }))

  /** The form in its window, else `showInPage` shows the page's dialog. */
  async function openFormWindow(lead: LeadRecord | null, showInPage: () => unknown): Promise<boolean> {
    const payload = lead
      ? { mode: 'edit', leadID: lead.id, initialForm: leadFormFrom(lead), sourceOptions: sourceOptions() }
      : { mode: 'create', sourceOptions: sourceOptions() }
    return openWindowOrDialog({ ...LEAD_FORM_WINDOW, title: lead ? '编辑意向客户' : '登记意向客户', payload }, showInPage)
  }

  /** Loads what the detail shows and opens its window, else `showInPage` shows the page's drawer. */
  async function openDetailWindow(row: LeadRecord, showInPage: () => unknown): Promise<boolean> {
    const lead = store.getLeadByID(row.id) ?? row
    const [owners, followUps] = await Promise.allSettled([store.loadOwners(true), store.loadLeadFollowUps(lead.id, true)])
    if (owners.status === 'rejected' || followUps.status === 'rejected') toast('warning', '部分意向客户详情数据加载失败，请稍后重试')
    const payload: LeadDetailPayload = {
      lead: copy(lead),
      ownerOptions: copy(ctx.owners.value),
      followUps: followUps.status === 'fulfilled' ? followUps.value : store.leadFollowUpsByID(lead.id),
      permissions: { canAssign: may('intent_customer.assign'), canFollowUp: may('intent_customer.follow_up'), canConvert: may('intent_customer.convert') },
    }
    return openWindowOrDialog({ ...LEAD_DETAIL_WINDOW, payload }, showInPage)
  }

  // ---- the order of a lead ----
  const ordering = reactive({ open: false, lead: null as LeadRecord | null, references: null as Doc | null })

  async function openOrder(row: LeadRecord): Promise<void> {
    if (!may('order.create')) return void toast('warning', '当前账号暂无创建订单权限')
    const lead = store.getLeadByID(row.id) ?? row
    let references: Doc | null = null
    try {
      references = await customerContribution('orders').orderReferences()
    } catch (error) {
      toast('warning', errorText(error, '订单基础资料加载失败，将在当前窗口继续下单'))
    }
    const inPage = () => Object.assign(ordering, { open: true, lead, references })
    // without its lists the order is made in the page
    if (references) await openWindowOrDialog({ ...LEAD_ORDER_WINDOW, payload: { lead: copy(lead), references } }, inPage)
    else inPage()
  }

  /** Creates the lead's order and does what follows it; the texts of what could not follow are warnings. */
  async function createLeadOrder(leadID: string, record: Doc): Promise<Doc> {
    const full = { ...record, customer_id: '', intent_customer_id: leadID }
    const orders = customerContribution('orders')
    const saved = await orders.createOrder(full)
    const suffix = await store.reloadLeadsAfterWrite()
    if (suffix) toast('warning', `订单已创建${suffix}`)
    const shown = ctx.drawerLead()
    if (shown) {
      try {
        ctx.refreshDrawer(await store.loadLeadDetail(shown.id))
      } catch {
        toast('warning', '操作已完成，详情刷新失败，请重新打开详情')
      }
    }
    try {
      await orders.collectOnline(saved, full)
    } catch {
      toast('warning', '订单已创建，在线收款未自动打开，请在订单中继续收款')
    }
    return saved
  }

  /** The in-page order form's save. */
  async function submitOrderInPage(record: Doc): Promise<void> {
    const lead = ordering.lead
    if (!lead) throw new Error('未找到意向客户数据，无法提交订单')
    if (!may('order.create')) throw new Error('当前账号暂无创建订单权限')
    try {
      await createLeadOrder(lead.id, record)
    } catch (error) {
      throw new Error(errorText(error, '创建订单失败'))
    }
    ordering.open = false
    toast('success', '订单已创建，意向客户转化由后端订单流程处理')
  }

  // ---- answers to the windows (desktop only, while the page is shown) ----
  // a form sent again after a time-out gets the first save's answer (the topic's repeat)

  async function saveForm(leadID: string | undefined, form: LeadForm, submissionId: string): Promise<Omit<LeadFormResult, 'submissionId'>> {
    try {
      const answer: LeadAnswer = leadID ? await store.updateLead(leadID, form) : await store.createLead(form, submissionId)
      if (answer.success) ctx.page.value = 1
      return { success: answer.success, message: answer.message, ...(leadID && store.leadDetails[leadID] ? { lead: store.leadDetails[leadID] } : {}) }
    } catch (error) {
      return { success: false, message: errorText(error, '意向客户保存失败') }
    }
  }

  useBridgeAnswerer(intentCustomerFormBridge.topic, (request) => saveForm(request.leadID || undefined, request.form, request.submissionId), { accepts: (r) => (FORM_STATUSES as readonly string[]).includes(r.form.status) })

  useBridgeAnswerer(intentCustomerDetailBridge.topic, async (request): Promise<Omit<LeadDetailResult, 'submissionId'>> => {
    const needs = { assign: ['intent_customer.assign', '当前账号暂无分配负责人权限'], follow: ['intent_customer.follow_up', '当前账号暂无提交跟进权限'], convert: ['intent_customer.convert', '当前账号暂无转正式客户权限'] } as const
    const [code, refusal] = needs[request.action]
    if (!may(code)) return { success: false, message: refusal }
    try {
      const id = request.leadID
      const answer =
        request.action === 'assign' ? await store.assignLead(id, request.ownerID)
        : request.action === 'follow' ? await store.followLead(id, { content: request.followUp.content, type: request.followUp.type, next_follow_at: request.followUp.nextFollowAt }, typeof request.followUp.idempotencyKey === 'string' ? request.followUp.idempotencyKey : '')
        : await store.convertLead(id)
      const lead = store.leadDetails[id]
      const followUp = request.action === 'follow' && answer.success ? store.leadFollowUpsByID(id)[0] : undefined
      if (answer.success && ctx.drawerLead()?.id === id && lead) ctx.refreshDrawer(lead)
      return { success: answer.success, message: answer.message, ...(lead ? { lead } : {}), ...(followUp ? { followUp } : {}) }
    } catch (error) {
      return { success: false, message: errorText(error, '意向客户操作失败') }
    }
  }, { accepts: (r) => r.action !== 'follow' || (FOLLOW_WAYS as readonly string[]).includes(r.followUp.type) })

  useBridgeAnswerer(intentCustomerOrderBridge.topic, async (request) => {
    if (!may('order.create')) return { success: false, message: '当前账号暂无创建订单权限' }
    try {
      const record = await createLeadOrder(request.intentCustomerID, request.record)
      return { success: true, message: '订单已创建，意向客户状态已更新', record }
    } catch (error) {
      return { success: false, message: errorText(error, '创建订单失败') }
    }
  })

  return { ordering, openFormWindow, openDetailWindow, openOrder, submitOrderInPage, createLeadOrder }
}
