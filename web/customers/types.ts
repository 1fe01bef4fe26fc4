// Customer records as the server sends them and as the store keeps them.

/** A server customer record: any customer answer (list rows, one customer, a write's answer). */
export type ServerCustomerRecord = Record<string, unknown>

export type CustomerStatusCode = 'active' | 'inactive' | 'pending' | 'sleeping'

export interface CustomerCustomFields {
  tag_ids: string[]
  tag_names: string[]
  wanted_destination?: string
  unvisited_destination?: string
  next_action?: string
  extra_fields?: Array<{ name: string; value: string }>
  [key: string]: unknown
}

/** A customer as the store normalises it. */
export interface CustomerRecord {
  customer_id: string
  enterprise_id?: string
  owner_id?: string
  store_id?: string
  store_name?: string
  customer_name: string
  avatar?: string
  wechat?: string
  id_card?: string
  contact_email?: string
  address?: string
  passport?: string
  gender?: string
  remark?: string
  created_at?: string
  pool_entry_source?: string
  category_id?: string
  phone: string
  customer_type: string
  birthday: string
  status: CustomerStatusCode
  status_code: CustomerStatusCode
  source: string
  category_name: string
  is_in_pool: boolean
  owner_name: string
  total_spent: number
  balance_available: string
  order_count: number
  last_follow_up_at: string
  custom_fields: CustomerCustomFields
  visited_destinations: string[]
  latest_destination: string
  last_travel_date: string
  purchase_history?: unknown[]
  orders?: unknown[]
  follow_ups?: CustomerFollowUp[]
  relatives?: unknown[]
  follow_up_count?: number
  last_follow_up_date?: string
  last_interaction_date?: string
}

export interface CustomerFollowUp {
  follow_up_id: string
  actor_name: string
  created_at: string
  content: string
  next_follow_date: string
  channel: string
}

export interface ReferenceOption {
  value: string
  label: string
  color?: string
}

export interface CustomerOwner {
  id: string
  name: string
}

/** The body with which every page and the shell save an edited customer. */
export interface CustomerUpdateBody {
  customer_name: string
  phone: string
  wechat: string
  gender: string
  birthday?: string
  id_card: string
  passport: string
  source: string
  customer_type: string
  contact_email: string
  address: string
  remark: string
  status: string
  category_id?: string
  tag_ids: string[]
  custom_fields: Record<string, unknown>
}

export interface CustomerFollowUpBody {
  content: string
  type?: string
  next_follow_date?: string
}

/** A page of a list as the service answers it (`ApiPage`). */
export interface CustomerPage<T> {
  data: T[]
  total: number
  current_page?: number
  per_page?: number
  [key: string]: unknown
}
