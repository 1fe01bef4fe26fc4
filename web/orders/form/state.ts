// The order form's state as the rules read it.
import type { CollectionForm } from './collection'
import type { TouristEntry } from './tourists'

export type OrderType = 'confirmed' | 'reserved' | 'offline_adjustment'

export const ORDER_TYPES: readonly { value: OrderType; label: string }[] = [
  { value: 'confirmed', label: '确认订单' },
  { value: 'reserved', label: '预留订单' },
  { value: 'offline_adjustment', label: '线下补录订单' },
]

export interface FeePackageEntry {
  id: string
  name: string
  content: string
  price: number
  quantity: number
}

export const DEFAULT_FEE_PACKAGES: readonly FeePackageEntry[] = Object.freeze([
  { id: 'airport-transfer', name: '接送机服务', content: '机场/车站接送，按游客人数安排车辆', price: 168, quantity: 0 },
  { id: 'photo-service', name: '旅拍套餐', content: '精选景点跟拍与电子照片交付', price: 399, quantity: 0 },
  { id: 'insurance-upgrade', name: '升级保险', content: '高保额旅行险与紧急救援服务', price: 88, quantity: 0 },
])

export interface OrderFormState extends CollectionForm {
  customer_mode: 'existing' | 'new'
  store_id: string
  store_name: string
  customer_id: string
  customer_name_input: string
  customer_id_card: string
  contact_phone: string
  order_type: OrderType | ''
  product_id: string
  product_name: string
  departure_id: string
  destination: string
  departure_date: string
  order_date: string
  custom_settlement_amount: number
  handler_id: string
  coupon_code: string
  coupon_discount: number
  need_vehicle: boolean
  vehicle_fee: number
  deposit_ticket_no: string
  group_fee_ticket_no: string
  remark: string
  tourists: TouristEntry[]
}
