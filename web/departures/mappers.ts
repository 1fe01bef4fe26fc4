// Reading departures and their parts from the server and writing them back.
import { businessDate, businessDateOf } from '../core/utils/dates'
import type {
  AccountingStatus,
  CapacityOrder,
  DepartureCostRow,
  DepartureFinance,
  DepartureFinanceItem,
  DepartureIncomeRow,
  DepartureRecord,
  DepartureStatus,
  EmployeeOption,
  GroundArrangement,
  ProductOption,
  ReservedOrderRow,
  RosterTourist,
} from './types'

type Doc = Record<string, unknown>

export function isDoc(value: unknown): value is Doc {
  return value !== null && typeof value === 'object' && !Array.isArray(value)
}

/** Trimmed text; numbers become text; anything else the empty text. */
export function text(value: unknown): string {
  if (typeof value === 'string') return value.trim()
  if (typeof value === 'number' && Number.isFinite(value)) return String(value)
  return ''
}

/** A finite number, else 0. */
export function num(value: unknown): number {
  const n = typeof value === 'number' ? value : typeof value === 'string' && value.trim() !== '' ? Number(value) : NaN
  return Number.isFinite(n) ? n : 0
}

/** The agency's date of a date or time; other texts as they are. */
export const dateText = (value: unknown): string => businessDateOf(text(value), { empty: '' })

/** The first field present (not undefined or null). */
function first(source: Doc, ...fields: string[]): unknown {
  for (const field of fields) {
    const value = source[field]
    if (value !== undefined && value !== null) return value
  }
  return undefined
}

function optionalNumber(value: unknown): number | undefined {
  return value === undefined || value === null ? undefined : num(value)
}

export const departureStatusOptions: readonly { value: DepartureStatus; label: string }[] = [
  { value: 'recruiting', label: '招募中' },
  { value: 'full', label: '已满员' },
  { value: 'in_progress', label: '出团中' },
  { value: 'completed', label: '已结束' },
  { value: 'cancelled', label: '已取消' },
]
export const departureStatusLabels: Readonly<Record<DepartureStatus, string>> = Object.fromEntries(
  departureStatusOptions.map((o) => [o.value, o.label]),
) as Record<DepartureStatus, string>
export const accountingStatusLabels: Readonly<Record<AccountingStatus, string>> = { pending: '待报账', accounted: '已报账' }

/** The status a departure reads; `full` comes from its seats. */
export function departureStatus(status: unknown, maxCapacity: number, confirmedCount: number): DepartureStatus {
  const s = text(status).toLowerCase()
  if (s === 'in_progress' || s === 'departed') return 'in_progress'
  if (s === 'completed') return 'completed'
  if (s === 'cancelled') return 'cancelled'
  return maxCapacity > 0 && confirmedCount >= maxCapacity ? 'full' : 'recruiting'
}

const TOURIST_TYPE_LABELS: Readonly<Record<string, string>> = {
  adult: '成人',
  young: '青年',
  elder: '老人',
  senior: '老人',
  student: '学生',
  child: '儿童',
  child_bed: '占床儿童',
  child_with_bed: '占床儿童',
  child_no_bed: '不占床儿童',
  infant: '婴儿',
  baby: '婴儿',
}

export function touristTypeLabel(value: unknown): string {
  const t = text(value)
  if (!t) return ''
  const label = TOURIST_TYPE_LABELS[t.toLowerCase()]
  if (label) return label
  return /[\u4e00-\u9fff]/.test(t) ? t : '其他'
}

export function rosterTourist(source: Doc): RosterTourist {
  return {
    id: text(first(source, 'roster_id', 'order_tourist_id', 'id')),
    name: text(source.name),
    gender: text(source.gender) === '女' ? '女' : '男',
    idCard: text(source.id_card),
    age: num(source.age),
    phone: text(source.phone),
    touristType: text(first(source, 'tourist_type_label', 'tourist_type')),
    orderNo: text(source.order_no),
    customerName: text(source.customer_name),
    handlerName: text(source.handler_name),
    remark: text(source.remark),
  }
}

function collectionStatus(source: Doc, fullyPaid: boolean): CapacityOrder['collectionStatus'] {
  if (fullyPaid) return '已确认全款'
  const states = `${text(source.finance_payment_status)} ${text(source.payment_status)}`.toLowerCase()
  return states.includes('pending') || states.includes('confirm') ? '待财务确认' : '已登记定金'
}

