// Tour products (routes) and route types as the server sends them, and the
// rows the `product` store keeps.
import type { ModuleRow, Tone } from '../engine/modulePages'

export type ProductStatus = 'draft' | 'active' | 'inactive'

/** A product as the server sends it (only the fields the client reads are named). */
export interface ServerProduct {
  product_id?: unknown
  id?: unknown
  product_name?: unknown
  name?: unknown
  destination?: unknown
  departure_city?: unknown
  adult_price?: unknown
  price?: unknown
  settlement_price?: unknown
  status?: unknown
  product_status?: unknown
  product_status_code?: unknown
  price_options?: unknown
  [field: string]: unknown
}

export interface PriceOption {
  id: string
  description: string
  price: number
  settlement_price: number
  is_default: boolean
  status: 'active' | 'inactive'
  sort: number
}

export interface ProductRecord extends ModuleRow {
  id: string
  product_id: string
  title: string
  product_name: string
  subtitle: string
  category: '旅游线路'
  amount: number
  adult_price: number
  product_status_code: ProductStatus
  product_status: string
  status: string
  tab: 'active' | 'inactive' | 'review'
  tone: Tone
}

export interface TourType {
  id: string
  name: string
  code: string
  sort: number
}

/** What the create and update calls send. */
export interface ProductWriteBody {
  name: string
  product_name: string
  tour_type: string
  line_type: string
  description: string
  overview: string
  cover_image: string
  departure_city: string
  destination: string
  highlights: string
  includes: string
  excludes: string
  notes: string
  leader_id?: string
  duration: number
  duration_days: number
  price: number
  adult_price: number
  settlement_price: number
  price_options: unknown[]
  optional_fee_packages: unknown[]
  itineraries: unknown[]
  status: ProductStatus
}
