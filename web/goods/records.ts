// Goods records as the service answers them, read defensively: a missing or mistyped field
// takes its empty value, so a view never meets undefined. Money stays decimal text.
export type GoodsType = 'physical' | 'service' | 'virtual'
export type SaleMode = 'cash' | 'points' | 'hybrid'
type Raw = Record<string, unknown>

export interface GoodsSku {
  sku_id: string
  sku_code: string
  barcode: string
  sale_price: string
  points_price: number
  min_cash_amount: string
  safety_stock: number
  track_stock: boolean
  frozen: number
  status: string
}

export interface GoodsRecord {
  goods_id: string
  name: string
  type: string
  category_id: string
  sale_mode: string
  description: string
  cover_url: string
  status: string
  suppliers: { supplier_id: string }[]
  default_supplier_id: string
  skus: GoodsSku[]
  updated_at: string
}

export interface SkuRecord {
  sku_id: string
  goods_id: string
  sku_code: string
  goods_name: string
  cover_url: string
  sale_price: string
  points_price: number
  min_cash_amount: string
  track_stock: boolean
  safety_stock: number
  /** For the queried store; absent while unknown. */
  available?: number
  status: string
  goods_status: string
}

export interface GoodsCategory {
  category_id: string
  name: string
  sort: number
}

export interface GoodsAttachment {
  attachment_id: string
  name: string
  mime_type: string
  size: number
  created_at: string
}

export const isRaw = (value: unknown): value is Raw => typeof value === 'object' && value !== null && !Array.isArray(value)
const str = (value: unknown): string => (typeof value === 'string' ? value : typeof value === 'number' && Number.isFinite(value) ? String(value) : '')
const int = (value: unknown): number => (typeof value === 'number' && Number.isFinite(value) ? Math.trunc(value) : 0)
/** Money is decimal text; a number that arrives anyway is written as text, never summed. */
const money = (value: unknown): string => str(value)

function skuOf(value: unknown): GoodsSku {
  const s = isRaw(value) ? value : {}
  return {
    sku_id: str(s.sku_id),
    sku_code: str(s.sku_code),
    barcode: str(s.barcode),
    sale_price: money(s.sale_price),
    points_price: int(s.points_price),
    min_cash_amount: money(s.min_cash_amount),
    safety_stock: int(s.safety_stock),
    track_stock: s.track_stock !== false,
    frozen: int(s.frozen),
    status: str(s.status),
  }
}

export function goodsRecord(value: unknown): GoodsRecord {
  const g = isRaw(value) ? value : {}
  return {
    goods_id: str(g.goods_id) || str(g.id),
    name: str(g.name),
    type: str(g.type),
    category_id: str(g.category_id),
    sale_mode: str(g.sale_mode),
    description: str(g.description),
    cover_url: str(g.cover_url),
    status: str(g.status),
    suppliers: (Array.isArray(g.suppliers) ? g.suppliers : [])
      .map((s) => ({ supplier_id: isRaw(s) ? str(s.supplier_id) : '' }))
      .filter((s) => s.supplier_id !== ''),
    default_supplier_id: str(g.default_supplier_id),
    skus: (Array.isArray(g.skus) ? g.skus : []).map(skuOf),
    updated_at: str(g.updated_at),
  }
}

export function skuRecord(value: unknown): SkuRecord {
  const s = isRaw(value) ? value : {}
  const available = typeof s.available === 'number' && Number.isFinite(s.available) ? s.available : undefined
  return {
    sku_id: str(s.sku_id),
    goods_id: str(s.goods_id),
    sku_code: str(s.sku_code),
    goods_name: str(s.goods_name),
    cover_url: str(s.cover_url),
    sale_price: money(s.sale_price),
    points_price: int(s.points_price),
    min_cash_amount: money(s.min_cash_amount),
    track_stock: s.track_stock !== false,
    safety_stock: int(s.safety_stock),
    ...(available === undefined ? {} : { available }),
    status: str(s.status),
    goods_status: str(s.goods_status),
  }
}

export function categoryRecord(value: unknown): GoodsCategory {
  const c = isRaw(value) ? value : {}
  return { category_id: str(c.category_id) || str(c.id), name: str(c.name), sort: int(c.sort) }
}

/** The rows of a list answer: its `data` when that is a list, else none. */
export const pageRows = (answer: unknown): unknown[] => (isRaw(answer) && Array.isArray(answer.data) ? answer.data : [])

/** The total of a list answer, falling back to the number of rows. */
export function pageTotal(answer: unknown): number {
  const total = isRaw(answer) ? answer.total : undefined
  return typeof total === 'number' && Number.isFinite(total) ? total : pageRows(answer).length
}
