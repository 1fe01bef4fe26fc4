// The goods centre's rules: its four pages, the rights computed from the signed-in user, the
// list query, the cells, the row actions by status and right, the replenish quantity, the
// category duplicate check and the goods window's payload.
import type { PermissionSubject } from '../../core/permissions'
import { permits } from '../../shell/useAccess'
import { codeLabel, GOODS_STATUS_LABELS, GOODS_TYPE_LABELS, SALE_MODE_LABELS } from '../codes'
import { isManagingRole } from '../dialogActions'
import { formatYuan } from '../../core/utils/money'
import type { GoodsOption, GoodsWindowMode } from '../window/modes'
import { businessDateTime } from '../../core/utils/dates'

export type GoodsPageKey = 'goods-products' | 'goods-purchases' | 'goods-inventory' | 'goods-stocktakes'

export const GOODS_PAGES: Readonly<Record<GoodsPageKey, { title: string; description: string; view: string; create: string }>> = {
  'goods-products': { title: '商品管理', description: '商品入库成功后会自动进入此处；完善资料并上架后全门店可销售', view: 'goods.view', create: 'goods.create' },
  'goods-purchases': { title: '商品入库', description: '填写商品、门店、数量和进价即可完成入库；SKU 由系统自动生成', view: 'goods.purchase.view', create: 'goods.purchase.create' },
  'goods-inventory': { title: '库存台账', description: '按门店查看在库、预留、冻结、可售和低库存', view: 'goods.inventory.view', create: '' },
  'goods-stocktakes': { title: '盘点调整', description: '录入实盘数量生成草稿；确认后才写入不可变库存流水', view: 'goods.inventory.adjust', create: 'goods.inventory.adjust' },
}

export interface GoodsRights {
  create: boolean
  confirm: boolean
  stockIn: boolean
  cancelPurchase: boolean
  updateGoods: boolean
  deleteCategory: boolean
  adjustInventory: boolean
  confirmStocktake: boolean
  viewOrderSummary: boolean
  batch: boolean
  prices: boolean
}

export function goodsRights(page: GoodsPageKey, user: PermissionSubject | null | undefined, fallback?: readonly string[]): GoodsRights {
  const has = (code: string) => permits(user, code, fallback)
  const create = GOODS_PAGES[page].create
  return {
    create: !!create && has(create),
    confirm: has('goods.purchase.confirm'),
    stockIn: has('goods.purchase.create') && has('goods.purchase.confirm') && has('goods.create'),
    cancelPurchase: has('goods.purchase.create'),
    updateGoods: has('goods.update'),
    deleteCategory: has('goods.delete'),
    adjustInventory: has('goods.inventory.adjust'),
    confirmStocktake: has('goods.inventory.adjust') && isManagingRole(user),
    viewOrderSummary: has('goods_order.view'),
    batch: has('goods.batch.update'),
    prices: has('goods.price.manage'),
  }
}

export const STATUS_FILTERS: Readonly<Record<GoodsPageKey, readonly { value: string; label: string }[]>> = {
  'goods-products': [{ value: 'draft', label: '草稿' }, { value: 'active', label: '上架' }, { value: 'inactive', label: '下架' }],
  'goods-purchases': [{ value: 'draft', label: '草稿' }, { value: 'confirmed', label: '已确认' }, { value: 'received', label: '已入库' }, { value: 'cancelled', label: '已作废' }],
  'goods-inventory': [{ value: 'low', label: '低库存' }, { value: 'idle', label: '30 天未售出' }],
  'goods-stocktakes': [{ value: 'draft', label: '草稿' }, { value: 'confirmed', label: '已确认' }, { value: 'voided', label: '已作废' }],
}

export interface GoodsFilters {
  keyword: string
  status: string
  store_id: string
  category_id: string
}

export function listQuery(page: GoodsPageKey, filters: GoodsFilters, pageNo: number, perPage: number): Record<string, string | number | boolean> {
  const query: Record<string, string | number | boolean> = { page: pageNo, per_page: perPage }
  const keyword = filters.keyword.trim()
  if (page === 'goods-products' && filters.category_id) query.category_id = filters.category_id
  if (keyword) query.keyword = keyword
  if (page === 'goods-inventory') {
    if (filters.status === 'low') query.low_stock = true
    if (filters.status === 'idle') query.idle_only = true
  } else if (filters.status) {
    query.status = filters.status
  }
  if (page !== 'goods-products' && filters.store_id) query.store_id = filters.store_id
  return query
}

