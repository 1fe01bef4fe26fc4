// The `order` store: the main window's copy of the tour orders and the only
// place a tour order is written. It raises `orderRevision` after every write
// so the order list reloads.
import { defineStore } from 'pinia'
import { computed, ref } from 'vue'
import type { ApiPage, ApiQuery } from '../core/api/types'
import { businessDate } from '../core/utils/dates'
import { readBack, type ReadBack } from '../core/utils/afterWrite'
import { ordersApi, type OrderStatistics } from './api'
import { isUuid, money2, num, orderPaymentMethodCode, text } from './codes'
import {
  newPaymentIdempotencyKey,
  orderPaymentRow,
  orderRecord,
  orderRefundRow,
  orderWriteBody,
  type OrderPaymentRow,
  type OrderRecord,
  type OrderRefundRow,
} from './record'

type Doc = Record<string, unknown>

export interface PaymentInput {
  amount: unknown
  paymentMethod?: string
  ticketNo?: string
  paymentDate?: string
  remark?: string
  idempotencyKey?: string
}

export interface RefundSubmission {
  refundScope?: string
  touristItems?: { touristID: string; amount: unknown }[]
  amount?: unknown
  reason?: string
  refundMethod?: string
  refundDate?: string
  orderDisposition?: string
  /** The key the refund form made when it opened; resent on a retry. */
  idempotencyKey?: string
}

function isDoc(value: unknown): value is Doc {
  return value !== null && typeof value === 'object' && !Array.isArray(value)
}

function copyRecord(record: OrderRecord): OrderRecord {
  return {
    ...record,
    tags: [...(record.tags ?? [])],
    tourists: Array.isArray(record.tourists) ? record.tourists.map((t) => (isDoc(t) ? { ...t } : t)) : record.tourists,
    order_packages: (record.order_packages ?? []).map((p) => ({ ...p })),
  }
}