export function capacityOrder(source: Doc): CapacityOrder {
  const fullyPaid = source.is_fully_paid === true
  const capacity = text(source.capacity_status)
  return {
    id: text(first(source, 'order_id', 'id')),
    orderNo: text(source.order_no),
    orderDate: dateText(first(source, 'order_date', 'created_at')),
    productName: text(source.product_name),
    orderRemark: text(source.order_remark),
    customerName: text(source.customer_name) || text(source.contact_person),
    contactPerson: text(source.contact_person),
    contactPhone: text(source.contact_phone),
    handlerName: text(source.handler_name),
    touristCount: num(source.capacity_seats),
    amount: num(source.total_amount),
    confirmedPaymentAmount: num(source.confirmed_payment_amount),
    isFullyPaid: fullyPaid,
    collectionStatus: collectionStatus(source, fullyPaid),
    capacityStatus: capacity === 'confirmed' ? '已确认' : capacity === 'rejected' ? '已驳回' : '待确认',
    tourists: (Array.isArray(source.tourists) ? source.tourists : []).filter(isDoc).map((t) => ({
      name: text(t.name),
      touristType: touristTypeLabel(first(t, 'display_tourist_type', 'tourist_type', 'type')),
      phone: text(t.phone),
      idCard: text(t.id_card),
      remark: text(t.remark),
    })),
  }
}

/** Only orders whose full payment finance has confirmed may take seats. */
export function isCapacitySelectable(order: CapacityOrder): boolean {
  return order.collectionStatus === '已确认全款' && order.capacityStatus === '待确认'
}

const RESERVED_STATUS_LABELS: Readonly<Record<string, string>> = {
  pending: '预留',
  confirmed: '预留',
  processing: '预留',
  deposit_paid: '已付定金',
  group_fee_paid: '已付全款',
  paid: '已付全款',
  shipped: '已付全款',
  completed: '已完成',
  cancelled: '已取消',
  revoked: '已取消',
  refunding: '退款中',
  refunded: '已退款',
}

export function reservedOrderRow(source: Doc): ReservedOrderRow {
  return {
    id: text(source.order_id),
    orderNo: text(source.order_no),
    orderDate: dateText(first(source, 'order_date', 'created_at')),
    customerName: text(source.customer_name),
    contactPerson: text(source.contact_person),
    contactPhone: text(source.contact_phone),
    handlerName: text(source.handler_name),
    remark: text(source.remark),
    touristCount: num(source.adult_count) + num(source.child_count) + num(source.baby_count),
    amount: num(source.total_amount),
    reservationUntil: text(source.reservation_until),
    statusLabel: RESERVED_STATUS_LABELS[text(source.status).toLowerCase()] ?? '未知状态',
  }
}

export function groundArrangement(source: Doc, groundAgentNames: Readonly<Record<string, string>> = {}): GroundArrangement {
  const items = isDoc(source.items) ? source.items : {}
  const agentId = text(source.agent_id)
  const confirmation = text(source.confirmation_status)
  const payable = text(source.payable_status)
  const arrangement: GroundArrangement = {
    id: text(first(source, 'arrangement_id', 'id')),
    source: agentId ? 'system' : 'manual',
    name:
      text(source.agent_name) ||
      (agentId ? text(groundAgentNames[agentId]) : '') ||
      text(items.agent_name) ||
      text(items.ground_agency_name) ||
      text(items.name),
    contactPerson: text(source.contact_person) || text(items.contact_person),
    contactPhone: text(source.contact_phone) || text(items.contact_phone),
    address: text(source.address) || text(items.address) || text(items.region),
    totalCost: num(first(source, 'total_cost', 'cost')),
    payableAmount: num(first(source, 'payable_amount', 'total_cost', 'cost')),
    confirmationStatus: confirmation === 'confirmed' ? '已确认' : '待确认',
    payableStatus: payable === 'paid' ? '已支付' : payable === 'partial' || payable === 'partially_paid' ? '部分支付' : '待支付',
    remark: text(source.remark) || text(items.remark) || text(source.service_item),
  }
  if (agentId) arrangement.agentId = agentId
  return arrangement
}

export function financeItems(agencies: GroundArrangement[]): DepartureFinanceItem[] {
  return agencies.map((a) => ({
    id: `ground-${a.id}`,
    category: '地接成本',
    counterparty: a.name || '临时地接安排',
    amount: a.totalCost,
    status: a.confirmationStatus,
    remark: a.remark,
  }))
}