/** The inventory page's route query: store, keyword and only `low` or `idle` as status. */
export function inventoryRouteFilters(query: Record<string, unknown>): Partial<GoodsFilters> {
  const one = (v: unknown) => (Array.isArray(v) ? v[0] : v)
  const text = (v: unknown) => (typeof one(v) === 'string' ? String(one(v)).trim() : '')
  const status = text(query.status)
  return {
    ...(text(query.store_id) ? { store_id: text(query.store_id) } : {}),
    ...(text(query.keyword) ? { keyword: text(query.keyword) } : {}),
    ...(status === 'low' || status === 'idle' ? { status } : {}),
  }
}

type Row = Record<string, unknown>
const firstSku = (row: Row): Row | null => (Array.isArray(row.skus) && row.skus.length > 0 && typeof row.skus[0] === 'object' && row.skus[0] ? (row.skus[0] as Row) : null)
const empty = (v: unknown) => v === undefined || v === null || (typeof v === 'string' && v.trim() === '')

export interface CellContext {
  categories: readonly GoodsOption[]
  stores: readonly GoodsOption[]
}

/** What a list cell shows. */
export function cellText(key: string, row: Row, ctx: CellContext): string {
  switch (key) {
    case 'category_id': return ctx.categories.find((c) => c.value === String(row.category_id ?? ''))?.label ?? '未分类'
    case 'sale_price': {
      const sku = firstSku(row)
      if (!sku) return '—'
      if (row.sale_mode === 'points') return `${String(sku.points_price ?? 0)} 积分`
      if (row.sale_mode === 'hybrid') return `${formatYuan(sku.min_cash_amount)} + ${String(sku.points_price ?? 0)} 积分`
      return formatYuan(sku.sale_price)
    }
    case 'type': return codeLabel(GOODS_TYPE_LABELS, row.type) || '-'
    case 'sale_mode': return empty(row.sale_mode) ? '-' : codeLabel(SALE_MODE_LABELS, row.sale_mode)
    case 'status': return empty(row.status) ? '-' : codeLabel(GOODS_STATUS_LABELS, row.status)
    case 'sku_code': {
      const code = firstSku(row)?.sku_code
      return !empty(code) ? String(code) : !empty(row.sku_code) ? String(row.sku_code) : '-'
    }
    case 'sales_scope': return '全部门店'
    case 'low_stock': return row.low_stock === true ? '是' : '否'
    case 'payable_amount': return formatYuan(row.payable_amount)
    case 'store_id': return ctx.stores.find((s) => s.value === String(row.store_id ?? ''))?.label ?? '-'
  }
  if (key.endsWith('_at')) return businessDateTime(row[key])
  return empty(row[key]) ? '-' : String(row[key])
}

export type RowActionKind =
  | 'detail' | 'edit-goods' | 'toggle-status' | 'edit-purchase' | 'confirm-purchase' | 'receive-purchase' | 'return-purchase'
  | 'cancel-purchase' | 'confirm-stocktake' | 'void-stocktake' | 'freeze' | 'unfreeze' | 'replenish'

export interface RowAction {
  kind: RowActionKind
  label: string
  type?: 'danger' | 'warning' | 'primary'
}

const num = (v: unknown) => {
  const n = typeof v === 'number' ? v : Number(v)
  return Number.isFinite(n) ? n : 0
}