export const useOrderStore = defineStore('order', () => {
  const items = ref<OrderRecord[]>([])
  const payments = ref<OrderPaymentRow[]>([])
  const refunds = ref<OrderRefundRow[]>([])
  const ordersLoaded = ref(false)
  const orderTotal = ref(0)
  const orderStatistics = ref<OrderStatistics | null>(null)
  const orderRevision = ref(0)

  const getByID = computed(() => (id: string) => items.value.find((o) => o.id === id))
  const paymentsByOrder = computed(() => (id: string) => payments.value.filter((p) => p.order_id === id))
  const refundsByOrder = computed(() => (id: string) => refunds.value.filter((r) => r.order_id === id))

  async function queryOrderPage(query: ApiQuery): Promise<ApiPage<OrderRecord>> {
    const page = await ordersApi.listOrders(query)
    const data = (Array.isArray(page?.data) ? page.data : []).filter(isDoc).map(orderRecord)
    return {
      ...(isDoc(page) ? page : {}),
      data,
      total: typeof page?.total === 'number' ? page.total : data.length,
      current_page: typeof page?.current_page === 'number' ? page.current_page : Number(query.page) || 1,
      per_page: typeof page?.per_page === 'number' ? page.per_page : Number(query.per_page) || data.length,
    }
  }

  async function loadOrders(force = false): Promise<void> {
    if (ordersLoaded.value && !force) return
    const [page, statistics] = await Promise.all([ordersApi.listOrders({ page: 1, per_page: 100 }), ordersApi.getOrderStatistics()])
    items.value = (Array.isArray(page?.data) ? page.data : []).filter(isDoc).map(orderRecord)
    orderTotal.value = typeof page?.total === 'number' ? page.total : items.value.length
    orderStatistics.value = isDoc(statistics) ? statistics : null
    ordersLoaded.value = true
  }

  function replaceRemote(order: Doc, raise = false): OrderRecord {
    const record = orderRecord(order)
    const at = items.value.findIndex((o) => o.id === record.id)
    const next = [...items.value]
    if (at >= 0) next[at] = record
    else next.unshift(record)
    items.value = next
    if (raise) orderRevision.value++
    return record
  }

  async function createRemote(record: Doc): Promise<OrderRecord> {
    const answer = await ordersApi.createOrder(orderWriteBody(record, 'create'))
    orderTotal.value++
    return replaceRemote(answer, true)
  }

  async function updateRemote(record: Doc): Promise<OrderRecord> {
    const id = text(record.order_id) || text(record.id)
    if (!isUuid(id)) throw new Error('订单编号无效，无法保存')
    return replaceRemote(await ordersApi.updateOrder(id, orderWriteBody(record, 'update')), true)
  }

  function dropLocal(id: string): void {
    items.value = items.value.filter((o) => o.id !== id)
    payments.value = payments.value.filter((p) => p.order_id !== id)
    refunds.value = refunds.value.filter((r) => r.order_id !== id)
  }

  async function deleteRemote(id: string): Promise<void> {
    if (!isUuid(id)) throw new Error('订单编号无效，无法删除')
    await ordersApi.deleteOrder(id)
    dropLocal(id)
    orderTotal.value = Math.max(0, orderTotal.value - 1)
    orderRevision.value++
  }

  async function refreshRemoteOrder(id: string, raise = false): Promise<OrderRecord> {
    return replaceRemote(await ordersApi.getOrder(id), raise)
  }

  async function loadRemotePayments(id: string): Promise<OrderPaymentRow[]> {
    const answer = await ordersApi.listOrderPayments(id)
    const rows = (Array.isArray(answer) ? answer : []).filter(isDoc).map((p) => orderPaymentRow(p, id))
    payments.value = [...rows, ...payments.value.filter((p) => p.order_id !== id)]
    return paymentsByOrder.value(id)
  }

  async function loadRemoteRefunds(id: string): Promise<OrderRefundRow[]> {
    const answer = await ordersApi.listOrderRefunds(id)
    const rows = (Array.isArray(answer) ? answer : []).filter(isDoc).map((r) => orderRefundRow(r, id))
    refunds.value = [...rows, ...refunds.value.filter((r) => r.order_id !== id)]
    return refundsByOrder.value(id)
  }

  /** The payment is made once this resolves; a failed re-read of the order is given back, not thrown. */
  async function registerPayment(id: string, input: PaymentInput): Promise<ReadBack<OrderRecord>> {
    if (!isUuid(id)) throw new Error('订单编号无效，无法登记收款')
    const order = getByID.value(id) ?? (await refreshRemoteOrder(id))
    const amount = num(input.amount)
    if (!(amount > 0)) throw new Error('收款金额必须大于 0')
    if (order.status === '已退款' || order.status === '已取消') throw new Error('当前订单不能登记收款')
    const total = num(order.total_amount ?? order.amount)
    const collected = num(order.confirmed_payment_amount ?? order.received_amount ?? order.paid_amount)
    const refunded = num(order.refunded_amount)
    if (money2(amount) > money2(Math.max(0, total - collected - refunded))) throw new Error('收款金额不能超过订单未收金额')
    const method = orderPaymentMethodCode(input.paymentMethod || order.payment_method)
    const body: Doc = {
      amount: money2(amount),
      method,
      payment_method: method,
      receipt_no: text(input.ticketNo) || text(order.ticket_no),
      payment_date: text(input.paymentDate) || businessDate(),
      idempotency_key: text(input.idempotencyKey) || newPaymentIdempotencyKey(),
      remark: text(input.remark),
    }
    for (const key of Object.keys(body)) if (body[key] === '' && key !== 'remark') delete body[key]
    await ordersApi.createOrderPayment(id, body)
    return readBack(async () => {
      await loadRemotePayments(id)
      return refreshRemoteOrder(id, true)
    })
  }

  /** The refund is requested once this resolves; a failed re-read of the order is given back, not thrown. */
  async function requestRefund(id: string, submission: RefundSubmission): Promise<ReadBack<OrderRecord>> {
    if (!isUuid(id)) throw new Error('订单编号无效，无法发起退款')
    const eligibility = await ordersApi.getOrderRefundEligibility(id)
    const available = num(eligibility?.available_refund_amount)
    const x = available.toFixed(2)
    const tooMuch = `退款金额不能超过已收款可退金额 ${x} 元`
    const fillIn = `请填写退款金额，最多 ${x} 元（已收款可退）`
    const tourist = submission.refundScope === 'tourist'
    const method = orderPaymentMethodCode(submission.refundMethod || 'other') || 'other'
    const refundDate = text(submission.refundDate) || businessDate()
    const reason = text(submission.reason) || '客户申请退款'
    const stamp = Date.now()
    let body: Doc
    if (tourist) {
      const listed = new Map(
        (Array.isArray(eligibility?.tourists) ? eligibility.tourists : []).filter(isDoc).map((t) => [text(t.tourist_id), num(t.available_amount)]),
      )
      const items = (submission.touristItems ?? [])
        .map((i) => ({ tourist_id: text(i.touristID), amount: num(i.amount) }))
        .sort((a, b) => (a.tourist_id < b.tourist_id ? -1 : a.tourist_id > b.tourist_id ? 1 : 0))
      if (items.length === 0 || items.some((i) => !i.tourist_id || i.amount < 0 || !listed.has(i.tourist_id))) {
        throw new Error('请至少选择一名游客并填写退款金额')
      }
      if (items.some((i) => i.amount > Math.min(listed.get(i.tourist_id)!, available))) {
        throw new Error('游客退款金额不能超过该游客可退金额，且合计不能超过已收款')
      }
      const sum = money2(items.reduce((s, i) => s + i.amount, 0))
      if (sum > available) throw new Error(tooMuch)
      if (available > 0 && sum <= 0) throw new Error(fillIn)
      body = {
        refund_scope: 'tourist',
        tourist_items: items,
        reason,
        refund_method: method,
        refund_date: refundDate,
        idempotency_key: text(submission.idempotencyKey) || `desktop-tourist-refund:${id}:${stamp}`,
      }
    } else {
      const noCollection =
        num(eligibility?.paid_amount) <= 0 &&
        num(eligibility?.processing_amount) <= 0 &&
        num(eligibility?.pending_review_amount) <= 0 &&
        available <= 0
      const amount = noCollection ? 0 : num(submission.amount)
      if (!noCollection) {
        if (amount < 0) throw new Error('退款金额不能小于 0')
        if (amount > available) throw new Error(tooMuch)
        if (amount <= 0) throw new Error(fillIn)
      }
      body = {
        amount: money2(amount),
        reason,
        refund_scope: 'order',
        order_disposition: submission.orderDisposition === 'full_cancel' ? 'full_cancel' : 'financial_only',
        refund_method: noCollection ? 'other' : method,
        refund_date: refundDate,
        idempotency_key: text(submission.idempotencyKey) || `desktop-order-refund:${id}:${stamp}`,
      }
    }
    await ordersApi.createOrderRefund(id, body)
    return readBack(async () => {
      await loadRemoteRefunds(id)
      return refreshRemoteOrder(id, true)
    })
  }

  function save(record: OrderRecord): OrderRecord {
    const copy = copyRecord(record)
    const at = items.value.findIndex((o) => o.id === copy.id)
    const next = [...items.value]
    if (at >= 0) next[at] = copy
    else next.unshift(copy)
    items.value = next
    return copy
  }

  function remove(id: string): void {
    dropLocal(id)
  }

  return {
    items,
    payments,
    refunds,
    ordersLoaded,
    orderTotal,
    orderStatistics,
    orderRevision,
    getByID,
    paymentsByOrder,
    refundsByOrder,
    queryOrderPage,
    loadOrders,
    replaceRemote,
    createRemote,
    updateRemote,
    deleteRemote,
    refreshRemoteOrder,
    loadRemotePayments,
    loadRemoteRefunds,
    registerPayment,
    requestRefund,
    save,
    remove,
  }
})