export function departureRecord(source: Doc, parts: { tourists?: unknown; agencies?: unknown; capacityOrders?: unknown; groundAgentNames?: Readonly<Record<string, string>> } = {}): DepartureRecord {
  const leader = isDoc(source.leader) ? source.leader : {}
  const maxCapacity = num(first(source, 'max_capacity', 'total_seats'))
  const confirmedCount = num(first(source, 'booked_seats', 'current_count'))
  const leaderName = text(leader.name) || text(source.leader_name)
  const leaderId = text(source.leader_id) || text(leader.leader_id) || text(leader.employee_id)
  const agencies = (Array.isArray(parts.agencies) ? parts.agencies : []).filter(isDoc).map((a) => groundArrangement(a, parts.groundAgentNames))
  const record: DepartureRecord = {
    id: text(first(source, 'departure_id', 'id')),
    productId: text(source.product_id),
    productName: text(source.product_name),
    tourCode: text(source.tour_code),
    departureDate: dateText(source.departure_date),
    returnDate: dateText(source.return_date),
    departureCity: text(source.departure_city),
    adultPrice: num(first(source, 'adult_price', 'price_adult')),
    childPrice: num(first(source, 'child_price', 'price_child')),
    babyPrice: num(source.baby_price),
    tradePriceAdult: num(source.trade_price_adult),
    tradePriceChild: num(source.trade_price_child),
    costAdultPrice: num(source.cost_adult_price),
    costChildPrice: num(source.cost_child_price),
    maxCapacity,
    confirmedCount,
    pendingCount: num(source.pending_seats),
    status: departureStatus(source.status, maxCapacity, confirmedCount),
    accountingStatus: text(source.accounting_status).toLowerCase() === 'accounted' ? 'accounted' : 'pending',
    leaderName,
    operatorName: leaderName,
    internalRemark: text(source.internal_remark),
    tourists: (Array.isArray(parts.tourists) ? parts.tourists : []).filter(isDoc).map(rosterTourist),
    agencies,
    capacityOrders: (Array.isArray(parts.capacityOrders) ? parts.capacityOrders : []).filter(isDoc).map(capacityOrder),
    financeItems: financeItems(agencies),
  }
  if (leaderId) record.leaderId = leaderId
  if (source.order_count !== undefined && source.order_count !== null) record.orderCount = num(source.order_count)
  if (text(source.accounting_status).toLowerCase() === 'settled') record.settled = true
  const income = optionalNumber(source.settled_income)
  const cost = optionalNumber(source.settled_cost)
  const profit = optionalNumber(source.settled_profit)
  if (income !== undefined) record.settledIncome = income
  if (cost !== undefined) record.settledCost = cost
  if (profit !== undefined) record.settledProfit = profit
  return record
}

/** A new departure for a form, departing on the agency's today. */
export function newDepartureRecord(id: string, today = businessDate()): DepartureRecord {
  return {
    id,
    productId: '',
    productName: '',
    tourCode: '',
    departureDate: today,
    returnDate: '',
    departureCity: '',
    adultPrice: 0,
    childPrice: 0,
    babyPrice: 0,
    tradePriceAdult: 0,
    tradePriceChild: 0,
    costAdultPrice: 0,
    costChildPrice: 0,
    maxCapacity: 20,
    confirmedCount: 0,
    pendingCount: 0,
    status: 'recruiting',
    accountingStatus: 'pending',
    leaderName: '',
    operatorName: '',
    internalRemark: '',
    tourists: [],
    agencies: [],
    capacityOrders: [],
    financeItems: [],
  }
}

export function cloneDeparture(record: DepartureRecord): DepartureRecord {
  return JSON.parse(JSON.stringify(record)) as DepartureRecord
}

/** The leader's id: the record's own, else the employee whose name matches. */
export function resolveLeaderID(record: Pick<DepartureRecord, 'leaderId' | 'leaderName'>, employees: readonly EmployeeOption[]): string | undefined {
  if (record.leaderId) return record.leaderId
  const name = text(record.leaderName)
  if (!name) return undefined
  return employees.find((e) => e.name === name)?.id || undefined
}

export interface DeparturePayload {
  product_id?: string
  departure_date?: string
  return_date?: string
  departure_city?: string
  tour_code?: string
  adult_price?: number
  price_adult?: number
  total_seats?: number
  max_capacity?: number
  leader_id?: string
  leader_name?: string
  status?: string
  internal_remark?: string
}