/** The row's buttons, by page, status and right, in their order. */
export function rowActions(page: GoodsPageKey, row: Row, rights: GoodsRights): RowAction[] {
  const status = String(row.status ?? '')
  const out: RowAction[] = [{ kind: 'detail', label: page === 'goods-inventory' ? '流水' : '详情' }]
  if (page === 'goods-products' && rights.updateGoods) {
    out.push({ kind: 'edit-goods', label: '编辑' })
    out.push(status === 'active' ? { kind: 'toggle-status', label: '下架', type: 'danger' } : { kind: 'toggle-status', label: '上架' })
  }
  if (page === 'goods-purchases') {
    if (rights.create && status === 'draft') out.push({ kind: 'edit-purchase', label: '编辑草稿' })
    if (rights.confirm && status === 'draft') out.push({ kind: 'confirm-purchase', label: '确认采购' })
    if (rights.confirm && status === 'confirmed') out.push({ kind: 'receive-purchase', label: '确认入库' })
    if (rights.create && status === 'received') out.push({ kind: 'return-purchase', label: '采购退货' })
    if (rights.cancelPurchase && (status === 'draft' || status === 'confirmed')) out.push({ kind: 'cancel-purchase', label: '作废', type: 'danger' })
  }
  if (page === 'goods-stocktakes' && status === 'draft') {
    if (rights.confirmStocktake) out.push({ kind: 'confirm-stocktake', label: '确认盘点' })
    if (rights.adjustInventory) out.push({ kind: 'void-stocktake', label: '作废草稿', type: 'danger' })
  }
  if (page === 'goods-inventory') {
    if (rights.adjustInventory && num(row.available) > 0) out.push({ kind: 'freeze', label: '冻结', type: 'warning' })
    if (rights.adjustInventory && num(row.frozen) > 0) out.push({ kind: 'unfreeze', label: '解冻' })
    if (rights.stockIn) out.push({ kind: 'replenish', label: '补货入库' })
  }
  return out
}

/** What a replenishment proposes: the safety stock less what is available, at least 1. */
export function replenishQty(row: Row): number {
  return Math.max(1, num(row.safety_stock) - num(row.available))
}

/** The replenishment's initial stock-in form. */
export function replenishInitial(row: Row): Record<string, unknown> {
  return {
    store_id: String(row.store_id ?? ''),
    stock_in_kind: 'existing',
    stock_in_sku_id: String(row.sku_id ?? ''),
    stock_in_goods_name: String(row.goods_name ?? ''),
    qty: replenishQty(row),
  }
}

const sameName = new Intl.Collator('zh-CN', { sensitivity: 'accent' })

/** An existing category whose name equals the typed one, letter case ignored (accents count). */
export function findSameCategory<T extends { name: string }>(categories: readonly T[], name: string): T | undefined {
  const wanted = name.trim()
  return categories.find((c) => sameName.compare(c.name.trim(), wanted) === 0)
}

/** The goods window's title and size for a mode opened from the goods centre. */
export function centreWindow(mode: GoodsWindowMode): { title: string; width: number; height: number; minWidth?: number; minHeight?: number } {
  if (mode === 'category-management') return { title: '商品分类管理', width: 760, height: 620, minWidth: 660, minHeight: 520 }
  if (mode === 'movement-detail') return { title: '商品进销存', width: 980, height: 760, minWidth: 660, minHeight: 520 }
  if (mode === 'goods-prices') return { title: '门店价与客户专享价', width: 1080, height: 820 }
  if (mode === 'goods-batch') return { title: '商品批量维护与导入', width: 1120, height: 850 }
  return { title: '商品进销存', width: 860, height: 760, minWidth: 660, minHeight: 520 }
}

/** The in-page dialog's width for a mode shown there; undefined keeps the dialog's own. */
export function centreFallbackWidth(mode: GoodsWindowMode): string | undefined {
  return mode === 'goods-batch' ? 'min(1120px, 96vw)' : undefined
}

export interface CentrePayloadInput {
  mode: GoodsWindowMode
  id?: string
  initial?: Record<string, unknown>
  stores: GoodsOption[]
  categories: GoodsOption[]
  suppliers: GoodsOption[]
  employees: GoodsOption[]
  rights: GoodsRights
}

/** The payload of a goods window opened from the goods centre. */
export function centrePayload(input: CentrePayloadInput): Record<string, unknown> {
  const { rights } = input
  const id = (input.id ?? '').trim()
  return {
    mode: input.mode,
    ...(id ? { id } : {}),
    initial: input.initial ?? {},
    stores: input.stores,
    categories: input.categories,
    suppliers: input.suppliers,
    employees: input.employees,
    stocktakeAdjustAllowed: rights.adjustInventory,
    inventoryAdjustAllowed: rights.adjustInventory,
    stocktakeConfirmAllowed: rights.confirmStocktake,
    inventoryConfirmAllowed: rights.confirmStocktake,
    purchaseCreateAllowed: rights.create,
    purchaseConfirmAllowed: rights.confirm,
    purchaseStockInAllowed: rights.stockIn,
    goodsOrderViewAllowed: rights.viewOrderSummary,
    categoryDeleteAllowed: rights.deleteCategory,
  }
}
