// The customer picker of invitations: its filters, the customers query and its rows.
import { businessDateOf } from '../core/utils/dates'
import type { ApiQuery } from '../core/api/types'

type Row = Record<string, unknown>
const text = (v: unknown): string => (typeof v === 'string' ? v.trim() : typeof v === 'number' && Number.isFinite(v) ? String(v) : '')

export const PICKER_FILTER_KEYS = [
  'customer_name', 'phone', 'id_card', 'visited_destination', 'unvisited_destination', 'wanted_destination', 'tag_id', 'store_id', 'employee_id',
  'customer_type', 'category_id', 'birthday_month', 'min_age', 'max_age', 'min_total_spent', 'max_total_spent',
] as const
export type PickerFilters = Record<(typeof PICKER_FILTER_KEYS)[number], string>
export const emptyPickerFilters = (): PickerFilters => Object.fromEntries(PICKER_FILTER_KEYS.map((k) => [k, ''])) as PickerFilters

export const TEXT_BOTH_DESTINATIONS = '去过和未去过目的地只能填写一个'

/** The customers query: every filter trimmed and left out when empty; the name also as keyword, the employee as owner. */
export function pickerQuery(filters: PickerFilters, page: number, pageSize: number, invited: readonly string[]): ApiQuery {
  const query: ApiQuery = { page, per_page: pageSize, page_size: pageSize }
  for (const key of PICKER_FILTER_KEYS) {
    const value = text(filters[key])
    if (!value) continue
    if (key === 'employee_id') query.owner_id = value
    else query[key] = value
    if (key === 'customer_name') query.keyword = value
  }
  if (invited.length) query.excluded_customer_ids = invited.join(',')
  return query
}

export interface PickerRow {
  id: string
  name: string
  phone: string
  level: string
  lastFollowUp: string
  invited: boolean
}

export function pickerRow(server: Row, invited: ReadonlySet<string>): PickerRow {
  const id = text(server.customer_id) || text(server.id)
  const follow = text(server.last_follow_up_at) || text(server.last_follow_up_time)
  return {
    id,
    name: text(server.customer_name) || text(server.name) || '未命名客户',
    phone: text(server.contact_phone) || text(server.phone),
    level: text(server.category_name) || text(server.customer_level) || '未分级',
    lastFollowUp: businessDateOf(follow, { empty: '—' }),
    invited: invited.has(id),
  }
}

/** Reference options: id and name read from the first field present. */
export function options(rows: readonly Row[], ids: readonly string[], names: readonly string[]): { value: string; label: string }[] {
  return rows
    .map((r) => ({ value: ids.map((k) => text(r[k])).find(Boolean) ?? '', label: names.map((k) => text(r[k])).find(Boolean) ?? '' }))
    .filter((o) => o.value)
    .map((o) => ({ ...o, label: o.label || o.value }))
}