export function departurePayload(record: DepartureRecord, employees: readonly EmployeeOption[]): DeparturePayload {
  const body: DeparturePayload = {
    product_id: record.productId || undefined,
    departure_date: record.departureDate || undefined,
    return_date: record.returnDate || undefined,
    departure_city: record.departureCity || undefined,
    tour_code: record.tourCode || undefined,
    adult_price: record.adultPrice,
    price_adult: record.adultPrice,
    total_seats: record.maxCapacity,
    max_capacity: record.maxCapacity,
    leader_id: resolveLeaderID(record, employees),
    leader_name: undefined,
    status: record.status === 'full' ? 'recruiting' : record.status,
    internal_remark: record.internalRemark || undefined,
  }
  // without a matching employee the id stays out and the name is kept as it is
  if (!body.leader_id && text(record.leaderName)) body.leader_name = text(record.leaderName)
  for (const key of Object.keys(body) as (keyof DeparturePayload)[]) if (body[key] === undefined) delete body[key]
  return body
}

export function rosterWriteBody(tourist: Partial<RosterTourist>): Doc {
  return {
    name: text(tourist.name),
    gender: tourist.gender === '女' ? '女' : '男',
    id_card: text(tourist.idCard),
    phone: text(tourist.phone),
    tourist_type: text(tourist.touristType),
    order_no: text(tourist.orderNo),
    customer_name: text(tourist.customerName),
    handler_name: text(tourist.handlerName),
    remark: text(tourist.remark),
  }
}

export function productOption(source: Doc): ProductOption | null {
  const value = text(source.product_id) || text(source.id)
  const label = text(source.product_name) || text(source.name)
  if (!value || !label) return null
  return { value, label, departureCity: text(source.departure_city), days: num(source.duration_days), price: num(first(source, 'adult_price', 'price_adult')) }
}

export function employeeOption(source: Doc): EmployeeOption | null {
  const id = text(source.employee_id) || text(source.user_id)
  const name = text(source.name)
  return id && name ? { id, name } : null
}

export function departureFinance(id: string, summary: unknown, income: unknown, costs: unknown): DepartureFinance {
  const s = isDoc(summary) ? summary : {}
  const n = (f: string) => num(s[f])
  return {
    summary: {
      departureId: text(s.departure_id) || id,
      productName: text(s.product_name),
      departureDate: dateText(s.departure_date),
      returnDate: dateText(s.return_date),
      status: text(s.status),
      accountingStatus: text(s.accounting_status),
      bookedSeats: n('booked_seats'),
      totalSeats: n('total_seats'),
      totalCouponDiscount: n('total_coupon_discount'),
      totalOrderAmount: n('total_order_amount'),
      totalOriginalOrderAmount: n('total_original_order_amount'),
      totalPaidAmount: n('total_paid_amount'),
      estimatedSettlementCost: n('estimated_settlement_cost'),
      estimatedExtraCost: n('estimated_extra_cost'),
      estimatedCost: n('estimated_cost'),
      actualCost: n('actual_cost'),
      outstandingPayableAmount: n('outstanding_payable_amount'),
      settledGrossProfit: n('settled_gross_profit'),
      settledAt: text(s.settled_at),
      settledBy: text(s.settled_by),
    },
    incomeRows: (Array.isArray(income) ? income : []).filter(isDoc).map(
      (r, i): DepartureIncomeRow => ({
        id: text(r.order_id) || text(r.record_id) || `${text(r.order_no)}-${i}`,
        orderNo: text(r.order_no),
        customerName: text(r.customer_name),
        orderDate: dateText(r.order_date),
        status: text(r.status),
        priceDescription: text(r.price_description),
        originalAmount: num(r.original_amount),
        couponDiscount: num(r.coupon_discount),
        totalAmount: num(r.total_amount),
        paidAmount: num(r.paid_amount),
        confirmedIncome: num(r.confirmed_income),
        pendingIncome: num(r.pending_income),
        unpaidAmount: num(r.unpaid_amount),
      }),
    ),
    costRows: (Array.isArray(costs) ? costs : []).filter(isDoc).map(
      (r, i): DepartureCostRow => ({
        id: text(r.cost_id) || text(r.payable_bill_id) || `${text(r.cost_type)}-${i}`,
        costType: text(r.cost_type),
        counterparty: text(r.counterparty),
        payableAmount: num(r.payable_amount),
        confirmedExpense: num(r.confirmed_expense),
        remark: text(r.remark),
      }),
    ),
  }
}
