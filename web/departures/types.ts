// Departures (团期) as the client keeps them: camelCase records read from the server.

export type DepartureStatus = 'recruiting' | 'full' | 'in_progress' | 'completed' | 'cancelled'
export type AccountingStatus = 'pending' | 'accounted'

export interface RosterTourist {
  id: string
  name: string
  gender: '男' | '女'
  idCard: string
  age: number
  phone: string
  touristType: string
  orderNo: string
  customerName: string
  handlerName: string
  remark: string
}

export interface CapacityOrderTourist {
  name: string
  touristType: string
  phone: string
  idCard: string
  remark: string
}

export interface CapacityOrder {
  id: string
  orderNo: string
  orderDate: string
  productName: string
  orderRemark: string
  customerName: string
  contactPerson: string
  contactPhone: string
  handlerName: string
  touristCount: number
  amount: number
  confirmedPaymentAmount: number
  isFullyPaid: boolean
  collectionStatus: '已确认全款' | '待财务确认' | '已登记定金'
  capacityStatus: '已确认' | '已驳回' | '待确认'
  tourists: CapacityOrderTourist[]
}

export interface ReservedOrderRow {
  id: string
  orderNo: string
  orderDate: string
  customerName: string
  contactPerson: string
  contactPhone: string
  handlerName: string
  remark: string
  touristCount: number
  amount: number
  reservationUntil: string
  statusLabel: string
}

export interface GroundArrangement {
  id: string
  agentId?: string
  source: 'system' | 'manual'
  name: string
  contactPerson: string
  contactPhone: string
  address: string
  totalCost: number
  payableAmount: number
  confirmationStatus: '已确认' | '待确认'
  payableStatus: '已支付' | '部分支付' | '待支付'
  remark: string
}

export interface DepartureFinanceItem {
  id: string
  category: '地接成本'
  counterparty: string
  amount: number
  status: string
  remark: string
}

export interface DepartureFinanceSummary {
  departureId: string
  productName: string
  departureDate: string
  returnDate: string
  status: string
  accountingStatus: string
  bookedSeats: number
  totalSeats: number
  totalCouponDiscount: number
  totalOrderAmount: number
  totalOriginalOrderAmount: number
  totalPaidAmount: number
  estimatedSettlementCost: number
  estimatedExtraCost: number
  estimatedCost: number
  actualCost: number
  outstandingPayableAmount: number
  settledGrossProfit: number
  settledAt: string
  settledBy: string
}

export interface DepartureIncomeRow {
  id: string
  orderNo: string
  customerName: string
  orderDate: string
  status: string
  priceDescription: string
  originalAmount: number
  couponDiscount: number
  totalAmount: number
  paidAmount: number
  confirmedIncome: number
  pendingIncome: number
  unpaidAmount: number
}

export interface DepartureCostRow {
  id: string
  costType: string
  counterparty: string
  payableAmount: number
  confirmedExpense: number
  remark: string
}

export interface DepartureFinance {
  summary: DepartureFinanceSummary
  incomeRows: DepartureIncomeRow[]
  costRows: DepartureCostRow[]
}

export interface DepartureRecord {
  id: string
  productId: string
  productName: string
  tourCode: string
  departureDate: string
  returnDate: string
  departureCity: string
  adultPrice: number
  childPrice: number
  babyPrice: number
  tradePriceAdult: number
  tradePriceChild: number
  costAdultPrice: number
  costChildPrice: number
  maxCapacity: number
  confirmedCount: number
  pendingCount: number
  status: DepartureStatus
  accountingStatus: AccountingStatus
  /** Present when the service has settled the departure for good (accountingStatus still reads pending). */
  settled?: true
  /** The open orders on it, when the service counted them (the list does). */
  orderCount?: number
  leaderName: string
  leaderId?: string
  operatorName: string
  internalRemark: string
  settledIncome?: number
  settledCost?: number
  settledProfit?: number
  tourists: RosterTourist[]
  agencies: GroundArrangement[]
  capacityOrders: CapacityOrder[]
  financeItems: DepartureFinanceItem[]
  finance?: DepartureFinance
}

export interface ProductOption {
  value: string
  label: string
  departureCity: string
  days: number
  price: number
}

export interface EmployeeOption {
  id: string
  name: string
}
