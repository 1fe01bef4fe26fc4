// The tour product page's rules: the list query, the values a row shows and
// the export of the current page.
import type { CsvValue } from '../core/utils/csv'
import type { ProductListQuery } from './api'
import { defaultPriceOption, num, productStatus, text } from './rules'
import type { ProductStatus, TourType } from './types'
import { businessDate } from '../core/utils/dates'

export interface ProductFilters {
  keyword: string
  type: string
  destination: string
  status: string
}

export const emptyProductFilters = (): ProductFilters => ({ keyword: '', type: 'all', destination: '', status: 'all' })
export const PRODUCT_PAGE_SIZES = [10, 20, 50]
export const STATUS_FILTERS = [
  { label: '全部状态', value: 'all' },
  { label: '上架中', value: 'active' },
  { label: '草稿', value: 'draft' },
  { label: '已下架', value: 'inactive' },
]
export const STATUS_TAGS: Readonly<Record<ProductStatus, 'success' | 'danger' | 'warning'>> = { active: 'success', inactive: 'danger', draft: 'warning' }

export function productListQuery(filters: ProductFilters, page: number, perPage: number): ProductListQuery {
  const query: ProductListQuery = { page, per_page: perPage }
  const keyword = filters.keyword.trim()
  const destination = filters.destination.trim()
  if (keyword) query.keyword = keyword
  if (filters.type && filters.type !== 'all') query.tour_type = filters.type
  if (destination) query.destination = destination
  if (filters.status && filters.status !== 'all') query.status = filters.status
  return query
}

/** The last page a total allows (at least 1). */
export const lastPage = (total: number, size: number): number => Math.max(1, Math.ceil(total / Math.max(1, size)))

export function typeName(value: unknown, types: readonly TourType[]): string {
  const v = text(value)
  return types.find((t) => t.code === v || t.name === v)?.name ?? v
}

export function lineTypeLabel(value: unknown): string {
  const v = text(value)
  if (!v) return '-'
  return v === 'long' || v.includes('长') ? '长线' : '短线'
}

export function defaultPrice(record: Record<string, unknown>): number | undefined {
  const option = defaultPriceOption(record.price_options)
  const price = option ? option.price : record.adult_price ?? record.amount
  const n = typeof price === 'number' ? price : typeof price === 'string' && price.trim() ? Number(price) : NaN
  return Number.isFinite(n) ? n : undefined
}

export const ownerName = (record: Record<string, unknown>): string => text(record.leader_name) || text(record.owner)

export const statusOf = (record: Record<string, unknown>): ProductStatus => productStatus(record)

/** "显示 <first>-<last> 条，共 <total> 条". */
export function rangeText(page: number, size: number, shown: number, total: number): string {
  if (shown === 0) return `显示 0-0 条，共 ${total} 条`
  const first = (page - 1) * size + 1
  return `显示 ${first}-${first + shown - 1} 条，共 ${total} 条`
}

export const productCsvName = (now: number = Date.now()): string => `旅游线路_${businessDate(now)}.csv`

const STATUS_TEXT: Readonly<Record<ProductStatus, string>> = { active: '上架中', draft: '草稿', inactive: '已下架' }

export function productCsvRows(rows: readonly Record<string, unknown>[], types: readonly TourType[]): CsvValue[][] {
  const head = ['线路编号', '线路名称', '线路类型', '长短线', '出发城市', '目的地', '天数', '默认售价', '状态', '负责人', '分享浏览次数']
  return [
    head,
    ...rows.map((r) => [
      text(r.product_id) || text(r.id),
      text(r.product_name) || text(r.title),
      typeName(r.tour_type, types),
      lineTypeLabel(r.line_type) === '-' ? '' : lineTypeLabel(r.line_type),
      text(r.departure_city),
      text(r.destination),
      num(r.duration_days ?? r.duration),
      // a plain number, so that the sheet can sum and sort it
      defaultPrice(r) ?? '',
      STATUS_TEXT[productStatus(r)],
      ownerName(r),
      num(r.share_view_count),
    ]),
  ]
}
