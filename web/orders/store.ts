// The `order` store: the main window's copy of the tour orders and the only
// place a tour order is written. It raises `orderRevision` after every write
// so the order list reloads.
import { isUuid } from '../core/utils/ids'
import { defineStore } from 'pinia'
import { computed, ref } from 'vue'
import type { ApiPage, ApiQuery } from '../core/api/types'
import { businessDate } from '../core/utils/dates'
import { readBack, type ReadBack } from '../core/utils/afterWrite'
import { refundRequestBody, type RefundRequest } from './refund/rules'
import { ordersApi, type OrderStatistics } from './api'
import { money2, num, orderPaymentMethodCode, text } from './codes'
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
  async function requestRefund(id: string, submission: RefundRequest): Promise<ReadBack<OrderRecord>> {
    if (!isUuid(id)) throw new Error('订单编号无效，无法发起退款')
    const eligibility = await ordersApi.getOrderRefundEligibility(id)
    const body = refundRequestBody(id, submission, eligibility, Date.now())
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
