// What the SKU picker reads and decides, apart from its component: the search query, the
// option text and the scan's verdict.
import type { ApiQuery } from '../core/api/types'
import type { SkuRecord } from './records'

export const SKU_PAGE_SIZE = 20

export const SKU_SELECTOR_TEXTS = {
  placeholder: '按商品名称、SKU 编码或条码搜索',
  storeFirst: '请先选择门店',
  selected: '已选商品',
  empty: '未找到可售商品',
  searchFailed: '查询可用 SKU 失败',
  scanPlaceholder: '扫描条码或输入系统 SKU 后回车',
  scanButton: '定位',
  scanDuplicate: '条码重复，请使用商品名称或系统 SKU 人工选择',
  scanNone: '未找到该条码或 SKU，请人工搜索核对',
  scanUnsellable: '该商品未上架、已停用或当前门店缺货，请人工核对',
  scanFailed: '扫码查询失败',
} as const

export function skuSearchQuery(keyword: string, page: number, storeId: string, availableOnly: boolean): ApiQuery {
  const text = keyword.trim()
  return {
    page,
    per_page: SKU_PAGE_SIZE,
    ...(text ? { keyword: text } : {}),
    store_id: storeId,
    ...(availableOnly ? { status: 'active', goods_status: 'active', available_only: true } : {}),
  }
}

export const skuScanQuery = (code: string, storeId: string): ApiQuery => ({ page: 1, per_page: 2, scan_code: code.trim(), store_id: storeId })

export function skuStockText(row: SkuRecord): string {
  if (!row.track_stock) return '不跟踪库存'
  return typeof row.available === 'number' ? `可售 ${row.available}` : '库存待加载'
}

export const skuOptionLabel = (row: SkuRecord) =>
  `${row.goods_name || '未命名商品'} · ${row.sku_code || row.sku_id} · ${skuStockText(row)}`

export const skuSellable = (row: SkuRecord) =>
  row.status === 'active' && row.goods_status === 'active' && !(row.track_stock && typeof row.available === 'number' && row.available <= 0)

/** The scan's answer rows → the one row to select, or the warning to show. */
export function scanVerdict(rows: readonly SkuRecord[], availableOnly: boolean): { row: SkuRecord } | { warning: string } {
  if (rows.length > 1) return { warning: SKU_SELECTOR_TEXTS.scanDuplicate }
  const row = rows[0]
  if (!row) return { warning: SKU_SELECTOR_TEXTS.scanNone }
  if (availableOnly && !skuSellable(row)) return { warning: SKU_SELECTOR_TEXTS.scanUnsellable }
  return { row }
}
