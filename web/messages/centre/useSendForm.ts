// Manual sending: the form with its key, recipients by mode, the customer count
// (only the newest answer, none after leaving), the SMS estimate, and one
// sending at a time; a failed send keeps the form and its key for the retry.
import { errorText } from '../../core/utils/errorText'
import { latestOnly } from '../../core/utils/latest'
import { computed, onBeforeUnmount, reactive, ref, shallowRef, watch, type ComputedRef } from 'vue'
import { useEnterpriseStore } from '../../enterprise/store'
import { toast } from '../../shell/workbench/toast'
import { messagesApi } from '../api'
import { exceedsAvailable, smsEstimate, type SmsEstimate } from '../sms/rules'
import type { useMessageStore } from '../store'
import type { CentreRights } from './frame'
import {
  applyTemplate, customerCountOf, emptySendForm, newSendKey, recipientSummary, sendBody, sendProblem, sendSignature,
  type CustomerCount, type OrderChoice, type SendForm,
} from './send'

export function useSendForm(options: {
  rights: ComputedRef<CentreRights>
  store: ReturnType<typeof useMessageStore>
  /** After a successful send: the logs tab on page 1 and the reloads. */
  afterSend: () => Promise<void>
}) {
  const { rights, store } = options
  const enterprise = useEnterpriseStore()
  const form = reactive<SendForm>(emptySendForm())
  const key = ref(newSendKey())
  const sending = ref(false)
  const estimate = shallowRef<SmsEstimate | null>(null)
  const estimating = ref(false)
  const customerCount = shallowRef<CustomerCount>({ state: 'idle' })
  const customers = shallowRef<Array<{ id: string; name: string }>>([])
  const orders = shallowRef<Map<string, OrderChoice>>(new Map())
  let left = false
  const countSeq = latestOnly(() => !left)

  // any change of the form is a new send with a new key
  watch(() => sendSignature(form), () => {
    key.value = newSendKey()
  })
  watch(() => form.targetMode, (mode) => {
    countSeq.drop()
    if (mode === 'all_customers') void loadCustomerCount()
    else customerCount.value = { state: 'idle' }
  })
  onBeforeUnmount(() => {
    left = true
    countSeq.drop()
  })

  async function loadCustomerCount(): Promise<void> {
    const current = countSeq.begin()
    customerCount.value = { state: 'loading' }
    try {
      const count = customerCountOf(await messagesApi.getMessageCustomerRecipientCount())
      if (current()) customerCount.value = { state: 'known', count }
    } catch (error) {
      if (current()) customerCount.value = { state: 'failed', message: errorText(error, '加载客户接收人数失败') }
    }
  }

  const templates = computed(() => store.messageTemplates.filter((t) => t.status === '启用'))
  function chooseTemplate(id: string): void {
    Object.assign(form, applyTemplate(form, templates.value.find((t) => t.id === id), store.messageTypes))
    estimate.value = null
  }

  const summary = computed(() =>
    recipientSummary(form, {
      employees: enterprise.rows('enterprise-employees'),
      departments: enterprise.rows('enterprise-departments'),
      roles: enterprise.rows('enterprise-roles'),
      customers: customers.value,
      orders: orders.value,
      customerCount: customerCount.value,
    }),
  )

  function keepOrders(chosen: readonly OrderChoice[]): void {
    const next = new Map(orders.value)
    for (const o of chosen) next.set(o.id, o)
    orders.value = next
  }

  const smsShort = computed(() => {
    const r = estimate.value
    const a = store.smsAccount
    return !!r && exceedsAvailable(r.amount, a.balance, a.frozenBalance)
  })
  async function runEstimate(): Promise<void> {
    if (!form.channels.includes('sms')) return void toast('warning', '请先选择短信渠道')
    if (estimating.value) return
    estimating.value = true
    try {
      const answer = await messagesApi.estimateSms({ content: form.content, recipient_count: summary.value.count })
      if (!left) estimate.value = smsEstimate(answer)
    } catch (error) {
      if (!left) toast('warning', errorText(error, '短信费用预估失败'))
    } finally {
      estimating.value = false
    }
  }

  function reset(): void {
    Object.assign(form, emptySendForm())
    estimate.value = null
    customers.value = []
  }

  async function submit(): Promise<void> {
    if (!rights.value.send) return void toast('warning', '当前账号暂无手动发送消息权限')
    const problem = sendProblem(form, summary.value.count)
    if (problem) return void toast('warning', problem)
    if (sending.value) return
    sending.value = true
    try {
      await messagesApi.sendMessage(sendBody(form, key.value, orders.value))
      reset()
      await options.afterSend()
      toast('success', '消息已提交至后端发送队列')
    } catch (error) {
      // the form and its key stay: sending again repeats the same key
      toast('error', errorText(error, '发送消息失败'))
    } finally {
      sending.value = false
    }
  }

  return { form, key, sending, estimate, estimating, smsShort, customerCount, customers, orders, templates, summary, chooseTemplate, keepOrders, runEstimate, reset, submit }
}
export type SendFormState = ReturnType<typeof useSendForm>
